// The Git page's branch and stash commands that the palette starts: deleting a branch, merging
// and rebasing onto one, skipping a rebase's commit and popping a stash. A command that stops on
// a conflict opens the conflicted file.

#include "workspace/git_page/git_page.h"

#include <QPointer>

#include "core/utf8.h"
#include "git/branches.h"
#include "git/merge.h"
#include "git/stash.h"
#include "workspace/git_page/commit_check.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::git_page {

namespace {

// Where a rebase command left the repository, read on the pool right after it.
struct RebaseStop {
    bool in_progress = false;
    std::optional<std::string> conflicted_file;
    std::optional<git::RebaseStep> step;
};

RebaseStop read_rebase_stop(const std::string& repo) {
    RebaseStop stop;
    // A state that cannot be read counts as finished: the branch is then marked for force push.
    stop.in_progress = git::is_rebase_in_progress(repo).value_or(false);
    stop.conflicted_file = first_conflicted_file(repo);
    if (stop.in_progress) {
        if (auto step = git::current_rebase_step(repo); step && *step)
            stop.step = std::move(**step);
    }
    return stop;
}

// A count of commits: "1 commit", "4 commits".
std::string commits_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " commit" : " commits");
}

// The commits named by their summaries (their short ids when they have none), as name_list
// names files: the first three, then how many more.
std::string commit_names(const std::vector<const git::LeftOutCommit*>& commits) {
    constexpr std::size_t NAMED = 3;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < commits.size() && i < NAMED; ++i)
        names.push_back(commits[i]->summary.empty() ? commits[i]->id.substr(0, 7) : commits[i]->summary);
    if (commits.size() > NAMED) names.push_back(std::to_string(commits.size() - NAMED) + " more");
    return joined_names(names);
}

// "Rebased main onto origin/main: 4 commits applied, 3 left out as already there: c5, c4, c3."
// A rebase that found the branch on its new base already says so as git does.
std::string replay_summary_text(const git::ReplaySummary& summary) {
    const std::string branch = summary.branch.empty() ? "HEAD" : summary.branch;
    if (summary.up_to_date)
        return summary.branch.empty() ? "HEAD is up to date." : "Current branch " + branch + " is up to date.";
    std::string text = summary.kind == git::ReplaySummary::Kind::Rebase
                           ? "Rebased " + branch + " onto " + summary.onto + ": "
                           : "Cherry-picked onto " + branch + ": ";
    text += commits_count(summary.applied) + " applied";
    std::vector<const git::LeftOutCommit*> there, skipped;
    for (const auto& commit : summary.left_out) (commit.already_there ? there : skipped).push_back(&commit);
    if (!there.empty())
        text += ", " + std::to_string(there.size()) + " left out as already there: " + commit_names(there);
    if (!skipped.empty()) text += ", " + std::to_string(skipped.size()) + " skipped: " + commit_names(skipped);
    return text + ".";
}

// The stash as it is listed now: stashes made or dropped since it was listed shift its number.
// It goes by its id (by the number alone when it came without one).
Result<git::StashEntry> current_stash(const std::string& repo, const git::StashEntry& stash) {
    auto stashes = git::list_stashes(repo);
    if (!stashes) return std::unexpected(stashes.error());
    const auto found =
        std::find_if(stashes->begin(), stashes->end(), [&](const git::StashEntry& e) {
            return stash.id.empty() ? e.index == stash.index : e.id == stash.id;
        });
    if (found == stashes->end()) return fail("The stash is no longer there.");
    return *found;
}

} // namespace

