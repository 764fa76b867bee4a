#pragma once

// Everything the Overview tab shows and changes, for the page to own: the conversation and its
// writes, the merge form, the review form with the people and labels, and what the page loads
// for it (details, commits, checks, merge readiness, filter options and their loading states).
// The page pushes what it loaded in; what the Overview changes on the pull request or its
// conversation goes back to the page (`details_edited`, `conversation_edited`), and what the
// page must do (reload, refresh, notify, report) is signalled. The timeline is rebuilt here
// whenever commits or the conversation change.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/client.h"
#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "framework/model.h"
#include "framework/task.h"
#include "markdown/core/code_preview.h"
#include "markdown/viewer_state.h"
#include "workspace/github_pr_page/overview/overview_bodies.h"
#include "workspace/github_pr_page/overview/overview_conversation.h"
#include "workspace/github_pr_page/overview/overview_merge.h"
#include "workspace/github_pr_page/overview/overview_people.h"
#include "workspace/github_pr_page/overview/overview_timeline.h"

namespace nubex::fw {
class PlatformServices;
}

namespace nubex::workspace::github_pr_page {

class PrOverview final : public fw::Model {
    Q_OBJECT
  public:
    explicit PrOverview(api::ApiClient api, QObject* parent = nullptr);

    PrConversation& conversation() { return conversation_; }
    PrMergeState& merge() { return merge_; }
    PrPeopleState& people() { return people_; }
    const PrConversation& conversation() const { return conversation_; }
    const PrMergeState& merge() const { return merge_; }
    const PrPeopleState& people() const { return people_; }

    // Re-points the Overview: drops every request, clears what was loaded and typed.
    void open(std::optional<PrRef> ref);
    const std::optional<PrRef>& ref() const { return conversation_.ref(); }
    void set_details(std::optional<api::GithubPullRequestDetails> details);
    const std::optional<api::GithubPullRequestDetails>& details() const {
        return conversation_.details();
    }
    // A loaded or refreshed conversation; drafts and open edit boxes stay.
    void set_conversation(std::vector<api::GithubPullRequestIssueComment> issue_comments,
                          std::vector<api::GithubPullRequestReview> reviews,
                          std::vector<api::GithubPullRequestReviewComment> review_comments);

    void set_commits(std::vector<api::GithubPullRequestCommit> commits);
    const std::vector<api::GithubPullRequestCommit>& commits() const { return commits_; }
    void set_checks(std::optional<api::GithubPullRequestChecksSummary> checks);
    const std::optional<api::GithubPullRequestChecksSummary>& checks() const { return checks_; }

    // Loading states and load errors as the page's loads report them.
    struct Loads {
        bool commits_loading = false;
        bool conversation_loading = false;
        // The first conversation load of the pull request runs: its reviews and comments are
        // not known yet (a refresh keeps what was loaded on show).
        bool conversation_unknown = false;
        bool checks_loading = false;
        std::optional<std::string> commits_error;
        std::optional<std::string> issue_comments_error;
        std::optional<std::string> reviews_error;
        std::optional<std::string> review_comments_error;
        std::optional<std::string> checks_error;
        bool user_options_loading = false;
        bool label_options_loading = false;
        std::optional<std::string> user_options_error;
        std::optional<std::string> label_options_error;
        bool operator==(const Loads&) const = default;
    };
    void set_loads(Loads loads);
    const Loads& loads() const { return loads_; }
    // The lines shown above the timeline for failed loads ("Commits: ..."), in order.
    std::vector<std::string> load_error_lines() const;
    bool timeline_loading() const { return loads_.commits_loading || loads_.conversation_loading; }

    const std::vector<TimelineEntry>& timeline() const { return *timeline_; }
    // The timeline as it is now, for a view to keep while the model moves on: the entries of
    // a snapshot never change (a change replaces the whole list).
    std::shared_ptr<const std::vector<TimelineEntry>> timeline_snapshot() const {
        return timeline_;
    }
    // Grows whenever the timeline is built again (entries added, removed or moved); a change
    // of reactions alone keeps it.
    std::uint64_t timeline_revision() const { return timeline_revision_; }
    // Grows whenever the Overview is re-pointed (`open`): everything a view built or measured
    // for an earlier generation belongs to another pull request.
    std::uint64_t generation() const { return generation_; }
    const std::optional<std::string>& selected_commit_sha() const { return selected_commit_sha_; }

    // Previews of code: the fetched snippets of permalinks (in the description and the
    // comments) and the code of the review threads, by permalink; and for each thread whose code
    // is known, the permalink that shows it. The bodies a preview cuts into pieces have their
    // pieces parsed on the pool first; the views see the new set after that.
    void set_code_previews(std::shared_ptr<const markdown::CodeReferenceTable> table,
                           std::unordered_map<std::uint64_t, std::string> thread_code);
    // Grows with every set given and with `open`.
    std::uint64_t code_previews_requests() const { return code_previews_requests_; }
    // The set the views show, and its revision, which grows with every set shown.
    const std::shared_ptr<const markdown::CodeReferenceTable>& code_previews() const {
        return code_previews_;
    }
    std::uint64_t code_previews_revision() const { return code_previews_revision_; }
    // The permalink showing the code of thread `id`, or null.
    const std::string* thread_code_link(std::uint64_t id) const;

