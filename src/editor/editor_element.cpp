/*
 * Paints one pane of an editor's text and turns mouse, wheel, key and input-method events into
 * calls on the editor. Each paint rebuilds frame_ from the editor's state; hit tests, the caret's
 * area and the input-method rectangle then read that frame, so they answer for what was last
 * painted. Frame positions are relative to the scrolled text, and x_offset turns them into widget
 * positions. A passive pane still paints, scrolls and reports pointer moves, but takes no focus,
 * presses or text. When editor_ is empty a plain background is painted and input changes nothing.
 */
#include "editor/editor_element.h"

#include "editor/cursor_blink.h"
#include "editor/editor.h"
#include "editor/editor_colors.h"
#include "editor/shaped_line.h"
#include "framework/strings.h"
#include "kit/theme.h"
#include "kit/wheel.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace nubex::editor {

namespace {

void fill(QPainter& painter, const std::vector<Quad>& quads) {
    for (const auto& q : quads)
        painter.fillRect(q.rect, q.color);
}

} // namespace

FrameStyle editor_frame_style(bool dark) {
    FrameStyle style;
    style.font = kit::theme().mono_font();
    // Pixel sizes are whole numbers in Qt, so the size is rounded: with a rem of 16 pixels, 0.875
    // gives 14.
    style.font.setPixelSize(static_cast<int>(std::lround(kit::theme().rem(0.875))));
    style.text = dark ? QColor(Qt::white) : QColor(Qt::black);
    style.muted = kit::theme().colors().muted_foreground.to_qcolor();
    // The colour is adjusted against the same black or white that paint_frame fills the pane with.
    style.marks = readable_on(kit::theme().danger_text().to_qcolor(),
                              dark ? QColor(Qt::black) : QColor(Qt::white));
    style.dark = dark;
    return style;
}

