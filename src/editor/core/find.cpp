/*
 * Collects the occurrences of a query as character positions tied to display rows. search_matches
 * chooses the document lines, walking either the whole text or the projection's rows, and
 * search_line scans one line and appends its matches. Since rows and lines are visited in order,
 * the result needs no sorting.
 */
#include "editor/core/find.h"

#include "editor/core/boundaries.h"

#include <unicode/utf8.h>

namespace nubex::editor {

namespace {

// Searching works on bytes, while the results count characters: for "éa" and the query "a" the
// byte position is 2 but the start column is 1. The query must not be empty.
void search_line(const Rope& text, std::uint64_t line, std::uint64_t row, std::string_view query,
                 std::vector<FindMatch>& out, std::optional<GapKey> fold = std::nullopt) {
    const std::string s = text.line_text(line);
    const std::uint64_t line_start = text.line_to_char(line);
    std::size_t from = 0;
    std::size_t counted_bytes = 0;
    std::uint64_t counted_chars = 0;
    while (from <= s.size()) {
        const std::size_t p = s.find(query, from);
        if (p == std::string::npos) break;
        // Count characters incrementally: matches come left to right.
        counted_chars +=
            char_count_before(std::string_view(s).substr(counted_bytes), p - counted_bytes);
        counted_bytes = p;
        const std::uint64_t start_column = counted_chars;
        const std::uint64_t end_column =
            start_column + char_count_before(std::string_view(s).substr(p), query.size());
        out.push_back({line_start + start_column, line_start + end_column, row, start_column,
                       end_column, fold});
        std::size_t first_char_end = p;
        U8_FWD_1(s.data(), first_char_end, s.size());
        // Continuing after the whole match prevents overlaps: "aa" in "aaaa" is found at 0 and 2.
        from = std::max(p + query.size(), first_char_end);
    }
}

} // namespace

std::vector<FindMatch> search_matches(const Projection* projection, const Rope& text,
                                      std::string_view query) {
    std::vector<FindMatch> out;
    if (query.empty()) return out;
    if (!projection) {
        const std::uint64_t lines = text.len_lines();
        for (std::uint64_t l = 0; l < lines; ++l)
            search_line(text, l, l, query, out);
        return out;
    }
    for (std::uint64_t row = 0; row < projection->rows.size(); ++row) {
        const auto kind = row_kind(projection->rows[row]);
        if (const auto* folded = std::get_if<CollapsedRow>(&projection->rows[row])) {
            const GapKey gap{folded->gap_start, folded->gap_end};
            // Every hidden line reports the fold's own row, so several lines can share one row
            // number. The length check guards against a projection that reaches past the text.
            for (std::uint64_t line = folded->hidden_start;
                 line < folded->hidden_end && line < text.len_lines(); ++line)
                search_line(text, line, row, query, out, gap);
            continue;
        }
        if (kind != RowKind::Line && kind != RowKind::Pair) continue;
        const auto line = row_doc_line(projection->rows[row]);
        if (line && *line < text.len_lines()) search_line(text, *line, row, query, out);
    }
    return out;
}

} // namespace nubex::editor
