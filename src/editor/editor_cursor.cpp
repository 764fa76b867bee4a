// Keyboard movement and selection. The row operations (editor_rows.cpp) go first; when they do
// not apply, the command works on the document selection.

#include "editor/editor.h"

#include "editor/core/boundaries.h"
#include "editor/cursor_blink.h"

namespace nubex::editor {

void Editor::restart_blink() {
    cursor_blink_->restart();
}

// Clamps the offset to the text and collapses the selection onto it. `selection_reversed_` is left
// alone, which does no harm: after a caret at 5 with the flag still set, move_head(8) writes {8,
// 5}, swaps to {5, 8} and clears the flag. The goal column is kept too, so that a run of Up or
// Down can go on using it; commands that must forget it reset it themselves.
void Editor::place_caret(std::uint64_t offset) {
    const std::uint64_t p = std::min(offset, text().len_chars());
    selection_ = {p, p};
    if (!mouse_selecting_) row_selection_.reset();
    restart_blink();
    repaint();
}

void Editor::extend_selection_to(std::uint64_t offset) {
    if (!mouse_selecting_) row_selection_.reset();
    move_head(std::min(offset, text().len_chars()));
    restart_blink();
    repaint();
}

// `selection_` is kept with start <= end, and `selection_reversed_` tells which end is the head.
// With {4, 9} reversed the head is 4; moving it to 12 gives {12, 9}, swapped to {9, 12} and no
// longer reversed, so the tail stays at 9. The offset is not clamped here.
void Editor::move_head(std::uint64_t offset) {
    if (selection_reversed_) selection_.start = offset;
    else selection_.end = offset;
    // Ends that cross swap, and the head stays the moving end.
    if (selection_.end < selection_.start) {
        std::swap(selection_.start, selection_.end);
        selection_reversed_ = !selection_reversed_;
    }
}

// Takes the ends in either order: tail 10 and head 4 become {4, 10}, reversed. Equal ends count as
// not reversed. Nothing is clamped, so both offsets must already lie within the text.
void Editor::set_selection_span(std::uint64_t tail, std::uint64_t head) {
    selection_ = {std::min(tail, head), std::max(tail, head)};
    selection_reversed_ = head < tail;
    restart_blink();
    repaint();
}

std::uint64_t Editor::line_end(std::uint64_t line) const {
    return text().line_end_char(line);
}

std::uint64_t Editor::first_visible_line() const {
    if (projection_ && !projection_->visible_doc_lines.empty())
        return projection_->visible_doc_lines.front();
    return 0;
}

// The fallback needs a line count of at least 1, as the unsigned subtraction would wrap at 0.
std::uint64_t Editor::last_visible_line() const {
    if (projection_ && !projection_->visible_doc_lines.empty())
        return projection_->visible_doc_lines.back();
    return text().len_lines() - 1;
}

// The caret target of Up (or Down) from the head, keeping the goal column; none when the first
// (last) line sends it to the document's start (end).
std::optional<std::uint64_t> Editor::vertical_target(bool up) {
    const Rope& t = text();
    const std::uint64_t line = t.char_to_line(head());
    const std::uint64_t lines = t.len_lines();
    // Both results here hold a value, as does the one at the end, so callers dereference without a
    // check. Dropping the goal column makes the next vertical move take it anew from where the
    // caret landed.
    if (up ? line == 0 : line + 1 >= lines) {
        preferred_column_.reset();
        return up ? 0 : t.len_chars();
    }
    // Set only by the first of a run of vertical moves. Starting at column 30, a line of 10
    // characters puts the caret at column 10, yet the next line of 40 brings it back to 30.
    if (!preferred_column_) preferred_column_ = head() - t.line_to_char(line);
    std::uint64_t target = up ? line - 1 : line + 1;
    if (projection_) {
        const auto& visible = projection_->visible_doc_lines;
        if (up) {
            const auto it = std::lower_bound(visible.begin(), visible.end(), line);
            target = it == visible.begin() ? 0 : *std::prev(it);
        } else {
            const auto it = std::upper_bound(visible.begin(), visible.end(), line);
            target = it == visible.end() ? line : *it;
        }
    }
    return t.line_to_char(target) + std::min(t.line_len_chars(target), *preferred_column_);
}

void Editor::move_up() {
    if (!move_vertically_in_rows(-1)) place_caret(*vertical_target(true));
    autoscroll_to_cursor(true);
}

void Editor::move_down() {
    if (!move_vertically_in_rows(1)) place_caret(*vertical_target(false));
    autoscroll_to_cursor(true);
}

void Editor::move_by_page(int direction, bool extend) {
    const float in_view =
        rows_in_view(view_.viewport_height, effective_line_height(view_.line_height));
    // One row less than fits whole, so consecutive pages overlap: 20.5 rows in view give 19 steps.
    // The lower bound keeps a very small view moving by one row.
    const int rows = std::max(1, static_cast<int>(std::floor(in_view)) - 1);
    // Saved first because each step below scrolls to the cursor itself; the page is measured from
    // where the view stood before them.
    const float scroll_before = view_.scroll_row;
    for (int i = 0; i < rows; ++i) {
        // Both are compared because a step taken inside the rows may change the row selection and
        // leave the document head where it was.
        const auto before = std::pair{head(), row_selection_};
        if (extend)
            direction < 0 ? select_up() : select_down();
        else
            direction < 0 ? move_up() : move_down();
        if (before == std::pair{head(), row_selection_}) break; // at the first or last row
    }
    // Scrolls by the whole page even if the cursor stopped early, then makes sure that the cursor
    // is in view.
    set_scroll_row(scroll_before + static_cast<float>(direction * rows));
    autoscroll_to_cursor(true);
}

void Editor::page_up() { move_by_page(-1, false); }
void Editor::page_down() { move_by_page(1, false); }
void Editor::select_page_up() { move_by_page(-1, true); }
void Editor::select_page_down() { move_by_page(1, true); }

// A row selection is collapsed first, and that alone completes the command. Otherwise a document
// selection collapses to its left edge without a further step: {3, 8} puts the caret at 3. Only a
// bare caret moves, and the row operations are tried in order, each only if those before it
// returned false, before the step by one grapheme.
void Editor::move_left() {
    preferred_column_.reset();
    const bool empty = selection_.start >= selection_.end;
    if (!collapse_row_selection(true)) {
        if (empty) {
            if (!step_into_removed_row_above() && !step_out_of_removed_row() &&
                !move_horizontally_in_rows(-1))
                place_caret(previous_grapheme_boundary(text(), head()));
        } else {
            place_caret(selection_.start);
        }
    }
    autoscroll_to_cursor(true);
}

void Editor::move_right() {
    preferred_column_.reset();
    const bool empty = selection_.start >= selection_.end;
    if (!collapse_row_selection(false)) {
        if (empty) {
            if (!move_horizontally_in_rows(1))
                place_caret(next_grapheme_boundary(text(), selection_.end));
        } else {
            place_caret(selection_.end);
        }
    }
    autoscroll_to_cursor(true);
}

// Unlike move_left, the row operation is tried even when a document selection exists; the
// selection collapses to its start only if that declines.
void Editor::move_word_left() {
    preferred_column_.reset();
    if (!collapse_row_selection(true) && !move_by_word_in_rows(-1)) {
        const bool empty = selection_.start >= selection_.end;
        place_caret(empty ? previous_word_start(text(), head()) : selection_.start);
    }
    autoscroll_to_cursor(true);
}

void Editor::move_word_right() {
    preferred_column_.reset();
    if (!collapse_row_selection(false) && !move_by_word_in_rows(1)) {
        const bool empty = selection_.start >= selection_.end;
        place_caret(empty ? next_word_end(text(), selection_.end) : selection_.end);
    }
    autoscroll_to_cursor(true);
}

void Editor::move_to_line_start() {
    preferred_column_.reset();
    if (!collapse_row_selection(true) && !move_to_row_boundary(true))
        place_caret(text().line_to_char(text().char_to_line(head())));
    autoscroll_to_cursor(true);
}

void Editor::move_to_line_end() {
    preferred_column_.reset();
    if (!collapse_row_selection(false) && !move_to_row_boundary(false))
        place_caret(line_end(text().char_to_line(head())));
    autoscroll_to_cursor(true);
}

void Editor::move_to_first_line() {
    preferred_column_.reset();
    place_caret(text().line_to_char(first_visible_line()));
    autoscroll_to_cursor(true);
}

void Editor::move_to_last_line() {
    preferred_column_.reset();
    place_caret(line_end(last_visible_line()));
    autoscroll_to_cursor(true);
}

// Goes to offset 0 even if a fold hides the first line, whereas move_to_first_line stays on lines
// that the projection shows.
void Editor::move_to_start() {
    preferred_column_.reset();
    place_caret(0);
    autoscroll_to_cursor(true);
}

void Editor::move_to_end() {
    preferred_column_.reset();
    place_caret(text().len_chars());
    autoscroll_to_cursor(true);
}

// No reset of the goal column here, so extending over a short line keeps the column just as
// move_up does.
void Editor::select_up() {
    if (!select_vertically_in_rows(-1)) set_selection_span(tail(), *vertical_target(true));
    autoscroll_to_cursor(true);
}

void Editor::select_down() {
    if (!select_vertically_in_rows(1)) set_selection_span(tail(), *vertical_target(false));
    autoscroll_to_cursor(true);
}

void Editor::select_left() {
    preferred_column_.reset();
    if (!extend_into_removed_row_above() && !extend_out_of_removed_row() &&
        !select_horizontally_in_rows(-1))
        extend_selection_to(previous_grapheme_boundary(text(), head()));
    // Select Left never scrolls.
}

void Editor::select_right() {
    preferred_column_.reset();
    if (!select_horizontally_in_rows(1))
        extend_selection_to(next_grapheme_boundary(text(), head()));
    autoscroll_to_cursor(true);
}

void Editor::select_word_left() {
    preferred_column_.reset();
    if (!select_by_word_in_rows(-1)) extend_selection_to(previous_word_start(text(), head()));
    autoscroll_to_cursor(true);
}

void Editor::select_word_right() {
    preferred_column_.reset();
    if (!select_by_word_in_rows(1)) extend_selection_to(next_word_end(text(), head()));
    autoscroll_to_cursor(true);
}

void Editor::select_to_line_start() {
    if (!select_to_row_boundary(true))
        extend_selection_to(text().line_to_char(text().char_to_line(head())));
    autoscroll_to_cursor(true);
}

void Editor::select_to_line_end() {
    if (!select_to_row_boundary(false)) extend_selection_to(line_end(text().char_to_line(head())));
    autoscroll_to_cursor(true);
}

void Editor::select_to_first_line() {
    if (!select_to_document_boundary_in_rows(true))
        extend_selection_to(text().line_to_char(first_visible_line()));
    autoscroll_to_cursor(true);
}

void Editor::select_to_last_line() {
    if (!select_to_document_boundary_in_rows(false))
        extend_selection_to(line_end(last_visible_line()));
    autoscroll_to_cursor(true);
}

// The caret is put at 0 first to make that the tail; the head then ends at the end of the text,
// whichever way the old selection ran. There is no autoscroll, so this path does not ask the view
// to follow the head.
void Editor::select_all() {
    preferred_column_.reset();
    if (select_all_rows()) return;
    place_caret(0);
    extend_selection_to(text().len_chars());
}

// The scroll position depends on the projection in place at the time of the call, which is why
// apply_projection calls this again for a line left in `pending_cursor_line_`. A line past the end
// of the text is taken as the last one.
void Editor::move_cursor_to_line(std::uint64_t line) {
    const Rope& t = text();
    line = std::min(line, t.len_lines() - 1);
    // Folds and extra rows make row and line numbers differ. The line number serves as the row
    // when there is no projection or the line has no row in it.
    std::uint64_t row = line;
    if (projection_ && line < projection_->doc_line_rows.size() && projection_->doc_line_rows[line])
        row = *projection_->doc_line_rows[line];
    place_caret(t.line_to_char(line));
    conflicts_.hovered.reset();
    last_pointer_position_.reset();
    const std::uint64_t rows = row_count();
    view_.scroll_row =
        rows == 0 ? 0.0f
                  : scroll_row_centring(row, rows,
                                        rows_in_view(view_.viewport_height,
                                                     effective_line_height(view_.line_height)));
    autoscroll_to_cursor(true);
    repaint();
}

// For "a😀b", which is 3 characters but 4 UTF-16 units, 1 gives character 1 and 3 gives character
// 2. The count 2 falls inside the pair and also gives 2; 4 or more gives the end, 3.
std::uint64_t Editor::offset_from_utf16(std::uint64_t utf16) const {
    const Rope& t = text();
    if (utf16 >= t.len_utf16()) return t.len_chars();
    const std::uint64_t c = t.utf16_to_char(utf16);
    // A count between the halves of a surrogate pair names the character after the pair.
    return t.char_to_utf16(c) < utf16 ? std::min(c + 1, t.len_chars()) : c;
}

// Not an exact inverse for a count inside a surrogate pair: in "a😀b" the count 2 becomes character
// 2, which maps back to 3.
std::uint64_t Editor::offset_to_utf16(std::uint64_t offset) const {
    return text().char_to_utf16(std::min(offset, text().len_chars()));
}

} // namespace nubex::editor
