// The Git page's commit, remote and merge-state operations: commit, amend, undo, pull, fetch,
// push, force push, the aborts and continuing a rebase. Each runs its Git work on the pool
// under its own busy flag; at most one that changes the repository runs at a time.

#include "workspace/git_page/git_page.h"

#include "core/utf8.h"
#include "git/commit.h"
#include "git/merge.h"
#include "git/remote.h"
#include "git/remote_repository.h"
#include "git/status.h"
#include "workspace/git_page/commit_check.h"

namespace nubex::workspace::git_page {

namespace {

constexpr std::size_t index_of(Operation op) {
    return static_cast<std::size_t>(op);
}

// The kind of the error that stops a commit before files with conflict markers.
constexpr const char* CONFLICT_MARKERS_KIND = "conflict_markers";

// The commit's Git work behind its checks: unless the user accepted them, files whose text as
// committed holds conflict markers stop it (`marked` names them); then the files it stages
// first; then `commit`.
GitWork checked_commit_work(CommitPlan plan, std::shared_ptr<std::vector<std::string>> marked,
                            GitWork commit) {
    return [plan = std::move(plan), marked = std::move(marked),
            commit = std::move(commit)](const std::string& repo, const git::RunControl& control) -> Status {
        // Read right before the commit, behind any operation that ran first.
        if (!plan.markers_accepted) {
            *marked = files_with_conflict_markers(repo, plan.stage_all, plan.stage_paths);
            if (!marked->empty()) return fail("conflict markers", CONFLICT_MARKERS_KIND);
        }
        if (plan.stage_all) {
            if (auto staged = git::stage_all(repo); !staged) return staged;
        } else if (!plan.stage_paths.empty()) {
            if (auto staged = git::stage_files(repo, plan.stage_paths); !staged) return staged;
        }
        return commit(repo, control);
    };
}

} // namespace

bool GitPage::run_git_operation(OperationSpec spec) {
    if (!selected_repository_ || unavailable_ || refused_while_busy(spec.name)) return false;
    if (spec.breadcrumbs) record_breadcrumb(spec.name + " started", spec.properties);
    if (spec.flag) *spec.flag = true;
    const Operation op = spec.op;
    std::string running = spec.running;
    run_operation(op, std::move(running), [this, op, repo = *selected_repository_, spec = std::move(spec)]() mutable {
        const std::uint64_t run = runs_[index_of(op)];
        auto editor = spec.reload_open_diff ? editor_ : nullptr;
        bool* flag = spec.flag;
        auto work = spec.work;
        auto task =
            fw::spawn_blocking([repo, work = std::move(work), idle = git_idle_timeout_](const fw::CancelToken& token) {
                git::RunControl control;
                control.is_cancelled = [token] { return token.is_cancelled(); };
                control.idle_timeout = idle;
                return work(repo, control);
            })
                .then(this, [this, run, spec = std::move(spec), editor](Status result) {
                    if (spec.flag) *spec.flag = false;
                    finish_operation(spec.op, run);
                    if (result) {
                        if (spec.on_success) spec.on_success();
                        if (spec.breadcrumbs) record_breadcrumb(spec.name + " succeeded", spec.properties);
                    } else if (!spec.on_failure || !spec.on_failure(result.error())) {
                        const std::string text = result.error().message();
                        crash::JsonMap failed = spec.properties;
                        failed["error"] = text;
                        if (spec.breadcrumbs) record_breadcrumb(spec.name + " failed", failed);
                        if (!spec.key.empty()) report_operation_error(spec.key, result.error(), failed);
                        show_notification(spec.failure_title, failure_text(result.error()));
                    }
                    reload_status();
                    if (spec.reload_branches) load_branches();
                    if (editor) editor->reload_diff();
                });
        // A cancelled operation (the page moved to another repository) lets its flag go.
        operation_slots_[index_of(op)].replace(std::move(task), [this, op, run, flag] {
            if (flag) *flag = false;
            finish_operation(op, run);
        });
    });
    return true;
}

bool GitPage::asked_about_conflict_markers(const Error& error, const std::vector<std::string>& marked,
                                           const std::string& verb, std::function<void()> go_on) {
    if (!error.has_kind(CONFLICT_MARKERS_KIND)) return false;
    ConfirmRequest request;
    request.title = verb + " with conflict markers?";
    request.message = marked.size() == 1
                          ? "The staged text of " + name_list(marked) + " still holds conflict-marker lines."
                          : "The staged texts of " + name_list(marked) + " still hold conflict-marker lines.";
    request.confirm_label = verb + " anyway";
    request.danger = true;
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_, go_on = std::move(go_on)] {
        if (page && page->selected_repository_ == repo) go_on();
    };
    Q_EMIT confirm_requested(request);
    return true;
}