// left and right are in the painter's shifted coordinates, and origin is where that coordinate
// system's zero lies in the window. Adding it to a position gives the window position that the
// stripes are aligned to.
void paint_hatching(QPainter& painter, const PaneFrame& f, float left, float right, QPointF origin,
                    const QColor& muted) {
    if (f.hatch_runs.empty()) return;
    QColor color = muted;
    color.setAlphaF(0.35f);
    painter.save();
    // The first stripe starts left of the area and the last may end right of it, so the clip trims
    // both. It intersects with the painter's clip, which keeps a partial repaint within its
    // bounds.
    painter.setClipRect(QRectF(left, 0, right - left, f.height), Qt::IntersectClip);
    painter.setPen(QPen(color, 1));
    const auto ox = static_cast<float>(origin.x()), oy = static_cast<float>(origin.y());
    for (const auto& [y0, y1] : f.hatch_runs) {
        const float h = y1 - y0;
        QPainterPath path;
        // Stripes lie on the window's lines x + y = 6k, so separate runs and the gutter and
        // text beside each other line up.
        for (float x = 6 * std::floor((left + ox + y0 + oy) / 6) - (y1 + oy) - ox; x < right + h;
             x += 6) {
            // A stripe is as wide as the run is high, hence 45 degrees. With left and origin at 0
            // and a run from 20 to 40, the first x is 6 * 3 - 40 = -22; the stripe goes from (-22,
            // 40) to (-2, 20), and x + y is 18 at both ends.
            path.moveTo(x, y1);
            path.lineTo(x + h, y0);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

void paint_blank(QPainter& painter, const QWidget& widget) {
    painter.fillRect(widget.rect(), kit::theme().is_dark() ? Qt::black : Qt::white);
}

// Turns a wheel event into one scroll_wheel call. Vertical amounts change sign for the first
// argument, as Qt reports a turn away from the user as positive while row numbers grow downwards.
void forward_wheel(Editor& editor, QWheelEvent& event) {
    const float lh = effective_line_height(editor.line_height());
    // A wheel on an axis with nothing to scroll goes on to what holds the editor.
    const bool scrolls_vertically =
        max_scroll_row(editor.row_count(), rows_in_view(editor.viewport_height(), lh)) > 0;
    if (!kit::keep_wheel(event, editor.horizontal_extent() > 0, scrolls_vertically)) return;
    QPoint pixels = event.pixelDelta();
    QPoint angle = event.angleDelta();
    // Shift turns a wheel that only turns up and down sideways, as elsewhere on the desktop.
    if (event.modifiers().testFlag(Qt::ShiftModifier)) {
        // Done only when there is no sideways part yet, so a device that scrolls both ways keeps
        // its own. An angle of (0, 120) becomes (120, 0), which scrolls sideways and no longer up.
        if (pixels.x() == 0) pixels = QPoint(pixels.y(), 0);
        if (angle.x() == 0) angle = QPoint(angle.y(), 0);
    }
    // Pixel deltas, where the device gives them, are finer than angles and so win. 20 pixels count
    // as one unit of the first argument: a dy of 40 gives -2.
    if (!pixels.isNull()) {
        const float dx = static_cast<float>(pixels.x()), dy = static_cast<float>(pixels.y());
        editor.scroll_wheel(-dy / 20.0f, dx, dx, dy);
    } else {
        // Qt reports 120 for one notch of a common wheel, so dy is 1 for a notch and the first
        // argument is -3.
        const float dx = static_cast<float>(angle.x()) / 120.0f;
        const float dy = static_cast<float>(angle.y()) / 120.0f;
        editor.scroll_wheel(-3.0f * dy, lh * dx, lh * dx, lh * dy);
    }
}

EditorElement::EditorElement(Editor& editor, EditorPane pane, QWidget* parent)
    : QWidget(parent), editor_(&editor), pane_(pane) {
    setObjectName(pane == EditorPane::Left ? QStringLiteral("editor-content-left")
                                           : QStringLiteral("editor-content"));
    // Without tracking Qt sends moves only while a button is down, and the hover handling in
    // mouseMoveEvent would get none.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    // Promises Qt that every pixel is painted, so it clears nothing first; both paths of
    // paint_frame therefore begin by filling the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!is_passive()) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
}

// Paints from back to front: backgrounds and borders, find matches, the comment band and the
// selection, then the text, and the caret last. Moving a step changes what covers what.
void EditorElement::paint_frame(QPainter& painter) {
    if (!editor_) return paint_blank(painter, *this);
    Editor& editor = *editor_;
    const FrameStyle style = editor_frame_style(editor.dark_mode());
    // Kept in the member because the pointer and input-method code needs the same layout after the
    // paint is over.
    frame_ = build_text_frame(editor, pane_, static_cast<float>(width()),
                              static_cast<float>(height()), style, is_passive());
    const PaneFrame& f = frame_;
    painter.fillRect(rect(), style.dark ? Qt::black : Qt::white);
    painter.save();
    painter.translate(f.x_offset, 0);
    // The visible strip in shifted coordinates: with an x_offset of -30 and a width of 400 it runs
    // from 30 to 430.
    const float left = -f.x_offset, right = left + f.width;
    fill(painter, f.backgrounds);
    fill(painter, f.separators);
    fill(painter, f.emphasis);
    paint_hatching(painter, f, left, right,
                   QPointF(mapTo(window(), QPoint(0, 0))) + QPointF(f.x_offset, 0), style.muted);
    fill(painter, f.conflict_borders);
    fill(painter, f.hunk_borders);
    fill(painter, f.indent_guides);
    // Matches of the find bar other than the selected one.
    if (editor.find_open() && !is_passive()) {
        const QColor match = QColor::fromHslF(48.0 / 360.0, 0.9, style.dark ? 0.5 : 0.6, 0.35);
        const auto& matches = editor.find_matches();
        // The binary search and the stop at rows.end both rely on the matches being sorted by row;
        // only those in view are visited.
        auto it =
            std::lower_bound(matches.begin(), matches.end(), f.rows.first,
                             [](const FindMatch& m, std::uint64_t row) { return m.row < row; });
        for (; it != matches.end() && it->row < f.rows.end; ++it) {
            if (it->fold) continue; // the gap's row shows no text to mark
            const FrameRow* fr = f.find(it->row);
            if (!fr || !fr->shaped) continue;
            // Match columns count characters while x_at_byte takes bytes, so they are converted:
            // after one "é", column 1 is byte 2.
            const Rope t(fr->text);
            const float x0 = fr->shaped->x_at_byte(t.char_to_byte(it->start_column));
            const float x1 = fr->shaped->x_at_byte(t.char_to_byte(it->end_column));
            painter.fillRect(QRectF(x0, f.row_top(it->row), x1 - x0, f.line_height), match);
        }
    }
    // The band over the rows a new comment is for.
    if (const auto& target = editor.new_comment_target();
        target && pane_shows_side(pane_, target->side)) {
        // last_row is inclusive, hence the + 1: rows 4 to 6 give a band three lines high.
        painter.fillRect(
            QRectF(left, f.row_top(target->first_row), f.width,
                   f.line_height * static_cast<float>(target->last_row - target->first_row + 1)),
            comment_range_color(style.dark));
    }
    fill(painter, f.selections);
    // The endings of lines whose ending alone changed, after their text, in a smaller muted face.
    {
        QFont small = style.font;
        // Qt gives -1 as the pixel size of a font set in points, so that case scales the point
        // size. A 14 pixel font becomes 14 * 4 / 5 = 11, and the floor of 1 keeps the size valid.
        if (small.pixelSize() > 0)
            small.setPixelSize(std::max(1, small.pixelSize() * 4 / 5));
        else
            small.setPointSizeF(std::max(1.0, small.pointSizeF() * 0.8));
        painter.save();
        painter.setFont(small);
        painter.setPen(style.muted);
        const float gap =
            static_cast<float>(QFontMetricsF(style.font).horizontalAdvance(QLatin1Char(' ')));
        for (const FrameRow& fr : f.visible) {
            if (fr.line_break.empty() || !fr.shaped) continue;
            // Starts one space's width after the end of the shaped text, so the label does not
            // touch it.
            const QRectF box(fr.shaped->width() + gap, f.row_top(fr.row), 8 * f.line_height,
                             f.line_height);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fw::to_qstring(fr.line_break));
        }
        painter.restore();
    }
    painter.setPen(style.text);
    for (const FrameRow& fr : f.visible) {
        if (!fr.shaped) continue;
        const QPointF origin(0, f.row_top(fr.row));
        // Rows without changed words need no clipping and are drawn in one pass.
        if (fr.emphasis.empty()) {
            fr.shaped->draw(painter, origin, f.line_height, left, right);
            continue;
        }
        // Changed words are drawn in colours that read on their emphasis; the rest as shaped.
        QRegion changed;
        // A row with changed words is drawn twice under clips that do not overlap: first
        // everything but these rectangles, then these alone with the backdrop passed along. A
        // glyph crossing an edge thus changes colour at the edge, and no pixel gets its text
        // twice.
        for (const QRectF& r : fr.emphasis)
            changed += r.toRect();
        // Rounded outwards, so a row at a fractional position does not lose its outermost pixels
        // to the clip.
        const QRect row = QRectF(left, origin.y(), right - left, f.line_height).toAlignedRect();
        painter.save();
        painter.setClipRegion(QRegion(row) - changed, Qt::IntersectClip);
        fr.shaped->draw(painter, origin, f.line_height, left, right);
        painter.restore();
        painter.save();
        painter.setClipRegion(changed, Qt::IntersectClip);
        fr.shaped->draw(painter, origin, f.line_height, left, right, &fr.emphasis_backdrop);
        painter.restore();
    }
    // The caret needs the keyboard focus as well as the visible phase of the blink, so an editor
    // without focus shows none.
    if (!is_passive() && f.caret && hasFocus() && editor.cursor_blink().visible())
        painter.fillRect(*f.caret, caret_color());
    painter.restore();
}

void EditorElement::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_frame(painter);
}

// Uses the frame of the last paint, so the answer fits what the user sees. It reads through
// editor_ without a check; callers make sure that it is set.
PointerHit EditorElement::hit_at(const QPointF& point) const {
    return hit_test(frame_, *editor_, static_cast<float>(point.x()), static_cast<float>(point.y()));
}

// Each press is compared with the one before it, not with the first of the series. With an
// interval of 400 ms, presses at 0, 300 and 600 ms in one place count 1, 2 and 3; one that comes
// too late or too far away starts again at 1.
int EditorElement::count_click(const QMouseEvent& event) {
    const std::uint64_t now = event.timestamp();
    const bool near =
        (event.position() - last_press_pos_).manhattanLength() <= QApplication::startDragDistance();
    if (clicks_ > 0 && near &&
        now - last_press_ms_ <= static_cast<std::uint64_t>(QApplication::doubleClickInterval()))
        ++clicks_;
    else
        clicks_ = 1;
    last_press_ms_ = now;
    last_press_pos_ = event.position();
    return clicks_;
}

void EditorElement::mousePressEvent(QMouseEvent* event) {
    // Accepted before any test, so presses that this pane ignores do not travel on to the parent
    // widget.
    event->accept();
    if (event->button() != Qt::LeftButton || is_passive() || !editor_) return;
    setFocus(Qt::MouseFocusReason);
    const int clicks = count_click(*event);
    // Taking the focus may have let the editor go.
    if (!editor_) return;
    editor_->on_pointer_down(hit_at(event->position()), clicks,
                             event->modifiers().testFlag(Qt::ShiftModifier));
}

void EditorElement::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click here; count it like any press.
    mousePressEvent(event);
}

