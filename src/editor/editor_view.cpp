// What the view reads and reports each frame, scrolling (wheel, autoscroll, animated scrolls),
// fold expansion and the pointer.

#include "editor/editor.h"

#include "core/drawn_line.h"
#include "editor/core/boundaries.h"
#include "editor/cursor_blink.h"
#include "editor/editor_frame.h"
#include "editor/shaped_line.h"

#include <cmath>
#include <limits>

namespace nubex::editor {

namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();
constexpr auto FRAME = std::chrono::milliseconds(16);
constexpr float SCROLL_ANIMATION_SECONDS = 0.26f;
// Wheel events closer together than this belong to one gesture and share its axis lock; after a
// longer pause scroll_wheel picks the axis afresh.
constexpr auto WHEEL_GESTURE_GAP = std::chrono::milliseconds(150);

// Adds without wrapping. The test subtracts from the maximum instead of adding, so it cannot
// overflow itself: a = U64_MAX - 3 and b = 5 gives U64_MAX, not 1.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    return a > U64_MAX - b ? U64_MAX : a + b;
}

} // namespace

void Editor::set_scroll_row(float row) {
    const float clamped = clamp_scroll_row(
        row, row_count(),
        rows_in_view(view_.viewport_height, effective_line_height(view_.line_height)));
    // The comparison is made after clamping, so asking for a row past the end while already at the
    // end neither highlights nor repaints.
    if (clamped == view_.scroll_row) return;
    view_.scroll_row = clamped;
    highlight_visible_lines(std::nullopt);
    repaint();
}

void Editor::prepare_frame(bool dark, float wrap_char_width) {
    if (dark != view_.dark_mode) {
        view_.dark_mode = dark;
        caches_.clear(); // the colours of shaped rows depend on the mode
    }
    // The negated comparison also catches NaN, which a test for <= 0 would let through.
    if (!(view_.line_height > 0)) view_.line_height = DEFAULT_LINE_HEIGHT;
    view_.wrap_char_width = wrap_char_width;
    const float w = effective_char_width(wrap_char_width);
    // The wrap width follows from a fixed text width of 774 pixels: with w = 8, 774 / 8 = 96.75
    // gives 96 columns. The outer max keeps the quotient at 1 or more for very wide characters,
    // the inner one keeps the divisor from falling below 1.
    const auto columns =
        static_cast<std::uint64_t>(std::floor(std::max(w, 774.0f) / std::max(w, 1.0f)));
    // The limits take over at the extremes: w = 30 would give 25 columns and becomes 28, w = 4
    // would give 193 and becomes 180.
    const std::uint64_t c = std::clamp<std::uint64_t>(columns, 28, 180);
    // Rows are rebuilt only when the whole column count changes. A width going from 8.0 to 8.05
    // still gives 96 columns and costs nothing. Without diffs there is no projection to rebuild,
    // but the new count is kept for the next one.
    if (c != view_.wrap_columns) {
        view_.wrap_columns = c;
        if (diffs_) rebuild_projection();
    }
}

// The line height is stored as reported; code that divides by it goes through
// effective_line_height first. Without a viewport the last known size stays in force.
void Editor::report_row_metrics(float line_height,
                                std::optional<std::pair<float, float>> viewport) {
    view_.line_height = line_height;
    if (viewport) {
        view_.viewport_width = viewport->first;
        view_.viewport_height = viewport->second;
    }
    // A resized viewport can leave the sideways offset out of range. It is pulled back here only
    // while the wheel is locked to vertical scrolling.
    if (view_.wheel_locked_vertical) clamp_horizontal_offset();
}

void Editor::report_font_metrics(float char_width, float comment_line_height) {
    view_.char_width = char_width;
    // Heights are compared in whole pixels, at least 1. Reports of 18.3 and 18.4 both become 18,
    // so measuring noise between frames does not rebuild the projection.
    const float rounded = std::max(std::round(comment_line_height), 1.0f);
    if (std::abs(rounded - view_.comment_line_height) > 0.05f) {
        view_.comment_line_height = rounded;
        if (diffs_) rebuild_projection();
    }
}

void Editor::report_composer_height(float height) {
    const float rounded = std::max(std::round(height), 1.0f);
    // The measured height feeds back into the rows, so an unchanged one must end here; otherwise
    // each frame's measurement could cause another rebuild.
    if (std::abs(rounded - view_.measured_composer_height) <= 0.05f) return;
    view_.measured_composer_height = rounded;
    if (diffs_) rebuild_projection();
}