void GitPage::when_commit_holds_edits(CommitPlan plan, const std::string& go_on,
                                      std::function<void(CommitPlan)> start) {
    // Edits the commit would leave out: those of a file it stages first, or of one it commits
    // as staged. Saved, a file it does not stage is staged again, so the commit holds them.
    std::optional<std::string> path;
    if (editor_ && !history_file_ && editor_->is_dirty()) {
        const std::string open = editor_->path();
        const auto staged = std::any_of(status_entries_.begin(), status_entries_.end(), [&](const git::StatusEntry& e) {
            return paths_equal(e.path, open) && e.stage != git::StageState::Unstaged;
        });
        if (plan.stage_all || lists_path(plan.stage_paths, open) || staged) path = open;
    }
    if (!path) return start(std::move(plan));
    when_edits_saved_or_left(path, "Save them first, so the commit holds them?", go_on,
                             [plan = std::move(plan), path = *path, start = std::move(start)](bool saved) mutable {
                                 if (saved && !plan.stage_all && !lists_path(plan.stage_paths, path))
                                     plan.stage_paths.push_back(path);
                                 start(std::move(plan));
                             });
}

void GitPage::commit() {
    if (rebase_in_progress_) return continue_rebase();
    if (!selected_repository_) return;
    const std::string message = commit_message_;
    // A merge or cherry-pick is ended by its commit even with no change left of its own.
    if (utf8::trim_whitespace(message).empty() || (status_entries_.empty() && !commit_ends_operation()))
        return;
    if (refused_while_busy("Commit")) return;
    // Staging everything would take a conflicted file with its markers as resolved: the commit
    // area says to resolve the conflicts first, whichever way the commit was asked for. A file
    // the open editor shows resolved is staged first.
    if (has_unresolved_conflicts()) return;
    CommitPlan plan;
    // The commit that ends a merge or a cherry-pick holds what it brought and the conflicts
    // resolved, never other changes of the work tree: it stages only those resolutions.
    plan.stage_all = !has_staged_changes_ && !commit_ends_operation();
    plan.stage_paths = conflicts_resolved_in_editor();
    when_commit_holds_edits(std::move(plan), "Commit without saving",
                            [this, message](CommitPlan plan) { start_commit(message, std::move(plan)); });
}

void GitPage::start_commit(const std::string& message, CommitPlan plan) {
    auto marked = std::make_shared<std::vector<std::string>>();
    OperationSpec spec;
    spec.op = Operation::Commit;
    spec.name = "Commit";
    spec.key = "git.commit";
    spec.failure_title = "Commit failed";
    spec.properties = {{"stage_all_needed", plan.stage_all}};
    spec.work = checked_commit_work(plan, marked, [message](const std::string& repo, const git::RunControl& control) {
        return git::commit(repo, message, control);
    });
    // The commit that ends a cherry-pick is the last thing it does: it says so.
    std::optional<git::ReplaySummary> picked;
    if (cherry_pick_) {
        picked.emplace();
        picked->kind = git::ReplaySummary::Kind::CherryPick;
        picked->branch = head_status_ ? head_status_->branch : std::string();
        picked->applied = 1;
    }
    spec.on_success = [this, message, picked] {
        // Text typed while the commit ran stays.
        if (commit_message_ == message) commit_message_.clear();
        if (picked) show_replay_summary(*picked);
    };
    spec.on_failure = [this, message, plan, marked](const Error& error) {
        if (git::is_nothing_left_error(error)) {
            ask_to_skip_emptied_commit(error);
            return true;
        }
        return asked_about_conflict_markers(error, *marked, "Commit", [this, message, plan]() mutable {
            plan.markers_accepted = true;
            start_commit(message, std::move(plan));
        });
    };
    run_git_operation(std::move(spec));
}

