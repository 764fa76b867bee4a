// The caret and selection over display rows: a diff shows removed lines that are not in the
// document, so the caret can stand in rows the document selection cannot name. Each operation
// returns true when it handled the command (even when nothing changed) and false when the
// command falls through to its document step.

#include "editor/editor.h"

#include "editor/core/boundaries.h"
#include "editor/cursor_blink.h"

namespace nubex::editor {

// Without a projection the rows are the document's own lines, so row numbers and line numbers
// agree; with one, removed and collapsed rows count as well.
std::uint64_t Editor::row_count() const {
    return projection_ ? projection_->rows.size() : text().len_lines();
}

// This and the three lookups below pass the projection as a pointer that may be null, so callers
// need no separate path for a plain document.
std::optional<DisplayRow> Editor::display_row(std::uint64_t row) const {
    return projection::display_row(projection_.get(), row, text().len_lines());
}

std::uint64_t Editor::row_len(std::uint64_t row) const {
    return projection::row_len(projection_.get(), text(), row);
}

std::optional<RowPosition> Editor::offset_to_row_position(std::uint64_t offset) const {
    return projection::offset_to_row_position(projection_.get(), text(), offset);
}

std::uint64_t Editor::row_position_to_offset(std::uint64_t row, std::uint64_t column) const {
    return projection::row_position_to_offset(projection_.get(), text(), row, column);
}

// The row selection wins over the document offsets whenever it is set, because an offset alone
// cannot say that the caret stands in a removed line.
std::optional<RowPosition> Editor::row_caret_position() const {
    if (row_selection_) return row_selection_->head;
    return offset_to_row_position(head());
}

std::optional<RowPosition> Editor::row_anchor_position() const {
    if (row_selection_) return row_selection_->anchor;
    return offset_to_row_position(tail());
}

// False without a projection and for a row past its end, so callers may pass a row they have not
// checked.
bool Editor::is_removed_row(std::uint64_t row) const {
    return projection_ && row < projection_->rows.size() &&
           row_kind(projection_->rows[row]) == RowKind::Removed;
}

bool Editor::is_collapsed_row(std::uint64_t row) const {
    return projection_ && row < projection_->rows.size() &&
           row_kind(projection_->rows[row]) == RowKind::Collapsed;
}

// Collapsed rows are stepped over, so the caret never lands in one by this route. None when only
// collapsed rows, or no rows, lie above.
std::optional<std::uint64_t> Editor::previous_row(std::uint64_t row) const {
    while (row > 0) {
        --row;
        if (!is_collapsed_row(row)) return row;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> Editor::next_row(std::uint64_t row) const {
    const std::uint64_t n = row_count();
    // Written as row + 1 < n because the counts are unsigned: n - 1 would wrap to a huge number
    // when there are no rows.
    while (row + 1 < n) {
        ++row;
        if (!is_collapsed_row(row)) return row;
    }
    return std::nullopt;
}

// Only removed rows give a text here. The word steps rely on that to leave every other row to the
// document step.
std::optional<std::string> Editor::removed_row_text(std::uint64_t row) const {
    if (!projection_ || row >= projection_->rows.size()) return std::nullopt;
    if (const auto* r = std::get_if<RemovedRow>(&projection_->rows[row])) return r->text.str();
    return std::nullopt;
}

// Sets the row caret and the document selection together, so code that reads only offsets stays in
// step. The column is stored as given, so callers clamp it first. The preferred column is left
// alone, which lets vertical moves keep their goal; horizontal moves set it after this call.
void Editor::place_row_caret(std::uint64_t row, std::uint64_t column) {
    const RowPosition p{row, column};
    row_selection_ = RowSelection{p, p};
    const std::uint64_t offset = row_position_to_offset(row, column);
    selection_ = {offset, offset};
    selection_reversed_ = false;
    restart_blink();
    repaint();
}

void Editor::set_row_selection(RowPosition anchor, RowPosition head) {
    row_selection_ = RowSelection{anchor, head};
    // Rows compare before columns: with the anchor at row 5, column 0 and the head at row 3,
    // column 8, the head comes first and the selection is reversed.
    const bool reversed = std::pair{head.row, head.column} < std::pair{anchor.row, anchor.column};
    selection_reversed_ = reversed;
    const std::uint64_t a = row_position_to_offset(anchor.row, anchor.column);
    const std::uint64_t h = row_position_to_offset(head.row, head.column);
    // Kept in row order, not sorted: a caret in removed lines may sit "after" its end.
    selection_ = reversed ? Selection{h, a} : Selection{a, h};
    restart_blink();
    repaint();
}

// Acts only when the head is in a removed row; an empty selection, or a head in any other row, is
// left to the document step.
bool Editor::collapse_row_selection(bool to_start) {
    if (!row_selection_ || row_selection_->anchor == row_selection_->head) return false;
    if (!is_removed_row(row_selection_->head.row)) return false;
    const auto [a, h] = std::pair{row_selection_->anchor, row_selection_->head};
    const bool anchor_first = std::pair{a.row, a.column} < std::pair{h.row, h.column};
    // Picks the earlier end for to_start and the later one otherwise, whichever way the selection
    // was made. With the anchor at row 5 and the head at row 2, anchor_first is false, so to_start
    // gives the head and its opposite gives the anchor.
    const RowPosition target = (anchor_first == to_start) ? a : h;
    place_row_caret(target.row, target.column);
    return true;
}

bool Editor::move_vertically_in_rows(int delta) {
    if (!projection_) return false;
    const auto caret = row_caret_position();
    if (!caret) return false;
    // The goal column is taken once and kept over a run of vertical moves. From column 12, a row
    // of 5 characters puts the caret at 5, and a following row of 20 puts it back at 12.
    if (!preferred_column_) preferred_column_ = caret->column;
    const std::uint64_t goal = *preferred_column_;
    auto target = delta < 0 ? previous_row(caret->row) : next_row(caret->row);
    if (!target) return true; // at the first or last row nothing changes
    place_row_caret(*target, std::min(row_len(*target), goal));
    return true;
}

// Same walk and goal column as the plain vertical move, but the anchor stays and only the head
// changes row.
bool Editor::select_vertically_in_rows(int delta) {
    if (!projection_) return false;
    const auto anchor = row_anchor_position();
    const auto caret = row_caret_position();
    if (!anchor || !caret) return false;
    if (!preferred_column_) preferred_column_ = caret->column;
    const std::uint64_t goal = *preferred_column_;
    auto target = delta < 0 ? previous_row(caret->row) : next_row(caret->row);
    if (!target) return true;
    set_row_selection(*anchor, RowPosition{*target, std::min(row_len(*target), goal)});
    return true;
}

bool Editor::move_horizontally_in_rows(int delta) {
    const auto caret = row_caret_position();
    if (!caret) return false;
    const std::uint64_t length = row_len(caret->row);
    // With a projection, crossing a row edge is done here for every kind of row, since the
    // neighbour may be a removed line that has no offset of its own. At the first or last
    // reachable row the command still counts as handled.
    if (projection_ && delta < 0 && caret->column == 0) {
        if (auto p = previous_row(caret->row)) {
            place_row_caret(*p, row_len(*p));
            preferred_column_ = row_len(*p);
        }
        return true;
    }
    if (projection_ && delta > 0 && caret->column >= length) {
        if (auto n = next_row(caret->row)) {
            place_row_caret(*n, 0);
            preferred_column_ = 0;
        }
        return true;
    }
    // Inside a row, only removed lines need a step by column; other rows have real offsets and
    // fall through.
    if (!is_removed_row(caret->row)) return false;
    // A column past the row's end is pulled back before the step: column 9 in a row of 5
    // characters counts as 5, so a step left lands on 4.
    const std::uint64_t c = std::min(caret->column, length);
    const std::uint64_t n = delta < 0 ? (c > 0 ? c - 1 : 0) : std::min(c + 1, length);
    if (n == caret->column) return false;
    place_row_caret(caret->row, n);
    preferred_column_ = n;
    return true;
}

bool Editor::select_horizontally_in_rows(int delta) {
    const auto anchor = row_anchor_position();
    const auto caret = row_caret_position();
    if (!anchor || !caret) return false;
    std::optional<RowPosition> head;
    const std::uint64_t length = row_len(caret->row);
    // True while a row selection also covers document text. Such a selection must keep being
    // extended by rows, even inside ordinary rows, or its row ends would be lost. When both ends
    // map to the same offset, or to offsets in the opposite order, it is false.
    const bool walking = row_selection_ && selection_.start < selection_.end;
    if (walking || projection_) {
        if (delta < 0 && caret->column == 0) {
            if (!projection_) return true;
            const auto p = previous_row(caret->row);
            if (!p) return true;
            head = RowPosition{*p, row_len(*p)};
        } else if (delta > 0 && caret->column >= length) {
            if (!projection_) return true;
            const auto n = next_row(caret->row);
            if (!n) return true;
            head = RowPosition{*n, 0};
        } else if (walking) {
            // The subtraction cannot wrap: a step left from column 0 was taken by the first
            // branch.
            head = RowPosition{caret->row, delta < 0 ? caret->column - 1 : caret->column + 1};
        }
    }
    // Reached when no edge was crossed and no row selection is being walked. An ordinary row then
    // goes to the document step, and a removed row is stepped by column here.
    if (!head) {
        if (!is_removed_row(caret->row)) return false;
        const std::uint64_t c = std::min(caret->column, length);
        const std::uint64_t n = delta < 0 ? (c > 0 ? c - 1 : 0) : std::min(c + 1, length);
        if (n == caret->column) return false;
        head = RowPosition{caret->row, n};
    }
    if (*head == *caret) return true;
    set_row_selection(*anchor, *head);
    preferred_column_ = head->column;
    return true;
}

// Where the caret goes from column 0 of a row into the end of the row above: when that row is
// a removed line (`into_removed`), or when the caret's own row is one.
std::optional<RowPosition> Editor::removed_row_step(bool into_removed) const {
    const auto caret = row_caret_position();
    if (!projection_ || !caret || caret->column != 0 || caret->row == 0) return std::nullopt;
    if (!into_removed && !is_removed_row(caret->row)) return std::nullopt;
    const auto p = previous_row(caret->row);
    // The row above is the nearest one that is not collapsed. Stepping in requires it to be a
    // removed line; stepping out accepts any kind.
    if (!p || (into_removed && !is_removed_row(*p))) return std::nullopt;
    return RowPosition{*p, row_len(*p)};
}

// Moves the caret (or, extending, the selection's head) to `head` and keeps its column as the
// goal of vertical moves. Extending needs the row anchor position.
bool Editor::move_row_head(RowPosition head, bool extend) {
    if (extend) {
        const auto anchor = row_anchor_position();
        if (!anchor) return false;
        set_row_selection(*anchor, head);
    } else {
        place_row_caret(head.row, head.column);
    }
    // Set after the move, so the next vertical move aims at the new column and not at an older
    // goal.
    preferred_column_ = head.column;
    return true;
}

bool Editor::step_into_removed_row_above() {
    const auto target = removed_row_step(true);
    return target && move_row_head(*target, false);
}

bool Editor::step_out_of_removed_row() {
    const auto target = removed_row_step(false);
    return target && move_row_head(*target, false);
}

bool Editor::extend_into_removed_row_above() {
    const auto target = removed_row_step(true);
    return target && move_row_head(*target, true);
}

bool Editor::extend_out_of_removed_row() {
    const auto target = removed_row_step(false);
    return target && move_row_head(*target, true);
}

// For removed lines only. Placing the caret drops any selection, anchor included.
bool Editor::move_to_row_boundary(bool to_start) {
    const auto caret = row_caret_position();
    if (!caret || !is_removed_row(caret->row)) return false;
    const std::uint64_t column = to_start ? 0 : row_len(caret->row);
    place_row_caret(caret->row, column);
    preferred_column_ = column;
    return true;
}

bool Editor::select_to_row_boundary(bool to_start) {
    const auto caret = row_caret_position();
    const auto anchor = row_anchor_position();
    if (!caret || !anchor) return false;
    // The same test as in the horizontal selection: a selection that already covers document text
    // goes on by rows even when its head is in an ordinary row.
    const bool walking = row_selection_ && selection_.start < selection_.end;
    if (!walking && !is_removed_row(caret->row)) return false;
    const RowPosition head{caret->row, to_start ? 0 : row_len(caret->row)};
    if (head == *caret) return true;
    set_row_selection(*anchor, head);
    preferred_column_ = head.column;
    return true;
}

// The word step inside the old text of a removed-line row; none elsewhere or when it goes nowhere.
std::optional<RowPosition> Editor::word_step_in_rows(int delta) const {
    const auto caret = row_caret_position();
    if (!caret) return std::nullopt;
    const auto old_text = removed_row_text(caret->row);
    if (!old_text) return std::nullopt;
    // Clamped to the old text's length in characters, so the word search starts inside the text.
    const std::uint64_t c = std::min(caret->column, measure(*old_text).chars);
    const std::uint64_t n =
        delta < 0 ? row_previous_word_start(*old_text, c) : row_next_word_end(*old_text, c);
    if (n == caret->column) return std::nullopt;
    return RowPosition{caret->row, n};
}

bool Editor::move_by_word_in_rows(int delta) {
    const auto target = word_step_in_rows(delta);
    return target && move_row_head(*target, false);
}

bool Editor::select_by_word_in_rows(int delta) {
    const auto target = word_step_in_rows(delta);
    return target && row_anchor_position() && move_row_head(*target, true);
}

bool Editor::select_to_document_boundary_in_rows(bool to_start) {
    if (!projection_ || !row_anchor_position()) return false;
    const std::uint64_t n = projection_->rows.size();
    std::optional<RowPosition> head;
    if (to_start) {
        for (std::uint64_t r = 0; r < n && !head; ++r)
            if (!is_collapsed_row(r)) head = RowPosition{r, 0};
    } else {
        // Counts from n down to 1 and looks at r - 1, so the unsigned index never goes below zero:
        // three rows are tried as 2, 1, 0.
        for (std::uint64_t r = n; r > 0 && !head; --r)
            if (!is_collapsed_row(r - 1)) head = RowPosition{r - 1, row_len(r - 1)};
    }
    return head && move_row_head(*head, true);
}

bool Editor::select_all_rows() {
    if (!projection_) return false;
    const std::uint64_t n = projection_->rows.size();
    std::optional<std::uint64_t> first, last;
    for (std::uint64_t r = 0; r < n; ++r) {
        if (is_collapsed_row(r)) continue;
        if (!first) first = r;
        last = r;
    }
    // With no rows, or nothing but collapsed ones, there is no end to select from and the
    // document's own select-all takes over.
    if (!first) return false;
    row_selection_ = RowSelection{RowPosition{*first, 0}, RowPosition{*last, row_len(*last)}};
    // Set to the whole document directly, not derived from the row ends, so text hidden in
    // collapsed rows at the top or bottom is still covered.
    selection_ = {0, text().len_chars()};
    selection_reversed_ = false;
    restart_blink();
    repaint();
    return true;
}

std::optional<std::string> Editor::selected_text() const {
    const std::uint64_t rows = row_count();
    if (row_selection_ && row_selection_->anchor != row_selection_->head && rows > 0) {
        RowPosition s = row_selection_->anchor, e = row_selection_->head;
        // The anchor may lie after the head; the loop below needs the two in row order.
        if (std::pair{e.row, e.column} < std::pair{s.row, s.column}) std::swap(s, e);
        const std::uint64_t last = last_selected_row(s, e, rows);
        std::vector<std::string> pieces;
        for (std::uint64_t r = s.row; r <= last; ++r) {
            const auto row = display_row(r);
            if (!row) continue;
            std::string row_text;
            if (const auto line = row_doc_line(*row)) {
                // A row can name a line the current text no longer has; it is skipped instead of
                // read.
                if (*line >= text().len_lines()) continue;
                row_text = text().line_text(*line);
            } else if (const auto* removed = std::get_if<RemovedRow>(&*row)) {
                row_text = removed->text.str();
            } else {
                // Rows with neither a document line nor removed text add no piece, and so no line
                // break either.
                continue;
            }
            const std::uint64_t length = measure(row_text).chars;
            const std::uint64_t from = r == s.row ? std::min(s.column, length) : 0;
            // Only the last row is cut at its end column, and only if that column fits. Selecting
            // from row 2, column 3 to row 4, column 2 over "abcdef", "xy" and "hello" gives "def",
            // "xy" and "he", joined by line breaks.
            const std::uint64_t to = (r == e.row && e.column <= length) ? e.column : length;
            if (from > to) continue;
            const Rope piece(row_text);
            pieces.push_back(piece.slice_chars(from, to));
        }
        // When no row gave a piece, the document selection below is tried.
        if (!pieces.empty()) {
            std::string out;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i > 0) out += '\n';
                out += pieces[i];
            }
            return out;
        }
    }
    // The offsets are kept in row order, so start can be greater than end; that case yields
    // nothing, like an empty selection.
    if (selection_.start < selection_.end)
        return text().slice_chars(selection_.start, selection_.end);
    return std::nullopt;
}

} // namespace nubex::editor
