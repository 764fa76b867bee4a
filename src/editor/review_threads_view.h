#pragma once

#include "editor/core/review_comment.h"
#include "editor/editor_types.h"
#include "markdown/viewer_state.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nubex::kit {
class TextInput;
}
namespace nubex::markdown {
class MarkdownView;
} // namespace nubex::markdown

namespace nubex::editor {

class Editor;

// A card or composer box laid over rows: presses inside it never reach the text beneath.
class OverlayFrame : public QFrame {
    Q_OBJECT
  public:
    explicit OverlayFrame(QWidget* parent = nullptr);

  Q_SIGNALS:
    // A left press at `pos` (in this frame's pixels) that no child took.
    void pressed(QPoint pos);

  protected:
    void paintEvent(QPaintEvent* event) override;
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
// that pane's text element. Comment bodies are drawn by the Markdown viewer with the options
// the host installed on the editor. Each card has exactly the height of the rows the projection
// reserved for it: the bodies are measured as drawn and the editor reserves what was measured.
// Cards are rebuilt only when what they show changed; a composer that had the keyboard keeps
// it (and its cursor) across a rebuild, and its text lives in the editor's drafts. The editor
// is held through a guard: once it is gone, syncs do nothing and the cards' buttons neither.
class ReviewThreadsView {
  public:
    ReviewThreadsView(Editor& editor, EditorPane pane, QWidget* host);
    ~ReviewThreadsView();

    void sync();
    // Hands the bodies measured by the last `sync` to the editor (outside the view's own sync:
    // the editor may rebuild its rows and notify).
    void report_measurements();
    // The composer input that is open in this pane, if any.
    kit::TextInput* open_composer_input() const;
    // When the editor waits for a composer to take the keyboard and this pane shows it: gives
    // it the focus (a composer that opens with text is typed on at its end); true then.
    bool give_composer_focus();

  private:
    struct Card {
        QPointer<QWidget> widget;
        std::string signature;
        // The Markdown bodies of the card by comment id, measured at `body_width`.
        std::vector<std::pair<std::uint64_t, QPointer<markdown::MarkdownView>>> bodies;
    };

    Card build_card(const ThreadBlock& block);
    QWidget* build_header(const InlineReviewComment& c, bool first, const ThreadBlock& block,
                          QWidget* parent);
    QWidget* build_body(const InlineReviewComment& c, Card& card, QWidget* parent);
    QWidget* build_edit_composer(const InlineReviewComment& c, QWidget* parent);
    QWidget* build_reply_composer(QWidget* parent);
    QWidget* build_new_comment_box();
    std::string signature(const ThreadBlock& block) const;
    std::string update_error_text() const;
    // Lays the card's bodies out at the current width and fixes their heights; true when one
    // changed.
    bool measure(Card& card);
    int body_width() const;
    std::uint64_t card_root(const InlineReviewComment& c) const;
    // Tells the editor where a reply or edit composer waiting to be shown lies.
    void reveal_card_composer();

    QPointer<Editor> editor_;
    EditorPane pane_;
    QWidget* host_;
    std::map<std::uint64_t, Card> cards_; // by thread root
    QPointer<QWidget> new_comment_box_;
    std::string new_comment_signature_;
    std::unordered_map<std::uint64_t, markdown::MarkdownViewerState> viewer_states_;
    std::vector<std::pair<std::uint64_t, float>> measured_;
    bool measurements_pending_ = false;
};

} // namespace nubex::editor