void Editor::report_content_width(float width) {
    // Taken before the widths change, so that the comparison at the end can tell whether the
    // scrollable extent really grew. Both widths only grow here: a narrower row never shrinks
    // them.
    const float extent = view_.horizontal_extent();
    view_.content_width = std::max(view_.content_width, width);
    view_.widest_row = std::max(view_.widest_row, width);
    // A row wider than the view came into sight: the view scrolls sideways from now on.
    if (view_.horizontal_extent() != extent) repaint();
}

void Editor::set_horizontal_offset(float offset) {
    const float clamped = view_.clamp_horizontal(offset);
    if (clamped == view_.horizontal_offset) return;
    view_.horizontal_offset = clamped;
    repaint();
}

// Asks for no repaint itself; scroll_wheel does so after calling it.
void Editor::clamp_horizontal_offset() {
    view_.horizontal_offset = view_.clamp_horizontal(view_.horizontal_offset);
}

RowRange Editor::visible_row_range() const {
    return visible_rows(row_count(), effective_line_height(view_.line_height),
                        view_.viewport_height, view_.scroll_row);
}

// Walks the projection's rows and puts each button on a neighbour of the hidden lines, not on the
// collapsed row. A collapsed row 5 of 12 gives row 4 a Down button and row 6 an Up button. One row
// can receive several buttons, for instance when it stands alone between two gaps.
std::vector<FoldButton> Editor::fold_buttons() const {
    std::vector<FoldButton> out;
    if (!projection_) return out;
    const std::uint64_t n = projection_->rows.size();
    for (std::uint64_t k = 0; k < n; ++k) {
        const auto* c = std::get_if<CollapsedRow>(&projection_->rows[k]);
        if (!c) continue;
        const GapKey key{c->gap_start, c->gap_end};
        // A collapsed row at either end has a neighbour on one side only, so it gets one button.
        // The check also keeps k - 1 from wrapping at row 0.
        if (k > 0) out.push_back({k - 1, key, ExpandDirection::Down});
        if (k + 1 < n) out.push_back({k + 1, key, ExpandDirection::Up});
    }
    // The leading and trailing gaps are recorded apart from the rows, so their buttons go on the
    // first and last row. With no rows there is nothing to hold them, and n - 1 would wrap.
    if (n > 0 && projection_->leading_gap)
        out.push_back({0, *projection_->leading_gap, ExpandDirection::Up});
    if (n > 0 && projection_->trailing_gap)
        out.push_back({n - 1, *projection_->trailing_gap, ExpandDirection::Down});
    return out;
}

// Gives the row for the add-comment button and the line and side it stands for. There is none
// without a create callback, during a reply, or while a composer is already open, unless lines are
// still being selected.
std::optional<Editor::AddCommentRow> Editor::add_comment_row() const {
    if (!review_.on_create_comment || review_.replying_to) return std::nullopt;
    if (review_.new_comment_target && !review_.selecting_lines) return std::nullopt;
    // During a line selection the button stays at the row where the selection began instead of
    // following the pointer.
    const auto row =
        review_.selecting_lines ? review_.selection_anchor_row : review_.hovered_comment_row;
    if (!row) return std::nullopt;
    const auto c = commentable(*row);
    if (!c) return std::nullopt;
    return AddCommentRow{*row, c->first, c->second};
}

// Expansions are kept per gap as two separate counts: `second` grows here, `first` in
// expand_gap_down. Counts add up, so 20 and then 20 makes 40.
void Editor::expand_gap_up(GapKey gap, std::uint64_t count) {
    auto& entry = expansions_[gap];
    // Saturation lets a caller pass a huge count to reveal everything; a wrapped sum would fold
    // the gap up again.
    entry.second = sat_add(entry.second, count);
    // Unfolding does not change the diffs, so when they exist only the rows are rebuilt from them.
    if (diffs_)
        rebuild_projection();
    else
        recompute_diff();
}

void Editor::expand_gap_down(GapKey gap, std::uint64_t count) {
    auto& entry = expansions_[gap];
    entry.first = sat_add(entry.first, count);
    if (diffs_)
        rebuild_projection();
    else
        recompute_diff();
}

