#pragma once

// The Git page: the selected repository and branch, the state loaded from them, and the
// operations the page's controls start. The view (`GitPageWidget`) mirrors it. What the page
// shows, with its getters, is `GitPageState`; this class holds what changes it: the loads, the
// watch loop, the operations and their tasks. Its members are implemented across
// git_page*.cpp, one file per part.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "crash/json_value.h"
#include "framework/task.h"
#include "git/branches.h"
#include "git/file_diff.h"
#include "git/interactive_rebase.h"
#include "git/remote.h"
#include "git/stash.h"
#include "git/status.h"
#include "ui/command_table.h"
#include "workspace/git_page/git_page_operation.h"
#include "workspace/git_page/git_page_state.h"
#include "workspace/git_page/git_page_types.h"
#include "workspace/git_page/repo_state.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/page.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace::git_page {

class WorkTreeMonitor;
class CreatePullRequestDialog;
class GitPage;

// What a notice tells about: a state of the repository, whose end takes the notice away. Every
// notice goes when another repository is selected.
struct NoticeState {
    // Whether the state still holds; none: the notice is about no state.
    std::function<bool(const GitPage&)> holds;
    // The state is what a read of the repository finds: it is judged from the first read that
    // started after the notice was shown.
    bool read = false;
};

class GitPage final : public Page, public GitPageState {
    Q_OBJECT
public:
    static constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(800);
    // Without change events a watch cycle still compares the repository's stat data this often
    // (some file systems send no events for some writers), and reads it when they changed.
    static constexpr int WATCH_FORCED_EVERY = 15;
    // How long a warning about something done (not about a state that ends) stays on screen.
    static constexpr auto WARNING_NOTICE_LIFETIME = std::chrono::seconds(15);

    GitPage(fw::GlobalStores& stores, fw::PlatformServices& platform,
            GitPageReporter reporter = GitPageReporter::crash_reporting(),
            QObject* parent = nullptr);
    ~GitPage() override;

    fw::GlobalStores& stores() const { return stores_; }
    fw::PlatformServices& platform() const { return platform_; }

