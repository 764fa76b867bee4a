// The Git page's reads of the selected repository: the status and branch loads, and how a
// read's state is applied to what the page shows (the changed-file list, the branch's flags,
// the open file and the active repository other pages follow).

#include "workspace/git_page/git_page.h"

#include <QPointer>

#include "core/utf8.h"
#include "framework/executor.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::git_page {

namespace {

bool any_staged(const std::vector<git::StatusEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const git::StatusEntry& e) {
        return e.stage != git::StageState::Unstaged;
    });
}

} // namespace

void GitPage::clear_status_flags() {
    head_status_.reset();
    can_amend_ = can_undo_last_commit_ = can_push_ = can_force_push_ = false;
    has_unpushed_commits_ = force_push_pending_ = false;
    has_staged_changes_ = merge_in_progress_ = rebase_in_progress_ = false;
    rebase_step_commit_.clear();
    cherry_pick_message_commit_.clear();
    merge_message_heads_.clear();
    filled_message_.reset();
    rebase_branch_.reset();
    rebase_step_.reset();
    cherry_pick_.reset();
    waiting_ = git::WaitingOperation::None;
    status_message_.reset();
    branch_tips_.reset();
}

void GitPage::apply_unavailable(const Error& error) {
    const bool was_unavailable = unavailable_.has_value();
    unavailable_ = error.message();
    load_error_ = error.message();
    // Nothing is watched: every cycle looks again until the folder is a work tree again.
    monitor_.reset();
    monitor_repo_.reset();
    if (was_unavailable) return;
    drop_repository_snapshot();
    if (!history_mode_) sync_file_view();
    if (pull_request_lookup_key_) refresh_branch_pull_request();
    push_git_context();
}

void GitPage::drop_repository_snapshot() {
    cancel_operations();
    close_file_view();
    pending_conflict_jump_.reset();
    history_file_asked_.reset();
    // The todo was made from the commits of this repository; its Start would rebase another.
    if (interactive_rebase_view_) interactive_rebase_view_->deleteLater();
    interactive_rebase_view_ = nullptr;
    // Reads whose answers would open something made from this repository elsewhere: a todo,
    // the palette's branch and stash lists, a question about its rebase, its conflict state.
    rebase_commits_slot_.cancel();
    palette_slot_.cancel();
    skip_question_slot_.cancel();
    conflict_state_slot_.cancel();
    pending_pr_branch_.reset();
    status_entries_.clear();
    open_first_file_pending_ = false;
    clear_status_flags();
    remote_operation_running_ = publishing_pull_request_ = false;
    branches_.clear();
    branch_slot_.cancel();
    branches_loading_ = false;
    clear_history();
    stash_ids_.clear();
    ActiveLocalRepoStore::set(stores_, std::nullopt);
}

void GitPage::clear_history() {
    history_commits_.clear();
    history_ref_labels_.reset();
    history_error_.reset();
    history_loading_ = false;
    history_slot_.cancel();
}

void GitPage::reload_status() {
    if (!selected_repository_) {
        ++file_load_generation_;
        status_entries_.clear();
        open_first_file_pending_ = false;
        if (!history_mode_) sync_file_view();
        clear_status_flags();
        remote_operation_running_ = publishing_pull_request_ = false;
        clear_history();
        load_error_.reset();
        push_git_context();
        ActiveLocalRepoStore::set(stores_, std::nullopt);
        if (pull_request_lookup_key_) refresh_branch_pull_request();
        status_slot_.cancel();
        refreshing_ = false;
        first_status_pending_ = false;
        notify();
        return;
    }
    const std::string repo = *selected_repository_;
    // The replaced load's hook clears the flag; this load sets it again.
    status_slot_.cancel();
    refreshing_ = true;
    if (history_mode_ && history_commits_.empty()) history_loading_ = true;
    const std::uint64_t generation = ++status_load_generation_;
    const std::uint64_t load_number = ++loads_started_;
    latest_reload_generation_ = generation;
    HistoryRequest history;
    history.wanted = history_mode_;
    notify();
    // The first read hands its changes over as soon as it has them: the list is drawn then,
    // and the branch's counts and the rest follow with the whole read.
    EntriesRead entries_read;
    if (first_status_pending_) {
        entries_read = [page = QPointer<GitPage>(this), repo,
                        generation](const std::vector<git::StatusEntry>& entries) {
            fw::executor().post(nullptr, [page, repo, generation, entries] {
                if (page) page->apply_first_entries(repo, generation, entries);
            });
        };
    }
    auto task = fw::spawn_blocking([repo, history, entries_read] {
                    return read_repository_state(repo, history, entries_read);
                })
                    .then(this, [this, repo, generation, load_number,
                                 wanted = history.wanted](LoadResult result) {
                        if (generation == latest_reload_generation_) refreshing_ = false;
                        if (!is_current_load(selected_repository_, repo, status_load_generation_,
                                             generation)) {
                            notify();
                            return;
                        }
                        first_status_pending_ = false;
                        if (!result) {
                            if (result.error().has_kind(REPOSITORY_UNAVAILABLE_KIND)) {
                                apply_unavailable(result.error());
                            } else {
                                // The last snapshot stays on screen; the error says why it is old.
                                load_error_ = failure_text(result.error());
                                if (branches_after_first_status_) load_branches();
                            }
                            if (wanted) history_loading_ = false;
                            notify();
                            return;
                        }
                        load_error_.reset();
                        if (unavailable_) {
                            unavailable_.reset();
                            load_branches();
                        }
                        apply_history(*result);
                        const bool branch_changed =
                            apply_loaded_state(std::move(*result), true, load_number);
                        if (branch_changed || branches_after_first_status_) load_branches();
                        if (!history_mode_) sync_file_view();
                        notify();
                    });
    status_slot_.replace(std::move(task), [this] { refreshing_ = false; });
}

