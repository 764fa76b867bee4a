// The pointer in the terminal: selection by drag and by double and triple click, mouse reports
// for applications that ask for them, Ctrl+click on links, and the wheel.
#include "terminal/terminal_view.h"

#include <cmath>
#include <cstdint>

#include "framework/platform.h"
#include "terminal/core/session.h"

namespace nubex::terminal {

namespace {

// Compares the text, not the pointers, so equal links held in separate strings count as one. Two
// nulls match; a null and a link do not.
bool same_link(const std::shared_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

} // namespace

// Also ends a drag in progress: with selecting_ false, later moves select nothing until the next
// press.
void TerminalView::clear_selection() {
    anchor_.reset();
    head_.reset();
    selection_.reset();
    selecting_ = false;
    selection_mode_ = SelectionMode::Simple;
}

void TerminalView::forget_pointer_targets() {
    hovered_link_.reset();
    pressed_link_.reset();
    report_ = Report::None;
}

// Reads selection_mode_, so callers must set the mode before they ask for a range. Simple ranges
// need only the two points; the other modes are expanded by the session and give none without it.
std::optional<SelectionRange> TerminalView::range_between(GridPoint anchor, GridPoint head) const {
    if (selection_mode_ == SelectionMode::Simple) return simple_selection(anchor, head);
    if (!session_) return std::nullopt;
    return session_->expand_selection(anchor, head, selection_mode_);
}

std::shared_ptr<const std::string> TerminalView::link_at(GridPoint cell) const {
    // An empty snapshot has no rows, so no cell in it has a link.
    if (cell.line >= snapshot_.rows || cell.column >= snapshot_.columns) return nullptr;
    const SnapshotCell* c = find_cell(snapshot_, cell.line, cell.column);
    return c ? c->hyperlink : nullptr;
}

std::optional<std::string> TerminalView::selected_text() const {
    if (!selection_) return std::nullopt;
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    return terminal::selected_text(snapshot_, *selection_);
}

void TerminalView::on_mouse_down(MouseButton button, GridPoint cell, int click_count,
                                 const Modifiers& modifiers) {
    pressed_link_.reset();
    // Checked before the mouse mode, so Ctrl+click on a link works even in an application that
    // takes the mouse. The press is only remembered here; on_mouse_up opens the link.
    if (button == MouseButton::Left && modifiers.control && !modifiers.shift) {
        if (auto link = link_at(cell)) {
            report_ = Report::None;
            pressed_link_ = std::move(link);
            notify();
            return;
        }
    }
    // Shift skips this block, which lets the user select text while an application takes the
    // mouse.
    if (!modifiers.shift) {
        if (!session_) {
            clear_selection();
            report_ = Report::None;
            return;
        }
        // In mouse mode a press never starts a selection, even when the session does not report
        // it.
        if (session_->mouse_mode()) {
            clear_selection();
            if (session_->report_press(button, cell.line, cell.column, modifiers)) {
                // wants_drag and wants_release use these to follow the reported button, and
                // on_mouse_drag uses them to skip repeated motion in one cell.
                report_ = Report::Button;
                report_button_ = button;
                report_cell_ = cell;
                notify();
            } else {
                report_ = Report::None;
            }
            return;
        }
    }
    if (button != MouseButton::Left) return;
    report_ = Report::None;
    const SelectionMode mode = click_count >= 3   ? SelectionMode::Lines
                               : click_count == 2 ? SelectionMode::Semantic
                                                  : SelectionMode::Simple;
    // Only a single click extends; a double or triple click with Shift starts a new selection
    // below.
    if (click_count < 2 && modifiers.shift) {
        // Shift-click extends from the old anchor.
        selecting_ = true;
        selection_mode_ = SelectionMode::Simple;
        if (anchor_) {
            head_ = cell;
            selection_ = range_between(*anchor_, cell);
        } else {
            anchor_ = head_ = cell;
            selection_.reset();
        }
        notify();
        return;
    }
    anchor_ = head_ = cell;
    selecting_ = true;
    selection_mode_ = mode;
    // A single click selects nothing until the pointer moves, while a double or triple click
    // selects at once by expanding the clicked cell.
    selection_ = mode == SelectionMode::Simple ? std::nullopt : range_between(cell, cell);
    notify();
}

void TerminalView::on_mouse_drag(GridPoint cell, std::optional<MouseButton> pressed,
                                 const Modifiers& modifiers) {
    // The click stays alive while the left button is held over the same link. Leaving the link
    // cancels it for good, since coming back does not set pressed_link_ again.
    if (pressed_link_) {
        if (pressed == MouseButton::Left && same_link(link_at(cell), pressed_link_)) return;
        pressed_link_.reset();
        notify();
        return;
    }
    if (modifiers.shift || (session_ && !session_->mouse_mode())) {
        if (!selecting_) return;
        head_ = cell;
        selection_ = anchor_ ? range_between(*anchor_, cell) : std::nullopt;
        notify();
        return;
    }
    // Motion is reported once per cell.
    const bool same_cell = report_cell_ == cell;
    if (same_cell && report_ == Report::Button && pressed == report_button_) return;
    if (same_cell && report_ == Report::NoButton && !pressed) return;
    if (session_ && session_->report_motion(pressed, cell.line, cell.column, modifiers)) {
        report_cell_ = cell;
        report_ = pressed ? Report::Button : Report::NoButton;
        if (pressed) report_button_ = *pressed;
        notify();
    }
}

void TerminalView::on_mouse_up(MouseButton button, GridPoint cell, const Modifiers& modifiers) {
    const std::shared_ptr<const std::string> link = std::move(pressed_link_);
    pressed_link_.reset();
    report_ = Report::None;
    if (link) {
        // A link opens when the click ends on it, and only through the platform's allow-list.
        if (button == MouseButton::Left && modifiers.control && !modifiers.shift &&
            same_link(link_at(cell), link)) {
            (void)platform_.open_url(*link);
        }
        return;
    }
    if (!modifiers.shift) {
        if (!session_) return;
        if (session_->mouse_mode()) {
            if (session_->report_release(button, cell.line, cell.column, modifiers)) notify();
            return;
        }
    }
    if (button != MouseButton::Left || !selecting_) return;
    head_ = cell;
    selecting_ = false;
    selection_ = anchor_ ? range_between(*anchor_, cell) : std::nullopt;
    // Dropping the anchor too makes the next Shift+click start afresh. After a real selection the
    // anchor stays, for Shift+click to extend from.
    if (!selection_) clear_selection();
    notify();
}

void TerminalView::on_mouse_hover(std::optional<GridPoint> cell) {
    std::shared_ptr<const std::string> link = cell ? link_at(*cell) : nullptr;
    // Moves along one link, or over cells without any, cause no redraw.
    if (same_link(link, hovered_link_)) return;
    hovered_link_ = std::move(link);
    notify();
}

// Tests in the same order as on_mouse_drag: link, then selection, then reports. A change to one
// needs the same change in the other.
bool TerminalView::wants_drag(bool inside_grid, std::optional<MouseButton> pressed,
                              const Modifiers& modifiers) const {
    if (pressed_link_) return pressed == MouseButton::Left;
    if (modifiers.shift) return selecting_;
    if (session_ && !session_->mouse_mode()) return selecting_;
    if (!session_) return false;
    // Outside the grid, motion counts only while the button whose press was reported is still
    // held, so a drag begun inside can go on past the edge.
    if (!inside_grid && !(pressed && report_ == Report::Button && *pressed == report_button_)) {
        return false;
    }
    return session_->wants_motion_report(pressed);
}

bool TerminalView::wants_release(MouseButton button, const Modifiers& modifiers) const {
    if (pressed_link_) return button == MouseButton::Left;
    if (modifiers.shift || (session_ && !session_->mouse_mode())) {
        return button == MouseButton::Left && selecting_;
    }
    // Reached in mouse mode or without a session: only the button the application last got is
    // followed to its release.
    return report_ == Report::Button && button == report_button_;
}

bool TerminalView::wheel_scrolls(const Modifiers& modifiers) const {
    if (!session_) return false;
    return wheel_reaches_application(modifiers, snapshot_.mode) || snapshot_.history_size > 0;
}

// Collects small deltas until they make whole lines. With cells 16 pixels high, a delta of 24
// scrolls one line and keeps 8; another 8 makes 16 and scrolls the next. trunc and fmod both round
// towards zero, so -24 gives -1 line and keeps -8.
void TerminalView::on_scroll_wheel(const WheelEvent& event, GridPoint cell, const Modifiers& modifiers) {
    if (event.phase == TouchPhase::Started) {
        wheel_remainder_ = 0;
        return;
    }
    if (event.phase == TouchPhase::Ended) return;
    // At least 1, because the height is a divisor below.
    const float cell_height = std::max<float>(1, size_.cell_height);
    const float pixels = event.in_lines ? event.delta * cell_height : event.delta;
    const float total = wheel_remainder_ + pixels;
    const auto lines = static_cast<std::int32_t>(std::trunc(total / cell_height));
    wheel_remainder_ = std::fmod(total, cell_height);
    if (lines == 0 || !session_) return;
    // Positive lines (the wheel turned away from the user) go back into the history.
    if (session_->send_wheel(lines, cell.line, cell.column, modifiers)) {
        clear_selection();
        hovered_link_.reset();
        notify();
        return;
    }
    session_->scroll_display(lines);
    clear_selection();
    hovered_link_.reset();
    // Here the view itself moved the display, so it must fetch the new content before notifying.
    refresh_snapshot();
    notify();
}

} // namespace nubex::terminal
