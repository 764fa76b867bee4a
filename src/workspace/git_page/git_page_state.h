#pragma once

// What the Git page shows: the selected repository as its last read found it, the open file,
// the history, the view modes and the busy flags the controls follow. Views and tests read it
// through the getters; only the page (`GitPage`, which derives from it) changes it, in its
// loads and operations.

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/records/pull_requests.h"
#include "git/branches.h"
#include "git/history.h"
#include "git/merge.h"
#include "git/status.h"
#include "git/waiting_operation.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/file_preview.h"
#include "workspace/git_page/git_page_types.h"
#include "workspace/git_page/history_tree.h"
#include "workspace/git_page/interactive_rebase_todo_view.h"
#include "workspace/git_page/select_items.h"

namespace nubex::terminal {
class TerminalView;
}

namespace nubex::workspace::git_page {

class GitPageState {
  public:
    // --- Repository and lists --------------------------------------------------------------
    const std::optional<std::string>& selected_repository() const { return selected_repository_; }
    const std::vector<RecentRepoItem>& recent_repositories() const { return recent_repositories_; }
    const std::vector<BranchSelectItem>& branches() const { return branches_; }
    const std::vector<git::StatusEntry>& status_entries() const { return status_entries_; }
    const std::optional<git::HeadBranchStatus>& head_status() const { return head_status_; }
    const GitFileListDelegate& file_list() const { return file_list_; }
    const std::vector<git::HistoryCommit>& history_commits() const { return history_commits_; }
    // Why the history cannot be shown: the repository cannot be read, or its history did not
    // load. The history's empty state is only for a history that loaded and holds no commit.
    std::optional<std::string> history_failure() const {
        return unavailable_ ? unavailable_ : history_error_;
    }
    const std::optional<git::HistoryRefLabels>& history_ref_labels() const {
        return history_ref_labels_;
    }

    // --- Messages ----------------------------------------------------------------------------
    const std::optional<std::string>& status_message() const { return status_message_; }
    // Why the snapshot on screen may be old: the last read of the repository failed.
    const std::optional<std::string>& load_error() const { return load_error_; }
    // Set while the selected folder is not a work tree (deleted, no longer a repository, bare):
    // the page then shows nothing of it and runs no operation until it is one again or another
    // repository is chosen. The text says why, as `load_error` does.
    const std::optional<std::string>& repository_unavailable() const { return unavailable_; }
    // Why the folder the program was started in did not open, while no repository is selected.
    const std::optional<std::string>& start_problem() const { return start_problem_; }
    const std::string& commit_message() const { return commit_message_; }