// Rows that show a document line are looked up by that line, so their shapes are still found after
// the display rows shift; the other rows are looked up by display row. Null means the row has no
// cached shape and the caller must estimate.
ShapedLinePtr Editor::cached_row_shape(std::uint64_t row, const DisplayRow& display) const {
    if (const auto line = row_doc_line(display)) {
        if (const auto it = caches_.lines.find(*line); it != caches_.lines.end()) return it->second;
    } else if (const auto it = caches_.rows.find(row); it != caches_.rows.end()) {
        return it->second;
    }
    return nullptr;
}

// Gives the x where the note after a cut line ends, but only for a caret at or past the end of the
// drawn part. autoscroll_to_cursor uses it to bring the note into view.
std::optional<float> Editor::cut_note_end_x(std::uint64_t row, std::uint64_t column) const {
    const auto r = display_row(row);
    if (!r) return std::nullopt;
    const std::uint64_t hidden = row_hidden_chars(*this, *r, EditorPane::Inline);
    if (hidden == 0) return std::nullopt;
    const std::uint64_t drawn = drawn_line::count_chars(row_text_in_pane(*this, *r, EditorPane::Inline));
    if (column < drawn) return std::nullopt;
    if (const ShapedLinePtr shaped = cached_row_shape(row, *r)) return shaped->width();
    const auto note = drawn_line::count_chars(drawn_line::cut_note(hidden));
    // An estimate for a row without a cached shape, as if all characters were equally wide: 1000
    // drawn characters, a 12-character note and a width of 8 give 8096.
    return effective_char_width(view_.char_width) * static_cast<float>(drawn + note);
}

float Editor::cursor_x(std::uint64_t row, std::uint64_t column) const {
    const auto r = display_row(row);
    if (!r) return 0;
    const ShapedLinePtr shaped = cached_row_shape(row, *r);
    // The row as it is drawn: a column past a long line's drawn part stands at its end.
    const std::string row_text = row_text_in_pane(*this, *r, EditorPane::Inline);
    std::size_t byte = 0;
    std::uint64_t reached = 0;
    // Turns the column, counted in characters, into a byte position by stepping over UTF-8
    // continuation bytes (10xxxxxx). In "aéb" column 2 is byte 3, because é takes two bytes.
    // `reached` stops at the drawn text's end, so the estimate below stops there too.
    while (reached < column && byte < row_text.size()) {
        ++byte;
        while (byte < row_text.size() && (static_cast<unsigned char>(row_text[byte]) & 0xC0) == 0x80)
            ++byte;
        ++reached;
    }
    if (shaped) return shaped->x_at_byte(byte);
    return effective_char_width(view_.char_width) * static_cast<float>(reached);
}