    // Page: the workspace's refresh and busy state.
    void refresh() override;
    bool is_refreshing() const override { return refreshing_ || branches_loading_; }
    // The open file's unsaved edits, and the text typed in an open create-pull-request dialog.
    bool has_unsaved_edits() const override;
    void settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) override;
    // The create-pull-request dialog on screen, which quitting asks about while it holds text.
    void set_pull_request_dialog(CreatePullRequestDialog* dialog);

    // The operations' busy state: which run, and which changes the repository right now.
    bool operation_running(Operation op) const { return running_[static_cast<std::size_t>(op)]; }
    std::optional<Operation> mutating_operation() const { return mutating_; }
    // What the header says while an operation that changes the repository runs ("Switching to
    // main"); none while none runs, or while it is one whose own control shows it (the remote
    // operations' "Syncing", the Fetch button's busy state).
    std::optional<std::string> running_operation_text() const;
    bool committing() const {
        return operation_running(Operation::Commit) || operation_running(Operation::Amend) ||
               operation_running(Operation::UndoLastCommit);
    }
    std::uint64_t status_load_generation() const { return status_load_generation_; }

    // --- Loading (git_page_loading.cpp; the watch loop in git_page_watch.cpp) ---------------
    void reload_status();
    void load_branches();
    // True when the branch list is to be read again: the current branch changed, or a branch
    // was made, deleted, renamed or moved (here or by another program). `load_number` counts
    // the reads of the repository in the order they started.
    bool apply_loaded_state(LoadedRepoState state, bool refresh_editor, std::uint64_t load_number);
    // The changed-file list follows the status entries and the open file.
    void sync_file_view();

    // --- Repository and branch --------------------------------------------------------------
    void select_repository(const std::string& path);
    void on_repository_selected(const std::string& path);
    // A failure is notified under `failure_title`; the branch select's own title, naming the
    // branch, when none is given.
    void switch_branch(const git::BranchInfo& branch, std::optional<std::string> failure_title = std::nullopt);
    // The folder prompt, then the work tree that holds the chosen folder (found as git finds
    // it) becomes the selected repository. A folder in no work tree is selected, to show why,
    // but not remembered among the recent repositories.
    void open_repository();

    // --- View modes and context -------------------------------------------------------------
    void set_sidebar_mode(bool history);
    void toggle_diff_view();
    void toggle_terminal_sidebar();
    // The page context of breadcrumbs and reports.
    crash::JsonMap breadcrumb_context() const;
    // "markdown_preview", "split" or "inline".
    std::string diff_view_value() const;
    void record_breadcrumb(const std::string& message, crash::JsonMap properties = {});
    void report_operation_error(const std::string& operation, const Error& error,
                                crash::JsonMap properties = {});
    void report_expected_error(const std::string& operation, const std::string& text,
                               crash::JsonMap properties = {});
    void update_route_context();

    // --- Files (git_page_file_view.cpp) -----------------------------------------------------
    // The file view shows the working-tree file `path`; it is read on the pool and the editor
    // built when it arrives. With `jump_to_conflict` the cursor goes to the first conflict.
    void open_file(const std::string& path, bool jump_to_conflict = false);
    // Asks before the open file's hunk `hunk_key` is restored to its staged text.
    void confirm_restore_hunk(const std::string& hunk_key);
    // Hands over the editor of the open file (or none), as a finished load does.
    void set_editor(std::shared_ptr<OpenFileEditor> editor);
    void apply_editor_diff_options();
    // Whether the editor shows `path` side by side.
    bool effective_split_view(const std::string& path) const;
    // An added, deleted or untracked file has one side only.
    bool is_single_sided_file(const std::string& path) const;
    void toggle_markdown_preview();
    void toggle_hide_whitespace();
    // Saves the open working-tree file (Save, Ctrl+S wherever the keys are on the page); a
    // history file is not saved.
    void save_open_file();
    // Moves the editor's cursor to the next or previous conflict region, wrapping.
    void navigate_conflict(bool next);
    // Renders the open SVG file's current text on the pool when it differs from the last
    // render; edits in quick succession render once, after they pause.
    void render_svg_preview();
    static constexpr auto SVG_RENDER_PAUSE = std::chrono::milliseconds(250);
    // The longest side of a rendered SVG or decoded image preview.
    static constexpr int PREVIEW_MAX_SIDE = 4096;
    // The changed-file list's keyboard and mouse selection.
    void select_file_row(std::optional<RowPosition> position);
    void set_commit_message(std::string text);
    void show_file_search();

    // --- History tree (git_page_history.cpp) ------------------------------------------------
    // Asks for a commit's changed files; the load starts after the current update, once.
    void request_history_commit_files(const std::string& commit_id);
    void set_history_commit_expanded(const std::string& commit_id, bool expanded);
    // The tree's selection moved; a file row's file opens on the next cycle.
    void select_history_row(const std::optional<std::string>& row_id);
    // A click or Enter on a row: "Load files..." loads, a file row opens its file.
    void activate_history_row(const std::string& row_id);
    // Selects the newest commit when nothing is selected, then asks the view to show the
    // selection and focus the tree.
    void reveal_history_commit();
    // The file view shows `path` as the commit changed it.
    void open_history_file(const std::string& commit_id, const std::string& path);

    // --- Interactive rebase (git_page_rebase.cpp) -------------------------------------------
    // Nothing waits in the work tree (a merge, rebase, cherry-pick, revert), a HEAD commit on a
    // branch and no changes.
    bool can_start_interactive_rebase() const;
    // Refuses at once with a sentence, else reads the commits on the pool and opens the todo
    // editor (or says in the status line why not).
    std::optional<std::string> prepare_interactive_rebase(git::InteractiveRebaseMode mode);
    // `target`: the commit a rebase onto a branch was planned onto.
    void start_interactive_rebase(git::InteractiveRebaseMode mode, std::vector<git::RebaseCommit> commits,
                                  std::optional<std::string> target = std::nullopt);
    // Runs the confirmed todo on the pool; a refusal comes back as its sentence. With `target`,
    // a branch that moved away from it since fails the rebase before anything is rewritten.
    std::optional<std::string> run_interactive_rebase(const git::InteractiveRebaseMode& mode,
                                                      const std::vector<git::RebaseTodoEntry>& todo,
                                                      std::optional<std::string> target = std::nullopt);
    void close_interactive_rebase();

    // --- Index operations and their confirmations (git_page_operations.cpp) -----------------
    // Staging takes a file as it is on disk: unsaved edits of the open file are saved or knowingly
    // left out first, as the user answers.
    void stage_file(const std::string& path);
    void unstage_file(const std::string& path);
    void restore_file(const std::string& path, git::ChangeKind kind);
    void stage_all();
    void unstage_all();
    void restore_all();
    void confirm_restore_all();
    void confirm_discard_file(const std::string& path, git::ChangeKind kind);
    // Concludes the conflict of a file one side deleted with its deletion, after asking (as
    // git rm does); keeping it is staging it.
    void confirm_delete_conflicted_file(const std::string& path);
    void delete_conflicted_file(const std::string& path);
    void confirm_stage_all_resolving();
    void confirm_stage_all_dialog();
    // A conflicted file's stage: asks to mark its conflicts resolved, unless the open editor
    // shows the file saved without conflict regions (its unsaved edits are asked about first).
    void confirm_stage_file_resolving(const std::string& path);
    // The stage button of a row: unstages, stages, or asks first for a conflicted file.
    void row_stage_toggle(const std::string& path, bool unstage, git::ChangeKind kind);
    // A conflicted file whose open editor shows no conflict region any more (saved or not): a
    // commit or a continued rebase stages it first, as its row's stage button would.
    bool conflict_resolved_in_editor(const std::string& path) const;
    std::vector<std::string> conflicts_resolved_in_editor() const;
    // A conflicted file is left that the open editor does not show resolved.
    bool has_unresolved_conflicts() const;

    // --- Commit, remote and merge-state operations (git_page_commit.cpp) --------------------
    // Commits the staged changes, or every change when nothing is staged; the commit that ends
    // a merge or a cherry-pick takes only what it brought and the conflicts resolved. Continues a
    // rebase while one is in progress. Unsaved edits the commit would leave out are asked about
    // first, and so is conflict-marker text it would take.
    void commit();
    // Replaces HEAD's commit with one of the staged tree; an empty message keeps its message,
    // so with nothing staged only the commit's committer changes, as `git commit --amend
    // --no-edit` does.
    void amend_commit();
    void undo_last_commit();
    void pull();
    // A repository without remotes fails the fetch with NO_REMOTE_TO_FETCH.
    void fetch();
    static constexpr const char* NO_REMOTE_TO_FETCH = "This repository has no remote to fetch from.";
    void push();
    void force_push();
    void abort_merge();
    void abort_rebase();
    void abort_cherry_pick();
    void continue_rebase();
    // Leaves out the commit a rebase or a cherry-pick stands at when nothing is left to commit
    // for it, after asking.
    void ask_to_skip_emptied_commit(const Error& error);
    // A branch with commits and no upstream: its push publishes it.
    bool branch_needs_publishing() const;
    // The push entry's label: "Push (Publish branch)" for a branch that needs publishing.
    std::string push_label() const;

    // --- Command palette (git_page_palette.cpp; branch commands in git_page_branches.cpp) ---
    // Reads the branch and stash lists on the pool, then asks the view to open the palette.
    void show_command_palette(bool branch_picker);
    // "Send Feedback" runs `open_feedback` once the palette's update is over.
    PaletteAnswer run_command(const ui::GitPageCommand& command,
                              const std::function<void()>& open_feedback = {});
    // Merges `branch` into the current branch; a conflict opens the first conflicted file (at its
    // first conflict with `jump_to_conflict`). A failure is shown under `failure_title`.
    void merge_branch(const git::BranchInfo& branch, bool jump_to_conflict = false,
                      std::string failure_title = "Merge failed");
    // Deletes `branch` (on its remote for a remote-tracking one). A remote branch, and a local
    // one whose commits no other branch holds, are confirmed first, naming the tip; a deletion
    // ends with a notice that gives the tip's short id, so the branch can be made again.
    void delete_branch(const git::BranchInfo& branch);
    // Applies and drops a stash; one that stops on conflicts is kept, which a notice says, and
    // the first conflicted file opens. The stash goes by its id, wherever stashes made or
    // dropped since it was listed moved it; one that is gone is said to be and nothing is done.
    void pop_stash(const git::StashEntry& stash);
    // Applies a stash, found as a pop finds it; one that stops on conflicts says so, naming the
    // files, and opens the first.
    void apply_stash(const git::StashEntry& stash);
    // Applies the commits in order onto the current branch; a stop on conflicts says so, naming
    // the files, and opens the first.
    void cherry_pick_commits(std::vector<std::string> commits);
    // Asks, naming the stash, then drops it (found by its id, wherever newer stashes moved it);
    // a notice gives its commit's short id, with which it can still be applied.
    void drop_stash(const git::StashEntry& stash);
    // Rebases the current branch onto `branch`, or skips the commit a rebase stopped on. A stop
    // on a conflict opens the conflicted file; a rebase that ended marks the branch for force
    // push.
    void rebase_branch(const git::BranchInfo& branch);
    // The getter of the same name stays visible: the branch a rebase in progress rewrites.
    using GitPageState::rebase_branch;
    void skip_rebase();
    // Asks, naming the commit the rebase stands at, then skips it.
    void confirm_skip_rebase();
    // A repository on a branch with a commit, and no merge or rebase in progress.
    bool can_checkout_detached() const;
    // The status entry of the file shown in the file view.
    const git::StatusEntry* selected_file_entry() const;

    // --- Session and other pages' entries ---------------------------------------------------
    // Opens the backend's sign-in address in the browser.
    void start_sign_in();
    // Turns a sign-in callback's code into the session token, stores it and signs in.
    void exchange_auth_code(const std::string& code);
    // Deletes the stored session, then signs out.
    // `reason`: why the program ended the session, for the sign-in card; empty for the user's
    // own sign-out.
    void sign_out(std::string reason = {});
    // The stored session at start: its token is checked with the backend.
    void restore_session();
    void refresh_session();
    void apply_session_result(auth_state::AuthState state);
    // Selects the repository, then fetches and merges the pull request's branch into the
    // current branch, or shows the conflict that is in the way.
    void switch_to_pull_request_branch(const std::string& repo_path, const std::string& branch);

    // --- The current branch's pull request --------------------------------------------------
    // The lookup key: the GitHub context while signed in, on a branch with an upstream.
    std::optional<PullRequestTarget> github_repository_if_signed_in() const;
    void refresh_branch_pull_request();
    // A pull request the create dialog made for `target` becomes the branch's pull request
    // when the page still shows that branch.
    void apply_created_pull_request(const api::GithubPullRequest& pull_request,
                                    const PullRequestTarget& target);
    BranchPullRequestStatus branch_pull_request_status() const;
    // The target a pull request can be created for now, or none.
    std::optional<PullRequestTarget> branch_pull_request_action() const;
    // The header's "Open PR #" button: the website with Control held, else the app's page.
    void open_branch_pull_request(bool control_held);
    // The header's "Create PR" button.
    void create_pull_request();
    // Pushes a branch that has no upstream, then opens the create dialog for it.
    void publish_and_create_pull_request();

    // --- Conflicts in the open file ---------------------------------------------------------
    bool can_accept_all_conflicts() const;
    // Resolves every conflict region of the open file to one side (incoming when true).
    void accept_all_conflicts(bool incoming);

    // Shows a failure notification in the page's window (through the view), under the identity
    // that failures of its kind share.
    void show_notification(const std::string& title, const std::string& message,
                           const char* id = OPERATION_NOTIFICATION_ID);
    void show_notice(NoticeKind kind, const std::string& title, const std::string& message,
                     NoticeState state = {});
    // Says what a finished rebase or cherry-pick did and names the commits it left out.
    void show_replay_summary(const git::ReplaySummary& summary);
    // After a rebase that ended: its history needs a force push unless `finished`, what it did,
    // says every commit the branch had is still there (git kept them or fast-forwarded).
    void note_rebase_finished(const std::optional<git::ReplaySummary>& finished);