void GitPage::delete_branch(const git::BranchInfo& branch) {
    if (!selected_repository_ || unavailable_) return;
    const std::string repo = *selected_repository_;
    // The tip is read first: the question and the notice name it, and the deletion goes ahead
    // only while the branch still points there.
    auto task = fw::spawn_blocking([repo, branch] {
                    return git::branch_tip(repo, branch);
                }).then(this, [this, repo, branch](Result<git::BranchTip> tip) {
        if (selected_repository_ != repo) return;
        if (!tip) return show_notification("Delete branch failed", failure_text(tip.error()));
        if (!branch.is_remote && tip->held_elsewhere) return run_branch_deletion(branch, *tip);
        std::string commit = tip->short_id;
        if (!tip->summary.empty()) commit += " \u201C" + tip->summary + "\u201D";
        ConfirmRequest request;
        if (branch.is_remote) {
            const auto slash = branch.name.find('/');
            request.title = "Delete remote branch " + branch.name + "?";
            request.message = "This deletes it on " + branch.name.substr(0, slash) +
                              " for everyone. Its tip is " + commit +
                              (tip->held_elsewhere ? "." : ", on no other branch here.");
        } else {
            request.title = "Delete branch " + branch.name + "?";
            request.message = "Its tip, " + commit + ", is on no other branch.";
        }
        request.confirm_label = "Delete branch";
        request.danger = true;
        request.on_confirm = [page = QPointer<GitPage>(this), repo, branch, tip = *tip] {
            if (page && page->selected_repository_ == repo) page->run_branch_deletion(branch, tip);
        };
        Q_EMIT confirm_requested(request);
    });
    branch_tip_slot_.replace(std::move(task));
}

void GitPage::run_branch_deletion(const git::BranchInfo& branch, const git::BranchTip& tip) {
    run_palette_operation(
        "Delete branch", "Deleting " + branch.name, "Delete branch failed",
        [branch, id = tip.id](const std::string& repo, const git::RunControl& control) {
            return git::delete_branch(repo, branch, control, id);
        },
        [this, branch, short_id = tip.short_id] {
            // As git says it: the id is what it takes to make the branch again.
            show_notice(NoticeKind::Success, "Branch deleted",
                        "Deleted " + std::string(branch.is_remote ? "remote branch " : "branch ") +
                            branch.name + " (was " + short_id + ").");
        });
}

void GitPage::show_replay_summary(const git::ReplaySummary& summary) {
    const bool rebase = summary.kind == git::ReplaySummary::Kind::Rebase;
    // Something left out is worth a look: the notice stays until it is closed.
    show_notice(summary.left_out.empty() ? NoticeKind::Success : NoticeKind::Warning,
                summary.up_to_date ? "Already up to date"
                : rebase           ? "Rebase finished"
                                   : "Cherry-pick finished",
                replay_summary_text(summary));
}

void GitPage::note_rebase_finished(const std::optional<git::ReplaySummary>& finished) {
    if (!finished || !finished->history_kept) force_push_pending_ = true;
}

void GitPage::rebase_branch(const git::BranchInfo& branch) {
    RebaseCommand command;
    command.name = "Rebase";
    command.running = "Rebasing onto " + branch.name;
    command.conflict_breadcrumb = "Rebase has conflicts";
    command.key = "git.rebase";
    command.failure_title = "Rebase failed";
    command.properties = {{"target_branch", branch.name}};
    command.work = [branch](const std::string& repo,
                            const git::RunControl&) -> Result<std::optional<git::ReplaySummary>> {
        auto rebased = git::rebase_onto(repo, branch);
        if (!rebased) return std::unexpected(std::move(rebased).error());
        return std::optional<git::ReplaySummary>(std::move(*rebased));
    };
    run_rebase_command(std::move(command));
}

void GitPage::skip_rebase() {
    RebaseCommand command;
    command.name = "Skip rebase";
    command.running = "Skipping the commit";
    command.conflict_breadcrumb = "Skip rebase blocked by conflicts";
    command.key = "git.rebase.skip";
    command.failure_title = "Action failed";
    command.work = [](const std::string& repo, const git::RunControl& control) {
        return git::skip_rebase(repo, control);
    };
    run_rebase_command(std::move(command));
}