    // --- The branch's state and what it allows ---------------------------------------------
    bool can_amend() const { return can_amend_; }
    bool can_undo_last_commit() const { return can_undo_last_commit_; }
    bool can_push() const { return can_push_; }
    bool can_force_push() const { return can_force_push_; }
    bool has_unpushed_commits() const { return has_unpushed_commits_; }
    bool force_push_pending() const { return force_push_pending_; }
    // The operation that waits in the work tree as the page last saw it: the page's own merge,
    // rebase or cherry-pick at once, a revert or git am from the last read.
    git::WaitingOperation waiting_operation() const {
        if (rebase_in_progress_) return git::WaitingOperation::Rebase;
        if (merge_in_progress_) return git::WaitingOperation::Merge;
        if (cherry_pick_) return git::WaitingOperation::CherryPick;
        const bool only_read = waiting_ == git::WaitingOperation::Revert ||
                               waiting_ == git::WaitingOperation::ApplyMailbox;
        return only_read ? waiting_ : git::WaitingOperation::None;
    }
    // What git refuses while that operation waits is not offered (the Git layer refuses it too).
    bool waiting_refuses(git::Asked asked) const {
        return git::refuses(waiting_operation(), asked);
    }
    // While a merge or a cherry-pick waits for its commit, HEAD is what that commit goes on: git
    // refuses to amend it then, and to undo it during a merge. A force push during a merge would
    // replace the remote branch without the merge.
    bool offers_amend() const { return can_amend_ && !waiting_refuses(git::Asked::Amend); }
    bool offers_undo_last_commit() const {
        return can_undo_last_commit_ && !waiting_refuses(git::Asked::UndoLastCommit);
    }
    bool offers_force_push() const {
        return can_force_push_ && !merge_in_progress_ && !waiting_refuses(git::Asked::Push);
    }
    // A merge or a cherry-pick waits for the commit that ends it, which needs no change of its
    // own: a merge whose conflicts all went to the current side has none left.
    bool commit_ends_operation() const { return merge_in_progress_ || cherry_pick_.has_value(); }
    bool has_staged_changes() const { return has_staged_changes_; }
    bool merge_in_progress() const { return merge_in_progress_; }
    bool rebase_in_progress() const { return rebase_in_progress_; }
    // The branch a rebase in progress rewrites; none for a rebase of a detached HEAD.
    const std::optional<std::string>& rebase_branch() const { return rebase_branch_; }
    // A rebase stands at a commit whose changes the branch already has (its conflicts were
    // resolved to what is there): nothing but untracked files is left, and continuing asks to
    // skip the commit.
    bool rebase_stop_is_empty() const {
        return rebase_in_progress_ && !first_status_pending_ && !rebase_step_commit_.empty() &&
               !rebase_stop_is_edit() &&
               std::all_of(status_entries_.begin(), status_entries_.end(), [](const auto& e) {
                   return e.kind == git::ChangeKind::Untracked;
               });
    }
    // The step a rebase in progress stands at, as the last read found it.
    const std::optional<git::RebaseStep>& rebase_step() const { return rebase_step_; }
    // git stopped the rebase with the step's commit made, for it to be amended (an `edit`):
    // the commit is not empty, and continuing keeps it.
    bool rebase_stop_is_edit() const {
        return rebase_in_progress_ && rebase_step_ && rebase_step_->editing;
    }
    // The commit a cherry-pick in progress picks.
    const std::optional<git::RebaseStep>& cherry_pick() const { return cherry_pick_; }

    // --- Busy flags --------------------------------------------------------------------------
    bool remote_operation_running() const { return remote_operation_running_; }
    bool publishing_pull_request() const { return publishing_pull_request_; }
    bool fetch_running() const { return fetch_running_; }
    bool refreshing() const { return refreshing_; }
    // No read of the selected repository has come back yet: the lists are not known.
    bool first_status_pending() const { return first_status_pending_; }
    bool branches_loading() const { return branches_loading_; }
    bool history_loading() const { return history_loading_; }
    bool open_first_file_pending() const { return open_first_file_pending_; }

    // --- View modes --------------------------------------------------------------------------
    bool history_mode() const { return history_mode_; }
    bool split_diff_view() const { return split_diff_view_; }
    bool hide_whitespace() const { return hide_whitespace_; }
    bool unified_file_view() const { return unified_file_view_; }
    bool markdown_preview() const { return markdown_preview_; }
    bool terminal_visible() const { return terminal_visible_; }
    // The terminal sidebar's view: from the first time it is shown, a shell in the selected
    // repository's folder, restarted when the repository changes and stopped when none is
    // selected.
    terminal::TerminalView& terminal() const { return *terminal_; }

    // --- The open file -----------------------------------------------------------------------
    const std::optional<std::string>& selected_file() const { return selected_file_; }
    // The open file left the status while its editor held unsaved edits: it stays open.
    bool selected_file_unchanged() const { return selected_file_unchanged_; }
    const std::shared_ptr<OpenFileEditor>& editor() const { return editor_; }
    bool file_loading() const {
        return selected_file_ && !editor_ && !is_folder_row(*selected_file_) && !file_load_error_;
    }
    // Why the open file could not be loaded: shown where its contents would be.
    const std::optional<std::string>& file_load_error() const { return file_load_error_; }
    const PreviewKind& binary_preview() const { return binary_preview_; }
    const SvgPreviewState& svg_preview() const { return svg_preview_; }

    // --- History tree ------------------------------------------------------------------------
    // Follows `history_commits`: per-commit state of commits that left the history is dropped.
    const HistoryTreeState& history_tree() const { return history_tree_; }
    const std::optional<HistoryFile>& history_file() const { return history_file_; }