Q_SIGNALS:
    // The view pushes an error notification into its window; nothing happens without one.
    void notification_requested(const QString& id, const QString& title, const QString& message);
    // The view shows a notification that reports no failure, under the identity `id`.
    void notice_requested(const QString& id, NoticeKind kind, const QString& title, const QString& message);
    // The notice or failure notification `id` is about a state that ended, or about another
    // repository than the one selected now: the view takes it away.
    void notice_withdrawn(const QString& id);
    void confirm_requested(const ConfirmRequest& request);
    void unsaved_changes_requested(const UnsavedChangesRequest& request);
    void file_search_requested(const std::vector<std::string>& paths);
    void palette_requested(const PaletteRequest& request);
    // The view opens the create-pull-request dialog for `target` in its window.
    void create_pull_request_requested(const PullRequestTarget& target);
    // A sign-in started here: the program now accepts one callback link.
    void sign_in_started();
    // Keyboard focus goes to the page, or to the changed-file list.
    void focus_page_requested();
    void focus_file_list_requested();
    // Keyboard focus goes to the open file's editor, or to the page when no file is open.
    void focus_content_requested();
    void history_reveal_requested();
    // The open file's editor was replaced or dropped (`editor()` says by what): its view goes
    // now, before the old editor, which lives until the current event is over.
    void editor_replaced();
    // The todo editor opened: the keyboard goes to its rows.
    void interactive_rebase_focus_requested();

