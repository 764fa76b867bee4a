#pragma once

// The pull request's conversation as the Overview writes to it: issue comments, reviews and
// review comments, the description, and the writes on them (comment, edit, reply, delete,
// description save, reactions). Every write is a request of its own: none cancels another,
// and only re-pointing the conversation at another pull request drops them. Text the user
// typed lives here until the server accepted it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "core/error.h"
#include "framework/model.h"
#include "framework/task.h"
#include "markdown/core/code_reference.h"
#include "workspace/github_pr_page/github_pr_types.h"
#include "workspace/github_pr_page/overview/overview_bodies.h"
#include "workspace/github_pr_page/overview/overview_rules.h"

namespace nubex::workspace::github_pr_page {

enum class CommentKind : std::uint8_t { IssueComment = 0, ReviewComment = 1 };

// Requests that each run to their end; dropping the set cancels them all.
class RequestSet {
  public:
    template <typename T> void add(fw::Task<T> task) {
        std::erase_if(tasks_, [](const fw::Task<void>& t) { return !t.is_pending(); });
        tasks_.emplace_back(std::move(task));
    }
    void cancel_all() { tasks_.clear(); }
    std::size_t pending() const;

  private:
    std::vector<fw::Task<void>> tasks_;
};

// Text whose write was still running when the user left its pull request, as the page keeps it
// should the write fail: it is there again when the pull request is shown again.
struct UnsentWrite {
    enum class Kind : std::uint8_t { Comment, Edit, Reply, Description, Review };
    Kind kind = Kind::Comment;
    std::string text;
    // Edits: the comment and its kind; replies: the comment answered.
    std::uint64_t id = 0;
    CommentKind comment_kind = CommentKind::IssueComment;
    // Edits: the comment's body when the edit began; the description: the body it began from.
    std::string base;
};

class PrConversation final : public fw::Model {
    Q_OBJECT
  public:
    explicit PrConversation(api::ApiClient api, QObject* parent = nullptr);

    // Re-points the conversation: every request still running is dropped, the lists, drafts,
    // flags and errors are cleared.
    void open(std::optional<PrRef> ref);
    // The loaded pull request (its description, node id and reactions); none until loaded.
    void set_details(std::optional<api::GithubPullRequestDetails> details);
    // A loaded or refreshed conversation. Drafts and open edit boxes stay.
    void set_conversation(std::vector<api::GithubPullRequestIssueComment> issue_comments,
                          std::vector<api::GithubPullRequestReview> reviews,
                          std::vector<api::GithubPullRequestReviewComment> review_comments);

    const std::optional<PrRef>& ref() const { return ref_; }
    const std::optional<api::GithubPullRequestDetails>& details() const { return details_; }
    const std::vector<api::GithubPullRequestIssueComment>& issue_comments() const {
        return issue_comments_;
    }
    const std::vector<api::GithubPullRequestReview>& reviews() const { return reviews_; }
    const std::vector<api::GithubPullRequestReviewComment>& review_comments() const {
        return review_comments_;
    }
    // The bodies the writes' replies carried, parsed on the pool.
    const BodyParses& written_bodies() const { return written_bodies_; }
    // A review the server took (submitted from the review form) joins the conversation.
    void take_review(api::GithubPullRequestReview review);

    // ---- the issue-comment composer ----
    const std::string& comment_draft() const { return comment_draft_; }
    void set_comment_draft(std::string text);
    // Comment (its button and Ctrl+Enter) has something to send and nothing else is written.
    bool can_create_issue_comment() const;
    bool issue_comment_sending() const { return issue_comment_sending_; }
    const std::optional<std::string>& issue_comment_error() const { return issue_comment_error_; }
    void create_issue_comment();

