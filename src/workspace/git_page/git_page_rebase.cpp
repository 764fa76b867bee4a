// The Git page's interactive rebase: its availability, the commits it would rewrite (read on
// the pool), the todo editor in place of the file view, and the rebase itself.

#include <QPointer>

#include "git/branches.h"
#include "git/merge.h"
#include "git/repository.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/interactive_rebase_todo_view.h"

namespace nubex::workspace::git_page {

namespace {

constexpr const char* DISABLED = "Interactive rebase is currently disabled.";

// Where a rebase onto a branch lands: the branch's commit now. None for the other kinds, whose
// commits alone fix where they go (the todo's ids are checked against them when it runs).
std::optional<std::string> onto_target(const std::string& repo, const git::InteractiveRebaseMode& mode) {
    if (mode.kind != git::InteractiveRebaseMode::Kind::OntoBranch) return std::nullopt;
    auto handle = git::open_repository(repo);
    if (!handle) return std::nullopt;
    auto id = git::resolve_branch_commit(handle->get(), mode.branch);
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

struct RebasePlan {
    std::vector<git::RebaseCommit> commits;
    std::optional<std::string> target;
};

// What the rebase left behind, read on the pool right after it.
struct RebaseOutcome {
    bool finished = false;
    std::optional<std::string> conflicted_path;
    std::optional<std::string> stopped_summary;
    std::optional<git::ReplaySummary> summary;
};

} // namespace

bool GitPage::can_start_interactive_rebase() const {
    return !waiting_refuses(git::Asked::InteractiveRebase) && selected_repository_ && can_amend_ &&
           status_entries_.empty() && (!head_status_ || head_status_->branch != "HEAD");
}

std::optional<std::string> GitPage::prepare_interactive_rebase(git::InteractiveRebaseMode mode) {
    if (!selected_repository_) return "No repository selected.";
    if (!can_start_interactive_rebase()) return DISABLED;
    const std::string repo = *selected_repository_;
    auto task = fw::spawn_blocking([repo, mode]() -> Result<RebasePlan> {
                    RebasePlan plan;
                    plan.target = onto_target(repo, mode);
                    auto commits = git::list_interactive_rebase_commits(repo, mode);
                    if (!commits) return std::unexpected(commits.error());
                    plan.commits = std::move(*commits);
                    return plan;
                }).then(this, [this, repo, mode](Result<RebasePlan> plan) {
        if (!selected_repository_ || !paths_equal(*selected_repository_, repo)) return;
        if (!plan) set_status_message("Action failed: " + failure_text(plan.error()));
        else if (plan->commits.empty()) set_status_message("No commits available for interactive rebase.");
        else return start_interactive_rebase(mode, std::move(plan->commits), std::move(plan->target));
        notify();
    });
    rebase_commits_slot_.replace(std::move(task));
    return std::nullopt;
}

void GitPage::start_interactive_rebase(git::InteractiveRebaseMode mode, std::vector<git::RebaseCommit> commits,
                                       std::optional<std::string> target) {
    if (!can_start_interactive_rebase()) {
        set_status_message(DISABLED);
        return notify();
    }
    using interactive_rebase_todo_view::InteractiveRebaseTodoView;
    // The todo holds the commits' full ids as listed now: the rebase runs exactly these, and
    // refuses when the branch moved meanwhile.
    auto* view = new InteractiveRebaseTodoView(
        std::move(mode), commits,
        [page = QPointer<GitPage>(this), target](const git::InteractiveRebaseMode& m,
                                                 const std::vector<git::RebaseTodoEntry>& todo) -> std::optional<std::string> {
            if (!page) return std::nullopt;
            // The editor stays open until the rebase ends: it closes when the rebase is done or
            // stopped, and shows why when it failed.
            return page->run_interactive_rebase(m, todo, target);
        },
        [page = QPointer<GitPage>(this)] {
            if (page) page->close_interactive_rebase();
        },
        this);
    if (interactive_rebase_view_) interactive_rebase_view_->deleteLater();
    interactive_rebase_view_ = view;
    notify();
    Q_EMIT interactive_rebase_focus_requested();
}

void GitPage::close_interactive_rebase() {
    if (!interactive_rebase_view_) return;
    // The editor may be inside its own call to us: it goes once that returned.
    interactive_rebase_view_->deleteLater();
    interactive_rebase_view_ = nullptr;
    notify();
    Q_EMIT focus_content_requested();
}

std::optional<std::string> GitPage::run_interactive_rebase(const git::InteractiveRebaseMode& mode,
                                                           const std::vector<git::RebaseTodoEntry>& todo,
                                                           std::optional<std::string> target) {
    if (!selected_repository_) return "No repository selected.";
    if (!can_start_interactive_rebase()) return DISABLED;
    // The todo editor stays open with the sentence, so the rebase can be started again later.
    if (auto busy = busy_reason()) return busy;
    status_message_.reset();
    auto outcome = std::make_shared<RebaseOutcome>();
    const QPointer<interactive_rebase_todo_view::InteractiveRebaseTodoView> asked = interactive_rebase_view_;
    OperationSpec spec;
    spec.op = Operation::InteractiveRebase;
    spec.name = "Interactive rebase";
    spec.breadcrumbs = false;
    spec.reload_branches = true;
    spec.work = [mode, todo, target, outcome](const std::string& repo, const git::RunControl&) -> Status {
        // The todo was made against the branch as it was then; a branch that moved since would
        // take the commits somewhere the user never saw.
        if (target && onto_target(repo, mode) != target)
            return std::unexpected(Error("Interactive rebase failed: " + mode.branch.name +
                                         " moved since the todo was made"));
        auto rebased = git::interactive_rebase(repo, mode, todo);
        if (rebased) outcome->summary = *rebased;
        const bool in_progress = git::is_rebase_in_progress(repo).value_or(false);
        outcome->conflicted_path = first_conflicted_file(repo);
        if (in_progress)
            if (auto step = git::current_rebase_step(repo); step && *step) outcome->stopped_summary = (*step)->summary;
        outcome->finished = rebased.has_value() && !in_progress;
        // A stop on a conflict or for editing waits for the user; it is no failure.
        if (!rebased && !in_progress && !outcome->conflicted_path)
            return std::unexpected(Error("Interactive rebase failed: " + failure_text(rebased.error())));
        return {};
    };
    spec.on_success = [this, outcome, asked] {
        if (asked && asked == interactive_rebase_view_) close_interactive_rebase();
        if (outcome->finished) {
            note_rebase_finished(outcome->summary);
            status_message_.reset();
            take_back_filled_message();
            if (outcome->summary) show_replay_summary(*outcome->summary);
        }
        if (outcome->conflicted_path) open_file(*outcome->conflicted_path);
        if (outcome->stopped_summary)
            fill_commit_message(FilledFor::Rebase, *outcome->stopped_summary);
        notify();
    };
    spec.on_failure = [this, asked](const Error& error) {
        set_status_message(error.message(), true);
        if (asked && asked == interactive_rebase_view_) asked->show_message(error.message());
        notify();
        return true;
    };
    run_git_operation(std::move(spec));
    return std::nullopt;
}

} // namespace nubex::workspace::git_page
