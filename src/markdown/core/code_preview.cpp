/*
 * Cuts a Markdown body at the lines that are known permalinks and works out the label, language
 * hint and sizes of the previews put there. The cut walks the source line by line, looks each line
 * up in the caller's table and gathers the lines between hits into text segments. Preview segments
 * point at the table's entries, so the table must outlive them unchanged. The remaining functions
 * depend only on their arguments and can be called in any order.
 */
#include "markdown/core/code_preview.h"

#include "core/drawn_line.h"
#include "markdown/core/detail/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace nubex::markdown {
namespace {

bool is_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The first `count` characters of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
    // Each pass steps over one lead byte and then its continuation bytes, so the cut never falls
    // inside a character; a text with fewer characters comes back whole.
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && !detail::is_char_boundary(text, i))
            ++i;
    }
    return text.substr(0, i);
}

// Finds the snippet a line stands for, or null when the line is blank or holds anything besides
// one known permalink.
const CodeReferenceSnippet* reference_of(std::string_view line, const CodeReferenceTable& table) {
    const std::string_view trimmed = detail::trim(line);
    if (trimmed.empty()) return nullptr;
    const auto lookup = [&](std::string_view key) -> const CodeReferenceSnippet* {
        const auto it = table.find(std::string(key));
        return it == table.end() ? nullptr : &it->second;
    };
    if (trimmed.front() == '[' && trimmed.back() == ')') {
        const std::size_t open = trimmed.find("](");
        if (open != std::string_view::npos) {
            // The target lies between "](" and the final ")": in "[a](u)" the size is 6 and open
            // is 2, so one character is taken from offset 4. A miss falls through to the lookup of
            // the whole line.
            if (const auto* hit = lookup(trimmed.substr(open + 2, trimmed.size() - open - 3)))
                return hit;
        }
    } else if (trimmed.size() > 1 && trimmed.front() == '<' && trimmed.back() == '>') {
        return lookup(trimmed.substr(1, trimmed.size() - 2));
    }
    return lookup(trimmed);
}

} // namespace

std::vector<MarkdownSegment> split_at_code_references(std::string_view source,
                                                      const CodeReferenceTable* table) {
    // An empty source also gives one segment, with empty text, so callers get at least one segment
    // back.
    const auto whole = [&] { return std::vector<MarkdownSegment>{{std::string(source), nullptr}}; };
    if (source.empty() || !table || table->empty()) return whole();
    std::vector<MarkdownSegment> segments;
    std::string pending;
    bool any_reference = false;
    std::size_t start = 0;
    while (start < source.size()) {
        const std::size_t nl = source.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? source.size() : nl + 1;
        const std::string_view line = source.substr(start, end - start);
        start = end;
        const std::string_view content =
            line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
        const CodeReferenceSnippet* snippet = reference_of(content, *table);
        if (!snippet) {
            // The line goes in with its line feed, so text segments keep the source's bytes; only
            // the permalink lines themselves drop out.
            pending.append(line);
            continue;
        }
        any_reference = true;
        if (!pending.empty()) segments.push_back({std::move(pending), nullptr});
        // A moved-from string has an unspecified value, so it is cleared before more lines are
        // appended.
        pending.clear();
        segments.push_back({{}, snippet});
    }
    if (!any_reference) return whole();
    if (!pending.empty()) segments.push_back({std::move(pending), nullptr});
    return segments;
}

std::string short_revision(std::string_view revision) {
    const std::string_view trimmed = detail::trim(revision);
    // The hexadecimal test comes first, so a 40-digit id becomes its first 7 digits without dots,
    // while an id of 7 digits or fewer passes unchanged.
    if (trimmed.size() > 7 && is_hex(trimmed)) return std::string(trimmed.substr(0, 7));
    if (trimmed.size() > 24) return std::string(first_chars(trimmed, 24)) + "...";
    return std::string(trimmed);
}

std::optional<std::string> language_hint_for_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name =
        detail::trim(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.empty()) return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // The last dot counts: "src/a.tar.gz" gives "gz". A dot at the start or end marks no
    // extension, so ".gitignore" and "Makefile" are returned whole, and "src/" gives nothing
    // because its name is empty.
    if (dot != std::string_view::npos && dot > 0 && name != ".." && dot + 1 < name.size())
        return std::string(name.substr(dot + 1));
    return std::string(name);
}

std::string code_preview_label(const CodeReferenceSnippet& snippet) {
    const std::string revision = short_revision(snippet.revision);
    if (snippet.start_line == snippet.end_line)
        return "Line " + std::to_string(snippet.start_line) + " in " + revision;
    return "Lines " + std::to_string(snippet.start_line) + "-" + std::to_string(snippet.end_line) +
           " in " + revision;
}

float preview_content_min_width(const CodeReferenceSnippet& snippet) {
    const auto digits = [](std::uint64_t n) { return std::to_string(n).size(); };
    std::uint64_t widest = snippet.lines.empty() ? digits(snippet.start_line) : 0;
    for (std::size_t i = 0; i < snippet.lines.size(); ++i) {
        const std::string_view line = snippet.lines[i];
        const std::size_t drawn = drawn_line::drawn_bytes(line);
        std::uint64_t chars = drawn_line::count_chars(line.substr(0, drawn));
        // The note is built from the number of characters left out, and its own length adds to the
        // row's width.
        if (drawn < line.size())
            chars += drawn_line::count_chars(
                drawn_line::cut_note(drawn_line::count_chars(line.substr(drawn))));
        widest = std::max<std::uint64_t>(widest, digits(snippet.start_line + i) + chars + 2);
    }
    return std::ceil(8.0f * static_cast<float>(widest) + 8.0f);
}

float estimate_code_preview_height(std::uint64_t line_count, float line_height) {
    // Zero lines count as one row, and a line height below 1 is raised to 1, so the estimate stays
    // positive.
    const float n = static_cast<float>(std::max<std::uint64_t>(line_count, 1));
    const float h = std::max(line_height, 1.0f);
    // Three rows of 20 px take 60 plus two gaps of 2, so 64, and the whole preview 40 + 32 + 16 +
    // 3 + 64 = 155. A hundred such rows hit the cap, which gives 491.
    const float body = std::min(h * n + 2.0f * std::max(n - 1.0f, 0.0f), 400.0f);
    return 2 * h + 32 + 16 + 3 + body;
}

} // namespace nubex::markdown
