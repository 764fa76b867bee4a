// Parsing a 100 KB README into the block model against cmark-gfm parsing the same text alone,
// a parse-cache hit, and the height estimate of 200 review comments.
#include "markdown/core/height_estimate.h"
#include "markdown/core/parse.h"
#include "markdown/core/parse_cache.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <string>
#include <vector>

namespace {

using namespace nubex::markdown;

// A README of about 100 KB in the shape projects write them: badges, headings, prose with
// emphasis, links and code spans, lists and task lists, tables, fenced code, quotes and alerts,
// details sections and a centred header.
std::string make_readme() {
    std::string out =
        "<div align=\"center\">\n  <img src=\"docs/logo.png\" width=\"120\">\n\n# Project\n\n"
        "[![build](https://ci.example.com/badge.svg)](https://ci.example.com) "
        "<img src=\"https://img.shields.io/badge/license-MIT-blue\" alt=\"license\">\n\n</div>\n\n";
    int section = 0;
    while (out.size() < 100000) {
        ++section;
        const std::string n = std::to_string(section);
        out += "## Section " + n + "\n\n";
        out +=
            "This is *section " + n +
            "* of the guide. It explains **how things work**, links to "
            "[the docs](https://example.com/docs/" +
            n + " \"Docs\") and mentions `config_" + n + "` in passing. See #" + n +
            " and https://example.com/issues/" + n +
            " for details; "
            "\"quotes\" -- and dashes... are smartened.\n"
            "A second line continues the paragraph with ~~old~~ new text and an &amp; entity.\n\n";
        out += "- [x] done item " + n +
               "\n- [ ] open item with `code`\n- plain item\n  1. nested one\n"
               "  2. nested two\n\n";
        out += "| Option | Default | Meaning |\n|:--|:-:|--:|\n| `a" + n +
               "` | 1 | the first |\n"
               "| `b` | *off* | the second one |\n\n";
        out += "```rust\nfn main() {\n    println!(\"hello " + n + "\");\n}\n```\n\n";
        out += "> [!NOTE]\n> Notes are block quotes with a marker.\n\n";
        if (section % 4 == 0) {
            out += "<details>\n<summary>More about " + n +
                   "</summary>\n\nHidden *text* here.\n\n"
                   "- a\n- b\n\n</details>\n\n";
        }
        if (section % 5 == 0) out += "Line<br>break and <b>bold</b> inline HTML.\n\n";
    }
    return out;
}

const std::string& readme() {
    static const std::string text = make_readme();
    return text;
}

void BM_ParseReadmeToBlockModel(benchmark::State& state) {
    const std::string& text = readme();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_markdown(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseReadmeToBlockModel)->Unit(benchmark::kMillisecond);

void BM_ParseReadmeWithCmarkGfmAlone(benchmark::State& state) {
    const std::string& text = readme();
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART);
        for (const char* name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseReadmeWithCmarkGfmAlone)->Unit(benchmark::kMillisecond);

void BM_ParseCacheHit(benchmark::State& state) {
    const std::string comment = readme().substr(0, 2000);
    (void)parse_markdown_cached(comment);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_markdown_cached(comment));
}
BENCHMARK(BM_ParseCacheHit);

std::vector<std::string> make_comments() {
    std::vector<std::string> comments;
    for (int i = 0; i < 200; ++i) {
        std::string body = "Comment " + std::to_string(i) +
                           ": this **looks** wrong, see `f()` and #" + std::to_string(i) + ".\n\n";
        if (i % 3 == 0) body += "```cpp\nint x = " + std::to_string(i) + ";\nreturn x;\n```\n\n";
        if (i % 4 == 0)
            body += "- first point\n- second point with a longer explanation of the issue\n\n";
        if (i % 7 == 0)
            body += "![screenshot](https://example.com/s" + std::to_string(i) + ".png)\n";
        comments.push_back(std::move(body));
    }
    return comments;
}

void BM_HeightEstimate200Comments(benchmark::State& state) {
    const std::vector<std::string> comments = make_comments();
    for (auto _ : state) {
        float total = 0;
        for (const auto& body : comments)
            total += estimate_markdown_text_height(body, 20, 100);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HeightEstimate200Comments)->Unit(benchmark::kMicrosecond);

void BM_HeightEstimate200ParsedComments(benchmark::State& state) {
    std::vector<ParsedMarkdown> parsed;
    for (const auto& body : make_comments())
        parsed.push_back(parse_markdown_shared(body));
    for (auto _ : state) {
        float total = 0;
        for (const auto& document : parsed)
            total += estimate_parsed_markdown_height(document, 100, 20);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HeightEstimate200ParsedComments)->Unit(benchmark::kMicrosecond);

} // namespace

// A comment of a header row of `columns` columns, its delimiter row and `rows` short rows:
// cmark-gfm pads every row to the header's width, so without the cell limit this shape costs
// columns × rows cells (the 7000 × 8500 reproducer took minutes and gigabytes).
std::string wide_table_comment(int columns, int rows) {
    std::string out = "|";
    for (int i = 0; i < columns; ++i)
        out += "a|";
    out += "\n|";
    for (int i = 0; i < columns; ++i)
        out += "-|";
    out += "\n";
    for (int i = 0; i < rows; ++i)
        out += "|a|\n";
    return out;
}

void BM_ParseWideTableComment(benchmark::State& state) {
    const std::string source =
        wide_table_comment(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_markdown(source));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
// The 62 KB reproducer, then the same shape at four times the rows (time grows linearly), then
// the largest square table the limit lets through whole.
BENCHMARK(BM_ParseWideTableComment)
    ->Args({7000, 8500})
    ->Args({7000, 34000})
    ->Args({100, 99})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