void GitPage::confirm_skip_rebase() {
    if (!selected_repository_ || !rebase_in_progress_) return;
    const std::string repo = *selected_repository_;
    // The commit is read as the question is asked: the one git would leave out now.
    auto task = fw::spawn_blocking([repo] {
                    return git::current_rebase_step(repo);
                }).then(this, [this, repo](Result<std::optional<git::RebaseStep>> step) {
        if (selected_repository_ != repo || !rebase_in_progress_) return;
        std::string commit = "The commit the rebase stopped at";
        if (step && *step) {
            commit = (*step)->commit_id.substr(0, 7);
            if ((*step)->summary) commit += " \u201C" + *(*step)->summary + "\u201D";
        }
        const std::string branch =
            rebase_branch_ ? *rebase_branch_ : std::string("the rebased branch");
        ConfirmRequest request;
        request.title = "Skip this commit?";
        request.message = commit + " is left out of " + branch +
                          ", and the rebase goes on without it. Only the reflog keeps it then.";
        request.confirm_label = "Skip this commit";
        request.danger = true;
        request.on_confirm = [page = QPointer<GitPage>(this), repo] {
            if (page && page->selected_repository_ == repo && page->rebase_in_progress_)
                page->skip_rebase();
        };
        Q_EMIT confirm_requested(request);
    });
    skip_question_slot_.replace(std::move(task));
}

void GitPage::run_rebase_command(RebaseCommand command) {
    if (!selected_repository_ || refused_while_busy(command.name)) return;
    record_breadcrumb(command.name + " started", command.properties);
    auto stop = std::make_shared<RebaseStop>();
    auto summary = std::make_shared<std::optional<git::ReplaySummary>>();
    OperationSpec spec;
    spec.op = Operation::PaletteCommand;
    spec.name = command.name;
    spec.running = command.running;
    spec.breadcrumbs = false;
    spec.failure_title = command.failure_title;
    spec.reload_branches = true;
    spec.work = [work = command.work, stop, summary](const std::string& repo,
                                                     const git::RunControl& control) -> Status {
        auto done = work(repo, control);
        *stop = read_rebase_stop(repo);
        if (!done) return std::unexpected(std::move(done).error());
        *summary = std::move(*done);
        return {};
    };
    // A stop on a conflict waits for the user: the conflicted file opens and the message holds
    // the summary of the commit being applied.
    const auto stopped_on_conflict = [this, command, stop](crash::JsonMap props) {
        props["file"] = visible_path(*stop->conflicted_file);
        report_expected_error(command.key, "conflict", props);
        record_breadcrumb(command.conflict_breadcrumb, props);
        rebase_in_progress_ = stop->in_progress;
        if (stop->step) {
            rebase_step_commit_ = stop->step->commit_id;
            const std::string summary(utf8::trim_whitespace(stop->step->summary.value_or("")));
            if (!summary.empty()) fill_commit_message(FilledFor::Rebase, summary);
        }
        open_file(*stop->conflicted_file);
    };
    spec.on_success = [this, command, stop, stopped_on_conflict, summary] {
        if (stop->in_progress && stop->conflicted_file)
            return stopped_on_conflict(command.properties);
        if (!stop->in_progress) note_rebase_finished(*summary);
        record_breadcrumb(command.name + " succeeded", command.properties);
        if (*summary) show_replay_summary(**summary);
    };
    spec.on_failure = [this, command, stop, stopped_on_conflict](const Error& error) {
        if (git::is_nothing_left_error(error)) {
            ask_to_skip_emptied_commit(error);
            return true;
        }
        crash::JsonMap props = command.properties;
        props["error"] = error.message();
        if (stop->conflicted_file) {
            stopped_on_conflict(std::move(props));
            return true;
        }
        record_breadcrumb(command.name + " failed", props);
        report_operation_error(command.key, error, props);
        return false;
    };
    run_git_operation(std::move(spec));
}

