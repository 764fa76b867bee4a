/*
 * The widget that shows a terminal and passes input to its TerminalView. Output flows one way:
 * when the view changes, sync drops the laid-out rows, and the next paint or position query
 * rebuilds them through row(). Input flows the other way: key, text, mouse and wheel events become
 * the terminal's own types and grid cells, and the view decides what they do. Font, cell metrics
 * and palette come from the theme and must be set before rows are laid out or a size is reported,
 * which apply_theme does in that order.
 */
#include "terminal/terminal_element.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextLine>
#include <QWheelEvent>

#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/theme.h"
#include "kit/wheel.h"
#include "terminal/core/input_encoding.h"
#include "terminal/core/snapshot.h"
#include "terminal/grid_paint.h"
#include "terminal/key_input.h"
#include "terminal/terminal_view.h"

namespace nubex::terminal {

namespace {

Hsla from_kit(const kit::Hsla& c) { return Hsla{c.h, c.s, c.l, c.a}; }

// Buttons without a counterpart give none, and the press and release handlers then do nothing.
std::optional<MouseButton> button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return std::nullopt;
    }
}

// With several buttons held, the first in this list counts: left and right together are reported
// as left.
std::optional<MouseButton> pressed_button(Qt::MouseButtons buttons) {
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton, Qt::BackButton,
                                    Qt::ForwardButton}) {
        if (buttons.testFlag(b)) return button_of(b);
    }
    return std::nullopt;
}

} // namespace

TerminalElement::TerminalElement(TerminalView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("terminal-screen"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Promises Qt that painting covers the whole widget; paint_grid keeps that by filling the
    // bounds first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    fw::set_key_context(this, KEY_CONTEXT);
    // Without a shell the keys stay the workspace's.
    fw::set_key_claim(this,
                      [this](const QKeyEvent& e, std::span<const fw::KeyBinding* const> bindings) {
                          return view_.has_session() && terminal_claims_key(e, bindings);
                      });
    apply_theme();
    connect(&kit::theme(), &kit::Theme::changed, this, &TerminalElement::apply_theme);
    connect(&view_, &TerminalView::changed, this, &TerminalElement::sync);
}

// Starts from the terminal's own palette and replaces four colours with the theme's; the rest stay
// as they are. The selection is made more translucent, so cell backgrounds under it show through.
TerminalPalette TerminalElement::themed_palette() {
    const kit::ThemeColors& c = kit::theme().colors();
    TerminalPalette p = terminal_palette();
    p.foreground = from_kit(c.foreground);
    p.background = from_kit(c.sidebar);
    p.cursor = from_kit(c.primary);
    p.selection = from_kit(c.selection.with_alpha_multiplied(0.6f));
    return p;
}

// Runs in the constructor and on each theme change. The metrics need the new font, and the
// reported size needs the new metrics. Clearing the cache also empties its text formats, which
// otherwise pile up for colours no longer used.
void TerminalElement::apply_theme() {
    font_ = grid_font();
    // pixelSize() is -1 for a font sized in points, so the theme's font has to be sized in pixels.
    // A size of 13 gives 18.2, rounded to 18.
    metrics_ = measure_cells(font_, font_.pixelSize() * LINE_HEIGHT);
    palette_ = themed_palette();
    cache_.clear();
    rows_.clear();
    report_size();
    update();
}

void TerminalElement::report_size() {
    view_.resize(grid_size_for(width(), height(), metrics_));
}

// The snapshot may be a new one, so the old rows go. The text under a resting pointer may have
// changed as well, so tooltip and pointer shape are worked out again; no event is at hand here, so
// the modifiers are asked for.
void TerminalElement::sync() {
    rows_.clear();
    const auto link = view_.hovered_link();
    const QString tip = link ? fw::to_qstring(*link) : QString();
    if (tip != tooltip_) {
        tooltip_ = tip;
        setToolTip(tip);
    }
    update_pointer_shape(QGuiApplication::queryKeyboardModifiers());
    update();
}

// Lays out the rows on first use after they were dropped and returns null for a line outside them.
// Callers also use row(0) just to make sure rows_ is filled. An empty snapshot leaves rows_ empty.
const RowLayout* TerminalElement::row(std::uint32_t line) const {
    if (rows_.empty()) {
        rows_ = cache_.layout(view_.snapshot(), palette_, font_, metrics_.cell_height);
    }
    return line < rows_.size() ? rows_[line].get() : nullptr;
}

std::optional<GridPoint> TerminalElement::grid_point_for_position(QPointF p, bool clamp) const {
    // This call fills rows_; the size() - 1 below relies on it not being empty.
    if (!row(0)) return std::nullopt;
    const QRectF bounds = rect();
    if (!clamp && !bounds.contains(p)) return std::nullopt;
    const double x = std::clamp(p.x(), bounds.left(), bounds.right());
    const double y = std::clamp(p.y(), bounds.top(), bounds.bottom());
    const auto line = std::min<std::uint32_t>(
        static_cast<std::uint32_t>(std::max(0.0, std::floor((y - bounds.top()) / metrics_.cell_height))),
        static_cast<std::uint32_t>(rows_.size() - 1));
    const auto column = row(line)->column_at(x - bounds.left());
    if (!column) return std::nullopt;
    return GridPoint{line, *column};
}

void TerminalElement::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills rows_ before GridPaint takes a reference to it.
    row(0);
    paint_grid(painter, rect(),
               GridPaint{view_.snapshot(), rows_, view_.selection(), palette_, metrics_.cell_height, hasFocus()});
}