    // ---- edit boxes of comments ----
    // An edit box closed with Escape, or by opening another composer, keeps its changed text
    // with its comment: the next Edit of that comment shows it again. Its Cancel drops it.
    struct EditTarget {
        std::uint64_t id = 0;
        CommentKind kind = CommentKind::IssueComment;
        auto operator<=>(const EditTarget&) const = default;
    };
    const std::optional<EditTarget>& editing_comment() const { return editing_comment_; }
    const std::string& edit_draft() const { return edit_draft_; }
    // The comment's body when the edit began.
    const std::optional<std::string>& editing_comment_body() const { return editing_comment_body_; }
    void set_edit_draft(std::string text);
    // Save (and Ctrl+Enter) has a changed, non-blank text to send and nothing else is written.
    bool can_save_comment_edit() const;
    bool overview_comment_saving() const { return overview_comment_saving_; }
    const std::optional<std::string>& overview_comment_error() const {
        return overview_comment_error_;
    }
    // The open edit changes the comment: its Cancel asks before it drops the text.
    bool comment_edit_changed() const;
    void start_comment_edit(std::uint64_t id, CommentKind kind);
    void cancel_comment_edit();
    void escape_comment_edit();
    void update_overview_comment();

    // ---- replies to review threads ----
    const std::optional<std::uint64_t>& reply_target() const { return reply_target_; }
    // The draft of the open reply composer; each comment keeps its own reply draft while the
    // composer is closed by Escape until the server accepts the reply. Cancel drops it.
    const std::string& reply_draft() const;
    void set_reply_draft(std::string text);
    bool can_send_reply() const;
    bool overview_reply_sending() const { return overview_reply_sending_; }
    const std::optional<std::string>& overview_reply_error() const { return overview_reply_error_; }
    // The open reply composer holds text.
    bool reply_typed() const;
    void start_reply(std::uint64_t comment_id);
    void cancel_reply();
    void escape_reply();
    void reply_from_overview();

    // ---- deleting ----
    void delete_overview_comment(std::uint64_t id, CommentKind kind);

    // ---- the description ----
    // Escape closes the editor and keeps a changed text: the next edit shows it again instead
    // of the stored description. Cancel drops it: the next edit starts from the description.
    bool description_editing() const { return description_editing_; }
    const std::string& description_text() const { return description_text_; }
    void set_description_text(std::string text);
    // The text, trimmed, is the one the edit began with (trimmed): Save has nothing to send.
    bool description_unchanged() const;
    bool can_save_description() const;
    bool description_saving() const { return description_saving_; }
    const std::optional<std::string>& description_error() const { return description_error_; }
    void start_description_edit();
    void cancel_description_edit();
    void escape_description_edit();
    void save_description();

    // ---- reactions ----
    bool reaction_pending() const { return reaction_pending_; }
    // The last failure and the subject (node id) it belongs to.
    const std::optional<std::pair<std::string, std::string>>& reaction_error() const {
        return reaction_error_;
    }
    void toggle_reaction(const std::string& subject_id, api::GithubReactionContent content,
                         bool remove);

    // Any of the comment writes runs: the composer and the edit, reply and delete actions wait.
    bool conversation_locked() const {
        return issue_comment_sending_ || overview_comment_saving_ || overview_reply_sending_ ||
               description_saving_;
    }
    // Typed text the server has not accepted, in an open composer or kept by a closed one:
    // leaving the page should ask first. Text whose write runs is not unsent: should the write
    // fail after the user left, `write_failed_after_leaving` gives it back.
    bool has_unsent_text() const;
    // Puts back text whose write failed after the user left (`write_failed_after_leaving`),
    // with the failure shown beside it when `error` is given.
    void restore_unsent(const UnsentWrite& write, const std::optional<std::string>& error);
    // Opens the composer holding unsent text (its kept text back in it) and gives it the
    // keyboard; false when there is none. The issue-comment composer is always open.
    bool reopen_unsent_text();
    // A comment, edit, reply or description write runs (also one sent before a re-point).
    bool text_writes_in_flight() const { return text_writes_.pending() > 0; }
    std::size_t requests_in_flight() const { return requests_.pending() + text_writes_.pending(); }