void GitPage::merge_branch(const git::BranchInfo& branch, bool jump_to_conflict,
                           std::string failure_title) {
    const std::string target = branch.name;
    if (refused_while_busy("Merge")) return;
    record_breadcrumb("Merge started", {{"target_branch", target}});
    struct Merged {
        std::optional<std::string> conflicted_file;
        std::optional<git::MergeOutcome> outcome;
        // The branch merged into, read as the merge starts (it may wait behind another
        // operation); none when it cannot be read.
        std::optional<std::string> current;
    };
    auto merged = std::make_shared<Merged>();
    OperationSpec spec;
    spec.op = Operation::PaletteCommand;
    spec.name = "Merge";
    spec.running = "Merging " + target;
    spec.breadcrumbs = false;
    spec.failure_title = std::move(failure_title);
    spec.reload_branches = true;
    spec.work = [branch, merged](const std::string& repo, const git::RunControl&) -> Status {
        if (auto head = git::head_branch_status(repo)) merged->current = head->branch;
        auto outcome = git::merge_branch(repo, branch);
        if (!outcome) {
            merged->conflicted_file = first_conflicted_file(repo);
            return std::unexpected(std::move(outcome).error());
        }
        merged->outcome = *outcome;
        return {};
    };
    spec.on_success = [this, target, merged] {
        record_breadcrumb("Merge succeeded", {{"target_branch", target}});
        if (merged->outcome == git::MergeOutcome::UpToDate) {
            const std::string current = merged->current.value_or("The current branch");
            show_notice(NoticeKind::Success, "Already up to date",
                        current + " already has every commit of " + target + ".");
        }
    };
    spec.on_failure = [this, target, merged, jump_to_conflict](const Error& error) {
        crash::JsonMap props{{"target_branch", target}, {"error", error.message()}};
        if (!merged->conflicted_file) {
            record_breadcrumb("Merge failed", props);
            report_operation_error("git.merge", error, props);
            return false;
        }
        merge_in_progress_ = true;
        rebase_in_progress_ = false;
        props["file"] = visible_path(*merged->conflicted_file);
        report_expected_error("git.merge", "conflict", props);
        record_breadcrumb("Merge has conflicts", props);
        const std::string current =
            merged->current ? *merged->current : head_status_ ? head_status_->branch : "HEAD";
        fill_commit_message(FilledFor::Merge, "Merge branch '" + target + "' into " + current);
        open_file(*merged->conflicted_file, jump_to_conflict);
        return true;
    };
    run_git_operation(std::move(spec));
}