void GitPage::apply_first_entries(const std::string& repo, std::uint64_t generation,
                                  std::vector<git::StatusEntry> entries) {
    if (!first_status_pending_ ||
        !is_current_load(selected_repository_, repo, status_load_generation_, generation))
        return;
    first_status_pending_ = false;
    status_entries_ = std::move(entries);
    has_staged_changes_ = any_staged(status_entries_);
    if (!history_mode_) sync_file_view();
    notify();
}

void GitPage::apply_history(LoadedRepoState& state) {
    if (!state.history_reloaded) {
        if (!history_mode_ || !state.labels) return;
        // A watch cycle that found the labels unchanged keeps the history it shows.
        history_ref_labels_ = std::move(state.labels);
        return;
    }
    if (state.history) {
        history_commits_ = std::move(*state.history);
        if (state.labels) history_ref_labels_ = std::move(state.labels);
        history_error_.reset();
    } else if (state.history_error) {
        history_error_ = std::move(state.history_error);
    }
    history_loading_ = false;
}

bool GitPage::apply_loaded_state(LoadedRepoState state, bool refresh_editor,
                                 std::uint64_t load_number) {
    status_entries_ = std::move(state.entries);
    stash_ids_ = std::move(state.stash_ids);
    last_applied_load_ = std::max(last_applied_load_, load_number);
    const bool branch_changed =
        head_status_.has_value() != state.head.has_value() ||
        (head_status_ && state.head && head_status_->branch != state.head->branch);
    // A rebase runs on a detached HEAD: coming back from it to the branch is no switch to
    // another branch, and the history it rewrote still waits for a force push.
    const bool left_detached_head = head_status_ && head_status_->branch == "HEAD";
    head_status_ = std::move(state.head);
    if (branch_changed && !left_detached_head) force_push_pending_ = false;
    if (force_push_pending_ && head_status_ && head_status_->ahead == 0)
        force_push_pending_ = false;

    merge_in_progress_ = state.merge_in_progress;
    rebase_in_progress_ = state.rebase_in_progress;
    rebase_branch_ = rebase_in_progress_ ? std::move(state.rebase_branch) : std::nullopt;
    rebase_step_ = rebase_in_progress_ ? state.rebase_step : std::nullopt;
    // A cherry-pick that stopped on conflicts is concluded by a commit with the picked commit's
    // message, as git's own commit would write it. The message is taken when the cherry-pick
    // reaches the commit, not at every read: what the user types meanwhile stays.
    if (!state.cherry_pick) {
        cherry_pick_message_commit_.clear();
    } else if (state.cherry_pick->commit_id != cherry_pick_message_commit_) {
        cherry_pick_message_commit_ = state.cherry_pick->commit_id;
        const std::string summary(utf8::trim_whitespace(state.cherry_pick->summary.value_or("")));
        if (!summary.empty()) fill_commit_message(FilledFor::CherryPick, summary);
    }
    cherry_pick_ = std::move(state.cherry_pick);
    waiting_ = state.waiting;
    // A merge is concluded by a commit with the message git prepared for it, as git's own commit
    // writes it, also when the merge was started elsewhere (a terminal): the message fills an
    // empty box once, when the page first sees that merge. What the box holds stays: the page's
    // own merge message, a draft, what the user typed since.
    if (!state.merge) {
        merge_message_heads_.clear();
    } else if (state.merge->heads != merge_message_heads_) {
        merge_message_heads_ = state.merge->heads;
        if (state.merge->message && utf8::trim_whitespace(commit_message_).empty())
            fill_commit_message(FilledFor::Merge, *state.merge->message);
    }
    // The message takes the summary of the commit a rebase applies when the rebase moves on to
    // it, not at every read: what the user types meanwhile (a reworded message) stays.
    if (rebase_in_progress_ && state.rebase_step &&
        state.rebase_step->commit_id != rebase_step_commit_) {
        rebase_step_commit_ = state.rebase_step->commit_id;
        const std::string summary(utf8::trim_whitespace(state.rebase_step->summary.value_or("")));
        if (!summary.empty()) fill_commit_message(FilledFor::Rebase, summary);
    } else if (!rebase_in_progress_) {
        rebase_step_commit_.clear();
        // The failure alert belongs to the state it was reported in: a read that finds no rebase
        // clears it, except the reload of the operation that failed, which would take it away
        // before anyone saw it.
        if (load_number > status_message_load_) status_message_.reset();
    }
    // The message the page filled in for an operation goes with it, however it ended: aborted
    // or concluded here or in a terminal. What the user typed over it stays.
    if (filled_message_ && load_number > filled_message_->after_load) {
        const bool ended = filled_message_->op == FilledFor::Merge        ? !merge_in_progress_
                           : filled_message_->op == FilledFor::CherryPick ? !cherry_pick_
                                                                          : !rebase_in_progress_;
        if (ended) take_back_filled_message();
    }

    has_staged_changes_ = any_staged(status_entries_);
    can_amend_ = state.head_commit == HeadCommit::Present;
    can_undo_last_commit_ = state.head_commit != HeadCommit::Unreadable && state.head_has_parent;
    has_unpushed_commits_ = state.has_unpushed;

    can_push_ = can_force_push_ = false;
    if (head_status_) {
        if (head_status_->has_upstream) {
            if (head_status_->ahead == 0) {
            } else if (force_push_pending_) {
                can_force_push_ = true;
            } else if (head_status_->behind == 0) {
                can_push_ = true;
            } else {
                can_force_push_ = true;
            }
        } else if (state.head_commit == HeadCommit::Present) {
            can_push_ = head_status_->branch != "HEAD";
        }
    }

    publish_active_repository(&state);
    if (github_repository_if_signed_in() != pull_request_lookup_key_) refresh_branch_pull_request();

    // A history file stays open whatever the working tree holds.
    if (selected_file_ && !history_file_) {
        const bool listed = std::any_of(
            status_entries_.begin(), status_entries_.end(),
            [this](const git::StatusEntry& e) { return paths_equal(e.path, *selected_file_); });
        if (listed) {
            selected_file_unchanged_ = false;
            if (refresh_editor) apply_editor_diff_options();
            reload_special_file();
        } else if (editor_ && editor_->is_dirty()) {
            // Unsaved edits are never dropped: the file stays open, marked as no longer changed.
            selected_file_unchanged_ = true;
        } else {
            close_file_view();
            Q_EMIT focus_page_requested();
        }
    }

    if (open_first_file_pending_) {
        open_first_file_pending_ = false;
        if (!status_entries_.empty()) open_file(status_entries_.front().path);
    }
    push_git_context();
    // A branch made, deleted, renamed or moved anywhere (a terminal too) changes the list.
    bool branches_moved = false;
    if (state.branch_tips) {
        branches_moved = state.branch_tips != branch_tips_;
        branch_tips_ = std::move(state.branch_tips);
    }
    return branch_changed || branches_moved;
}