void GitPage::amend_commit() {
    if (!selected_repository_ || !offers_amend() || refused_while_busy("Amend")) return;
    const std::string trimmed(utf8::trim_whitespace(commit_message_));
    std::optional<std::string> message;
    if (!trimmed.empty()) message = trimmed;
    when_commit_holds_edits({}, "Amend without saving", [this, message](CommitPlan plan) {
        ask_before_rewriting_head(false, [this, message, plan] { start_amend(message, plan); });
    });
}

void GitPage::ask_before_rewriting_head(bool undo, std::function<void()> go_on) {
    const std::string repo = *selected_repository_;
    const std::string failure_title = undo ? "Undo last commit failed" : "Amend failed";
    auto task = fw::spawn_blocking([repo] {
                    return git::head_commit_facts(repo);
                }).then(this, [this, repo, undo, failure_title, go_on = std::move(go_on)](Result<git::HeadCommitFacts> facts) {
        if (selected_repository_ != repo) return;
        if (!facts) return show_notification(failure_title, failure_text(facts.error()));
        const bool merge = undo && facts->is_merge;
        if (!merge && !facts->upstream) return go_on();
        const std::string commit =
            facts->summary.empty() ? std::string("The last commit") : "\u201C" + facts->summary + "\u201D";
        const std::string branch = head_status_ ? head_status_->branch : std::string("the branch");
        std::string message;
        if (merge)
            message = commit + " is a merge: undoing it undoes the merge. Its changes stay staged, and "
                               "committing them makes a commit with one parent.";
        if (facts->upstream) {
            const std::string& up = *facts->upstream;
            message += (merge ? std::string(" It is") : commit + " is") + " already on " + up + ": " +
                       (undo ? "undoing it takes " + branch + " behind " + up +
                                   ", and a commit made then needs a force push."
                             : "amending it makes " + branch + " differ from " + up +
                                   ", which then needs a force push.");
        }
        ConfirmRequest request;
        request.title = !undo ? "Amend a pushed commit?" : merge ? "Undo the merge?" : "Undo a pushed commit?";
        request.message = std::move(message);
        request.confirm_label = undo ? "Undo last commit" : "Amend";
        request.danger = facts->upstream.has_value();
        request.on_confirm = [page = QPointer<GitPage>(this), repo, undo, go_on] {
            if (!page || page->selected_repository_ != repo) return;
            if (undo ? !page->offers_undo_last_commit() : !page->offers_amend()) return;
            go_on();
        };
        Q_EMIT confirm_requested(request);
    });
    head_facts_slot_.replace(std::move(task));
}

void GitPage::start_amend(const std::optional<std::string>& message, CommitPlan plan) {
    auto marked = std::make_shared<std::vector<std::string>>();
    OperationSpec spec;
    spec.op = Operation::Amend;
    spec.name = "Amend";
    spec.breadcrumbs = false;
    spec.failure_title = "Amend failed";
    spec.work = checked_commit_work(plan, marked, [message](const std::string& repo, const git::RunControl&) {
        return git::amend_head_commit(repo, message);
    });
    spec.on_success = [this] { commit_message_.clear(); };
    spec.on_failure = [this, message, plan, marked](const Error& error) {
        return asked_about_conflict_markers(error, *marked, "Amend", [this, message, plan]() mutable {
            plan.markers_accepted = true;
            start_amend(message, std::move(plan));
        });
    };
    run_git_operation(std::move(spec));
}