void EditorElement::mouseMoveEvent(QMouseEvent* event) {
    if (!editor_) return;
    const PointerHit hit = hit_at(event->position());
    // A held button alone is no drag: the editor must have begun a selection of text or lines.
    // Otherwise the move is treated as hovering.
    if (!is_passive() && event->buttons().testFlag(Qt::LeftButton) &&
        (editor_->mouse_selecting() || editor_->selecting_lines()))
        editor_->on_pointer_drag(hit);
    else
        editor_->on_pointer_move(hit);
}

void EditorElement::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && editor_) editor_->on_pointer_up();
}

void EditorElement::leaveEvent(QEvent*) {
    if (!editor_) return;
    // Leaving to the left goes into the gutter, where the row keeps its hunk buttons and its
    // add-comment button; anywhere else the pointer is away.
    const QPointF at = mapFromGlobal(QCursor::pos());
    // A leave event carries no position, so the cursor's is asked for and mapped to this widget;
    // to the left of it x is negative.
    editor_->on_pointer_move(
        gutter_hit(frame_, *editor_, static_cast<float>(at.x()), static_cast<float>(at.y())));
}

void EditorElement::wheelEvent(QWheelEvent* event) {
    if (editor_) forward_wheel(*editor_, *event);
}

void EditorElement::keyPressEvent(QKeyEvent* event) {
    // Bound keys were dispatched as editor actions before they got here; what is left is text.
    const QString text = event->text();
    // Shift and the keypad flag are taken out because they come with ordinary text such as
    // capitals and keypad digits. A key with Ctrl, Alt or Meta goes to the base class instead of
    // being typed.
    const auto mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Some keys carry a control character as their text, Backspace for one; the isPrint test keeps
    // these out of the document.
    if (!editor_ || is_passive() || text.isEmpty() || mods != Qt::NoModifier ||
        !text.at(0).isPrint()) {
        QWidget::keyPressEvent(event);
        return;
    }
    editor_->replace_text_in_range(std::nullopt, fw::to_std(text));
    event->accept();
}