void TerminalElement::resizeEvent(QResizeEvent*) { report_size(); }

void TerminalElement::keyPressEvent(QKeyEvent* event) {
    update_pointer_shape(event->modifiers());
    const auto keystroke = keystroke_from_key_event(*event);
    // A key the view does not take is ignored, so Qt offers it to the parent widget.
    if (keystroke && view_.on_key_down(*keystroke)) {
        event->accept();
        return;
    }
    event->ignore();
}

void TerminalElement::keyReleaseEvent(QKeyEvent* event) {
    update_pointer_shape(event->modifiers());
    event->ignore();
}

void TerminalElement::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is sent on; text still being composed is not.
    if (!event->commitString().isEmpty()) view_.on_text_input(fw::to_std(event->commitString()));
    event->accept();
}

// Tells the input method where the cursor is, so its window can open there. The x comes from the
// shaped row, as in painting, so both agree.
QVariant TerminalElement::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const TerminalSnapshot& s = view_.snapshot();
        if (const RowLayout* r = row(s.cursor_line)) {
            return QRectF(r->x(s.cursor_column), static_cast<double>(s.cursor_line) * metrics_.cell_height,
                          metrics_.cell_width, metrics_.cell_height);
        }
    }
    return QWidget::inputMethodQuery(query);
}

void TerminalElement::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const auto button = button_of(event->button());
    const auto cell = grid_point_for_position(event->position(), true);
    if (!button || !cell) return;
    // Qt reports double clicks but not triple ones: count them here.
    const QPoint at = event->position().toPoint();
    const QStyleHints* hints = QGuiApplication::styleHints();
    // A press continues the series when it comes soon enough after the last one and close enough
    // to it. Time and place are updated with each press, so three quick presses count 1, 2, 3.
    const bool again = click_count_ > 0 &&
                       event->timestamp() - last_press_time_ < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
                       (at - last_click_position_).manhattanLength() <= hints->startDragDistance();
    click_count_ = again ? click_count_ + 1 : 1;
    // A double click is a second click however it came.
    if (event->type() == QEvent::MouseButtonDblClick) click_count_ = std::max(click_count_, 2);
    last_press_time_ = event->timestamp();
    last_click_position_ = at;
    view_.on_mouse_down(*button, *cell, click_count_, modifiers_of(event->modifiers()));
}

void TerminalElement::mouseDoubleClickEvent(QMouseEvent* event) {
    // Where the second press came on its own already, the double click only repeats it.
    if (click_count_ > 0 && event->timestamp() == last_press_time_) return;
    // Qt otherwise sends the second press only as this event, so it is handled as a press to keep
    // the count going.
    mousePressEvent(event);
}

