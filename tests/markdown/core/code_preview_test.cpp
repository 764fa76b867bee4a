#include "markdown/core/code_preview.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

constexpr std::string_view LINK = "https://github.com/o/r/blob/main/src/lib.rs#L10-L12";

CodeReferenceTable table_with_link() {
    CodeReferenceTable table;
    CodeReferenceSnippet snippet;
    snippet.url = std::string(LINK);
    table.emplace(snippet.url, snippet);
    return table;
}

// "T(...)" for a text segment and "P" for a preview.
std::string shape(const std::vector<MarkdownSegment>& segments) {
    std::string out;
    for (const auto& s : segments)
        out += s.snippet ? std::string("P ") : "T(" + s.text + ") ";
    return out;
}

TEST(SplitAtCodeReferences, LinesThatAreExactlyAPermalinkBecomePreviews) {
    const CodeReferenceTable table = table_with_link();
    const std::string link(LINK);
    struct Case {
        std::string_view name;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"bare link between text", "See\n" + link + "\nthen", "T(See\n) P T(then) "},
        {"markdown link with spaces around", "  [code](" + link + ")  \n", "P "},
        {"angle brackets", "<" + link + ">\n", "P "},
        {"two previews in a row", link + "\n" + link + "\n", "P P "},
        {"text on the same line", "see " + link + "\n", "T(see " + link + "\n) "},
        {"trailing full stop", link + ".\n", "T(" + link + ".\n) "},
        {"two links on one line", "[a](" + link + ") [b](" + link + ")\n",
         "T([a](" + link + ") [b](" + link + ")\n) "},
        {"carriage returns kept when nothing matches", "a\r\nb\r\n", "T(a\r\nb\r\n) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(split_at_code_references(c.source, &table)), c.expected);
    }
    EXPECT_EQ(shape(split_at_code_references(link, nullptr)), "T(" + link + ") ");
}

TEST(CodePreview, LabelsRevisionsAndHints) {
    EXPECT_EQ(short_revision(" 0123456789abcdef0123456789abcdef01234567 "), "0123456");
    EXPECT_EQ(short_revision("main"), "main");
    EXPECT_EQ(short_revision("feature/very-long-branch-name-x"), "feature/very-long-branch...");
    EXPECT_EQ(short_revision("abcdefg"), "abcdefg");

    const std::pair<std::string_view, std::optional<std::string>> hints[] = {
        {"src/lib.rs", "rs"},       {"Makefile", "Makefile"}, {".gitignore", ".gitignore"},
        {"a/archive.tar.gz", "gz"}, {"notes.", "notes."},     {"dir/", std::nullopt},
    };
    for (const auto& [path, hint] : hints) {
        SCOPED_TRACE(path);
        EXPECT_EQ(language_hint_for_path(path), hint);
    }

    CodeReferenceSnippet snippet;
    snippet.revision = "main";
    snippet.start_line = snippet.end_line = 10;
    EXPECT_EQ(code_preview_label(snippet), "Line 10 in main");
    snippet.end_line = 12;
    EXPECT_EQ(code_preview_label(snippet), "Lines 10-12 in main");
}

TEST(CodePreview, HeightEstimateCapsTheBody) {
    EXPECT_FLOAT_EQ(estimate_code_preview_height(0, 20), 111);
    EXPECT_FLOAT_EQ(estimate_code_preview_height(1, 20), 111);
    EXPECT_FLOAT_EQ(estimate_code_preview_height(30, 20), 491);
}

} // namespace
} // namespace nubex::markdown