void GitPage::undo_last_commit() {
    if (!selected_repository_ || !offers_undo_last_commit() ||
        refused_while_busy("Undo last commit"))
        return;
    ask_before_rewriting_head(true, [this] { run_undo_last_commit(); });
}

void GitPage::run_undo_last_commit() {
    OperationSpec spec;
    spec.op = Operation::UndoLastCommit;
    spec.name = "Undo last commit";
    spec.breadcrumbs = false;
    spec.failure_title = "Undo last commit failed";
    spec.work = [](const std::string& repo, const git::RunControl&) { return git::undo_last_commit(repo); };
    run_git_operation(std::move(spec));
}

void GitPage::pull() {
    if (!selected_repository_ || refused_while_busy("Pull")) return;
    auto stop = std::make_shared<ConflictStop>();
    auto rebased = std::make_shared<std::optional<git::ReplaySummary>>();
    OperationSpec spec;
    spec.op = Operation::Pull;
    spec.name = "Pull";
    spec.key = "git.pull";
    spec.failure_title = "Pull failed";
    spec.flag = &remote_operation_running_;
    spec.reload_branches = true;
    spec.work = [stop, rebased](const std::string& repo, const git::RunControl& control) -> Status {
        auto pulled = git::pull(repo, control);
        if (!pulled) {
            *stop = read_conflict_stop(repo);
            return std::unexpected(std::move(pulled).error());
        }
        *rebased = std::move(*pulled);
        return {};
    };
    spec.on_success = [this, rebased] {
        if (*rebased) show_replay_summary(**rebased);
    };
    // Stopped on conflicts, the pull waits for them as a merge (or a rebase) of ours does.
    spec.on_failure = [this, stop](const Error& error) {
        if (stop->files.empty()) return false;
        merge_in_progress_ = !stop->rebase;
        rebase_in_progress_ = stop->rebase;
        if (stop->merge_message) fill_commit_message(FilledFor::Merge, *stop->merge_message);
        show_conflict_stop(*stop, "Pull stopped on conflicts",
                           "Resolve the conflicts in " + name_list(stop->files) +
                               (stop->rebase ? ", then continue the rebase." : ", then commit the merge."),
                           {[rebase = stop->rebase](const GitPage& page) {
                               return rebase ? page.rebase_in_progress_ : page.merge_in_progress_;
                           }},
                           "git.pull", "Pull has conflicts", {{"error", error.message()}});
        return true;
    };
    run_git_operation(std::move(spec));
}

void GitPage::fetch() {
    if (!selected_repository_ || refused_while_busy("Fetch")) return;
    OperationSpec spec;
    spec.op = Operation::Fetch;
    spec.name = "Fetch";
    spec.key = "git.fetch";
    spec.failure_title = "Fetch failed";
    spec.flag = &fetch_running_;
    spec.reload_branches = true;
    spec.work = [](const std::string& repo, const git::RunControl& control) -> Status {
        // Nothing fetched is said, not passed over as a fetch that brought nothing new.
        auto remotes = git::list_remotes(repo);
        if (!remotes) return std::unexpected(remotes.error());
        if (remotes->empty()) return fail(NO_REMOTE_TO_FETCH);
        return git::fetch_all_remotes(repo, control);
    };
    run_git_operation(std::move(spec));
}

void GitPage::push() {
    if (!selected_repository_ || !can_push_ || refused_while_busy("Push")) return;
    run_push(false);
}