  Q_SIGNALS:
    // A write failed: the operation key and the error, for the page's error report.
    void operation_failed(const std::string& key, const nubex::Error& error);
    void breadcrumb(const std::string& message);
    // The review comments changed; the page rebuilds its review threads.
    void review_comments_changed();
    // A list changed (comments added, edited, removed or restored, reviews).
    void lists_changed();
    // Only the reactions of the comment or review `node_id` changed.
    void reactions_changed(const std::string& node_id);
    // The server saved the description: the page takes the new body, its update time and the
    // code permalinks the new body holds (found on the pool).
    void description_saved(const std::optional<std::string>& body, const std::string& updated_at,
                           const std::vector<markdown::CodeReference>& code_references);
    // The pull request's record changed here (its description or its reactions).
    void details_changed();
    // Keyboard focus should move into this editor ("comment-edit", "reply", "description").
    void focus_requested(const QString& editor);
    // A write that was running when the conversation was re-pointed failed: the text it sent,
    // the pull request it was for and what went wrong ("Couldn't add the comment. ...").
    void write_failed_after_leaving(const nubex::workspace::github_pr_page::PrRef& ref,
                                    const nubex::workspace::github_pr_page::UnsentWrite& write,
                                    const std::string& message);

  private:
    bool has_details() const { return details_.has_value() && ref_.has_value(); }
    ReactionSubjects subjects();
    void changed_lists(bool review_comments);
    void changed_reactions(ReactionSubjectKind kind, const std::string& node_id);
    void fail(const char* key, std::string_view what, std::optional<std::string>& field,
              const Error& error);
    // Closes the edit box; a changed text stays with its comment when `keep` holds.
    void close_comment_edit(bool keep = true);
    // A text write that ended after a re-point: a failure goes to `write_failed_after_leaving`.
    void ended_after_leaving(const PrRef& ref, UnsentWrite write, const char* key,
                             std::string_view what, const Error* error);

    api::ApiClient api_;
    std::optional<PrRef> ref_;
    std::optional<api::GithubPullRequestDetails> details_;
    std::vector<api::GithubPullRequestIssueComment> issue_comments_;
    std::vector<api::GithubPullRequestReview> reviews_;
    std::vector<api::GithubPullRequestReviewComment> review_comments_;
    BodyParses written_bodies_;

    std::string comment_draft_;
    bool issue_comment_sending_ = false;
    std::optional<std::string> issue_comment_error_;

    std::optional<EditTarget> editing_comment_;
    std::optional<std::string> editing_comment_body_;
    std::string edit_draft_;
    struct KeptEdit {
        std::string draft;
        std::string body; // the comment's body when the edit began
    };
    std::map<EditTarget, KeptEdit> kept_edits_;
    bool overview_comment_saving_ = false;
    std::optional<std::string> overview_comment_error_;

    std::optional<std::uint64_t> reply_target_;
    std::map<std::uint64_t, std::string> reply_drafts_; // by the comment replied to
    bool overview_reply_sending_ = false;
    std::optional<std::string> overview_reply_error_;

    bool description_editing_ = false;
    // The description when the edit began; kept with a changed text after the editor closed.
    std::optional<std::string> description_draft_;
    std::string description_text_;
    bool description_saving_ = false;
    std::optional<std::string> description_error_;

    bool reaction_pending_ = false;
    std::optional<std::pair<std::string, std::string>> reaction_error_;

    // What each text write running now sent: that text is in flight, not unsent.
    std::optional<std::string> comment_in_flight_;
    std::optional<std::pair<EditTarget, std::string>> edit_in_flight_;
    std::optional<std::pair<std::uint64_t, std::string>> reply_in_flight_;
    std::optional<std::string> description_in_flight_;

    // Grows with every `open`: a write that finds another count ended after the user left.
    std::uint64_t opened_ = 0;
    // Reactions and deletions go with the pull request; text writes run to their end.
    RequestSet requests_;
    RequestSet text_writes_;
};

} // namespace nubex::workspace::github_pr_page
