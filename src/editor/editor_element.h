#pragma once

#include "editor/editor_frame.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace nubex::editor {

class Editor;

// The editor's text style: its font and colours in the current theme.
FrameStyle editor_frame_style(bool dark);

// The diagonal stripes over a pane's runs of blank rows, between `left` and `right` of the
// painter's x. `origin` is where the painter's (0, 0) lies in the window: all stripes share the
// window's phase, so the gutter's meet the text's.
void paint_hatching(QPainter& painter, const PaneFrame& frame, float left, float right,
                    QPointF origin, const QColor& muted);

// Fills `widget` with the editor's background: how a part of the view whose editor is gone
// paints.
void paint_blank(QPainter& painter, const QWidget& widget);

// The text area of one pane: it lays out and paints only the visible rows (shaped rows are
// cached in the editor), forwards the pointer and the wheel to the editor and, unless passive,
// takes keyboard and input-method text. The old side of a split view is passive: it never shows
// the caret or a selection. It holds the editor through a guard: once the editor is gone it
// paints a blank pane and takes no input.
class EditorElement final : public QWidget {
    Q_OBJECT
  public:
    EditorElement(Editor& editor, EditorPane pane, QWidget* parent = nullptr);

    EditorPane pane() const { return pane_; }
    bool is_passive() const { return pane_ == EditorPane::Left; }
    const PaneFrame& last_frame() const { return frame_; }
    // Redraws the caret's place, for a blink: nothing when no caret is drawn here (the element
    // has no focus, or is the old side of a split view), so an editor that only shows text is
    // not redrawn twice a second for a caret it does not draw.
    void update_caret();
    // The area a blink redraws, in the element's coordinates; empty when no caret is drawn.
    QRect caret_area() const;
    // Lays out one frame and paints it; the paint event and the benchmarks call it.
    void paint_frame(QPainter& painter);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    PointerHit hit_at(const QPointF& point) const;
    int count_click(const QMouseEvent& event);

    QPointer<Editor> editor_;
    EditorPane pane_;
    PaneFrame frame_;
    // Click counting for double, triple and further clicks.
    std::uint64_t last_press_ms_ = 0;
    QPointF last_press_pos_;
    int clicks_ = 0;
};

// Converts a wheel event into the editor's scroll step: pixel deltas scroll by pixels (20 px a
// row), notched wheels by three rows a notch. A wheel on an axis the editor has no room to
// scroll is left to the widgets around it.
void forward_wheel(Editor& editor, QWheelEvent& event);

} // namespace nubex::editor