void GitPage::force_push() {
    if (!selected_repository_ || !offers_force_push() || refused_while_busy("Force push")) return;
    const std::string repo = *selected_repository_;
    // Commits of the remote branch are thrown away for everyone: the question names the branch
    // and how many leave it, as our last fetch saw it. The push then replaces only that tip.
    auto task = fw::spawn_blocking([repo] {
                    return git::force_push_target(repo);
                }).then(this, [this, repo](Result<git::ForcePushTarget> target) {
        if (selected_repository_ != repo) return;
        if (!target) {
            // As a push that fails: recorded and reported under its key, then shown.
            const crash::JsonMap failed{{"error", target.error().message()}};
            record_breadcrumb("Force push failed", failed);
            report_operation_error("git.force_push", target.error(), failed);
            return show_notification("Force push failed", failure_text(target.error()));
        }
        const std::string remote_branch = target->remote + "/" + target->remote_branch;
        ConfirmRequest request;
        request.title = "Force push to " + remote_branch + "?";
        if (target->leaving == 0) {
            request.message = remote_branch + " is replaced by " + target->local_branch +
                              "; it holds no commit that " + target->local_branch + " lacks.";
        } else {
            const std::string count = target->leaving == 1
                                          ? std::string("1 commit")
                                          : std::to_string(target->leaving) + " commits";
            request.message = count + " of " + remote_branch + " that " + target->local_branch +
                              " does not have will leave it, for everyone.";
        }
        request.confirm_label = "Force push";
        request.danger = true;
        request.on_confirm = [page = QPointer<GitPage>(this), repo, target = *target] {
            if (!page || page->selected_repository_ != repo || !page->offers_force_push()) return;
            page->run_push(true, target);
        };
        Q_EMIT confirm_requested(request);
    });
    force_push_target_slot_.replace(std::move(task));
}

void GitPage::run_push(bool force, std::optional<git::ForcePushTarget> target) {
    OperationSpec spec;
    spec.op = force ? Operation::ForcePush : Operation::Push;
    spec.name = force ? "Force push" : "Push";
    spec.key = force ? "git.force_push" : "git.push";
    spec.failure_title = spec.name + " failed";
    spec.flag = &remote_operation_running_;
    spec.reload_open_diff = false;
    // The lease is the tip the user agreed to replace ("": a branch the remote did not have).
    std::optional<std::string> lease;
    if (target) lease = target->remote_tip.value_or("");
    spec.work = [force, lease](const std::string& repo, const git::RunControl& control) {
        return git::push_current_branch(repo, force, control, lease);
    };
    spec.on_success = [this, target] {
        force_push_pending_ = false;
        if (!target) return;
        std::string message = target->local_branch + " replaced " + target->remote + "/" +
                              target->remote_branch;
        if (target->leaving > 0)
            message += "; " + std::to_string(target->leaving) +
                       (target->leaving == 1 ? " commit left it." : " commits left it.");
        else
            message += ".";
        show_notice(NoticeKind::Success, "Force pushed", message);
    };
    run_git_operation(std::move(spec));
}

void GitPage::confirm_abort(const std::string& what, std::string message, Operation op,
                            std::function<bool(const GitPage&)> in_progress, GitWork work, bool ask,
                            std::function<void(GitPage&)> after) {
    if (!selected_repository_ || !in_progress(*this) || refused_while_busy("Abort " + what)) return;
    auto run = [page = QPointer<GitPage>(this), repo = selected_repository_, what, op, in_progress,
                work = std::move(work), after = std::move(after)] {
        if (!page || page->selected_repository_ != repo || !in_progress(*page)) return;
        OperationSpec spec;
        spec.op = op;
        spec.name = "Abort " + what;
        spec.breadcrumbs = false;
        spec.failure_title = "Abort " + what + " failed";
        spec.work = work;
        spec.on_success = [p = page.data(), after] {
            p->take_back_filled_message();
            if (after) after(*p);
        };
        page->run_git_operation(std::move(spec));
    };
    if (!ask) return run();
    // Undoing it throws its conflict resolutions away: the view asks first.
    ConfirmRequest request;
    request.title = "Abort " + what + "?";
    request.message = std::move(message);
    request.confirm_label = "Abort " + what;
    request.danger = true;
    request.on_confirm = std::move(run);
    Q_EMIT confirm_requested(request);
}

