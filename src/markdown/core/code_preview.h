#pragma once

// Embedded previews of code permalinks: the fetched lines a page hands to the viewer, the cut
// of a body at lines that are such links, and the preview's texts and sizes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nubex::markdown {

// The fetched lines of one permalink, immutable once built.
struct CodeReferenceSnippet {
    std::vector<std::string> lines; // the referenced lines, without line ends
    std::string url;                // the permalink as written in the body (the table's key)
    std::string repository;         // "owner/name"
    std::string path;               // the file's path in the repository
    std::string revision;
    std::uint64_t start_line = 1;
    std::uint64_t end_line = 1;
    std::optional<std::string> file_text; // the whole file, when the page has it

    bool operator==(const CodeReferenceSnippet&) const = default;
};

// Fetched snippets by the exact permalink text. Pages fill it; the viewer only reads it.
using CodeReferenceTable = std::unordered_map<std::string, CodeReferenceSnippet>;

// One piece of a body cut at permalink lines: Markdown text, or the snippet of a preview.
struct MarkdownSegment {
    std::string text;
    const CodeReferenceSnippet* snippet = nullptr; // set for a preview; points into the table
};

// Cuts `source` at lines that are exactly a permalink of the table (bare, in angle brackets,
// or as the target of a Markdown link filling the line). Without a table, or without such a
// line, the result is one text segment holding the whole source.
std::vector<MarkdownSegment> split_at_code_references(std::string_view source,
                                                      const CodeReferenceTable* table);

// The revision as the preview's label shows it: a long hexadecimal id by its first 7
// characters, any other text over 24 bytes by its first 24 characters and "...".
std::string short_revision(std::string_view revision);

// The language hint of a file path: its extension, or its name when it has none.
std::optional<std::string> language_hint_for_path(std::string_view path);

// "Line 10 in abc1234" or "Lines 10-12 in abc1234".
std::string code_preview_label(const CodeReferenceSnippet& snippet);

// The least width of a preview's content, in pixels: ceil(8 × c + 8), where c is the most, over
// its rows, of the row number's digits, the line's characters and 2 (the number's digits alone
// without lines). A line counts as far as it is drawn, with the note after a cut one.
float preview_content_min_width(const CodeReferenceSnippet& snippet);

// Height of a preview before it is laid out: two header lines, paddings, borders and the rows
// (2 px apart) with the body capped at 400 px.
float estimate_code_preview_height(std::uint64_t line_count, float line_height);

} // namespace nubex::markdown