void GitPage::publish_active_repository(const LoadedRepoState* state) {
    if (!selected_repository_ || !state) {
        ActiveLocalRepoStore::set(stores_, std::nullopt);
        return;
    }
    ActiveLocalRepo repo;
    repo.repo_path = *selected_repository_;
    if (state->github) {
        repo.github_owner = state->github->owner;
        repo.github_repo = state->github->name;
    }
    if (head_status_) repo.branch = head_status_->branch;
    repo.head_sha = state->head_sha;
    repo.has_changes = !status_entries_.empty();
    if (ActiveLocalRepoStore::get(stores_) != repo) ActiveLocalRepoStore::set(stores_, repo);
}

void GitPage::load_branches() {
    branches_after_first_status_ = false;
    if (!selected_repository_) {
        branches_loading_ = false;
        branches_.clear();
        branch_slot_.cancel();
        notify();
        return;
    }
    const std::string repo = *selected_repository_;
    branch_slot_.cancel();
    branches_loading_ = true;
    const std::uint64_t generation = ++branch_load_generation_;
    auto task = fw::spawn_blocking([repo] {
                    return read_branch_list(repo);
                }).then(this, [this, repo, generation](BranchResult result) {
        if (generation == branch_load_generation_) branches_loading_ = false;
        if (!is_current_load(selected_repository_, repo, branch_load_generation_, generation)) {
            notify();
            return;
        }
        if (result) {
            std::optional<std::string> current;
            if (result->head) {
                current = result->head->branch == "HEAD" ? std::string(DETACHED_HEAD_NAME)
                                                         : result->head->branch;
            }
            branches_ = build_branch_items(result->branches, current, result->detached_label);
        }
        notify();
    });
    branch_slot_.replace(std::move(task), [this] { branches_loading_ = false; });
}

void GitPage::sync_file_view() {
    unified_file_view_ = stores_.get_or_default<config::AppSettings>().git_unified_file_view;
    file_list_.set_entries(status_entries_, !unified_file_view_);
    file_list_.active_path = selected_file_;
    file_list_.selected_index =
        selected_file_ ? file_list_.position_of(*selected_file_) : std::nullopt;
    notify();
}

} // namespace nubex::workspace::git_page