void GitPage::abort_merge() {
    confirm_abort("merge", "Undo the merge and its conflict resolutions? Changes made before the merge stay.",
                  Operation::AbortMerge, [](const GitPage& page) { return page.merge_in_progress_; },
                  [](const std::string& repo, const git::RunControl& control) { return git::abort_merge(repo, control); });
}

void GitPage::abort_cherry_pick() {
    confirm_abort("cherry-pick", "Undo the cherry-pick and its conflict resolutions? Changes made before it stay.",
                  Operation::AbortCherryPick, [](const GitPage& page) { return page.cherry_pick_.has_value(); },
                  [](const std::string& repo, const git::RunControl&) { return git::abort_cherry_pick(repo); });
}

void GitPage::abort_rebase() {
    // A rebase starts from a clean work tree, so any change but an untracked file (which the
    // abort leaves alone) is a resolution or an edit made during it. Without one, or unsaved
    // text in the editor, nothing is lost and nothing is asked.
    const bool loses_work =
        (editor_ && editor_->is_dirty()) ||
        std::any_of(status_entries_.begin(), status_entries_.end(),
                    [](const git::StatusEntry& e) { return e.kind != git::ChangeKind::Untracked; });
    confirm_abort(
        "rebase", "Undo the rebase, its conflict resolutions and edits? The branch goes back to where it was.",
        Operation::AbortRebase, [](const GitPage& page) { return page.rebase_in_progress_; },
        [](const std::string& repo, const git::RunControl& control) { return git::abort_rebase(repo, control); },
        loses_work, [](GitPage& page) { page.force_push_pending_ = false; });
}

void GitPage::continue_rebase() {
    if (!selected_repository_ || !rebase_in_progress_ || refused_while_busy("Continue rebase"))
        return;
    status_message_.reset();
    // A file the open editor shows resolved is staged first, as its row's stage button would.
    if (has_unresolved_conflicts()) {
        set_status_message("Resolve all conflicts before continuing the rebase.");
        report_expected_error("git.continue_rebase", "conflict", {{"reason", "conflicts_present"}});
        notify();
        return;
    }
    CommitPlan plan;
    plan.stage_paths = conflicts_resolved_in_editor();
    when_commit_holds_edits(std::move(plan), "Continue without saving",
                            [this](CommitPlan plan) { start_continue_rebase(std::move(plan)); });
}