// Moves the view just far enough to show the caret, first by rows and then sideways. With
// keep_margin the caret is also kept away from the edges; without it, only a caret outside the
// view causes a scroll. No repaint is requested here.
void Editor::autoscroll_to_cursor(bool keep_margin) {
    std::optional<RowPosition> at;
    // The row selection goes first because its head can stand on a removed row, which has no
    // document position of its own.
    if (row_selection_)
        at = row_selection_->head;
    else
        at = offset_to_row_position(head());
    if (!at) {
        const std::uint64_t line = text().char_to_line(std::min(head(), text().len_chars()));
        // With a projection, a caret on a line that has no row leaves the view where it is.
        // Without one, the line number stands in for the display row below.
        if (projection_ &&
            (line >= projection_->doc_line_rows.size() || !projection_->doc_line_rows[line]))
            return;
        at = RowPosition{line, head() - text().line_to_char(line)};
    }
    const float h = effective_line_height(view_.line_height);
    const float v = rows_in_view(view_.viewport_height, h);
    const float margin = scroll_margin(v);
    const std::uint64_t rows = row_count();
    // Saved before the first clamp, so that a correction by clamping alone also refreshes the
    // highlighting at the end.
    const float before = view_.scroll_row;
    view_.scroll_row = clamp_scroll_row(view_.scroll_row, rows, v);
    const auto row = static_cast<float>(at->row);
    if (keep_margin) {
        // With scroll_row 10, v 20 and margin 3, row 28 is too low since 29 > 27, and the view
        // moves to 28 + 1 + 3 - 20 = 12.
        if (row < view_.scroll_row + margin)
            view_.scroll_row = std::max(row - margin, 0.0f);
        else if (row + 1 > view_.scroll_row + v - margin)
            view_.scroll_row = std::max(row + 1 + margin - v, 0.0f);
    } else {
        // The same numbers leave row 28 alone, as it is still visible. Row 30 is not, and the view
        // goes to 14: once a scroll is needed, it lands with the margin.
        if (row < view_.scroll_row)
            view_.scroll_row = std::max(row - margin, 0.0f);
        else if (row + 1 > view_.scroll_row + v)
            view_.scroll_row = std::max(row + 1 + margin - v, 0.0f);
    }
    // Horizontal: keep the caret's x inside the view, away from either edge by a margin. A view
    // narrower than two margins (a split pane) takes a third of its width as the margin, or
    // the right-hand scroll would put the caret left of the view's edge.
    const float x = cursor_x(at->row, at->column);
    const float vw = view_.viewport_width;
    const float g = std::min(gutter_width() + 200.0f, std::max(vw, 0.0f) / 3.0f);
    // The offset runs from -extent to 0, so the caret appears at x + sx.
    const float sx = view_.horizontal_offset;
    const float extent = view_.horizontal_extent();
    std::optional<float> offset;
    // Each new offset puts the caret g pixels from the edge it was too close to. With vw 900, g
    // 260, sx 0 and x 1000, the right-hand test gives 900 - 260 - 1000 = -360 and the caret
    // appears at 640, provided the extent allows it.
    if (keep_margin ? x < g - sx : x < -sx) offset = std::min(std::max(g - x, -extent), 0.0f);
    if (keep_margin ? x > vw - sx - g : x > vw - sx)
        offset = std::min(std::max(vw - g - x, -extent), 0.0f);
    // At the end of a cut line the note after the caret comes into view whole, as long as the
    // caret stays in view with it.
    const float pad = effective_char_width(view_.char_width);
    // Measured against the offset just chosen, or the current one if the caret needed none. The
    // last condition drops the move when caret and note together are wider than the view.
    if (const auto note_end = cut_note_end_x(at->row, at->column);
        note_end && *note_end > vw - offset.value_or(sx) - pad && *note_end - x <= vw - pad)
        offset = std::min(std::max(vw - pad - *note_end, -extent), 0.0f);
    if (offset) view_.horizontal_offset = *offset;
    // Adding the margin can overshoot the end: row 99 of 100 with v 20 and margin 3 asks for 83.
    // Hence the second clamp.
    view_.scroll_row = clamp_scroll_row(view_.scroll_row, rows, v);
    if (view_.scroll_row != before) highlight_visible_lines(std::nullopt);
}

// Scrolls to the comment's own row, or to its thread's root when the comment has none. False means
// that neither has a row and nothing moved.
bool Editor::scroll_to_review_thread(std::uint64_t comment_id) {
    if (!projection_) return false;
    auto find_row = [&](std::uint64_t id) -> std::optional<std::uint64_t> {
        for (std::uint64_t r = 0; r < projection_->rows.size(); ++r)
            if (const auto* t = std::get_if<ThreadRow>(&projection_->rows[r]);
                t && t->comment_id == id)
                return r;
        return std::nullopt;
    };
    auto row = find_row(comment_id);
    if (!row) row = find_row(thread_root_of(comment_id));
    if (!row) return false;
    const float v = rows_in_view(view_.viewport_height, effective_line_height(view_.line_height));
    const float target = scroll_row_showing(*row, projection_->rows.size(), v);
    // Already there within a hundredth of a row: an animation would show no movement, so the
    // position is set directly.
    if (std::abs(target - view_.scroll_row) <= 0.01f) {
        view_.scroll_row = target;
        repaint();
        return true;
    }
    // Raising the generation makes an animation still running for a thread or composer stop at its
    // next frame.
    review_.thread_scroll_generation = sat_add(review_.thread_scroll_generation, 1);
    animate_scroll(target, review_.thread_scroll_generation, false);
    return true;
}

// Works from projection rows, where reveal_composer works from pixels. Both only ever scroll down.
void Editor::scroll_composer_into_view() {
    if (!projection_ || !review_.new_comment_target) return;
    std::optional<std::uint64_t> last;
    // The composer can take several rows with the same id; the loop runs to the end to find the
    // last one.
    for (std::uint64_t r = 0; r < projection_->rows.size(); ++r)
        if (const auto* t = std::get_if<ThreadRow>(&projection_->rows[r]);
            t && t->comment_id == NEW_COMMENT_ENTRY_ID)
            last = r;
    if (!last) return; // its rows are still being built: this runs again once they are in
    review_.composer_reveal_pending = false;
    const float v = rows_in_view(view_.viewport_height, effective_line_height(view_.line_height));
    const float end = static_cast<float>(*last + 1);
    if (end <= view_.scroll_row + v) return;
    // The box's last row at the bottom edge, the first commented line kept in view when the
    // box is taller than the view.
    float target = std::min(end - v, static_cast<float>(review_.new_comment_target->first_row));
    target = clamp_scroll_row(target, projection_->rows.size(), v);
    if (target <= view_.scroll_row) return;
    review_.thread_scroll_generation = sat_add(review_.thread_scroll_generation, 1);
    animate_scroll(target, review_.thread_scroll_generation, false);
}

