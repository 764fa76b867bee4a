// The Git page's operations on the index and the working tree, the branch switch, and the
// confirmations that guard the destructive ones.

#include "workspace/git_page/git_page.h"

#include "framework/executor.h"
#include "git/branches.h"
#include "git/status.h"

namespace nubex::workspace::git_page {

namespace {

// The result indexes operation_slots_, running_ and runs_ alike, so one Operation has the same
// position in the three.
constexpr std::size_t index_of(Operation op) {
    return static_cast<std::size_t>(op);
}

// What the header says while the operation runs, unless its caller says more ("Merging topic").
const char* default_running_text(Operation op) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // an Operation added without a text here.
    switch (op) {
    case Operation::StageFile:
        return "Staging";
    case Operation::UnstageFile:
        return "Unstaging";
    case Operation::RestoreFile:
        return "Restoring";
    case Operation::StageAll:
        return "Staging all changes";
    case Operation::UnstageAll:
        return "Unstaging all changes";
    case Operation::RestoreAll:
        return "Restoring all changes";
    case Operation::SwitchBranch:
        return "Switching branch";
    case Operation::Commit:
        return "Committing";
    case Operation::Amend:
        return "Amending";
    case Operation::UndoLastCommit:
        return "Undoing the last commit";
    case Operation::Pull:
        return "Pulling";
    case Operation::Fetch:
        return "Fetching";
    case Operation::Push:
        return "Pushing";
    case Operation::ForcePush:
        return "Force pushing";
    case Operation::AbortMerge:
        return "Aborting the merge";
    case Operation::AbortRebase:
        return "Aborting the rebase";
    case Operation::AbortCherryPick:
        return "Aborting the cherry-pick";
    case Operation::ContinueRebase:
        return "Continuing the rebase";
    case Operation::PublishAndCreatePullRequest:
        return "Publishing the branch";
    case Operation::UpdateBranch:
        return "Updating the branch";
    case Operation::PaletteCommand:
        return "Running a Git command";
    case Operation::InteractiveRebase:
        return "Rebasing";
    case Operation::Count:
        break;
    }
    // Reached for Count, or for a value outside the enumeration, neither of which has words for
    // the header.
    return "";
}

// Operations whose own controls show that they run: the header's "Syncing" and the Fetch
// button's busy state.
bool shown_by_own_control(Operation op) {
    // This filters running_operation_text but not busy_reason: a running fetch gets no header text
    // from here, yet it still makes refused_while_busy turn other operations away.
    switch (op) {
    case Operation::Pull:
    case Operation::Fetch:
    case Operation::Push:
    case Operation::ForcePush:
    case Operation::PublishAndCreatePullRequest:
    case Operation::UpdateBranch:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Operation bookkeeping -----------------------------------------------------------------

template <typename T> void GitPage::keep_operation(Operation op, fw::Task<T> task) {
    // Must be called from the start function given to run_operation, which has already raised the
    // counter, so the hook below carries the number of the run that is starting.
    const std::uint64_t run = runs_[index_of(op)];
    // The hook ends the busy state of a run that is cancelled before its own continuation could do
    // so. After a normal end it finds running_ already false, and finish_operation ignores it.
    operation_slots_[index_of(op)].replace(std::move(task),
                                           [this, op, run] { finish_operation(op, run); });
}

// Empty both when nothing runs and when the running operation has its own control, so an empty
// result does not mean that the page is idle; busy_reason answers that.
std::optional<std::string> GitPage::running_operation_text() const {
    if (!mutating_ || shown_by_own_control(*mutating_)) return std::nullopt;
    return running_text_;
}

// Builds on the header's words: "Switching to topic" gives "Switching to topic is still under way.
// Try again when it is done."
std::optional<std::string> GitPage::busy_reason() const {
    if (!mutating_) return std::nullopt;
    return running_text_ + " is still under way. Try again when it is done.";
}

// True means that the notice has been shown and the caller must return without starting anything.
// `asked` opens the notice's title: "Stage file" gives "Stage file not started".
bool GitPage::refused_while_busy(const std::string& asked) {
    const auto reason = busy_reason();
    if (!reason) return false;
    // Waiting in line would start it unseen, maybe long after, against whatever the running one
    // left (a push behind a fetch that hangs on a dead remote): the user asks again instead.
    show_notice(NoticeKind::Info, asked + " not started", *reason);
    return true;
}

// Does not check for a running operation itself. mutating_ holds a single one, so callers ask
// refused_while_busy first; otherwise the running one would lose its place and its text.
void GitPage::run_operation(Operation op, std::string running, std::function<void()> start) {
    mutating_ = op;
    running_text_ = running.empty() ? std::string(default_running_text(op)) : std::move(running);
    running_[index_of(op)] = true;
    // Raised before start(), because the start functions read this number and pass it to
    // finish_operation. Going from 4 to 5 here makes a late end of run 4 harmless to run 5.
    ++runs_[index_of(op)];
    // start() runs synchronously, with the busy state already set; it only launches the pool work.
    // Observers are told afterwards, once the task is in its slot.
    start();
    notify();
}

// Called twice for a run that ends normally, from its continuation and from its slot's hook, so it
// has to tolerate repetition.
void GitPage::finish_operation(Operation op, std::uint64_t run) {
    const auto i = index_of(op);
    // The first test drops the second call for the same run; the second drops a call from an
    // earlier run. With runs_[i] at 5, a hook that carries 4 returns here and run 5 stays busy.
    if (!running_[i] || runs_[i] != run) return;
    running_[i] = false;
    // The text belongs to the operation mutating_ names, so the two are cleared together, and not
    // by the end of a different operation.
    if (mutating_ == op) {
        mutating_.reset();
        running_text_.clear();
    }
    // A pull request's branch is being updated only while its update runs, however it ended:
    // done, failed or cancelled by another repository.
    if (op == Operation::UpdateBranch) pending_pr_branch_.reset();
    notify();
}

void GitPage::cancel_operations() {
    // The slots indexed by Operation go in one loop; the three below serve lookups that have no
    // Operation of their own and must be cancelled by name.
    for (auto& slot : operation_slots_) slot.cancel();
    branch_tip_slot_.cancel();
    force_push_target_slot_.cancel();
    head_facts_slot_.cancel();
    // The cancelled operations' hooks clear their own flags; the publish flag has no hook, and
    // nothing of the repository left stays set for the next one.
    remote_operation_running_ = fetch_running_ = publishing_pull_request_ = false;
}

// `path` is set for an operation on one file, and `editor` is then null. For an operation on all
// files `path` is empty and `editor` is the one open at the start, or null if none was.
void GitPage::after_index_operation(const std::optional<std::string>& path,
                                    const std::shared_ptr<OpenFileEditor>& editor) {
    // Runs after failures as well, since a failed operation may have changed some files before it
    // stopped.
    reload_status();
    if (path) {
        // Uses the editor open now, not the one open at the start: the user may have moved to
        // another file meanwhile, and that file's diff did not change through this operation.
        if (editor_ && selected_file_ && paths_equal(*selected_file_, *path)) editor_->reload_diff();
    } else if (editor) {
        // The shared pointer has kept this editor alive through the Git work, so the call is valid
        // even if the page has opened another since.
        editor->reload_diff();
    }
}

void GitPage::run_index_operation(IndexOperationSpec spec) {
    // refused_while_busy comes last because it shows a notice: without a repository, or with one
    // that is unavailable, the request is dropped silently.
    if (!selected_repository_ || unavailable_ || refused_while_busy(spec.name)) return;
    record_breadcrumb(spec.name + " started", spec.started);
    const Operation op = spec.op;
    // The repository is copied here, so the work stays with the one selected at the start even if
    // the selection changes. The lambda is mutable because it moves spec on into the continuation.
    run_operation(op, {}, [this, repo = *selected_repository_, spec = std::move(spec)]() mutable {
        const std::uint64_t run = runs_[index_of(spec.op)];
        // The all-files operations reload the diff of the editor open when they started.
        std::shared_ptr<OpenFileEditor> editor = spec.file ? nullptr : editor_;
        // Copied out because the pool needs the work while the rest of spec moves into the
        // continuation. The pool function holds this and the repository path, not the page, whose
        // members stay out of its reach.
        auto work = spec.work;
        auto task = fw::spawn_blocking([repo, work = std::move(work)] { return work(repo); })
                        .then(this, [this, run, spec = std::move(spec), editor](Status result) {
                            // Ended before the follow-ups. If the nested repository question below
                            // is confirmed, it starts RestoreFile again, which refused_while_busy
                            // would turn away while this run still counted as running.
                            finish_operation(spec.op, run);
                            if (result) {
                                // A single-file restore asks for the first file to be opened only
                                // when it succeeded; after a failure the file is still there to
                                // look at.
                                if (spec.opens_first_file) open_first_file_pending_ = true;
                                record_breadcrumb(spec.name + " succeeded", spec.succeeded);
                            } else {
                                // The breadcrumb and the report take the error's own message,
                                // while the notification shows what failure_text makes of it.
                                const std::string text = result.error().message();
                                // A copy, since the continuation's captured spec is const; it adds
                                // `error` to the properties the spec prepared, such as `file` and
                                // `delete`.
                                crash::JsonMap failed = spec.failed;
                                failed["error"] = text;
                                record_breadcrumb(spec.failed_name, failed);
                                report_operation_error(spec.key, result.error(), failed);
                                show_notification(spec.notification_title,
                                                  failure_text(result.error()));
                                // Set only by restore_file_with, and there only for a first
                                // attempt at deleting an untracked path; the other operations stop
                                // at the notification.
                                if (spec.nested_repository_retry &&
                                    git::is_nested_repository_error(result.error()))
                                    spec.nested_repository_retry(result.error());
                            }
                            // An operation on all files asks for this even when it failed:
                            // restore_all goes on past errors, so the open file may be among those
                            // already restored or deleted.
                            if (spec.opens_first_file && !spec.file) open_first_file_pending_ = true;
                            after_index_operation(spec.file, editor);
                        });
        // spec was moved into the continuation above, but op is an enumerator, which a move merely
        // copies, so it still reads correctly here.
        keep_operation(spec.op, std::move(task));
    });
}

// --- Index operations ----------------------------------------------------------------------

std::optional<std::string> GitPage::rename_source(const std::string& path) const {
    // Matches the new path of a rename, not the old one. An entry marked Renamed without an old
    // path is passed over, and callers then treat the row as an ordinary file.
    for (const auto& entry : status_entries_)
        if (entry.kind == git::ChangeKind::Renamed && entry.old_path && paths_equal(entry.path, path))
            return entry.old_path;
    return std::nullopt;
}

// A rename is one row but two paths to Git. For old.txt renamed to new.txt this gives new.txt,
// old.txt; staging new.txt alone would leave the removal of old.txt unstaged.
std::vector<std::string> GitPage::row_paths(const std::string& path) const {
    std::vector<std::string> paths{path};
    if (auto old_path = rename_source(path)) paths.push_back(std::move(*old_path));
    return paths;
}

// Goes through the unsaved edits question first. stage_file_now skips it and is meant for callers
// that have already asked, such as the conflict confirmations.
void GitPage::stage_file(const std::string& path) {
    before_staging(path, [this, path] { stage_file_now(path); });
}

void GitPage::stage_file_now(const std::string& path) {
    const std::string text = visible_path(path);
    // The values are positional and must follow the field order of IndexOperationSpec. Texts and
    // records use visible_path, while Git and the diff reload get the path itself. row_paths is
    // evaluated here, before the pool starts, because it reads status_entries_.
    run_index_operation({Operation::StageFile, "Stage file", "Stage file failed", "git.stage_file",
                         "Failed to stage " + text, {{"file", text}}, {}, {{"file", text}}, path,
                         false,
                         [paths = row_paths(path)](const std::string& repo) {
                             return git::stage_files(repo, paths);
                         },
                         nullptr});
}

void GitPage::unstage_file(const std::string& path) {
    const std::string text = visible_path(path);
    // Asks nothing about unsaved edits, as unstaging does not take the file's content from disk.
    // Both sides of a rename are unstaged together, for the same reason they are staged together.
    run_index_operation({Operation::UnstageFile, "Unstage file", "Unstage file failed",
                         "git.unstage_file", "Failed to unstage " + text, {{"file", text}}, {},
                         {{"file", text}}, path, false,
                         [paths = row_paths(path)](const std::string& repo) {
                             return git::unstage_files(repo, paths);
                         },
                         nullptr});
}

// The first attempt, which does not permit deleting a folder that holds a repository; that
// permission is given only by the confirmation inside restore_file_with.
void GitPage::restore_file(const std::string& path, git::ChangeKind kind) {
    restore_file_with(path, kind, false);
}

void GitPage::restore_file_with(const std::string& path, git::ChangeKind kind,
                                bool delete_nested_repository) {
    const std::string text = visible_path(path);
    // An untracked file has no recorded content to go back to, so restoring it means deleting it.
    // The records carry this as `delete` to tell the two apart.
    const bool del = kind == git::ChangeKind::Untracked;
    IndexOperationSpec spec{Operation::RestoreFile,
                            "Restore file",
                            "Restore file failed",
                            "git.restore_file",
                            "Failed to restore " + text,
                            {{"delete", del}, {"file", text}},
                            {{"delete", del}},
                            {{"delete", del}, {"file", text}},
                            path,
                            true,
                            [path, del, delete_nested_repository,
                             old_path = rename_source(path)](const std::string& repo) {
                                // Three ways to restore, in this order: delete an untracked path,
                                // undo a rename using both of its paths, or discard the changes to
                                // a plain file. old_path was looked up when the spec was built, so
                                // the pool does not read status_entries_.
                                if (del)
                                    return git::delete_untracked(repo, path,
                                                                 delete_nested_repository);
                                if (old_path) return git::discard_rename(repo, *old_path, path);
                                return git::discard_file(repo, path);
                            },
                            nullptr};
    // The second attempt gets no retry, so a deletion that fails again ends in a notification
    // instead of asking the same question over and over.
    if (del && !delete_nested_repository) {
        spec.nested_repository_retry = [this, path, kind](const Error& error) {
            ConfirmRequest request;
            request.title = "Delete repository folder?";
            request.message = error.message();
            request.confirm_label = "Delete";
            request.danger = true;
            request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_,
                                  path, kind] {
                // The answer may come after the page is gone, which empties the QPointer, or after
                // another repository was selected, where the same relative path would name a
                // different file.
                if (page && page->selected_repository_ == repo)
                    page->restore_file_with(path, kind, true);
            };
            Q_EMIT confirm_requested(request);
        };
    }
    run_index_operation(std::move(spec));
}

void GitPage::delete_conflicted_file(const std::string& path) {
    const std::string text = visible_path(path);
    // Runs as RestoreFile, so it shares that operation's slot and report key, and the header says
    // "Restoring"; the breadcrumbs and the notification speak of deleting.
    run_index_operation({Operation::RestoreFile,
                         "Delete file",
                         "Delete file failed",
                         "git.restore_file",
                         "Failed to delete " + text,
                         {{"file", text}},
                         {},
                         {{"file", text}},
                         path,
                         true,
                         [path](const std::string& repo) { return git::remove_file(repo, path); },
                         nullptr});
}

void GitPage::stage_all() {
    before_staging(std::nullopt, [this] { stage_all_now(); });
}

// Leaves out the unsaved edits question; stage_all and the confirmations reach it after
// before_staging has dealt with them.
void GitPage::stage_all_now() {
    run_index_operation({Operation::StageAll, "Stage all", "Stage all failed", "git.stage_all",
                         "Stage all failed", {}, {}, {}, std::nullopt, false,
                         [](const std::string& repo) { return git::stage_all(repo); }, nullptr});
}

void GitPage::unstage_all() {
    run_index_operation({Operation::UnstageAll, "Unstage all", "Unstage all failed",
                         "git.unstage_all", "Unstage all failed", {}, {}, {}, std::nullopt, false,
                         [](const std::string& repo) { return git::unstage_all(repo); }, nullptr});
}

void GitPage::restore_all() {
    if (!selected_repository_ || status_entries_.empty()) return;
    // Every entry is attempted; the first failure is the one reported.
    auto work = [entries = status_entries_](const std::string& repo) -> Status {
        std::optional<Error> first;
        for (const auto& entry : entries) {
            // A rename whose old path is unknown is not treated as one here and falls through to
            // discard_file on its new path.
            const bool renamed = entry.kind == git::ChangeKind::Renamed && entry.old_path;
            const Status done = entry.kind == git::ChangeKind::Untracked
                                    ? git::delete_untracked(repo, entry.path)
                                : renamed ? git::discard_rename(repo, *entry.old_path, entry.path)
                                          : git::discard_file(repo, entry.path);
            // With three entries of which the second and third fail, all three are attempted and
            // the second's error is kept.
            if (!done && !first) first = done.error();
        }
        if (first) return std::unexpected(std::move(*first));
        return {};
    };
    // No nested repository retry is given, so a refusal of that kind is reported like any other
    // failure and no question follows.
    run_index_operation({Operation::RestoreAll, "Restore all", "Restore all completed with errors",
                         "git.restore_all", "Restore all failed", {}, {}, {}, std::nullopt, true,
                         std::move(work), nullptr});
}

// --- Confirmations -------------------------------------------------------------------------

void GitPage::confirm_restore_all() {
    // restore_all repeats this test, since the list may have become empty by the time the user
    // answers.
    if (!selected_repository_ || status_entries_.empty()) return;
    // Decides the wording only: the user must learn that untracked files will be deleted, which,
    // unlike discarding tracked changes, leaves no recorded version to return to.
    const bool untracked = std::any_of(
        status_entries_.begin(), status_entries_.end(),
        [](const git::StatusEntry& e) { return e.kind == git::ChangeKind::Untracked; });
    ConfirmRequest request;
    request.title = "Restore all files?";
    request.message = untracked ? "Discard all tracked changes and delete all untracked files?"
                                : "Discard all changes in the repository?";
    request.confirm_label = "Restore all";
    request.danger = true;
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_] {
        if (page && page->selected_repository_ == repo) page->restore_all();
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::confirm_delete_conflicted_file(const std::string& path) {
    ConfirmRequest request;
    request.title = "Delete file?";
    request.message =
        "Delete " + visible_path(path) + " from disk, concluding its conflict with the deletion?";
    request.confirm_label = "Delete";
    request.danger = true;
    // Takes the repository selected when the question was asked and compares it with the one
    // selected at the answer, so a late answer does not delete a file of the same name elsewhere.
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_, path] {
        if (page && page->selected_repository_ == repo) page->delete_conflicted_file(path);
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::confirm_discard_file(const std::string& path, git::ChangeKind kind) {
    const std::string text = visible_path(path);
    ConfirmRequest request;
    // Affects the question only. restore_file receives the same path and kind for a submodule as
    // for a file.
    const bool submodule =
        std::any_of(status_entries_.begin(), status_entries_.end(), [&](const git::StatusEntry& e) {
            return e.is_submodule && paths_equal(e.path, path);
        });
    // Tested before the submodule case, as an untracked entry is deleted by restore_file_with
    // whatever else is known about it.
    if (kind == git::ChangeKind::Untracked) {
        request.title = "Delete file?";
        request.message = "Delete " + text + " from disk?";
        request.confirm_label = "Delete";
    } else if (submodule) {
        // What git restore --recurse-submodules does to it, which is what the restore does.
        request.title = "Restore submodule?";
        request.message =
            "Check out in " + text +
            " the commit this repository records for it, discarding the changes to its files? "
            "Files it does not track stay.";
        request.confirm_label = "Restore";
    } else {
        request.title = "Restore file?";
        request.message = "Discard changes in " + text + "?";
        request.confirm_label = "Restore";
    }
    request.danger = true;
    // An answer given after another repository was opened discards nothing there.
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_, path, kind] {
        if (page && page->selected_repository_ == repo) page->restore_file(path, kind);
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::confirm_stage_all_resolving() {
    // The test for an empty list is needed because all_of is true for an empty range, which would
    // turn a click with no changes into an unstage.
    const bool all_staged =
        !status_entries_.empty() &&
        std::all_of(status_entries_.begin(), status_entries_.end(),
                    [](const git::StatusEntry& e) { return e.stage == git::StageState::Staged; });
    // Makes the control a toggle: with every entry staged it unstages them all, and a single entry
    // that is not fully staged is enough to stage the rest instead.
    if (all_staged) return unstage_all();
    // stage_all_now ends in run_index_operation, which returns at once without a repository, so no
    // question is asked here.
    if (!selected_repository_) return stage_all_now();
    // The unsaved edits first: saved, they may be what resolves the conflicts.
    before_staging(std::nullopt, [this] {
        const bool conflicted =
            std::any_of(status_entries_.begin(), status_entries_.end(),
                        [](const git::StatusEntry& e) { return e.kind == git::ChangeKind::Conflicted; });
        if (conflicted) return ask_stage_all_resolving();
        stage_all_now();
    });
}

// Asks about the conflicts without first looking for any, unlike confirm_stage_all_resolving.
void GitPage::confirm_stage_all_dialog() {
    before_staging(std::nullopt, [this] { ask_stage_all_resolving(); });
}

void GitPage::ask_stage_all_resolving() {
    ConfirmRequest request;
    request.title = "Mark conflicts as resolved?";
    request.message = "Stage all files and mark merge conflicts as resolved?";
    request.confirm_label = "Stage all";
    // Calls stage_all_now rather than stage_all: both callers have already been through
    // before_staging, and the user would otherwise be asked about unsaved edits again.
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_] {
        if (page && page->selected_repository_ == repo) page->stage_all_now();
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::confirm_stage_file_resolving(const std::string& path) {
    before_staging(path, [this, path] {
        // Only an editor showing this very file, saved and free of conflict regions, vouches
        // that the conflicts were resolved.
        if (conflict_resolved_in_editor(path) && !editor_->is_dirty()) return stage_file_now(path);
        ask_stage_file_resolving(path);
    });
}

void GitPage::ask_stage_file_resolving(const std::string& path) {
    ConfirmRequest request;
    request.title = "Mark conflicts as resolved?";
    request.message = "Stage " + visible_path(path) + " and mark its merge conflicts as resolved?";
    request.confirm_label = "Stage";
    request.on_confirm = [page = QPointer<GitPage>(this), repo = selected_repository_, path] {
        if (page && page->selected_repository_ == repo) page->stage_file_now(path);
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::row_stage_toggle(const std::string& path, bool unstage, git::ChangeKind kind) {
    // Checked before the kind, so unstaging a row does not raise the conflict question.
    if (unstage) return unstage_file(path);
    if (kind != git::ChangeKind::Conflicted) return stage_file(path);
    confirm_stage_file_resolving(path);
}

bool GitPage::conflict_resolved_in_editor(const std::string& path) const {
    // Unsaved edits are not considered here: an editor whose text is free of conflicts counts even
    // while it is dirty. Callers that need the file on disk to match must check that too, as
    // confirm_stage_file_resolving does.
    if (!editor_ || history_file_ || !paths_equal(editor_->path(), path) ||
        editor_->is_read_only() || editor_->has_conflicts())
        return false;
    // Only a conflict of the file's text has regions an editor can resolve: a file one side
    // deleted holds none, and is concluded by keeping or deleting it.
    return std::none_of(status_entries_.begin(), status_entries_.end(),
                        [&](const git::StatusEntry& e) {
                            // An entry rules the path out only if it names its conflict sides and
                            // they are neither BothModified nor BothAdded. A path with no such
                            // entry passes, as none_of is true when nothing matches.
                            return paths_equal(e.path, path) && e.conflict &&
                                   *e.conflict != git::ConflictSides::BothModified &&
                                   *e.conflict != git::ConflictSides::BothAdded;
                        });
}

std::vector<std::string> GitPage::conflicts_resolved_in_editor() const {
    std::vector<std::string> paths;
    // Since the page compares against its one open editor, only an entry for that editor's file
    // can qualify; conflicts in other files are left to has_unresolved_conflicts.
    for (const auto& entry : status_entries_)
        if (entry.kind == git::ChangeKind::Conflicted && conflict_resolved_in_editor(entry.path))
            paths.push_back(entry.path);
    return paths;
}

bool GitPage::has_unresolved_conflicts() const {
    // The complement of conflicts_resolved_in_editor: a conflicted entry falls under one or the
    // other, by the same test.
    return std::any_of(status_entries_.begin(), status_entries_.end(), [this](const git::StatusEntry& e) {
        return e.kind == git::ChangeKind::Conflicted && !conflict_resolved_in_editor(e.path);
    });
}

bool GitPage::has_conflict_in(const std::vector<std::string>& paths) const {
    // Unlike has_unresolved_conflicts, this counts a listed conflict even if the open editor has
    // resolved it.
    return std::any_of(status_entries_.begin(), status_entries_.end(), [&](const git::StatusEntry& e) {
        return e.kind == git::ChangeKind::Conflicted && lists_path(paths, e.path);
    });
}

// An empty path stands for all files. `stage` runs whether or not the edits were saved, so the
// flag is ignored, and it may run before this returns or only after the user has answered.
void GitPage::before_staging(const std::optional<std::string>& path, std::function<void()> stage) {
    when_edits_saved_or_left(path,
                             path ? "Save them before staging it?"
                                  : "Save them before staging all files?",
                             "Stage without saving", [stage = std::move(stage)](bool) { stage(); });
}

void GitPage::when_edits_saved_or_left(const std::optional<std::string>& path,
                                       const std::string& question, const std::string& go_on,
                                       std::function<void(bool saved)> proceed) {
    // True when the open editor holds unsaved edits the operation would miss. With a.txt asked
    // about and only b.txt dirty it is false; with no path given, a dirty b.txt makes it true. A
    // file shown from history does not count.
    const bool left_out = editor_ && !history_file_ && editor_->is_dirty() &&
                          (!path || paths_equal(editor_->path(), *path));
    // False here means that nothing was saved because nothing needed saving, not that the user
    // declined.
    if (!left_out) return proceed(false);
    // Weak, so that a pending question does not keep a closed editor alive, and so that the answer
    // can tell whether that same editor is still the open one.
    const std::weak_ptr<OpenFileEditor> asked = editor_;
    when_unsaved_edits_settled(
        [page = QPointer<GitPage>(this), asked, proceed = std::move(proceed)] {
            if (!page) return;
            // Null once the editor has been closed. proceed still runs then, with false, as it
            // does when the page shows a different editor.
            const auto open = asked.lock();
            // Saved when the editor asked about holds no unsaved edit any more.
            proceed(open && open == page->editor_ && !open->is_dirty());
        },
        {}, visible_path(editor_->path()) + " has unsaved changes. " + question, go_on);
}

// --- Branches ------------------------------------------------------------------------------

void GitPage::switch_branch(const git::BranchInfo& branch, std::optional<std::string> failure_title) {
    if (!selected_repository_ || unavailable_) return;
    // Emitted before the returns below, so choosing the current branch or the detached HEAD entry
    // still brings the page into focus.
    Q_EMIT focus_page_requested();
    // The detached HEAD entry is a label for a state, not a branch that can be checked out. A
    // remote branch that happens to bear this name goes on.
    if (!branch.is_remote && branch.name == DETACHED_HEAD_NAME) return;
    // The current branch has no commit yet: there is nothing to check out (git refuses it).
    if (!branch.is_remote && head_status_ && head_status_->branch == branch.name && !can_amend_)
        return;
    // Asked after the choices that lead nowhere, so those do not produce a "Switch branch not
    // started" notice.
    if (refused_while_busy("Switch branch")) return;
    // No status load started before the switch is applied after it.
    ++status_load_generation_;
    const std::string title = failure_title.value_or("Failed to switch to " + branch.name);
    // A checkout of thousands of files takes a while: the header names the branch meanwhile.
    run_operation(Operation::SwitchBranch, "Switching to " + branch.name, [this, repo = *selected_repository_, branch, title] {
        const std::uint64_t run = runs_[index_of(Operation::SwitchBranch)];
        auto editor = editor_;
        auto task =
            fw::spawn_blocking([repo, branch] { return git::checkout_branch(repo, branch); })
                .then(this, [this, run, title, editor](Status result) {
                    // Ended before the notification and the reloads, so these already see a page
                    // that is no longer busy with the switch.
                    finish_operation(Operation::SwitchBranch, run);
                    if (!result) show_notification(title, failure_text(result.error()), BRANCH_SWITCH_NOTIFICATION_ID);
                    // Reloaded after a failure too: the checkout may have changed files before
                    // it stopped, and the busy state must end.
                    reload_status();
                    load_branches();
                    // Only after a success, and on the editor that was open when the switch began;
                    // the captured pointer keeps it alive until then.
                    if (result && editor) editor->reload_diff();
                });
        keep_operation(Operation::SwitchBranch, std::move(task));
    });
}

} // namespace nubex::workspace::git_page