private:
    friend class GitPageTestAccess;

    QPointer<CreatePullRequestDialog> pull_request_dialog_;

    using LoadResult = Result<LoadedRepoState>;
    using BranchResult = Result<BranchListState>;

    // Loading and the watch loop.
    void clear_status_flags();
    // The selected folder stopped being a work tree: its picture goes and operations stop.
    void apply_unavailable(const Error& error);
    // Everything read from the repository shown so far, and everything started for it, goes:
    // its lists and flags, its open file and todo editor, its running operations and the loads
    // and questions still being prepared for it. Nothing of one repository acts on another.
    void drop_repository_snapshot();
    void clear_history();
    void apply_history(LoadedRepoState& state);
    // The first read's changes, ahead of the rest of that read: the list shows them at once.
    void apply_first_entries(const std::string& repo, std::uint64_t generation,
                             std::vector<git::StatusEntry> entries);
    void publish_active_repository(const LoadedRepoState* state);
    void schedule_watch();
    void run_watch_cycle();
    // Puts `text` in the commit box as the message of the operation `op`, which takes it away
    // again when it ends (unless the user changed it meanwhile). A box that holds text the user
    // typed keeps it.
    void fill_commit_message(FilledFor op, std::string text);
    // The box loses the filled message, unless the user changed it; a typed one stays.
    void take_back_filled_message();
    // The commit area's failure alert. The next read of the repository that finds no rebase
    // clears it; with `reload_follows` (an operation's failure, reported just before the
    // operation reloads the status) the read after that.
    void set_status_message(std::string text, bool reload_follows = false);

    // A rename row's two paths are staged, unstaged and restored together: the old path of
    // the rename listed at `path`, and every path of the row at `path`.
    std::optional<std::string> rename_source(const std::string& path) const;
    std::vector<std::string> row_paths(const std::string& path) const;

    // Repository selection.
    void rebuild_recent_repositories();
    // `remember`: records the folder among the recent repositories.
    void select_folder(const std::string& path, bool remember);
    void set_repository_now(const std::string& path, bool remember);
    // Puts the commit message away for the repository left (with the operation it was filled
    // for), and takes out the one kept for the repository selected now (none: an empty box).
    void put_away_commit_draft(const std::optional<std::string>& left);
    void take_out_commit_draft(const std::string& selected);
    // Fetches, then merges the pull request's `branch` into the selected repository's current
    // branch, unless a fetch runs already.
    void update_pull_request_branch(const std::string& branch);

    // The file view and the history tree.
    // Runs `proceed` once the open editor's unsaved edits are saved or dropped, as the user
    // chooses; `stopped` runs instead on Cancel or when the save fails. Without edits `proceed`
    // runs at once. An operation that would take the file as it is on disk asks `question` and
    // names its own way of going on without the edits.
    void when_unsaved_edits_settled(std::function<void()> proceed,
                                    std::function<void()> stopped = {}, std::string question = {},
                                    std::string discard_label = {});
    void close_file_view();
    // Back in the changes list a commit's file gives way to the working tree.
    void leave_history_file();
    // The changed-file list selects the open file's row (none for a history file).
    void keep_file_list_on_open_file();
    // Every change of `editor_` goes through here.
    void replace_editor(std::shared_ptr<OpenFileEditor> next);
    void after_file_view_save();
    // The open link or submodule is read again; the view follows when its versions moved (a
    // checkout in the submodule, a stage, a retargeted link), which no file on disk tells of.
    void reload_special_file();
    void start_svg_render();
    // Decodes the open file's picture on the pool; until it is in, the view says it renders.
    void decode_image_preview();
    void load_history_file(const std::string& commit_id, const std::string& path);
    void sync_history_tree();
    void load_history_commit_files(const std::string& commit_id);

    // Operations (git_page_operations.cpp, git_page_commit.cpp, git_page_branches.cpp).
    // An operation asked for while another changes the repository does not start, now or later:
    // a notice titled after `asked` ("Push not started") says what runs. True when refused.
    bool refused_while_busy(const std::string& asked);
    // The sentence that says so ("Fetching is still under way. ..."); none while nothing runs.
    std::optional<std::string> busy_reason() const;
    // Runs the operation, which the header describes as `running` ("Merging topic"; empty: the
    // operation's own words). The caller has checked `refused_while_busy`.
    void run_operation(Operation op, std::string running, std::function<void()> start);
    // Clears the operation's flag; a stale call (another run of the same operation started
    // since) does nothing, so it is safe to run twice.
    void finish_operation(Operation op, std::uint64_t run);
    void cancel_operations();
    // Stores the operation's task in its own slot; cancelling it finishes the operation.
    template <typename T> void keep_operation(Operation op, fw::Task<T> task);
    void run_index_operation(IndexOperationSpec spec);
    void stage_file_now(const std::string& path);
    void stage_all_now();
    void ask_stage_file_resolving(const std::string& path);
    void ask_stage_all_resolving();
    // Runs `proceed` at once unless the open file's editor holds unsaved edits that an operation
    // taking `path` (none: every file) from disk would leave out; then it asks `question` after
    // "<file> has unsaved changes. ", offering Save, `go_on` and Cancel. `proceed` gets whether
    // the edits were saved; Cancel runs nothing.
    void when_edits_saved_or_left(const std::optional<std::string>& path, const std::string& question,
                                  const std::string& go_on, std::function<void(bool saved)> proceed);
    // That question for staging `path` (none: every file), whose disk copy the index takes.
    void before_staging(const std::optional<std::string>& path, std::function<void()> stage);
    void restore_file_with(const std::string& path, git::ChangeKind kind,
                           bool delete_nested_repository);
    void after_index_operation(const std::optional<std::string>& path,
                               const std::shared_ptr<OpenFileEditor>& editor);
    // False when it did not start (no usable repository, or refused while another runs).
    bool run_git_operation(OperationSpec spec);
    // Asks (with `ask`) before aborting a merge, a cherry-pick or a rebase that stopped, then
    // runs `work` if it is still `in_progress`; `after` follows a success.
    void confirm_abort(const std::string& what, std::string message, Operation op,
                       std::function<bool(const GitPage&)> in_progress, GitWork work, bool ask = true,
                       std::function<void(GitPage&)> after = {});
    // The push of the current branch under the remote-operation flag; a forced one replaces the
    // remote branch only while it still is at `target`'s tip, and says so when done.
    void run_push(bool force, std::optional<git::ForcePushTarget> target = std::nullopt);
    void run_rebase_command(RebaseCommand command);
    void start_commit(const std::string& message, CommitPlan plan);
    void start_amend(const std::optional<std::string>& message, CommitPlan plan);
    void start_continue_rebase(CommitPlan plan);
    void skip_cherry_pick();
    void run_undo_last_commit();
    // Reads HEAD's commit on the pool, then runs `go_on` (the undo with `undo`, else the amend):
    // at once, or once the user agreed when it would undo a merge or rewrite a commit that its
    // upstream holds already, which the question names.
    void ask_before_rewriting_head(bool undo, std::function<void()> go_on);
    // Asks about the open file's unsaved edits when the commit would leave them out, then starts
    // it with `plan` (a file saved then is staged with it).
    void when_commit_holds_edits(CommitPlan plan, const std::string& go_on,
                                 std::function<void(CommitPlan)> start);
    // A commit stopped before files with conflict markers: asks whether to `verb` anyway
    // (`go_on`). False for any other failure.
    bool asked_about_conflict_markers(const Error& error, const std::vector<std::string>& marked,
                                      const std::string& verb, std::function<void()> go_on);
    void run_branch_deletion(const git::BranchInfo& branch, const git::BranchTip& tip);
    // An operation stopped on conflicts (`stop`): a notice says so (its message names the files
    // and what is left to do) and the first file opens at its first conflict. With `key` it is
    // reported as an expected conflict and recorded as `breadcrumb`, with `properties` and the
    // first file.
    void show_conflict_stop(const ConflictStop& stop, const std::string& title, const std::string& message,
                            NoticeState state, const std::string& key = {},
                            const std::string& breadcrumb = {}, crash::JsonMap properties = {});
    // Applies the stash (and with `drop` drops it unless it stopped on conflicts).
    void run_stash_apply(const git::StashEntry& stash, bool drop);
    // `running`: the header's words while it runs ("Stashing").
    void run_palette_operation(std::string name, std::string running, std::string failure_title,
                               GitWork work, std::function<void()> on_success = {});

    // The status, the branches and the open file's diff read again after a palette command.
    void reload_after_command();

    // Notices and failure notifications on screen: each goes with its repository, and one
    // about a state when that state ends.
    void track_notice(const QString& id, NoticeState state);
    void withdraw_ended_notices();
    // One of `paths` is listed conflicted.
    bool has_conflict_in(const std::vector<std::string>& paths) const;

    // Session and reporting.
    std::optional<api::ApiClient> api_client() const;
    void push_git_context();

    fw::GlobalStores& stores_;
    fw::PlatformServices& platform_;
    GitPageReporter reporter_;

    // Reads of the repository. A load that is no longer current (another repository, a newer
    // load) is dropped when it comes back.
    fw::TaskSlot status_slot_;
    fw::TaskSlot branch_slot_;
    fw::TaskSlot history_slot_;
    std::uint64_t status_load_generation_ = 0;
    std::uint64_t latest_reload_generation_ = 0;
    std::uint64_t loads_started_ = 0;
    std::uint64_t status_message_load_ = 0;
    std::uint64_t branch_load_generation_ = 0;
    // The page opened on a repository: its branches are read once its first status is in, so
    // the two reads do not share the machine while the changed files are awaited.
    bool branches_after_first_status_ = false;

    // The watch loop.
    fw::TaskSlot watch_slot_;
    std::shared_ptr<WorkTreeMonitor> monitor_;
    std::optional<std::string> monitor_repo_;
    int watch_quiet_ticks_ = 0;
    std::uint64_t watch_reads_ = 0;

    // Operations: one slot, busy flag and run count each; one that changes the repository at a
    // time, described in the header by `running_text_`.
    std::array<fw::TaskSlot, static_cast<std::size_t>(Operation::Count)> operation_slots_;
    std::array<bool, static_cast<std::size_t>(Operation::Count)> running_{};
    std::array<std::uint64_t, static_cast<std::size_t>(Operation::Count)> runs_{};
    std::optional<Operation> mutating_;
    std::string running_text_;
    // How long a spawned git may stay silent; none: the Git layer's limit for the operation.
    std::optional<std::chrono::milliseconds> git_idle_timeout_;
    fw::TaskSlot branch_tip_slot_;
    fw::TaskSlot force_push_target_slot_;
    fw::TaskSlot head_facts_slot_;
    fw::TaskSlot skip_question_slot_;

    // The open file and its previews.
    fw::TaskSlot file_load_slot_;
    std::uint64_t file_load_generation_ = 0;
    std::optional<std::string> pending_conflict_jump_;
    // What the open link or submodule shows; none for an ordinary file.
    std::optional<git::PathVersions> shown_special_;
    fw::TaskSlot special_file_slot_;
    std::optional<std::string> svg_preview_source_;
    fw::TaskSlot svg_preview_slot_;
    fw::TaskSlot image_decode_slot_;
    std::uint64_t svg_render_request_ = 0;

    // The history tree's loads.
    std::map<std::string, fw::TaskSlot> history_files_slots_; // one per commit being loaded
    fw::TaskSlot history_file_slot_;
    // The commit's file whose opening waits for the answer about the open file's unsaved edits.
    std::optional<HistoryFile> history_file_asked_;

    // The commit message of each repository left while it held text, with the commits whose
    // summaries filled it, so coming back neither loses it nor fills it again.
    struct CommitDraft {
        std::string repo;
        std::string message;
        std::string rebase_step_commit;
        std::string cherry_pick_commit;
        std::optional<FilledMessage> filled;
    };
    std::vector<CommitDraft> commit_drafts_;
    std::vector<CommitDraft>::iterator commit_draft_of(const std::string& repo);

    fw::TaskSlot open_repository_slot_;
    fw::TaskSlot open_folder_slot_; // finds the work tree of the folder the prompt chose
    fw::TaskSlot palette_slot_;
    fw::TaskSlot rebase_commits_slot_;
    fw::TaskSlot session_slot_;
    std::uint64_t session_generation_ = 0;
    fw::TaskSlot pull_request_lookup_slot_;
    std::uint64_t pull_request_lookup_generation_ = 0;
    // The conflict state read for a pull request's branch while a fetch runs.
    fw::TaskSlot conflict_state_slot_;

    struct ShownNotice {
        QString id;
        std::string repo;
        NoticeState state;
        std::uint64_t shown_after_load = 0; // the reads started before it was shown
    };
    std::vector<ShownNotice> shown_notices_;
    std::uint64_t notices_shown_ = 0;
    // The newest read of the repository that was applied, by the order reads started in.
    std::uint64_t last_applied_load_ = 0;
    // The stashes' ids as the last read found them.
    std::vector<std::string> stash_ids_;
    // The repositories the palette last offered, in its order.
    std::vector<std::string> palette_repositories_;
    // The branches' tips as the last read found them.
    std::optional<git::BranchTips> branch_tips_;
};

} // namespace nubex::workspace::git_page
