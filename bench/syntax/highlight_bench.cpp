// Highlights a 30 000-line source file whole, per language group, and compares the run
// with a bare parse plus one pass of the same compiled query over the host language (no
// predicates, no locals, no injections), which is the floor our highlight loop adds to.

#include "syntax/detail/handles.h"
#include "syntax/detail/highlight_query.h"
#include "syntax/highlighter.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace nubex::syntax;

constexpr int LINES = 30000;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// Repeats a 10-line snippet, numbering its names, to 30 000 lines.
std::string repeat(const std::string& snippet) {
    std::string text;
    for (int i = 0; i < LINES / 10; ++i)
        text += replace_all(snippet, "@N", std::to_string(i));
    return text;
}

const std::string& source_for(const std::string& language) {
    static const std::string c = repeat(R"(/* Adds the values of a list. */
static int sum_values_@N(const int *values, size_t count) {
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (values[i] > 0x10) total += values[i] * 2;
        else total -= 1;
    }
    printf("total: %d\n", total);
    return total;
}
)");
    static const std::string typescript = repeat(R"(// Keeps the newest record of each key.
export class Store@N<T extends { id: string }> {
  private items = new Map<string, T>();
  constructor(readonly name: string) {}
  put(item: T): void {
    const previous = this.items.get(item.id);
    if (previous === undefined || item.id > previous.id) this.items.set(item.id, item);
  }
  get size(): number { return this.items.size; }
}
)");
    static const std::string python = repeat(R"(# Counts the words of a text.
def count_words_@N(text: str, minimum: int = 2) -> dict[str, int]:
    counts = {}
    for word in text.split():
        if len(word) >= minimum and not word.isdigit():
            counts[word] = counts.get(word, 0) + 1
    print(f"found {len(counts)} words in {text!r}")
    return counts


)");
    static const std::string rust = repeat(R"(/// Returns the largest value, if any.
pub fn largest_@N<T: PartialOrd + Copy>(values: &[T]) -> Option<T> {
    let mut best: Option<T> = None;
    for &value in values.iter() {
        match best {
            Some(b) if b >= value => {}
            _ => best = Some(value),
        }
    }
    best
}
)");
    static const std::string markdown = repeat(R"(## Section @N

Some *text* with a [link](https://example.com) and `code`.

```rust
fn main() { println!("{}", @N); }
```

- item one
- item two
)");
    if (language == "c") return c;
    if (language == "typescript") return typescript;
    if (language == "python") return python;
    if (language == "rust") return rust;
    return markdown;
}

void highlight_whole(benchmark::State& state, const std::string& language) {
    const auto& text = source_for(language);
    const LanguageConfig& config = *language_for_name(language);
    auto highlighter = new_highlighter(config);
    std::size_t spans = 0;
    for (auto _ : state) {
        auto result = highlight(highlighter, text);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        spans = result->size();
        benchmark::DoNotOptimize(result->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["spans"] = static_cast<double>(spans);
}

void bare_parse_and_query(benchmark::State& state, const std::string& language) {
    const auto& text = source_for(language);
    const detail::HighlightQuery& query = *language_for_name(language)->query();
    detail::ParserPtr parser(ts_parser_new());
    detail::QueryCursorPtr cursor(ts_query_cursor_new());
    ts_parser_set_language(parser.get(), query.language);
    std::size_t captures = 0;
    for (auto _ : state) {
        detail::TreePtr tree(ts_parser_parse_string(parser.get(), nullptr, text.data(),
                                                    static_cast<std::uint32_t>(text.size())));
        ts_query_cursor_exec(cursor.get(), query.query.query.get(), ts_tree_root_node(tree.get()));
        TSQueryMatch match;
        std::uint32_t index = 0;
        captures = 0;
        while (ts_query_cursor_next_capture(cursor.get(), &match, &index))
            ++captures;
        benchmark::DoNotOptimize(captures);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["captures"] = static_cast<double>(captures);
}

void register_all() {
    for (const std::string language : {"c", "typescript", "python", "rust", "markdown"}) {
        benchmark::RegisterBenchmark(("Highlight30kLines/" + language).c_str(), highlight_whole,
                                     language)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("BareParseAndQuery30kLines/" + language).c_str(),
                                     bare_parse_and_query, language)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
