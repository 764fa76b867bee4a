/*
 * Checks the previews shown for links to lines of code. A Markdown source is split into text and
 * preview segments by looking up its lines in a table of known links. Further helpers derive the
 * preview's label, language hint, width and height, and are tested as plain functions with worked
 * values.
 */
#include "markdown/core/code_preview.h"

#include "core/drawn_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nubex::markdown {
namespace {

constexpr std::string_view LINK = "https://github.com/o/r/blob/main/src/lib.rs#L10-L12";

CodeReferenceTable table_with_link() {
    CodeReferenceTable table;
    CodeReferenceSnippet snippet;
    snippet.url = std::string(LINK);
    // The table is keyed by the snippet's own URL, so a line matches only when its link equals
    // this text exactly.
    table.emplace(snippet.url, snippet);
    return table;
}

// "T(...)" for a text segment and "P" for a preview.
std::string shape(const std::vector<MarkdownSegment>& segments) {
    // Each segment adds a trailing space, which the expected strings must include.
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
    // A preview uses up its whole line including the line end, so "See" keeps its newline while
    // "then" starts directly after the preview. Lines that do not match stay together in one text
    // segment, byte for byte.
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
    // Without a table nothing can match, so even a bare link stays text.
    EXPECT_EQ(shape(split_at_code_references(link, nullptr)), "T(" + link + ") ");
}

TEST(CodePreview, LabelsRevisionsAndHints) {
    // Blanks are trimmed and a full 40-digit hash is cut to 7. A long branch name keeps its first
    // 24 characters and gets three dots.
    EXPECT_EQ(short_revision(" 0123456789abcdef0123456789abcdef01234567 "), "0123456");
    EXPECT_EQ(short_revision("main"), "main");
    EXPECT_EQ(short_revision("feature/very-long-branch-name-x"), "feature/very-long-branch...");
    EXPECT_EQ(short_revision("abcdefg"), "abcdefg");

    // The hint is what follows the last dot. With no dot, only a leading one or nothing after it,
    // the whole file name serves instead; a path ending in a slash has no file name and gives
    // none.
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

TEST(CodePreview, ContentIsAtLeastAsWideAsItsNumberedRowsCountInCharacters) {
    struct Case {
        std::string name;
        std::uint64_t start_line;
        std::vector<std::string> lines;
        float width;
    };
    // Five characters over the drawing limit, which is the number the cut note has to report.
    const std::string cut(drawn_line::MAX_CHARS + 5, 'x');
    // The width is 8 for each character plus 8, counting the digits of the last row number, the
    // longest line and 2 more. Two lines from row 9 end at row 10, so 2 + 3 + 2 = 7 and 7 x 8 + 8
    // = 64.
    const Case cases[] = {
        {"no lines: the number alone", 7, {}, 16},           // ceil(8 x 1 + 8)
        {"one line", 9, {"fn a() {}"}, 104},                 // 1 + 9 + 2 = 12
        {"row 10's number takes a digit more", 9, {"abc", "abc"}, 64}, // 2 + 3 + 2 = 7
        {"characters, not bytes", 1, {"\xC3\xA9\xC3\xA9"}, 48},      // 1 + 2 + 2 = 5
        {"a line cut where it is drawn counts with its note", 1, {cut},
         std::ceil(8.0f * static_cast<float>(1 + drawn_line::MAX_CHARS +
                                             drawn_line::count_chars(drawn_line::cut_note(5)) + 2) +
                   8.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeReferenceSnippet snippet;
        snippet.start_line = c.start_line;
        snippet.lines = c.lines;
        EXPECT_FLOAT_EQ(preview_content_min_width(snippet), c.width);
    }
}

TEST(CodePreview, HeightEstimateCapsTheBody) {
    // No lines are estimated like one line, so an empty preview keeps the height of a row.
    EXPECT_FLOAT_EQ(estimate_code_preview_height(0, 20), 111);
    EXPECT_FLOAT_EQ(estimate_code_preview_height(1, 20), 111);
    // The step from 111 is 380, or 19 more rows of 20, so the estimate stops growing at 20 rows
    // although 30 are given.
    EXPECT_FLOAT_EQ(estimate_code_preview_height(30, 20), 491);
}

} // namespace
} // namespace nubex::markdown
