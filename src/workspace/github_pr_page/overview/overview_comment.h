#pragma once

// One comment of an Overview card: the head of an issue comment, a review or a review thread,
// or one reply of a thread in a row of its own under the head. It shows the author, the body
// (or the edit box in its place), the reactions and the actions (edit, delete, reply), and
// under the comment a reply goes to, the reply composer, or "Replying..." while it is sent.
// Everything shown comes from the Overview model; input goes back to it.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/view_options.h"
#include "workspace/github_pr_page/overview/overview.h"

namespace nubex::kit {
class Avatar;
class Button;
class ElidedLabel;
class Label;
class TextInput;
} // namespace nubex::kit

namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::ui {
class ReactionBar;
}

namespace nubex::workspace::github_pr_page {

// The edit box or reply composer of a comment: a multi-line input with its buttons and error.
// Its controls are named after a prefix ("<prefix>-input", "<prefix>-cancel", "<prefix>-save"),
// and once it belongs to a comment, after the comment's id too ("<prefix>-save-<id>").
// `can_submit` is the model's answer to whether there is something to send: it enables Save,
// and Ctrl+Enter sends only when it holds, as a press of the enabled Save would. `holds_text`
// says whether Cancel would drop typed text: Cancel then asks first, and `cancelled` comes
// with Discard. Escape closes the box with its text kept (`escaped`).
class CommentEditor final : public QWidget {
    Q_OBJECT
  public:
    CommentEditor(QString prefix, const QString& placeholder, std::function<bool()> can_submit,
                  std::function<bool()> holds_text, QWidget* parent = nullptr);
    void set_comment_id(std::uint64_t id);
    kit::TextInput* input() const { return input_; }
    // The error line's text size (extra-small unless set).
    void set_error_text_size_rem(double rem);
    // Shows the draft (without moving the cursor when it is the same), the busy and error state.
    void show_state(const std::string& draft, bool busy, const std::optional<std::string>& error);

  Q_SIGNALS:
    void edited(const QString& text);
    void submitted();
    void cancelled();
    void escaped();

  private:
    QString prefix_;
    std::function<bool()> can_submit_;
    std::function<bool()> holds_text_;
    kit::TextInput* input_;
    kit::Label* error_;
    kit::Button* submit_;
    kit::Button* cancel_;
};

// Where a reply to a comment is written: the composer, or a spinner and "Replying..." while
// the reply is sent. A line above separates it from the comment.
class ReplyArea final : public QWidget {
  public:
    ReplyArea(PrConversation& conversation, const QString& prefix, QWidget* parent = nullptr);
    void sync(std::uint64_t comment_id);
    CommentEditor* composer() const { return composer_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PrConversation& conversation_;
    QWidget* sending_;
    CommentEditor* composer_;
};

// What a comment block shows.
struct CommentShown {
    std::uint64_t id = 0;
    CommentKind kind = CommentKind::IssueComment;
    std::string_view author;
    const std::optional<std::string>* avatar = nullptr;
    std::string_view verb;
    std::string_view time; // RFC 3339
    std::string_view body; // empty: no body (a review submitted without text)
    std::string_view node_id;
    const std::vector<api::GithubReactionGroup>* reactions = nullptr;
    bool editable = false;     // a comment (not a review) the signed-in user may change
    bool offers_reply = false; // the last comment of a review thread
};

class CommentBlock final : public QWidget {
  public:
    // A thread's head or one of its replies; names its controls after the entry (the kind of
    // timeline item and the head's id) and its own id.
    enum class Role { Head, Reply };
    CommentBlock(PrOverview& overview, Role role, markdown::MarkdownViewOptions options,
                 QWidget* parent = nullptr);
    void sync(const CommentShown& shown, TimelineEvent::Kind entry_kind, std::uint64_t entry_id);
    void set_markdown_options(const markdown::MarkdownViewOptions& options);
    // Moves keyboard focus into the open edit box or reply composer; false when none is open.
    bool focus_open_editor();
    std::uint64_t comment_id() const { return id_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void name_controls(TimelineEvent::Kind entry_kind, std::uint64_t entry_id);
    CommentEditor* edit_box();
    ReplyArea* reply_area();
    void ask_delete();

    PrOverview& overview_;
    Role role_;
    markdown::MarkdownViewOptions options_;
    kit::Avatar* avatar_;
    kit::ElidedLabel* author_;
    kit::ElidedLabel* verb_;
    kit::ElidedLabel* age_;
    kit::Button* edit_;
    kit::Button* remove_;
    kit::Button* reply_;
    markdown::MarkdownView* body_;
    ui::ReactionBar* reactions_;
    CommentEditor* edit_box_ = nullptr; // built on the first edit
    ReplyArea* reply_area_ = nullptr;   // built on the first reply
    std::string shown_body_;
    std::uint64_t id_ = 0;
    CommentKind kind_ = CommentKind::IssueComment;
    std::optional<std::pair<TimelineEvent::Kind, std::uint64_t>> named_for_;
};

} // namespace nubex::workspace::github_pr_page
