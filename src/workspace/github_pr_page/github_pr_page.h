#pragma once

// The pull-request page: the one pull request on show, its loaded records, the selections and
// the in-flight state of its loads and operations. One instance lives as long as the
// workspace and is re-pointed at other pull requests; `GithubPrDetailsPageHandle` points at
// it. The view (`GithubPrDetailsPageWidget`) mirrors it.
//
// Every load keeps its task in a slot of its own, sets only its own flags, and clears them
// when it finishes or is cancelled; every result carries the generation it was started for
// and is dropped when the page has moved on to another pull request, commit or refresh.
// The Overview and Changes tabs add their state in files of their own (overview_*, changes_*).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "core/error.h"
#include "crash/json_value.h"
#include "framework/task.h"
#include "markdown/core/code_reference.h"
#include "markdown/core/model.h"
#include "markdown/view_options.h"
#include "ui/command_palette.h"
#include "ui/command_table.h"
#include "workspace/github_pr_page/commit_index.h"
#include "workspace/github_pr_page/github_pr_types.h"
#include "workspace/github_pr_page/overview/overview_bodies.h"
#include "workspace/services/page.h"

class QString;

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace::github_pr_page {

class PrOverview;

using FilesByPath = std::map<std::string, api::GithubPullRequestFile, std::less<>>;

class GithubPrChanges;

class GithubPrDetailsPage final : public Page {
    Q_OBJECT
  public:
    // Takes the backend client from `WorkspaceApi` and the diff settings from `AppSettings`;
    // `platform` outlives the page.
    GithubPrDetailsPage(fw::GlobalStores& stores, fw::PlatformServices& platform,
                        QObject* parent = nullptr);
    ~GithubPrDetailsPage() override;

    fw::GlobalStores& stores() const { return stores_; }
    fw::PlatformServices& platform() const { return platform_; }

    // ---- what the workspace calls ------------------------------------------------------------
    // The workspace's refresh: reloads the pull request on show without resetting it.
    void refresh() override;
    bool is_refreshing() const override { return is_loading(); }
    // Text typed on the Overview or in the diff and not sent: quitting asks about it
    // (`leave_confirmation_requested`) and, when the user keeps editing, returns to it.
    bool has_unsaved_edits() const override;
    void settle_unsaved_edits(std::function<void()> proceed,
                              std::function<void()> stopped) override;
    // The loading query: merge readiness, commits or checks, then the active tab's own loads.
    bool is_loading() const;

    // Re-points the page: keeps `origin_ref`, loads the pull request and goes to its route. The
    // pull request on show while it holds unsent text, or text being written, is not loaded again:
    // the page goes to its route as the user left it (the tab the target asks for, else the one
    // shown).
    void open_pull_request(std::string owner, std::string repo, std::uint64_t number,
                           std::optional<GithubPrRef> origin_ref, PrOpenTarget target);
    // Drops everything of the previous pull request and starts every load of this one.
    void load_pull_request(std::string owner, std::string repo, std::uint64_t number,
                           PrOpenTarget target);
    // Loads the pull request on show again from the start, on the tab it is on (after a merge).
    // Text typed for it and not sent yet is never dropped for that: with some, every load
    // starts again over what is shown instead, and the composers keep their text.
    void reload_pull_request();

    // ---- loads (github_pr_page_loading.cpp) -------------------------------------------------
    void refresh_details();
    // `label` is "Load" or "Refresh"; without the overview part only the review comments
    // count as loading.
    void load_conversation(bool with_overview, std::string label);
    void load_filter_options();
    // Keeps the readiness on show while the new one loads.
    void load_merge_readiness();
    // The changed files of the selected commit, or of the whole pull request.
    void load_files();
    // `load_files` again, remembering the selected file to select after the reload.
    void reload_files();
    // Shows the changes of one commit, or of the whole pull request for none. The selection and
    // the file list change together: the files of the new choice are loaded at once.
    void select_commit(std::optional<std::string> sha);

    // ---- tabs, palette, links (github_pr_page_commands.cpp) ---------------------------------
    void set_active_tab(GithubPrTab tab);
    // With two tabs, next and previous are the same switch.
    void switch_tab() {
        set_active_tab(active_tab_ == GithubPrTab::Overview ? GithubPrTab::Changes
                                                            : GithubPrTab::Overview);
    }
    std::vector<ui::PaletteCommand> command_palette_commands() const;
    // None when handled, else "Command not available.". "Send Feedback" runs `open_feedback`
    // after the current update.
    ui::PaletteAnswer run_palette_command(const ui::GitPageCommand& command,
                                          const std::function<void()>& open_feedback = {});
    // True when the page handled a clicked link; false leaves it to the platform services
    // (which open web and mail links only).
    bool open_link(const std::string& url);
    // The options of every Markdown view on the page (github_pr_page_markdown.cpp).
    markdown::MarkdownViewOptions markdown_options();
    // Whether a link to a review comment of this pull request can be shown (now, or once the
    // running loads end).
    bool focus_pending_review_comment(std::uint64_t number, std::uint64_t comment_id);

    // ---- the Changes tab (changes_*.cpp) ------------------------------------------------------
    GithubPrChanges& changes() const { return *changes_; }

    // ---- the local clone (changes_state.cpp) -------------------------------------------------
    void switch_to_pr_branch();
    void set_show_unchanged_files(bool show);

    // ---- operations of the header's actions menu (github_pr_page_branch.cpp) ----------------
    void update_branch();
    void set_draft_state(bool to_draft);
    // The local result of a draft change that the server accepted.
    void apply_draft_state(bool draft);

    // ---- breadcrumbs and reports ------------------------------------------------------------
    // The page context: owner, repo, number, selected_file, selected_commit_sha, active_tab.
    crash::JsonMap breadcrumb_data() const;
    void add_breadcrumb(const std::string& message, crash::JsonMap data = {});
    // An unauthorised failure is reported as expected ("unauthorized"), any other as unexpected.
    void report_operation_error(std::string_view operation, const Error& error,
                                crash::JsonMap data = {});

    // ---- what the views read ----------------------------------------------------------------
    const std::optional<PrRef>& pr_ref() const { return pr_ref_; }
    const std::optional<GithubPrRef>& origin_ref() const { return origin_ref_; }
    GithubPrTab active_tab() const { return active_tab_; }
    const std::optional<api::GithubPullRequestDetails>& details() const { return details_; }
    // The summary the opener handed over, for the header until the details arrive.
    const std::optional<api::GithubPullRequest>& preloaded_summary() const { return summary_; }
    const std::optional<std::string>& details_error() const { return details_error_; }
    const std::vector<markdown::CodeReference>& description_code_references() const {
        return description_code_references_;
    }
    // The description, parsed off the UI thread when the details arrived; null without one.
    const markdown::ParsedMarkdown& description_markdown() const { return description_markdown_; }
    const std::vector<api::GithubPullRequestCommit>& commits() const { return commits_; }
    const CommitsBySha& commits_by_sha() const { return commits_by_sha_; }
    // Changes whenever `commits` is replaced, so views rebuild only then.
    std::uint64_t commits_revision() const { return commits_revision_; }
    bool commits_loading() const { return commits_loading_; }
    const std::optional<std::string>& commits_error() const { return commits_error_; }
    const std::optional<std::string>& selected_commit_sha() const { return selected_commit_sha_; }
    const std::optional<api::GithubPullRequestChecksSummary>& checks() const { return checks_; }
    bool checks_loading() const { return checks_loading_; }
    const std::optional<std::string>& checks_error() const { return checks_error_; }
    const std::optional<api::GithubPullRequestMergeReadiness>& merge_readiness() const {
        return merge_readiness_;
    }
    bool merge_readiness_loading() const { return merge_readiness_loading_; }
    const std::optional<std::string>& merge_readiness_error() const {
        return merge_readiness_error_;
    }
    const std::vector<api::GithubPullRequestIssueComment>& issue_comments() const {
        return issue_comments_;
    }
    const std::vector<api::GithubPullRequestReview>& reviews() const { return reviews_; }
    const std::vector<api::GithubPullRequestReviewComment>& review_comments() const {
        return review_comments_;
    }
    bool conversation_loading() const { return conversation_loading_; }
    bool timeline_loading() const { return timeline_loading_; }
    bool review_comments_loading() const { return review_comments_loading_; }
    const std::optional<std::string>& conversation_error() const { return conversation_error_; }
    const std::optional<std::string>& timeline_error() const { return timeline_error_; }
    const std::optional<std::string>& review_comment_error() const { return review_comment_error_; }
    const std::vector<api::GithubPullRequestFilterOptionUser>& filter_option_users() const {
        return filter_option_users_;
    }
    const std::vector<std::string>& filter_option_labels() const { return filter_option_labels_; }
    bool user_options_loading() const { return user_options_loading_; }
    bool label_options_loading() const { return label_options_loading_; }
    const std::optional<std::string>& user_options_error() const { return user_options_error_; }
    const std::optional<std::string>& label_options_error() const { return label_options_error_; }
    // The changed files of the selected commit, or of the pull request, by path.
    const FilesByPath& files_by_path() const { return files_by_path_; }
    bool files_loading() const { return files_loading_; }
    const std::optional<std::string>& files_error() const { return files_error_; }
    std::uint64_t files_generation() const { return files_generation_; }
    std::uint64_t load_generation() const { return load_generation_; }
    bool updating_branch() const { return updating_branch_; }
    bool draft_updating() const { return draft_updating_; }
    bool split_diff_view() const { return split_diff_view_; }
    bool hide_whitespace() const { return hide_whitespace_; }
    bool show_unchanged_files() const { return show_unchanged_files_; }
    bool local_project_resolved() const { return local_project_resolved_; }
    const std::optional<std::uint64_t>& pending_review_comment_focus() const {
        return pending_review_comment_focus_;
    }
    const std::optional<std::string>& pending_file_selection() const {
        return pending_file_selection_;
    }
    // The path of the selected changed file, if any.
    const std::optional<std::string>& selected_file_path() const { return selected_file_key_; }
    bool file_loading() const { return file_loading_; }
    // How the local clone stands against the pull request; `Unavailable` while none is known.
    LocalProjectState local_project_state() const;
    // The signed-in user's GitHub login (or trimmed name); none when signed out.
    std::optional<std::string> viewer_login() const;
    const api::ApiClient& api() const { return api_; }

    // ---- the Overview tab (overview_state.cpp) ----------------------------------------------
    // What the Overview shows and writes; the page pushes its loads into it.
    PrOverview& overview() const { return *overview_; }
    // Another pull request, or quitting, waits until the user agrees to drop the text typed on
    // the Overview or in the diff (`leave_confirmation_requested`).
    bool leave_pending() const { return pending_open_.has_value() || pending_quit_.has_value(); }
    // What leaving now does to the typed text, for the question ("Opening pull request #7
    // discards it."); empty when nothing waits.
    std::string leave_consequence() const;
    // The user's answer: open the waiting pull request (or quit) and drop the text, or stay
    // and go back to the text (`return_to_unsent_text`).
    void answer_leave(bool leave);
    // Shows the pull request on the tab that holds unsent text, with the composer holding it
    // open again and taking the keyboard.
    void return_to_unsent_text();

  Q_SIGNALS:
    // The view pushes a window notification (information or error).
    void notification_requested(bool error, const QString& title, const QString& message);
    // A pull request was opened from elsewhere: the view closes the window's side sheet.
    void pull_request_opened();
    // A pull request is being loaded: the view puts its window in front.
    void window_activation_requested();
    // The page is pointed at a pull request afresh (another one, or the same one loaded again):
    // the view lets go of what it showed of the last one.
    void repointed();
    // The tab changed to Changes: the view focuses the file tree now and at the next frame.
    void changes_tab_shown();
    // Opening another pull request would drop text typed on the Overview or in the diff: the
    // view asks.
    void leave_confirmation_requested();
    // The question is no longer needed (the write of the text it was about finished, or the
    // pull request holding the text was asked for): the view closes it.
    void leave_question_withdrawn();

  private:
    // The Changes tab keeps its state beside the page's and shares the selection fields.
    friend class GithubPrChanges;

    struct LoadedDetails {
        api::GithubPullRequestDetails details;
        std::vector<markdown::CodeReference> code_references;
        markdown::ParsedMarkdown description;
    };
    struct LoadedCommits {
        std::vector<api::GithubPullRequestCommit> commits; // newest first
        CommitsBySha by_sha;
    };
    using DetailsResult = Result<LoadedDetails>;
    using CommitsResult = Result<LoadedCommits>;
    using ChecksResult = Result<api::GithubPullRequestChecksSummary>;
    struct LoadedConversation {
        api::GithubPullRequestConversation conversation;
        BodyParses bodies; // parsed with the load, off the UI thread
    };
    using ConversationResult = Result<LoadedConversation>;
    using FilterOptionsResult = Result<api::GithubPullRequestFilterOptions>;
    using ReadinessResult = Result<api::GithubPullRequestMergeReadiness>;
    using FilesResult = Result<FilesByPath>;

    // A load's identity: the pull request it was started for and its own start count. A
    // result whose stamp no longer matches the page is dropped.
    struct LoadStamp {
        std::uint64_t pull_request = 0;
        std::uint64_t run = 0;
        bool operator==(const LoadStamp&) const = default;
    };
    LoadStamp stamp(std::uint64_t& run_counter) { return {load_generation_, ++run_counter}; }
    bool is_current(const LoadStamp& s, std::uint64_t run_counter) const {
        return s.pull_request == load_generation_ && s.run == run_counter;
    }

    void reset_pull_request_state(const PrOpenTarget& target);
    // Once every load of the pull request just opened is in, hands the memory freed meanwhile
    // back to the system.
    void give_back_memory_once_loaded();
    // Starts again, over what is shown, the loads the tab on show needs (a refresh), or with
    // `every_tab` every load of an opening.
    void restart_loads(bool every_tab);
    void start_details_load(bool refresh);
    void start_commits_load(bool refresh);
    void start_checks_load(bool refresh);
    void on_details_result(DetailsResult result, bool refresh);
    void on_commits_result(CommitsResult result, bool refresh);
    void on_checks_result(ChecksResult result, bool refresh);
    void on_conversation_result(ConversationResult result, bool with_overview,
                                const std::string& label);
    void on_filter_options_result(FilterOptionsResult result);
    void on_merge_readiness_result(ReadinessResult result);
    void on_files_result(FilesResult result);
    void apply_conversation(api::GithubPullRequestConversation conversation);
    // The selected commit left the commits: back to all changes, with the files reloaded.
    void drop_selected_commit();
    void update_crash_context();
    void follow_route();
    void open_attachment(const std::string& url);

    // Hooks of the tabs, defined with their state (overview_state.cpp, changes_state.cpp).
    void init_overview_state();
    bool has_unsent_text() const;
    // A question up about text that has since been sent goes, and what waited for it goes on.
    void withdraw_leave_question_if_sent();
    // Whether opening `ref` may go ahead now; otherwise it waits for the user's answer.
    bool may_open(const PrRef& ref, const PrOpenTarget& target, std::optional<GithubPrRef> origin,
                  bool from_route);
    // A quit waiting for the answer is told it stopped.
    void stop_pending_quit();
    // The pull request holding the text was asked for while the question was up: nothing
    // waits any more and the question goes (`leave_question_withdrawn`).
    void drop_leave_question();
    // Brings the Overview up to date with what the page loaded.
    void sync_overview();
    void sync_overview_code();
    void reset_overview_state();
    // The server accepted a draft change: the merge form is out of date.
    void on_overview_draft_changed();
    void reset_changes_state();
    // New details arrived (`loaded`), or the details load failed.
    void on_changes_details_changed(bool loaded);
    // The changed files arrived, or their load failed (the list is empty then).
    void on_changes_files_loaded();
    // The list of changed files is about to be loaded again: what hangs on it goes.
    void on_changes_files_reloading();
    void on_changes_conversation_changed();
    void on_changes_commit_selected();
    // `layout_changed`: the split setting differs from the layout the diff editor has.
    void on_changes_tab_shown(bool layout_changed);
    // Brings `pending_review_comment_focus` into view when its comment is shown; clears it then.
    void focus_review_comment_now();

    fw::GlobalStores& stores_;
    fw::PlatformServices& platform_;
    api::ApiClient api_;
    GithubPrChanges* changes_; // a child of the page

    // The pull request on show and its records.
    std::optional<PrRef> pr_ref_;
    std::optional<GithubPrRef> origin_ref_;
    std::optional<api::GithubPullRequestDetails> details_;
    std::optional<api::GithubPullRequest> summary_;
    std::optional<std::string> details_error_;
    std::vector<markdown::CodeReference> description_code_references_;
    markdown::ParsedMarkdown description_markdown_;
    std::vector<api::GithubPullRequestCommit> commits_;
    CommitsBySha commits_by_sha_;
    std::uint64_t commits_revision_ = 0;
    std::optional<api::GithubPullRequestChecksSummary> checks_;
    std::optional<api::GithubPullRequestMergeReadiness> merge_readiness_;
    std::vector<api::GithubPullRequestIssueComment> issue_comments_;
    std::vector<api::GithubPullRequestReview> reviews_;
    std::vector<api::GithubPullRequestReviewComment> review_comments_;
    std::vector<api::GithubPullRequestFilterOptionUser> filter_option_users_;
    std::vector<std::string> filter_option_labels_;
    FilesByPath files_by_path_;
    std::uint64_t load_generation_ = 0;
    std::uint64_t files_generation_ = 0;
    // A pull request was opened and not all of its loads are in yet.
    bool memory_to_give_back_ = false;

    // Selections and modes.
    GithubPrTab active_tab_ = GithubPrTab::Overview;
    std::optional<std::string> selected_commit_sha_;
    std::optional<std::string> selected_file_key_;
    std::optional<std::string> pending_file_selection_;
    std::optional<std::uint64_t> pending_review_comment_focus_;
    bool split_diff_view_ = false;
    bool hide_whitespace_ = false;
    bool show_unchanged_files_ = false;
    bool local_project_resolved_ = false;

    // In-flight flags, each set by its load or operation and cleared by its result or when its
    // task is cancelled.
    bool commits_loading_ = false;
    bool checks_loading_ = false;
    bool merge_readiness_loading_ = false;
    bool conversation_loading_ = false;
    bool timeline_loading_ = false;
    // A conversation load of this pull request has ended (its reviews are known, or failed).
    bool conversation_loaded_ = false;
    bool review_comments_loading_ = false;
    bool user_options_loading_ = false;
    bool label_options_loading_ = false;
    bool files_loading_ = false;
    bool file_loading_ = false;
    bool updating_branch_ = false;
    bool draft_updating_ = false;

    // Error texts; none means nothing is shown.
    std::optional<std::string> commits_error_;
    std::optional<std::string> checks_error_;
    std::optional<std::string> merge_readiness_error_;
    std::optional<std::string> conversation_error_;
    std::optional<std::string> timeline_error_;
    std::optional<std::string> review_comment_error_;
    std::optional<std::string> user_options_error_;
    std::optional<std::string> label_options_error_;
    std::optional<std::string> files_error_;

    // One slot per load or operation, and the start count each result is checked against.
    fw::TaskSlot details_slot_;
    fw::TaskSlot commits_slot_;
    fw::TaskSlot checks_slot_;
    fw::TaskSlot conversation_slot_;
    fw::TaskSlot filter_options_slot_;
    fw::TaskSlot merge_readiness_slot_;
    fw::TaskSlot files_slot_;
    fw::TaskSlot update_branch_slot_;
    fw::TaskSlot draft_slot_;
    fw::TaskSlot attachment_slot_;
    std::uint64_t details_runs_ = 0;
    std::uint64_t commits_runs_ = 0;
    std::uint64_t checks_runs_ = 0;
    std::uint64_t conversation_runs_ = 0;
    std::uint64_t filter_options_runs_ = 0;
    std::uint64_t merge_readiness_runs_ = 0;

    // The Overview's models; a pull request waiting for the user's leave answer.
    std::unique_ptr<PrOverview> overview_;
    struct PendingOpen {
        PrRef ref;
        PrOpenTarget target;
        std::optional<GithubPrRef> origin;
        bool from_route = false;
    };
    std::optional<PendingOpen> pending_open_;
    struct PendingQuit {
        std::function<void()> proceed;
        std::function<void()> stopped;
    };
    std::optional<PendingQuit> pending_quit_;
    // The user agreed to drop the typed text: the open that follows asks nothing.
    bool leave_agreed_ = false;
    std::uint64_t overview_commits_revision_ = 0;
    // What the Overview's code previews were last built from, and the revision they got.
    std::string overview_code_key_;
    std::uint64_t overview_code_revision_ = 0;
};

} // namespace nubex::workspace::github_pr_page