    // Markdown parsed off the UI thread: the loaded conversation's bodies (from the page's
    // load), the description (parsed with the details) and the bodies of the Overview's own
    // writes. The parse of `text` as a view shows it, or null.
    void set_loaded_bodies(std::shared_ptr<const BodyParses> bodies);
    const std::shared_ptr<const BodyParses>& loaded_bodies() const { return loaded_bodies_; }
    void set_description_parse(std::optional<std::string> text, markdown::ParsedMarkdown parsed);
    markdown::ParsedMarkdown parsed_body(std::string_view text) const;
    void set_selected_commit_sha(std::optional<std::string> sha);
    // A click on a commit row: the page selects the commit and shows the Changes tab.
    void select_commit(const std::string& sha);

    // Whether the pull request has a linked local clone (the conflicts row then offers to
    // bring its branch into the Git page) and whether a branch operation on it runs.
    void set_local_clone(bool linked, bool busy);
    bool local_clone_linked() const { return local_clone_linked_; }
    bool local_clone_busy() const { return local_clone_busy_; }
    // The conflicts row's "Resolve conflicts" / "Update branch": the page prepares the branch in
    // the linked clone and opens the Git page on it.
    void request_branch_work() { Q_EMIT branch_work_requested(); }

    bool checks_expanded() const { return checks_expanded_; }
    void toggle_checks();

    // Outside links (a check's page) open through the platform, which refuses anything but web
    // and mail links; none installed: links do nothing.
    void set_platform(fw::PlatformServices* platform) { platform_ = platform; }
    void open_link(const std::string& url);
    // A branch name to the clipboard (through the platform; none installed: nothing).
    void copy_text(const std::string& text);
    // The repository button: the page shows the pull request's repository.
    void open_repository();

    // The lasting viewer state (open details sections, selection, code scroll) of the Markdown
    // body `key` names ("description", "comment-<kind>-<id>", ...): rows that are built again
    // as they scroll into view show their body as the user left it, until `open`.
    markdown::MarkdownViewerState markdown_state(const std::string& key);

    // Text typed on the Overview is being written: reloading the pull request afresh would
    // close the editors the writes report to.
    bool has_writes_in_flight() const {
        return conversation_.text_writes_in_flight() || people_.review_writes_in_flight();
    }

    // Typed text the server has not accepted anywhere on the Overview.
    bool has_unsent_text() const;
    // Opens the composer or the review form holding unsent text and gives it the keyboard.
    bool reopen_unsent_text();

  Q_SIGNALS:
    void commit_selected(const std::string& sha);
    void repository_requested(const std::string& owner, const std::string& repo);
    // The Overview changed the pull request (description, reactions, people, labels) or its
    // conversation (comments, replies, edits, deletions, reactions, a submitted review): the
    // page takes the new record or lists.
    void details_edited();
    void conversation_edited();
    // The page loads the pull request again (after a merge), its details (after a label change,
    // for the label's colour), its merge readiness (after a refused merge) or its conversation
    // (after a review).
    void reload_requested();
    void details_refresh_requested();
    void readiness_reload_requested();
    void conversation_reload_requested();
    // The GitHub home page's lists should refresh (after a merge or a review).
    void home_refresh_requested();
    void branch_work_requested();
    void notification(bool is_error, const std::string& title, const std::string& message);
    void breadcrumb(const std::string& message);
    void operation_failed(const std::string& key, const nubex::Error& error);

  private:
    void rebuild_timeline();
    // A write that failed after the user left its pull request: its text is kept for it.
    void keep_unsent_write(const PrRef& ref, const UnsentWrite& write, const std::string& message);
    void restore_unsent(const UnsentWrite& write, const std::optional<std::string>& error);
    void take_reactions(const std::string& node_id);
    void share_details(const QObject* from);

    PrConversation conversation_;
    PrMergeState merge_;
    PrPeopleState people_;
    std::vector<api::GithubPullRequestCommit> commits_;
    std::optional<api::GithubPullRequestChecksSummary> checks_;
    Loads loads_;
    std::shared_ptr<const std::vector<TimelineEntry>> timeline_ =
        std::make_shared<const std::vector<TimelineEntry>>();
    std::uint64_t timeline_revision_ = 0;
    std::uint64_t generation_ = 0;
    std::optional<std::string> selected_commit_sha_;
    void show_code_previews(std::shared_ptr<const markdown::CodeReferenceTable> table,
                            std::unordered_map<std::uint64_t, std::string> thread_code);
    // Every Markdown text the Overview's views show now.
    std::vector<std::string> shown_texts() const;

    std::shared_ptr<const markdown::CodeReferenceTable> code_previews_;
    std::map<std::string, markdown::MarkdownViewerState, std::less<>> markdown_states_;
    std::vector<std::pair<PrRef, UnsentWrite>> unsent_writes_;
    std::unordered_map<std::uint64_t, std::string> thread_code_;
    std::uint64_t code_previews_revision_ = 0;
    std::uint64_t code_previews_requests_ = 0;
    fw::Task<BodyParses> preview_pieces_task_;
    std::shared_ptr<const BodyParses> loaded_bodies_;
    std::optional<std::string> description_text_;
    markdown::ParsedMarkdown description_parsed_;
    BodyParses preview_pieces_;
    bool checks_expanded_ = false;
    bool local_clone_linked_ = false;
    bool local_clone_busy_ = false;
    // The page is pushing what it loaded: nothing goes back to it.
    bool taking_loads_ = false;
    fw::PlatformServices* platform_ = nullptr;
};

} // namespace nubex::workspace::github_pr_page
