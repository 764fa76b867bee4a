// What a frame's rows say: their text in each pane and the changed parts to emphasise.
#include "editor/editor_frame.h"

#include "editor/core/emphasis.h"
#include "editor/editor.h"
#include "editor/editor_colors.h"

#include <algorithm>

namespace nubex::editor {

namespace {

// A document line without its line break; empty past the end.
std::string doc_line_text(const Rope& text, std::uint64_t line) {
    return line < text.len_lines() ? strip_line_breaks(text.line_text(line)) : std::string();
}

} // namespace

std::string strip_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r') out += c;
    return out;
}

std::string row_text_in_pane(const Editor& editor, const DisplayRow& row, EditorPane pane) {
    if (const auto* l = std::get_if<LineRow>(&row))
        return doc_line_text(editor.text(), l->doc_line);
    if (const auto* p = std::get_if<PairRow>(&row))
        return pane == EditorPane::Left ? strip_line_breaks(p->old_text.str())
                                        : doc_line_text(editor.text(), p->doc_line);
    if (const auto* r = std::get_if<RemovedRow>(&row)) return strip_line_breaks(r->text.str());
    if (std::holds_alternative<NoNewlineMarkerRow>(row)) return std::string(NO_NEWLINE_TEXT);
    return {};
}

std::optional<RowEmphasis> row_emphasis(const Editor& editor, std::uint64_t row, EditorPane pane,
                                        bool dark) {
    const auto& p = editor.projection();
    if (!p || row >= p->rows.size()) return std::nullopt;
    const DisplayRow& r = p->rows[row];
    if (const auto* pair = std::get_if<PairRow>(&r)) {
        if (pane == EditorPane::Inline) return std::nullopt;
        const auto [old_ranges, new_ranges] = changed_ranges(
            strip_line_breaks(pair->old_text.str()), doc_line_text(editor.text(), pair->doc_line));
        const auto& ranges = pane == EditorPane::Left ? old_ranges : new_ranges;
        if (ranges.empty()) return std::nullopt;
        return RowEmphasis{ranges, pane == EditorPane::Left ? removed_emphasis(dark)
                                                            : added_emphasis(dark)};
    }
    if (pane != EditorPane::Inline) return std::nullopt;
    auto side_of = [](const DisplayRow& d) -> std::optional<std::uint8_t> {
        if (const auto* rm = std::get_if<RemovedRow>(&d))
            return static_cast<std::uint8_t>(rm->unstaged ? 1 : 0);
        if (const auto* l = std::get_if<LineRow>(&d); l && l->status == 1 && l->unstaged != 2)
            return l->unstaged;
        return std::nullopt;
    };
    const auto side = side_of(r);
    if (!side) return std::nullopt;
    std::uint64_t first = row, last = row;
    while (first > 0 && side_of(p->rows[first - 1]) == side)
        --first;
    while (last + 1 < p->rows.size() && side_of(p->rows[last + 1]) == side)
        ++last;
    std::vector<std::uint64_t> removed, added;
    for (std::uint64_t k = first; k <= last; ++k)
        (std::holds_alternative<RemovedRow>(p->rows[k]) ? removed : added).push_back(k);
    const bool is_removed = std::holds_alternative<RemovedRow>(r);
    const auto& own = is_removed ? removed : added;
    const std::size_t h =
        static_cast<std::size_t>(std::find(own.begin(), own.end(), row) - own.begin());
    if (h >= removed.size() || h >= added.size()) return std::nullopt;
    const auto& rm = std::get<RemovedRow>(p->rows[removed[h]]);
    const auto& ad = std::get<LineRow>(p->rows[added[h]]);
    const auto [old_ranges, new_ranges] =
        changed_ranges(strip_line_breaks(rm.text.str()), doc_line_text(editor.text(), ad.doc_line));
    const auto& ranges = is_removed ? old_ranges : new_ranges;
    if (ranges.empty()) return std::nullopt;
    return RowEmphasis{ranges, is_removed ? removed_emphasis(dark) : added_emphasis(dark)};
}

} // namespace nubex::editor