// Takes the box's edges in pixels from the top of the view. The pending request counts as handled
// even when the box is already visible.
void Editor::reveal_composer(float top_px, float bottom_px) {
    review_.composer_reveal_pending = false;
    if (!projection_ || bottom_px <= view_.viewport_height) return;
    // The box's bottom at the bottom edge, its top kept in view when it is taller than the view.
    const float lh = effective_line_height(view_.line_height);
    // For a box from 150 to 900 in a view of 700, the bottom asks for 200 pixels but the top
    // allows only 150; at 20 pixels a line that is 7.5 rows.
    const float by = std::min(bottom_px - view_.viewport_height, std::max(top_px, 0.0f));
    const float target = clamp_scroll_row(view_.scroll_row + by / lh, projection_->rows.size(),
                                          rows_in_view(view_.viewport_height, lh));
    if (target <= view_.scroll_row) return;
    review_.thread_scroll_generation = sat_add(review_.thread_scroll_generation, 1);
    animate_scroll(target, review_.thread_scroll_generation, false);
}

// The caller raises the matching generation first and passes it in; `find` tells which of the two
// counters the frames check. Nothing moves until the first delayed frame.
void Editor::animate_scroll(float target, std::uint64_t generation, bool find) {
    const ScrollAnimation animation{fw::executor().now(),
                                    view_.scroll_row,
                                    target - view_.scroll_row,
                                    target,
                                    generation,
                                    find};
    fw::executor().post_delayed(FRAME, this, [this, animation] { animation_frame(animation); });
}

void Editor::animation_frame(ScrollAnimation a) {
    // A newer animation of the same kind takes over; this one stops without touching anything.
    const std::uint64_t current =
        a.find ? find_.scroll_generation : review_.thread_scroll_generation;
    if (current != a.generation) return;
    // Progress comes from the clock, not from counting frames, so late frames take bigger steps
    // and the animation still ends on time.
    const std::chrono::duration<float> elapsed = fw::executor().now() - a.started;
    const float x = std::min(elapsed.count() / SCROLL_ANIMATION_SECONDS, 1.0f);
    const bool done = x >= 1.0f;
    // Cubic ease-out, fast at first and slow at the end: halfway through the time, 1 - 0.125 =
    // 0.875 of the distance is done.
    const float eased = 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
    // The last frame takes the target itself, so rounding in start + delta leaves no remainder.
    view_.scroll_row = done ? a.target : a.start + eased * a.delta;
    highlight_visible_lines(std::nullopt);
    repaint();
    if (!done) fw::executor().post_delayed(FRAME, this, [this, a] { animation_frame(a); });
}

// Moves one axis per event. The gesture's first event picks it, and later ones switch only on a
// clear change of direction, so a slightly slanted swipe does not wobble.
void Editor::scroll_wheel(float delta_rows, float delta_x_px, float dx, float dy) {
    const auto now = fw::executor().now();
    const bool fresh = !view_.last_wheel_time || now - *view_.last_wheel_time > WHEEL_GESTURE_GAP;
    view_.last_wheel_time = now;
    bool vertical = false;
    const float ax = std::abs(dx), ay = std::abs(dy);
    if (fresh) {
        // A new gesture leans slightly towards vertical: dx 10 with dy 10 scrolls rows, dx 12 with
        // dy 10 scrolls sideways.
        vertical = ay * 1.1f >= ax;
        view_.wheel_locked_vertical = vertical;
    } else if (view_.wheel_locked_vertical) {
        // Inside a vertical gesture, dx 12 with dy 10 stays vertical because 14 >= 12; it takes dx
        // above 14 to break the lock.
        vertical = ay * 1.4f >= ax;
        if (!vertical) view_.wheel_locked_vertical = false;
    } else {
        // The way back is just as stiff: with dx 10, dy must exceed 14 before a sideways gesture
        // turns vertical.
        vertical = ax * 1.4f < ay;
        if (vertical) view_.wheel_locked_vertical = true;
    }
    if (vertical) {
        const float v =
            rows_in_view(view_.viewport_height, effective_line_height(view_.line_height));
        view_.scroll_row =
            std::min(std::max(view_.scroll_row + delta_rows, 0.0f), max_scroll_row(row_count(), v));
        clamp_horizontal_offset();
    } else {
        view_.horizontal_offset = view_.clamp_horizontal(view_.horizontal_offset + delta_x_px);
    }
    highlight_visible_lines(std::nullopt);
    repaint();
}

