#pragma once

#include "editor/review_threads_view.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollBar;

namespace nubex::kit {
class Button;
class ResizablePanels;
} // namespace nubex::kit

namespace nubex::editor {

class Editor;
class EditorElement;
class EditorGutter;
class FindBar;

// The view of an `Editor`: one pane for a plain text or an inline diff, two side by side for a
// split diff, each a gutter and a text element; the find bar over the top right corner; a line
// above the text for notices ("changed on disk", a refused action). Its key context is "Editor":
// the editor's key bindings run here while the text has the focus, never while one of its inputs
// (find, comment composers) has it.
//
// The editor belongs to a page, which may drop it at any time (a status reload, another file):
// the widget and its parts hold it through a guard and check it in every event, paint, posted
// job and signal. Once it is gone they draw a blank pane and take no input; the page's
// `EditorHost` replaces the view.
class EditorWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit EditorWidget(Editor& editor, QWidget* parent = nullptr);
    ~EditorWidget() override;

    // The editor shown; null once its owner dropped it.
    Editor* editor() const;
    // Gives the keyboard focus to the text.
    void focus_text();
    // The text element that takes the keyboard: the inline pane or the new side of a split.
    EditorElement* text_element() const;
    EditorElement* old_side_element() const;
    // The top of a display row in this widget's pixels, while the row is in view.
    std::optional<int> row_top(std::uint64_t row) const;
    // The same wherever the row lies: negative above the view, past `text_bottom` below it.
    std::optional<int> row_top_unclipped(std::uint64_t row) const;
    // Where the text element ends, in this widget's pixels.
    std::optional<int> text_bottom() const;
    // Where the text of a display row ends, in this widget's pixels, while the row is in view
    // and shows text in the text element.
    std::optional<int> row_text_right(std::uint64_t row) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    void rebuild_panes();
    void install_action_listeners();
    bool inner_input_has_focus() const;
    void place_find_bar();
    void focus_composer();

    struct Pane {
        QWidget* root = nullptr;
        EditorGutter* gutter = nullptr;
        EditorElement* element = nullptr;
        std::unique_ptr<ReviewThreadsView> threads;
    };

    QPointer<Editor> editor_;
    QWidget* notice_bar_;
    QLabel* notice_text_;
    kit::Button* notice_reload_;
    kit::Button* notice_dismiss_;
    QLabel* bidi_notice_;
    QWidget* body_;
    QWidget* panes_host_ = nullptr;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    FindBar* find_bar_;
    std::vector<Pane> panes_;
    Layout built_layout_ = Layout::Inline;
    bool built_ = false;
    bool syncing_ = false;
};

} // namespace nubex::editor