void GitPage::start_continue_rebase(CommitPlan plan) {
    if (!selected_repository_ || !rebase_in_progress_) return;
    // The conflict read after a stop runs on the pool with the continuation.
    auto stopped_on = std::make_shared<std::optional<std::string>>();
    auto marked = std::make_shared<std::vector<std::string>>();
    auto finished = std::make_shared<std::optional<git::ReplaySummary>>();
    // The stopped commit was made before the rebase stopped again, on another one.
    auto moved_on = std::make_shared<bool>(false);
    OperationSpec spec;
    spec.op = Operation::ContinueRebase;
    spec.name = "Continue rebase";
    spec.key = "git.continue_rebase";
    // The commit the rebase stopped on is made with the message in the box. The box starts with
    // that commit's summary: left as it is, the commit keeps its whole original message.
    const std::string sent = commit_message_;
    const std::string typed(utf8::trim_whitespace(sent));
    spec.work = checked_commit_work(
        plan, marked,
        [stopped_on, typed, finished, moved_on](const std::string& repo,
                                                const git::RunControl& control) -> Status {
            const auto id_of = [](const auto& step) {
                return step && *step ? (*step)->commit_id : std::string();
            };
            const auto step = git::current_rebase_step(repo);
            std::optional<std::string> message;
            if (!typed.empty()) {
                const bool unchanged =
                    step && *step && utf8::trim_whitespace((*step)->summary.value_or("")) == typed;
                if (!unchanged) message = typed;
            }
            auto done = git::continue_rebase(repo, control, message);
            if (!done) {
                *stopped_on = first_conflicted_file(repo);
                *moved_on = id_of(git::current_rebase_step(repo)) != id_of(step);
                return std::unexpected(std::move(done).error());
            }
            *finished = std::move(*done);
            return {};
        });
    // The message in the box went into the commit it was for; text typed while the rebase ran
    // stays.
    spec.on_success = [this, finished, sent] {
        rebase_in_progress_ = false;
        status_message_.reset();
        note_rebase_finished(*finished);
        if (commit_message_ == sent) commit_message_.clear();
        if (*finished) show_replay_summary(**finished);
    };
    // Continuing reports in the commit area and the file view, never in a notification.
    spec.on_failure = [this, stopped_on, marked, plan, moved_on, sent](const Error& error) {
        if (git::is_nothing_left_error(error)) {
            ask_to_skip_emptied_commit(error);
            return true;
        }
        if (asked_about_conflict_markers(error, *marked, "Continue", [this, plan]() mutable {
                plan.markers_accepted = true;
                start_continue_rebase(std::move(plan));
            }))
            return true;
        // A stop on a later commit: the message went into the commit made before it, and the
        // box is free for the summary of the commit the rebase stands at now.
        if (*moved_on && commit_message_ == sent) commit_message_.clear();
        const std::string text = failure_text(error);
        const bool conflicts =
            stopped_on->has_value() || text.find("rebase has conflicts") != std::string::npos;
        if (conflicts) {
            // A stop on the next commit's conflicts is no failure: its file opens.
            const crash::JsonMap props{{"has_conflicts", true}, {"error", text}};
            report_expected_error("git.continue_rebase", "conflict", props);
            record_breadcrumb("Continue rebase blocked by conflicts", props);
            if (*stopped_on) open_file(**stopped_on);
        } else {
            const crash::JsonMap props{{"error", text}};
            record_breadcrumb("Continue rebase failed", props);
            report_operation_error("git.continue_rebase", error, props);
            set_status_message("Continue rebase failed: " + text, true);
        }
        notify();
        return true;
    };
    run_git_operation(std::move(spec));
}

void GitPage::ask_to_skip_emptied_commit(const Error& error) {
    const bool rebase = rebase_in_progress_;
    if (!selected_repository_ || (!rebase && !cherry_pick_)) return;
    ConfirmRequest request;
    request.title = "Skip this commit?";
    request.message = error.message() + (rebase ? " Skipping it goes on with the rebase without it."
                                                : " Skipping it ends the cherry-pick without it.");
    request.confirm_label = "Skip this commit";
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_, rebase] {
        if (!page || page->selected_repository_ != repo) return;
        if (rebase && page->rebase_in_progress_) page->skip_rebase();
        if (!rebase && page->cherry_pick_) page->skip_cherry_pick();
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::skip_cherry_pick() {
    if (!selected_repository_ || !cherry_pick_) return;
    git::ReplaySummary skipped;
    skipped.kind = git::ReplaySummary::Kind::CherryPick;
    skipped.branch = head_status_ ? head_status_->branch : std::string();
    // Its resolution gave the branch as it is: what the commit brought was left out.
    skipped.left_out.push_back({cherry_pick_->commit_id, cherry_pick_->summary.value_or(""), false});
    OperationSpec spec;
    spec.op = Operation::AbortCherryPick;
    spec.name = "Skip commit";
    spec.running = "Skipping the commit";
    spec.breadcrumbs = false;
    spec.failure_title = "Skip commit failed";
    // The index holds HEAD's tree: leaving the cherry-pick drops nothing but the picked commit.
    spec.work = [](const std::string& repo, const git::RunControl&) { return git::abort_cherry_pick(repo); };
    spec.on_success = [this, skipped] {
        take_back_filled_message();
        show_replay_summary(skipped);
    };
    run_git_operation(std::move(spec));
}

bool GitPage::branch_needs_publishing() const {
    return head_status_ && can_amend_ && !head_status_->has_upstream && head_status_->branch != "HEAD";
}

std::string GitPage::push_label() const {
    return branch_needs_publishing() ? "Push (Publish branch)" : "Push";
}

} // namespace nubex::workspace::git_page
