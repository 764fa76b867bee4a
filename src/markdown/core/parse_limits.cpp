#include "markdown/core/detail/parse_limits.h"

#include "markdown/core/detail/fence.h"
#include "markdown/core/detail/text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nubex::markdown::detail {
namespace {

// Above the rows of a table too large to lay out, which follow as plain text.
constexpr std::string_view TABLE_TOO_LARGE = "Table too large to display: shown as text.";

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Length of the container prefix of a line: indentation and block-quote markers. Tables in
// lists need no list markers here: their rows are indented continuation lines.
std::size_t container_prefix(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>'))
        ++i;
    return i;
}

// The block-quote markers of a line's prefix, as a line of their own: a blank line inside the
// same quotes.
std::string_view quote_markers(std::string_view line) {
    const std::string_view prefix = line.substr(0, container_prefix(line));
    const std::size_t last = prefix.rfind('>');
    return last == std::string_view::npos ? std::string_view() : prefix.substr(0, last + 1);
}

// The cells of a table row holding `pipes` "|": the outer pipes of "|a|b|" open and close it.
std::size_t row_cells(std::string_view content, std::size_t pipes) {
    const std::string_view row = trim(content);
    std::size_t cells = pipes + 1;
    if (!row.empty() && row.front() == '|' && cells > 1) --cells;
    if (row.size() > 1 && row.back() == '|' && cells > 1) --cells;
    return cells;
}

} // namespace

std::optional<std::size_t> delimiter_row_columns(std::string_view line) {
    line = trim(line);
    if (line.find('|') == std::string_view::npos) return std::nullopt;
    if (line.front() == '|') line.remove_prefix(1);
    if (!line.empty() && line.back() == '|') line.remove_suffix(1);
    std::size_t columns = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = line.find('|', start);
        std::string_view cell = trim(line.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
        if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
        if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos)
            return std::nullopt;
        ++columns;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return columns;
}

std::optional<std::string> bound_tables(std::string_view text, std::size_t max_cells,
                                        std::size_t max_columns) {
    std::string out;
    bool changed = false;
    std::optional<Fence> fence;
    bool in_table = false;
    std::size_t columns = 0;
    std::size_t cells = 0;
    std::size_t paragraph_pipes = 0; // "|" in the text a delimiter row would read as header
    std::size_t copied = 0;          // bytes of `text` already in `out`
    std::size_t previous_start = 0; // where the last non-blank line outside fences began
    // Ends the table (or the text a delimiter row would make one) before `cut_start`; with
    // `notice`, says above the rest, which follows as text, why it is no table.
    const auto cut_before = [&](std::size_t cut_start, std::string_view line, bool notice = true) {
        if (!changed) out.reserve(text.size() + 128);
        changed = true;
        cut_start = std::max(cut_start, copied);
        const std::string_view markers = quote_markers(line);
        out.append(text.substr(copied, cut_start - copied));
        out.append(markers);
        out += '\n';
        if (notice) {
            out.append(markers);
            out.append(TABLE_TOO_LARGE);
            out += '\n';
            out.append(markers);
            out += '\n';
        }
        copied = cut_start;
        in_table = false;
        paragraph_pipes = 0;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = text.substr(start, end - start);
        const std::string_view content = line.substr(container_prefix(line));
        const std::size_t line_start = start;
        start = nl == std::string_view::npos ? text.size() : nl + 1;

        track_code_fence(content, fence);
        if (fence || is_blank(content)) {
            in_table = false;
            paragraph_pipes = 0;
            continue;
        }
        const std::size_t header_start = previous_start;
        previous_start = line_start;
        const auto pipes =
            static_cast<std::size_t>(std::count(content.begin(), content.end(), '|'));
        const std::size_t line_cells = row_cells(content, pipes);
        if (in_table) {
            const std::size_t row_cells = std::max(columns, line_cells);
            if (line_cells <= max_columns && cells + row_cells <= max_cells) {
                cells += row_cells;
                continue;
            }
            // The cut row starts afresh below: it may itself be the delimiter of a table.
            cut_before(line_start, line);
        }
        const auto found = delimiter_row_columns(content);
        if (!found) {
            paragraph_pipes += pipes;
            continue;
        }
        if (*found > max_columns || *found > max_cells || paragraph_pipes > max_columns) {
            // The line above is the header the table would have: the notice goes above it, and
            // a blank line between the two keeps them from forming the table.
            cut_before(header_start, line);
            cut_before(line_start, line, false);
            paragraph_pipes = pipes;
            continue;
        }
        in_table = true;
        columns = *found;
        cells = columns; // the header row
        paragraph_pipes = 0;
    }
    if (!changed) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

std::size_t markdown_cut(std::string_view source, std::size_t max_bytes) {
    if (source.size() <= max_bytes) return source.size();
    const std::size_t nl = source.rfind('\n', max_bytes == 0 ? 0 : max_bytes - 1);
    if (nl != std::string_view::npos && max_bytes > 0) return nl + 1;
    std::size_t cut = max_bytes;
    while (cut > 0 && !is_char_boundary(source, cut))
        --cut;
    return cut;
}

Blocks plain_text_blocks(std::string_view text) {
    Blocks out;
    Inlines runs;
    std::size_t bytes = 0;
    const auto flush = [&] {
        if (!runs.empty()) out.push_back({MarkdownBlock::Paragraph{std::move(runs)}});
        runs.clear();
        bytes = 0;
    };
    const auto add_line = [&](std::string_view line) {
        if (!runs.empty()) runs.push_back({MarkdownInline::LineBreak{}});
        runs.push_back(text_inline(std::string(line)));
        bytes += line.size();
        if (bytes >= PLAIN_TEXT_PARAGRAPH_BYTES) flush();
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end;
        if (start < text.size()) start += (text.compare(start, 2, "\r\n") == 0) ? 2 : 1;
        if (is_blank(line)) {
            flush();
            continue;
        }
        while (line.size() > PLAIN_TEXT_PARAGRAPH_BYTES) {
            std::size_t cut = PLAIN_TEXT_PARAGRAPH_BYTES;
            while (cut > 0 && !is_char_boundary(line, cut))
                --cut;
            if (cut == 0) cut = PLAIN_TEXT_PARAGRAPH_BYTES;
            add_line(line.substr(0, cut));
            flush();
            line.remove_prefix(cut);
        }
        add_line(line);
    }
    flush();
    return out;
}

} // namespace nubex::markdown::detail
