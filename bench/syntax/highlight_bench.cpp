// Highlights a 30 000-line source file whole, per language group, and compares the run
// with a bare parse plus one pass of the same compiled query (no predicates, no locals,
// no event loop; for Markdown also each fenced block's parse and query), which is the
// floor our highlight loop adds to.

#include "syntax/detail/handles.h"
#include "syntax/detail/highlight_query.h"
#include "syntax/highlighter.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace nubex::syntax;

// repeat() divides this by ten to get its number of copies, so a ten-line snippet is written out
// 3000 times.
constexpr int LINES = 30000;

// Replaces every occurrence, left to right. The search goes on behind the inserted text, so a `to`
// that contains `from` is not replaced again. `from` must not be empty, since an empty string is
// found at every position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// Repeats a 10-line snippet, numbering its names, to 30 000 lines.
std::string repeat(const std::string& snippet) {
    // The copies are numbered 0 to 2999, so the first C function is sum_values_0 and the last
    // sum_values_2999. Snippets must end with a newline, or the last line of one copy would run
    // into the first of the next.
    std::string text;
    for (int i = 0; i < LINES / 10; ++i)
        text += replace_all(snippet, "@N", std::to_string(i));
    return text;
}

// The first call builds the texts of all five languages, whichever is asked for; both benchmarks
// call this before their timed loop. The texts live until the program ends, so references and
// views into them stay valid. A name not listed gets the Markdown text.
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
    // The two empty lines at the end count towards the ten and keep the functions apart.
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
    // The number stands in two places, the heading and the fenced code. Each copy has one Rust
    // block, so the whole text holds 3000 blocks to be parsed in a second language.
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

// The configuration and the highlighter are made once, outside the timing, and the highlighter is
// reused by all iterations. `language` must be a registered name, because the lookup is
// dereferenced unchecked.
void highlight_whole(benchmark::State& state, const std::string& language) {
    const auto& text = source_for(language);
    const LanguageConfig& config = *language_for_name(language);
    auto highlighter = new_highlighter(config);
    std::size_t spans = 0;
    for (auto _ : state) {
        auto result = highlight(highlighter, text);
        if (!result) {
            // SkipWithError() only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        // Overwritten, not added up: the text is the same each time, so the counter shows the
        // spans of one run.
        spans = result->size();
        benchmark::DoNotOptimize(result->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["spans"] = static_cast<double>(spans);
}

// Parses the ranges with the query's grammar and counts the query's captures.
detail::TreePtr parse_and_count(TSParser* parser, TSQueryCursor* cursor,
                                const detail::HighlightQuery& query, const std::string& text,
                                const TSRange* ranges, std::uint32_t range_count,
                                std::size_t& captures) {
    // One parser serves the host and the injected languages and keeps its settings between calls,
    // so both language and ranges are set anew each time. A count of 0 clears the ranges of an
    // earlier block and parses the whole text.
    ts_parser_set_language(parser, query.language);
    ts_parser_set_included_ranges(parser, ranges, range_count);
    // The null old tree makes this a full parse, not an incremental one. The whole text is passed
    // even for a single block, so node offsets always refer to the whole text.
    detail::TreePtr tree(ts_parser_parse_string(parser, nullptr, text.data(),
                                                static_cast<std::uint32_t>(text.size())));
    // Starting a query resets the cursor, which lets one cursor be used for call after call.
    // `captures` is added to, never cleared here, so the caller sets it to zero.
    ts_query_cursor_exec(cursor, query.query.query.get(), ts_tree_root_node(tree.get()));
    TSQueryMatch match;
    std::uint32_t index = 0;
    while (ts_query_cursor_next_capture(cursor, &match, &index))
        ++captures;
    // Nodes point into their tree, so a caller that goes on using them has to hold on to the
    // result.
    return tree;
}

// The floor: the host parse and query, plus, for a host with injections, its injection
// query and a parse and query of each injected range in its own language.
void bare_parse_and_query(benchmark::State& state, const std::string& language) {
    const auto& text = source_for(language);
    const detail::HighlightQuery& query = *language_for_name(language)->query();
    detail::ParserPtr parser(ts_parser_new());
    detail::QueryCursorPtr cursor(ts_query_cursor_new());
    // A cursor of its own, because parse_and_count() restarts the other one inside the loop over
    // the injection matches. With a shared cursor, that walk would be lost after the first block.
    detail::QueryCursorPtr injection_cursor(ts_query_cursor_new());
    std::size_t captures = 0;
    for (auto _ : state) {
        captures = 0;
        auto tree = parse_and_count(parser.get(), cursor.get(), query, text, nullptr, 0, captures);
        if (query.injections) {
            ts_query_cursor_exec(injection_cursor.get(), query.injections->query.get(),
                                 ts_tree_root_node(tree.get()));
            TSQueryMatch match;
            // Each match describes one injection. Its captures can come in either order, so name
            // and content are collected first and used after the loop.
            while (ts_query_cursor_next_match(injection_cursor.get(), &match)) {
                std::optional<std::string_view> name;
                std::optional<TSNode> content;
                for (std::uint16_t i = 0; i < match.capture_count; ++i) {
                    const TSNode node = match.captures[i].node;
                    if (match.captures[i].index == query.injection_language_capture) {
                        // The name is the text of the captured node, such as "rust" from the fence
                        // line. It is a view into the source, with no copy.
                        name = std::string_view(text).substr(ts_node_start_byte(node),
                                                             ts_node_end_byte(node) -
                                                                 ts_node_start_byte(node));
                    } else if (match.captures[i].index == query.injection_content_capture) {
                        content = node;
                    }
                }
                const LanguageConfig* injected = name ? injection_language(*name) : nullptr;
                // Passes over a match with no captured language name, an unknown language, a
                // language without a query, or no content.
                if (!injected || !injected->query() || !content) continue;
                // The fields go in the order start point, end point, start byte, end byte. Points
                // and bytes must describe the same piece of text.
                const TSRange range = {ts_node_start_point(*content), ts_node_end_point(*content),
                                       ts_node_start_byte(*content), ts_node_end_byte(*content)};
                // The returned tree is dropped at once, as only the count matters. The host's tree
                // stays alive in `tree`, which `content` and the running injection query depend
                // on.
                parse_and_count(parser.get(), cursor.get(), *injected->query(), text, &range, 1,
                                captures);
            }
        }
        benchmark::DoNotOptimize(captures);
    }
    // Counts the host text only, although injected blocks are parsed a second time.
    // highlight_whole() counts the same bytes, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["captures"] = static_cast<double>(captures);
}

// Registers ten benchmarks, two for each language, with the highlighter's run directly followed by
// its floor. The minimum time of two seconds gives these long iterations more repeats to average
// over.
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

// Registration has to come before the run, which picks from the registered names by the command
// line's filter.
int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