void TerminalElement::mouseMoveEvent(QMouseEvent* event) {
    // Hovering uses the exact cell, none outside the widget. A drag may leave the widget, so
    // further down it falls back to the nearest cell.
    const auto exact = grid_point_for_position(event->position(), false);
    view_.on_mouse_hover(exact);
    const Modifiers modifiers = modifiers_of(event->modifiers());
    const auto pressed = pressed_button(event->buttons());
    if (!view_.wants_drag(exact.has_value(), pressed, modifiers)) return;
    const auto cell = exact ? exact : grid_point_for_position(event->position(), true);
    if (cell) view_.on_mouse_drag(*cell, pressed, modifiers);
}

void TerminalElement::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = button_of(event->button());
    const Modifiers modifiers = modifiers_of(event->modifiers());
    // The view is asked first, so a release it has no use for costs no position lookup.
    if (!button || !view_.wants_release(*button, modifiers)) return;
    const auto cell = grid_point_for_position(event->position(), true);
    if (cell) view_.on_mouse_up(*button, *cell, modifiers);
}

void TerminalElement::wheelEvent(QWheelEvent* event) {
    // Set first, so that the early returns leave the event to the parent widget.
    event->ignore();
    const auto cell = grid_point_for_position(event->position(), true);
    if (!cell) return;
    const Modifiers modifiers = modifiers_of(event->modifiers());
    WheelEvent wheel;
    switch (event->phase()) {
    case Qt::ScrollBegin: wheel.phase = TouchPhase::Started; break;
    case Qt::ScrollEnd: wheel.phase = TouchPhase::Ended; break;
    default: wheel.phase = TouchPhase::Moved; break;
    }
    // The grid scrolls up and down only, and only with a history or an application to take the
    // wheel; the start and the end of a touch gesture move nothing and go on as well.
    if (wheel.phase == TouchPhase::Moved &&
        !kit::keep_wheel(*event, false, view_.wheel_scrolls(modifiers)))
        return;
    // Pixel deltas, as touchpads send them, are passed on as they are; a null one means only the
    // wheel angle is known.
    if (!event->pixelDelta().isNull()) {
        wheel.delta = static_cast<float>(event->pixelDelta().y());
    } else {
        // One notch is 120 eighths of a degree and scrolls the desktop's number of lines.
        wheel.in_lines = true;
        // With 3 lines per notch, an angle of 120 gives 3 lines and 60 gives 1.5; fractions are
        // kept for the view.
        wheel.delta = static_cast<float>(event->angleDelta().y()) / 120.0f *
                      static_cast<float>(QApplication::wheelScrollLines());
    }
    view_.on_scroll_wheel(wheel, *cell, modifiers);
}

void TerminalElement::focusInEvent(QFocusEvent* event) {
    view_.set_focused(true);
    // The cursor is drawn hollow without focus, so a change of focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void TerminalElement::focusOutEvent(QFocusEvent* event) {
    view_.set_focused(false);
    update();
    QWidget::focusOutEvent(event);
}

// No move event follows once the pointer has left, so the hovered cell is cleared here.
void TerminalElement::leaveEvent(QEvent*) { view_.on_mouse_hover(std::nullopt); }

// Tab and Shift+Tab belong to the shell, never to focus moves.
bool TerminalElement::focusNextPrevChild(bool) { return false; }

// Shows the hand over a link while Control is held without Shift. The modifiers are passed in
// because a key event already carries the state after the press or release, so the shape changes
// with the key and not only with the next mouse move.
void TerminalElement::update_pointer_shape(Qt::KeyboardModifiers modifiers) {
    bool hand = false;
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::ShiftModifier) && underMouse()) {
        if (const auto cell = grid_point_for_position(mapFromGlobal(QCursor::pos()), false)) {
            const SnapshotCell* under = find_cell(view_.snapshot(), cell->line, cell->column);
            hand = under && under->hyperlink != nullptr;
        }
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

} // namespace nubex::terminal