// --- Pointer ---------------------------------------------------------------------------------

void Editor::on_pointer_down(const PointerHit& hit, int click_count, bool shift) {
    if (!hit.inside_text) return;
    preferred_column_.reset();
    mouse_selecting_ = true;
    restart_blink();
    if (hit.row) {
        if (const auto r = display_row(*hit.row)) {
            const auto kind = row_kind(*r);
            // These rows hold no selectable text, so the press must not start a drag selection.
            if (kind == RowKind::Thread || kind == RowKind::Collapsed) {
                mouse_selecting_ = false;
                return;
            }
        }
    }
    if (!hit.position) return;
    last_pointer_position_ = PointerSpot{hit.x, hit.y, true, false};
    const RowPosition clicked = *hit.position;
    RowPosition anchor = clicked;
    // Shift extends what is selected: the row selection's anchor stays, or else the document
    // selection's fixed end serves as anchor.
    if (shift) {
        if (row_selection_)
            anchor = row_selection_->anchor;
        else if (const auto t = offset_to_row_position(tail()))
            anchor = *t;
    }
    row_selection_ = RowSelection{anchor, clicked};
    const std::uint64_t len = text().len_chars();
    // The hit's own document offset is preferred; otherwise it is derived from row and column. The
    // cap keeps it within the text.
    const std::uint64_t pos =
        std::min(hit.offset.value_or(row_position_to_offset(clicked.row, clicked.column)), len);
    if (shift) {
        move_head(pos);
        repaint();
        return;
    }
    // Removed lines are not in the document, so a word or line on them can be selected only as a
    // row selection, while other rows use document offsets.
    const auto removed = removed_row_text(clicked.row);
    if (click_count <= 1) {
        place_caret(pos);
    } else if (click_count == 2) {
        if (removed) {
            const auto [a, b] =
                word_range_in_text(*removed, std::min(clicked.column, measure(*removed).chars));
            // The row is a removed one but its text is not available, so there is no word to find;
            // the position set above stays.
            set_row_selection({clicked.row, a}, {clicked.row, b});
        } else if (is_removed_row(clicked.row)) {
            return;
        } else {
            const auto [a, b] = word_range_at(text(), pos);
            selection_ = {a, b};
            selection_reversed_ = false;
            // Dropping the row selection leaves the document selection as the only one, so the two
            // cannot disagree.
            row_selection_.reset();
            repaint();
        }
    } else if (click_count == 3) {
        if (removed) {
            set_row_selection({clicked.row, 0}, {clicked.row, measure(*removed).chars});
        } else {
            const std::uint64_t line = text().char_to_line(pos);
            const std::uint64_t a = text().line_to_char(line);
            // A triple click takes the line break too by ending at the next line's start; the last
            // line ends at the text's end.
            const std::uint64_t b =
                line + 1 < text().len_lines() ? text().line_to_char(line + 1) : len;
            selection_ = {a, b};
            selection_reversed_ = false;
            row_selection_.reset();
            repaint();
        }
    } else if (!select_all_rows()) {
        // From the fourth click on everything is selected, by rows if select_all_rows can do it,
        // otherwise as the whole document.
        selection_ = {0, len};
        selection_reversed_ = false;
        row_selection_.reset();
        repaint();
    }
}