// One event can both commit text and begin the next composition. The commit comes first: it
// replaces the marked text and clears the mark, so the preedit after it is inserted at the new
// caret and starts an edit group of its own.
void EditorElement::inputMethodEvent(QInputMethodEvent* event) {
    if (is_passive() || !editor_) return;
    Editor& editor = *editor_;
    const std::string commit = fw::to_std(event->commitString());
    const QString preedit = event->preeditString();
    if (!commit.empty()) editor.replace_text_in_range(std::nullopt, commit);
    if (!preedit.isEmpty()) {
        std::optional<Editor::Utf16Range> selected;
        // The cursor position counts UTF-16 units within the preedit text, which is what the
        // editor expects, so it is passed on unconverted. Without such an attribute the caret goes
        // to the end.
        for (const auto& a : event->attributes()) {
            if (a.type == QInputMethodEvent::Cursor && a.start >= 0) {
                const auto at = static_cast<std::uint64_t>(a.start);
                selected = Editor::Utf16Range{at, at};
            }
        }
        editor.replace_and_mark_text_in_range(std::nullopt, fw::to_std(preedit), selected);
    } else if (editor.marked_range()) {
        // The composition was given up: the marked text goes.
        editor.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
    }
    event->accept();
}

// The text and positions reported cover the caret's line only, so a large document is not copied
// for each query.
QVariant EditorElement::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!editor_) return QWidget::inputMethodQuery(query);
    const Editor& editor = *editor_;
    const Rope& t = editor.text();
    const std::uint64_t head = std::min(editor.head(), t.len_chars());
    const std::uint64_t line = t.char_to_line(head);
    const std::uint64_t line_start = t.line_to_char(line);
    // Offsets on other lines are clamped to the caret's line, since the platform sees no more text
    // than that. For a line from 100 to 120, an anchor at 90 gives 0.
    auto in_line = [&](std::uint64_t offset) {
        const std::uint64_t clamped = std::clamp(offset, line_start, t.line_end_char(line));
        return static_cast<int>(editor.offset_to_utf16(clamped) -
                                editor.offset_to_utf16(line_start));
    };
    switch (query) {
    case Qt::ImEnabled:
        return !is_passive() && !editor.read_only();
    case Qt::ImCursorRectangle:
        // The frame's caret is relative to the scrolled text; x_offset makes it a widget position,
        // as Qt expects.
        if (frame_.caret) return frame_.caret->translated(frame_.x_offset, 0).toRect();
        return QRect();
    case Qt::ImSurroundingText:
        return fw::to_qstring(t.line_text(line));
    case Qt::ImCursorPosition:
        return in_line(head);
    case Qt::ImAnchorPosition:
        return in_line(editor.tail());
    case Qt::ImCurrentSelection:
        return fw::to_qstring(editor.selected_text().value_or(""));
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// Empty unless this element can show a caret. The rectangle is rounded outwards and grown by a
// pixel on each side, so that no trace of a caret at a fractional position is left behind.
QRect EditorElement::caret_area() const {
    if (is_passive() || !hasFocus() || !frame_.caret) return {};
    return frame_.caret->translated(frame_.x_offset, 0).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Asks Qt to repaint just the caret's rectangle instead of the whole pane.
void EditorElement::update_caret() {
    const QRect area = caret_area();
    if (!area.isEmpty()) update(area);
}

void EditorElement::focusInEvent(QFocusEvent* event) {
    // The blink starts afresh with the focus, not in the middle of an earlier cycle.
    if (editor_) editor_->cursor_blink().restart();
    QWidget::focusInEvent(event);
    update();
}

void EditorElement::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The whole widget is updated because caret_area is empty once the focus is gone, so
    // update_caret would leave the old caret on the screen.
    update();
}

} // namespace nubex::editor
