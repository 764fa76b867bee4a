// What a frame's rows say: their text in each pane and the changed parts to emphasise.
#include "editor/editor_frame.h"

#include "core/drawn_line.h"
#include "editor/core/emphasis.h"
#include "editor/editor.h"
#include "editor/editor_colors.h"

#include <algorithm>

namespace nubex::editor {

namespace {

// A document line's drawn part, without its line break; empty past the end. Only the drawn
// characters are copied out of the text, however long the line.
std::string drawn_doc_line(const Rope& text, std::uint64_t line) {
    if (line >= text.len_lines()) return {};
    const std::uint64_t start = text.line_to_char(line);
    // The limit is applied before the slice, so the copy stays small however long the line is. The
    // minimum keeps a short line from running on into the next one.
    const std::uint64_t end =
        std::min<std::uint64_t>(text.line_end_char(line), start + drawn_line::MAX_CHARS);
    return strip_line_breaks(text.slice_chars(start, end));
}

// A removed line's text without its line break.
std::string_view line_content(std::string_view text) {
    // The LF has to go first, or a CR in front of it would not be at the back. One of each is
    // taken at most: "a\r\r\n" leaves "a\r" here, and strip_line_breaks drops that last CR where
    // the text is drawn or compared.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// The ending comes off before the cut, so it does not use up any of the drawn length.
std::string drawn_removed_line(std::string_view text) {
    const std::string_view content = line_content(text);
    return strip_line_breaks(content.substr(0, drawn_line::drawn_bytes(content)));
}

// Splits the same content at the same byte as drawn_removed_line, so the count starts exactly
// where the drawn text stops. Change the cut in both or in neither.
std::uint64_t hidden_removed_chars(std::string_view text) {
    const std::string_view content = line_content(text);
    return drawn_line::count_chars(content.substr(drawn_line::drawn_bytes(content)));
}

std::uint64_t hidden_doc_line_chars(const Rope& text, std::uint64_t line) {
    if (line >= text.len_lines()) return 0;
    const std::uint64_t length = text.line_len_chars(line);
    // The lengths are unsigned, so without the test a short line would wrap round to a huge count.
    // A line one character over the limit gives 1.
    return length > drawn_line::MAX_CHARS ? length - drawn_line::MAX_CHARS : 0;
}

// The two lines of a change as the comparison of their words reads them, or nothing when they
// are too long to compare (checked before either is copied).
std::optional<std::pair<std::string, std::string>>
comparable_lines(std::string_view removed, const Rope& text, std::uint64_t line) {
    const std::string_view old_text = line_content(removed);
    // A line past the end is compared as empty text. This comes before the size check so that the
    // rope is not asked for the offsets of a line it does not have.
    if (line >= text.len_lines()) return std::pair{strip_line_breaks(old_text), std::string()};
    // The size comes from two offsets, without copying text. The limit holds for both lines
    // together, so a long removed line rules out the comparison even when the new line is short.
    const std::uint64_t bytes =
        text.char_to_byte(text.line_end_char(line)) - text.line_to_byte(line);
    if (old_text.size() + bytes > EMPHASIS_MAX_BYTES) return std::nullopt;
    return std::pair{strip_line_breaks(old_text),
                     strip_line_breaks(text.line_text(line))};
}

} // namespace

// Drops every CR and LF, also those inside the text, so offsets into the result can differ from
// offsets into the source. Drawn and compared lines both pass through here, which keeps the
// emphasis ranges in step with the drawn row. The compared line is not cut to the drawn length, so
// a range can reach past the end of the drawn text.
std::string strip_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r') out += c;
    return out;
}

std::string row_text_in_pane(const Editor& editor, const DisplayRow& row, EditorPane pane) {
    if (const auto* l = std::get_if<LineRow>(&row))
        return drawn_doc_line(editor.text(), l->doc_line);
    if (const auto* p = std::get_if<PairRow>(&row))
        return pane == EditorPane::Left ? drawn_removed_line(p->old_text.str())
                                        : drawn_doc_line(editor.text(), p->doc_line);
    if (const auto* r = std::get_if<RemovedRow>(&row)) return drawn_removed_line(r->text.str());
    if (std::holds_alternative<NoNewlineMarkerRow>(row)) return std::string(NO_NEWLINE_TEXT);
    return {};
}

// The row kinds must be told apart just as in row_text_in_pane, or the count would describe
// another text than the one drawn. Marker rows and rows without text hide nothing.
std::uint64_t row_hidden_chars(const Editor& editor, const DisplayRow& row, EditorPane pane) {
    if (const auto* l = std::get_if<LineRow>(&row))
        return hidden_doc_line_chars(editor.text(), l->doc_line);
    if (const auto* p = std::get_if<PairRow>(&row))
        return pane == EditorPane::Left ? hidden_removed_chars(p->old_text.str())
                                        : hidden_doc_line_chars(editor.text(), p->doc_line);
    if (const auto* r = std::get_if<RemovedRow>(&row)) return hidden_removed_chars(r->text.str());
    return 0;
}

namespace {

// The removed and the added row an inline row is compared with: in a run of changed rows of one
// side, the nth removed row goes with the nth added one.
std::optional<std::pair<std::uint64_t, std::uint64_t>> inline_counterparts(const Projection& p,
                                                                           std::uint64_t row) {
    // Gives a changed row its side as 0 or 1, and nothing for a row that ends a run. Removed rows
    // map their flag to the same numbers that line rows carry, so the two kinds can be compared.
    auto side_of = [](const DisplayRow& d) -> std::optional<std::uint8_t> {
        if (const auto* rm = std::get_if<RemovedRow>(&d))
            return static_cast<std::uint8_t>(rm->unstaged ? 1 : 0);
        if (const auto* l = std::get_if<LineRow>(&d); l && l->status == 1 && l->unstaged != 2)
            return l->unstaged;
        return std::nullopt;
    };
    // The row is read without a bounds check; callers test it against the row count first.
    const auto side = side_of(p.rows[row]);
    if (!side) return std::nullopt;
    std::uint64_t first = row, last = row;
    // A neighbour of the other side stops the walk just as an unchanged row does, so rows of
    // different sides are not paired even when they touch.
    while (first > 0 && side_of(p.rows[first - 1]) == side)
        --first;
    while (last + 1 < p.rows.size() && side_of(p.rows[last + 1]) == side)
        ++last;
    std::vector<std::uint64_t> removed, added;
    for (std::uint64_t k = first; k <= last; ++k)
        (std::holds_alternative<RemovedRow>(p.rows[k]) ? removed : added).push_back(k);
    const bool is_removed = std::holds_alternative<RemovedRow>(p.rows[row]);
    const auto& own = is_removed ? removed : added;
    // With rows 4 and 5 removed and 6 to 8 added, row 7 is at index 1 of the added rows and gives
    // the pair (5, 7).
    const std::size_t h =
        static_cast<std::size_t>(std::find(own.begin(), own.end(), row) - own.begin());
    // In that run row 8 has index 2 but only two rows were removed, so it has no counterpart.
    if (h >= removed.size() || h >= added.size()) return std::nullopt;
    return std::pair{removed[h], added[h]};
}

// How document line `line` ends: the CRs after its text, then its LF (none on a last line
// without one).
LineBreak doc_line_break(const Rope& text, std::uint64_t line) {
    LineBreak out;
    if (line >= text.len_lines()) return out;
    const std::uint64_t next = line + 1 < text.len_lines() ? text.line_to_char(line + 1) : text.len_chars();
    for (std::uint64_t c = text.line_end_char(line); c < next; ++c)
        if (text.char_at(c) == U'\r') ++out.crs;
    // The comparison with the line's start matters for an empty last line: after "ab\n" it starts
    // at 3 and next is 3 too, and the LF at 2 belongs to the line before.
    out.lf = next > 0 && next > text.line_to_char(line) && text.char_at(next - 1) == U'\n';
    return out;
}

std::string break_label(const LineBreak& b) {
    std::string out;
    // Each CR is written out, so two CRs and an LF read "CRCRLF".
    for (std::uint32_t i = 0; i < b.crs; ++i) out += "CR";
    if (b.lf) out += "LF";
    return out.empty() ? "no line break" : out;
}

// The two lines' endings when they differ though their texts are the same.
std::optional<std::pair<LineBreak, LineBreak>> only_breaks_differ(std::string_view removed, LineBreak old_break,
                                                                 const Rope& text, std::uint64_t line) {
    const LineBreak new_break = doc_line_break(text, line);
    // Comparing the endings first is cheap and spares most rows the copying of both texts.
    if (old_break == new_break) return std::nullopt;
    const auto lines = comparable_lines(removed, text, line);
    if (!lines || lines->first != lines->second) return std::nullopt;
    return std::pair{old_break, new_break};
}

} // namespace

std::optional<std::string> row_line_break_change(const Editor& editor, std::uint64_t row, EditorPane pane) {
    const auto& p = editor.projection();
    if (!p || row >= p->rows.size()) return std::nullopt;
    const DisplayRow& r = p->rows[row];
    if (const auto* pair = std::get_if<PairRow>(&r)) {
        const auto breaks = only_breaks_differ(pair->old_text.str(), pair->old_break, editor.text(), pair->doc_line);
        if (!breaks) return std::nullopt;
        return break_label(pane == EditorPane::Left ? breaks->first : breaks->second);
    }
    if (pane != EditorPane::Inline) return std::nullopt;
    const auto rows = inline_counterparts(*p, row);
    if (!rows) return std::nullopt;
    // std::get cannot throw here: side_of accepts only these two row types, and
    // inline_counterparts sorts them into first and second.
    const auto& rm = std::get<RemovedRow>(p->rows[rows->first]);
    const auto& ad = std::get<LineRow>(p->rows[rows->second]);
    const auto breaks = only_breaks_differ(rm.text.str(), rm.line_break, editor.text(), ad.doc_line);
    if (!breaks) return std::nullopt;
    return break_label(rows->first == row ? breaks->first : breaks->second);
}

std::optional<RowEmphasis> row_emphasis(const Editor& editor, std::uint64_t row, EditorPane pane,
                                        bool dark) {
    const auto& p = editor.projection();
    if (!p || row >= p->rows.size()) return std::nullopt;
    const DisplayRow& r = p->rows[row];
    if (const auto* pair = std::get_if<PairRow>(&r)) {
        if (pane == EditorPane::Inline) return std::nullopt;
        const auto lines = comparable_lines(pair->old_text.str(), editor.text(), pair->doc_line);
        if (!lines) return std::nullopt;
        const auto [old_ranges, new_ranges] = changed_ranges(lines->first, lines->second);
        // Both sides come from one comparison, and only the list for this pane decides whether
        // there is anything to emphasise.
        const auto& ranges = pane == EditorPane::Left ? old_ranges : new_ranges;
        if (ranges.empty()) return std::nullopt;
        return RowEmphasis{ranges, pane == EditorPane::Left ? removed_emphasis(dark)
                                                            : added_emphasis(dark)};
    }
    if (pane != EditorPane::Inline) return std::nullopt;
    const auto rows = inline_counterparts(*p, row);
    if (!rows) return std::nullopt;
    // Either row of a pair leads to the same two lines, so the row's place in the pair picks its
    // ranges and its colour.
    const bool is_removed = rows->first == row;
    const auto& rm = std::get<RemovedRow>(p->rows[rows->first]);
    const auto& ad = std::get<LineRow>(p->rows[rows->second]);
    const auto lines = comparable_lines(rm.text.str(), editor.text(), ad.doc_line);
    if (!lines) return std::nullopt;
    const auto [old_ranges, new_ranges] = changed_ranges(lines->first, lines->second);
    const auto& ranges = is_removed ? old_ranges : new_ranges;
    if (ranges.empty()) return std::nullopt;
    return RowEmphasis{ranges, is_removed ? removed_emphasis(dark) : added_emphasis(dark)};
}

} // namespace nubex::editor