void GitPage::drop_stash(const git::StashEntry& stash) {
    if (!selected_repository_ || unavailable_) return;
    const std::string name = "stash@{" + std::to_string(stash.index) + "}";
    ConfirmRequest request;
    request.title = "Drop " + name + "?";
    std::string what = "\u201C" + stash.message + "\u201D";
    if (!stash.id.empty()) what += " (" + stash.id.substr(0, 7) + ")";
    request.message = "Its changes, " + what + ", are deleted with it.";
    request.confirm_label = "Drop stash";
    request.danger = true;
    request.on_confirm = [page = QPointer<GitPage>(this), repo = *selected_repository_, stash] {
        if (!page || page->selected_repository_ != repo) return;
        auto dropped = std::make_shared<std::uint64_t>(stash.index);
        page->run_palette_operation(
            "Drop stash", "Dropping the stash", "Drop stash failed",
            [stash, dropped](const std::string& repo, const git::RunControl&) -> Status {
                auto current = current_stash(repo, stash);
                if (!current) return std::unexpected(current.error());
                *dropped = current->index;
                return git::stash_drop(repo, current->index);
            },
            [page, stash, dropped] {
                // The id is what it takes to apply it again; the whole of it, as git gives it:
                // git stash reads a short id of digits alone as a stash index.
                if (page)
                    page->show_notice(NoticeKind::Success, "Stash dropped",
                                      "Dropped stash@{" + std::to_string(*dropped) + "}" +
                                          (stash.id.empty() ? "" : " (was " + stash.id + ")") + ".");
            });
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::show_conflict_stop(const ConflictStop& stop, const std::string& title, const std::string& message,
                                 NoticeState state, const std::string& key, const std::string& breadcrumb,
                                 crash::JsonMap properties) {
    if (stop.files.empty()) return;
    if (!key.empty()) {
        properties["file"] = visible_path(stop.files.front());
        report_expected_error(key, "conflict", properties);
        record_breadcrumb(breadcrumb, properties);
    }
    // The state is the one the operation left: the reload after it reads it.
    state.read = true;
    show_notice(NoticeKind::Warning, title, message, std::move(state));
    open_file(stop.files.front(), true);
}

void GitPage::apply_stash(const git::StashEntry& stash) {
    run_stash_apply(stash, false);
}

void GitPage::pop_stash(const git::StashEntry& stash) {
    run_stash_apply(stash, true);
}

void GitPage::run_stash_apply(const git::StashEntry& stash, bool drop) {
    // git applies what it can and leaves the conflicts in the files; a pop that stopped on them
    // keeps the stash too, so it is read where git left them.
    auto stop = std::make_shared<ConflictStop>();
    auto applied_id = std::make_shared<std::string>();
    run_palette_operation(
        drop ? "Pop stash" : "Apply stash", drop ? "Popping the stash" : "Applying the stash",
        drop ? "Pop stash failed" : "Apply stash failed",
        [stash, drop, stop, applied_id](const std::string& repo,
                                        const git::RunControl& control) -> Status {
            auto current = current_stash(repo, stash);
            if (!current) return std::unexpected(current.error());
            *applied_id = current->id;
            Status applied = drop ? git::stash_pop(repo, current->index, control)
                                  : git::stash_apply(repo, current->index, control);
            if (applied) *stop = read_conflict_stop(repo);
            return applied;
        },
        [this, stop, drop, applied_id] {
            const std::string files = name_list(stop->files);
            if (drop) {
                // It tells that the stash is still there, until it is not.
                show_conflict_stop(*stop, "Stash kept",
                                   "Its changes stopped on conflicts in " + files +
                                       ", so the stash was kept. Resolve them, then drop the stash.",
                                   {[id = *applied_id](const GitPage& page) {
                                       return std::find(page.stash_ids_.begin(), page.stash_ids_.end(), id) !=
                                              page.stash_ids_.end();
                                   }});
            } else {
                show_conflict_stop(*stop, "Stash applied with conflicts",
                                   "Resolve the conflicts in " + files + ". The stash is kept.",
                                   {[files = stop->files](const GitPage& page) { return page.has_conflict_in(files); }});
            }
        });
}

void GitPage::cherry_pick_commits(std::vector<std::string> commits) {
    struct Picked {
        ConflictStop stop;
        git::ReplaySummary summary;
        std::vector<std::string> not_picked; // after a stop, the commits it did not come to
    };
    auto picked = std::make_shared<Picked>();
    OperationSpec spec;
    spec.op = Operation::PaletteCommand;
    spec.name = "Cherry pick";
    spec.running = "Cherry-picking";
    spec.breadcrumbs = false;
    spec.failure_title = "Cherry-pick failed";
    spec.reload_branches = true;
    // One commit at a time, so that a stop knows which of them it did not come to.
    spec.work = [commits = std::move(commits), picked](const std::string& repo, const git::RunControl&) -> Status {
        if (commits.empty()) return status_of(git::cherry_pick(repo, commits));
        for (std::size_t i = 0; i < commits.size(); ++i) {
            auto one = git::cherry_pick(repo, {commits[i]});
            if (!one) {
                picked->stop = read_conflict_stop(repo);
                picked->not_picked.assign(commits.begin() + static_cast<std::ptrdiff_t>(i) + 1, commits.end());
                return std::unexpected(std::move(one).error());
            }
            picked->summary.kind = one->kind;
            picked->summary.branch = one->branch;
            picked->summary.applied += one->applied;
            picked->summary.left_out.insert(picked->summary.left_out.begin(), one->left_out.begin(),
                                            one->left_out.end());
        }
        return {};
    };
    spec.on_success = [this, picked] { show_replay_summary(picked->summary); };
    // The commit that finishes it takes the picked commit's message, which the next read puts
    // in the box.
    spec.on_failure = [this, picked](const Error& error) {
        if (picked->stop.files.empty()) return false;
        std::string message = "Resolve the conflicts in " + name_list(picked->stop.files) +
                              ", then commit to finish the cherry-pick.";
        if (!picked->not_picked.empty()) message += " Not picked: " + name_list(picked->not_picked) + ".";
        show_conflict_stop(picked->stop, "Cherry-pick stopped on conflicts", message,
                           {[](const GitPage& page) { return page.cherry_pick_.has_value(); }},
                           "git.cherry_pick", "Cherry-pick has conflicts", {{"error", error.message()}});
        return true;
    };
    run_git_operation(std::move(spec));
}

} // namespace nubex::workspace::git_page