    // --- Interactive rebase ------------------------------------------------------------------
    interactive_rebase_todo_view::InteractiveRebaseTodoView* interactive_rebase_view() const {
        return interactive_rebase_view_;
    }

    // --- The current branch's pull request ---------------------------------------------------
    const std::optional<api::GithubPullRequest>& branch_pull_request() const {
        return branch_pull_request_;
    }
    const std::optional<PullRequestTarget>& pull_request_lookup_key() const {
        return pull_request_lookup_key_;
    }
    bool checking_pull_request() const { return checking_pull_request_; }
    // The pull request's branch the page was asked to switch to, until its update ended.
    const std::optional<std::string>& pending_pr_branch() const { return pending_pr_branch_; }

  protected:
    GitPageState() = default;
    ~GitPageState() = default;

    std::vector<RecentRepoItem> recent_repositories_;
    std::vector<BranchSelectItem> branches_;
    GitFileListDelegate file_list_;
    std::optional<std::string> selected_repository_;
    std::vector<git::StatusEntry> status_entries_;
    std::optional<git::HeadBranchStatus> head_status_;
    std::vector<git::HistoryCommit> history_commits_;
    std::optional<std::string> history_error_;
    std::optional<git::HistoryRefLabels> history_ref_labels_;

    std::optional<std::string> status_message_;
    std::optional<std::string> load_error_;
    std::optional<std::string> unavailable_;
    std::optional<std::string> start_problem_;
    std::string commit_message_;
    // The commit of the rebase step whose summary last filled the commit message.
    std::string rebase_step_commit_;
    // The same for the commit a cherry-pick in progress picks.
    std::string cherry_pick_message_commit_;
    // The commits merged by the merge in progress the page last saw, which offered its message.
    std::vector<std::string> merge_message_heads_;
    // The message the page put in the commit box for an operation in progress, and which one:
    // the operation's end, however it ended, takes the message away unless it was changed since.
    enum class FilledFor { Merge, CherryPick, Rebase };
    struct FilledMessage {
        FilledFor op = FilledFor::Merge;
        std::string text;
        // The reads of the repository started before it was put there: only a later one tells
        // whether the operation is over.
        std::uint64_t after_load = 0;
    };
    std::optional<FilledMessage> filled_message_;
    std::optional<std::string> rebase_branch_;
    std::optional<git::RebaseStep> rebase_step_;
    std::optional<git::RebaseStep> cherry_pick_;
    git::WaitingOperation waiting_ = git::WaitingOperation::None;

    bool can_amend_ = false;
    bool can_undo_last_commit_ = false;
    bool can_push_ = false;
    bool can_force_push_ = false;
    bool has_unpushed_commits_ = false;
    bool force_push_pending_ = false;
    bool has_staged_changes_ = false;
    bool merge_in_progress_ = false;
    bool rebase_in_progress_ = false;

    bool remote_operation_running_ = false;
    bool publishing_pull_request_ = false;
    bool fetch_running_ = false;
    bool refreshing_ = false;
    bool first_status_pending_ = false;
    bool branches_loading_ = false;
    bool history_loading_ = false;
    bool open_first_file_pending_ = false;

    bool history_mode_ = false;
    bool split_diff_view_ = false;
    bool hide_whitespace_ = false;
    bool unified_file_view_ = false;
    bool markdown_preview_ = false;
    bool terminal_visible_ = false;
    bool terminal_shown_ = false; // the terminal has been shown: its shell follows the repository
    terminal::TerminalView* terminal_ = nullptr; // child of the page

    std::optional<std::string> selected_file_;
    bool selected_file_unchanged_ = false;
    std::shared_ptr<OpenFileEditor> editor_;
    PreviewKind binary_preview_;
    SvgPreviewState svg_preview_;

    HistoryTreeState history_tree_;
    std::optional<HistoryFile> history_file_;
    std::optional<std::string> file_load_error_;

    QPointer<interactive_rebase_todo_view::InteractiveRebaseTodoView> interactive_rebase_view_;

    std::optional<api::GithubPullRequest> branch_pull_request_;
    std::optional<PullRequestTarget> pull_request_lookup_key_;
    bool checking_pull_request_ = false;
    std::optional<std::string> pending_pr_branch_;
};

} // namespace nubex::workspace::git_page
