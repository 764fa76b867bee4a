#pragma once

#include "editor/editor_frame.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace nubex::kit {
class Button;
}

namespace nubex::editor {

class Editor;
class EditorElement;

// The line-number column beside one pane. It repeats the row backgrounds and borders of the text
// beside it so both line up, draws the numbers right-aligned (and, inline, a change bar), and
// carries the fold buttons and the add-comment button of the visible rows. Like its view, it
// holds the editor through a guard and is blank and inert once the editor is gone.
class EditorGutter final : public QWidget {
    Q_OBJECT
  public:
    EditorGutter(Editor& editor, EditorPane pane, QWidget* parent = nullptr);

    // Re-places the buttons for the current rows; the view calls it whenever the editor changed.
    void sync();
    // The text element of the same pane, for the pointer of a range gesture begun here.
    void set_element(EditorElement* element) { element_ = element; }
    const PaneFrame& last_frame() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Hands a pointer event to the text element beside the numbers; a press lands at the text's
    // left edge. False when there is no text to take it (the passive left pane).
    bool forward_to_element(QMouseEvent& event, bool at_left_edge);
    // The button with `id`, made when there is none yet (then true), placed and kept.
    std::pair<kit::Button*, bool> button(const QString& id, const QRect& geometry,
                                         std::vector<kit::Button*>& kept);

    QPointer<Editor> editor_;
    EditorPane pane_;
    PaneFrame frame_;
    EditorElement* element_ = nullptr;
    std::vector<kit::Button*> buttons_;
};

} // namespace nubex::editor
