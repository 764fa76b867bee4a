#pragma once

#include "editor/core/review_comment.h"
#include "editor/editor_types.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nubex::kit {
class TextInput;
}

namespace nubex::editor {

class Editor;

// Draws a comment body. The pull-request page installs the Markdown viewer here; the editor's
// own fallback shows the body with Qt's Markdown support. Links go to `on_link`.
using CommentBodyRenderer =
    std::function<QWidget*(const InlineReviewComment& comment,
                           std::function<void(const QString&)> on_link, QWidget* parent)>;

// A card or composer box laid over rows: presses inside it never reach the text beneath.
class OverlayFrame : public QFrame {
    Q_OBJECT
  public:
    explicit OverlayFrame(QWidget* parent = nullptr);

  Q_SIGNALS:
    // A left press at `pos` (in this frame's pixels) that no child took.
    void pressed(QPoint pos);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// One thread to draw in a pane: its comments there, where its rows are and whether it folds.
struct ThreadBlock {
    std::vector<const InlineReviewComment*> comments;
    std::uint64_t root_id = 0;
    bool collapsed = false;
    float top = 0;
    float height = 0;
};

// The blocks of the threads that reach into the visible rows of `pane`, by their top.
std::vector<ThreadBlock> thread_blocks(const Editor& editor, EditorPane pane, float row_height,
                                       float viewport_height);

// The cards of the review threads and the new-comment composer of one pane, as children of
// that pane's text element. Cards are rebuilt only when what they show changed, so an input
// keeps its focus while the view scrolls.
class ReviewThreadsView {
  public:
    ReviewThreadsView(Editor& editor, EditorPane pane, QWidget* host);
    ~ReviewThreadsView();

    void sync();
    void set_body_renderer(CommentBodyRenderer renderer) { renderer_ = std::move(renderer); }
    // The composer input that is open in this pane, if any.
    kit::TextInput* open_composer_input() const;

  private:
    QWidget* build_card(const ThreadBlock& block);
    QWidget* build_header(const InlineReviewComment& c, bool first, const ThreadBlock& block,
                          QWidget* parent);
    QWidget* build_body(const InlineReviewComment& c, QWidget* parent);
    QWidget* build_edit_composer(const InlineReviewComment& c, QWidget* parent);
    QWidget* build_reply_composer(QWidget* parent);
    QWidget* build_new_comment_box();
    std::string signature(const ThreadBlock& block) const;
    std::string update_error_text() const;

    Editor& editor_;
    EditorPane pane_;
    QWidget* host_;
    CommentBodyRenderer renderer_;
    struct Card {
        QPointer<QWidget> widget;
        std::string signature;
    };
    std::map<std::uint64_t, Card> cards_; // by thread root
    QPointer<QWidget> new_comment_box_;
    std::string new_comment_signature_;
};

} // namespace nubex::editor