void Editor::on_pointer_drag(const PointerHit& hit) {
    // A drag that selects lines for a comment takes precedence over text selection. Outside the
    // text it reports no row.
    if (review_.selecting_lines) {
        track_comment_pointer(hit.inside_text ? hit.row : std::nullopt);
        return;
    }
    if (!mouse_selecting_) return;
    last_pointer_position_ = PointerSpot{hit.x, hit.y, hit.inside_text, hit.in_gutter_strip};
    if (hit.position) {
        // A double or triple click may have dropped the row selection; the drag then starts a new
        // one at the pointer.
        if (!row_selection_)
            row_selection_ = RowSelection{*hit.position, *hit.position};
        else
            row_selection_->head = *hit.position;
    }
    std::optional<std::uint64_t> pos = hit.offset;
    if (!pos && hit.position) pos = row_position_to_offset(hit.position->row, hit.position->column);
    // Without a document position only the row selection's head has moved, and the document
    // selection stays as it was.
    if (!pos) return;
    const std::uint64_t p = std::min(*pos, text().len_chars());
    move_head(p);
    restart_blink();
    repaint();
}

void Editor::on_pointer_move(const PointerHit& hit) {
    if (hit.inside_text || hit.in_gutter_strip)
        last_pointer_position_ = PointerSpot{hit.x, hit.y, hit.inside_text, hit.in_gutter_strip};
    else
        last_pointer_position_.reset();
    hover_row(hit.row, hit.inside_text, hit.in_gutter_strip);
}

// Finds the hunk, conflict and comment row under the pointer. It serves both real pointer moves
// and refresh_hover, so it repaints only on a change.
void Editor::hover_row(std::optional<std::uint64_t> row, bool inside_text, bool in_gutter_strip) {
    const bool had = hovered_hunk_key_ || conflicts_.hovered || review_.hovered_comment_row;
    std::optional<SharedText> key;
    std::optional<std::uint64_t> conflict;
    if (inside_text || in_gutter_strip) {
        // The line numbers belong to their row: over them the row's hunk stays hovered, so its
        // buttons stay where the pointer is heading. The add-comment button sits there too.
        if (inside_text || row) track_comment_pointer(row);
        if (row) {
            if (const auto r = display_row(*row)) {
                if (const auto* p = std::get_if<PairRow>(&*r))
                    key = p->hunk_key;
                else if (const auto* rm = std::get_if<RemovedRow>(&*r))
                    key = rm->hunk_key;
                else if (const auto* l = std::get_if<LineRow>(&*r); l && l->status == 1)
                    key = l->hunk_key;
            }
            // Conflicts count only over the text: moving into the gutter clears the hovered
            // conflict but keeps the hunk.
            if (inside_text) conflict = conflict_at_row(*row);
        }
        // Presence is compared first, so both values exist by the time they are dereferenced.
        const bool key_changed =
            key.has_value() != hovered_hunk_key_.has_value() || (key && *key != *hovered_hunk_key_);
        const bool conflict_changed = conflict != conflicts_.hovered;
        if (key_changed) hovered_hunk_key_ = key;
        if (conflict_changed) conflicts_.hovered = conflict;
        if (key_changed || conflict_changed) repaint();
        return;
    }
    hovered_hunk_key_.reset();
    conflicts_.hovered.reset();
    review_.hovered_comment_row.reset();
    if (had) repaint();
}

// Rows can move under a resting pointer, so the row is worked out again from the remembered spot.
// Skipped during a selection, whose drag handling owns the pointer.
void Editor::refresh_hover() {
    const auto& spot = last_pointer_position_;
    if (!spot || mouse_selecting_ || review_.selecting_lines) return;
    const float lh = effective_line_height(view_.line_height);
    const std::uint64_t n = row_count();
    const float scroll =
        clamp_scroll_row(view_.scroll_row, n, rows_in_view(view_.viewport_height, lh));
    // At scroll 10.5, a pointer 30 pixels down with 20-pixel lines is at 10.5 + 1.5 = 12, so row
    // 12. Below the last row the last one counts; above row 0 there is none.
    const float r = scroll + spot->y / lh;
    std::optional<std::uint64_t> row;
    if (r >= 0) row = n == 0 ? 0 : std::min(static_cast<std::uint64_t>(std::floor(r)), n - 1);
    hover_row(row, spot->inside_text, spot->in_gutter_strip);
}

void Editor::on_pointer_up() {
    end_line_selection();
}

// Also forgets the pointer's spot; otherwise the next refresh_hover would bring the hover back.
void Editor::clear_hover() {
    const bool had = hovered_hunk_key_ || conflicts_.hovered || review_.hovered_comment_row ||
                     last_pointer_position_;
    hovered_hunk_key_.reset();
    conflicts_.hovered.reset();
    review_.hovered_comment_row.reset();
    last_pointer_position_.reset();
    if (had) repaint();
}

} // namespace nubex::editor
