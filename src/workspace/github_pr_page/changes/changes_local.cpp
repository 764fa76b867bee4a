// The local clone of the pull request's repository: finding it (the active repository, else
// the recent ones), judging it against the pull request, bringing it onto the pull request's
// branch and head without losing work, and showing its unchanged files.

#include "workspace/github_pr_page/changes/changes_model.h"

#include <filesystem>

#include <QPointer>

#include "core/text_case.h"
#include "core/utf8.h"
#include "editor/editor.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "git/branches.h"
#include "git/head_files.h"
#include "git/pull_request_branch.h"
#include "git/remote_repository.h"
#include "git/stash.h"
#include "git/status.h"
#include "workspace/config/config.h"
#include "workspace/config/file_kind.h"
#include "workspace/git_page/file_preview.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

namespace {

namespace fs = std::filesystem;

// The clone as its repository says it is now (each read failing alone leaves its field empty).
// `known`: the repository the clone was matched to before a branch operation, which leaves its
// remotes as they were; it stands in when no remote address reads as GitHub's now.
ActiveLocalRepo
read_local_project(const std::string& path, std::optional<std::string> branch,
                   const std::optional<api::GithubRepository>& known = std::nullopt) {
    ActiveLocalRepo p;
    p.repo_path = path;
    if (auto remote = git::github_remote_repository(path); remote && *remote) {
        p.github_owner = (*remote)->owner;
        p.github_repo = (*remote)->name;
    } else if (known) {
        p.github_owner = known->owner;
        p.github_repo = known->repo;
    }
    if (branch) {
        p.branch = std::move(branch);
    } else if (auto status = git::head_branch_status(path)) {
        p.branch = status->branch;
    }
    if (auto head = git::head_commit_sha(path); head && *head) p.head_sha = **head;
    if (auto entries = git::list_status_entries(path)) p.has_changes = !entries->empty();
    return p;
}

bool same_path(const std::string& a, const std::string& b) {
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// Stashes the clone's tracked and untracked changes under git's usual message; gives the new
// entry's name ("stash@{0}: On main: WIP on main: 1a2b3c4 Summary").
Result<std::string> stash_local_changes(const std::string& path) {
    auto message = git::default_stash_message(path);
    auto stashed = git::stash_push(path, true, message ? std::optional(*message) : std::nullopt);
    if (!stashed) return std::unexpected(stashed.error());
    auto entries = git::list_stashes(path);
    if (!entries || entries->empty()) return std::string("stash@{0}");
    return "stash@{0}: " + entries->front().message;
}

// What a failed git step shows: its message, and what git or libgit2 said when that differs.
std::string failure_text(const Error& error) {
    const Error* root = &error;
    while (root->cause())
        root = root->cause();
    if (root == &error || root->message().empty() || root->message() == error.message())
        return error.message();
    return error.message() + "\n" + root->message();
}

// The clone as its repository stands at the moment a hand-off acts on it: the snapshot the Git
// page published last may be older than what the user did in a terminal since.
struct CloneNow {
    std::optional<std::string> branch; // "HEAD" when detached; none when unreadable
    git::WaitingOperation operation = git::WaitingOperation::None;
    bool conflicted = false;
    std::optional<std::string> head_sha;
};

// Each read failing alone leaves its field as if nothing stood in the way: git's own steps
// still refuse what they cannot do. `with_conflicts`: the status is read for conflicted files.
CloneNow read_clone_now(const std::string& path, bool with_conflicts) {
    CloneNow now;
    if (auto status = git::head_branch_status(path)) now.branch = status->branch;
    if (auto operation = git::waiting_operation(path)) now.operation = *operation;
    if (with_conflicts) {
        if (auto entries = git::list_status_entries(path)) {
            for (const auto& entry : *entries)
                if (entry.kind == git::ChangeKind::Conflicted) now.conflicted = true;
        }
    }
    if (auto head = git::head_commit_sha(path); head && *head) now.head_sha = **head;
    return now;
}

// Why the clone cannot be handed over to work on the pull request's branch `pr_branch` now, in
// one sentence: it waits in an operation of its own (a merge on another branch, a rebase, a
// cherry-pick, a revert, patches being applied) or holds another branch's conflicted files.
// A merge on the pull request's branch and that branch's conflicted files are its own work,
// which the Git page resolves. None when nothing stands in the way.
std::optional<std::string> busy_refusal(const CloneNow& now, const std::string& pr_branch) {
    const bool on_pr_branch = now.branch == pr_branch;
    const char* operation = nullptr;
    switch (now.operation) {
    case git::WaitingOperation::None:
        if (!now.conflicted || on_pr_branch) return std::nullopt;
        break;
    case git::WaitingOperation::Merge:
        if (on_pr_branch) return std::nullopt;
        operation = "a merge";
        break;
    case git::WaitingOperation::Rebase:
        operation = "a rebase";
        break;
    case git::WaitingOperation::CherryPick:
        operation = "a cherry-pick";
        break;
    case git::WaitingOperation::Revert:
        operation = "a revert";
        break;
    case git::WaitingOperation::ApplyMailbox:
        operation = "applying patches";
        break;
    }
    const std::string where =
        now.branch && *now.branch != "HEAD" ? " on " + *now.branch : std::string();
    if (!operation)
        return "The local clone has conflicted files" + where +
               ": resolve them before working on this pull request's branch.";
    return std::string("The local clone is in the middle of ") + operation + where +
           ": finish or abort it before working on this pull request's branch.";
}

// The clone is on another branch than the pull request's.
std::string not_on_pr_branch(const CloneNow& now) {
    if (!now.branch || *now.branch == "HEAD")
        return "The local clone is not on this pull request's branch.";
    return "The local clone is on " + *now.branch + ", not on this pull request's branch.";
}

} // namespace

// ---- judging the clone ----------------------------------------------------------------------

bool GithubPrChanges::matches_pull_request(const ActiveLocalRepo& project) const {
    if (!page_.details_ || !project.github_owner || !project.github_repo) return false;
    const api::GithubRepository& id =
        page_.details_->head_repository.value_or(page_.details_->repository);
    return text_case::equal_ignoring_ascii_case(*project.github_owner, id.owner) &&
           text_case::equal_ignoring_ascii_case(*project.github_repo, id.repo);
}

bool GithubPrChanges::can_stash_local_changes(const std::string& path, bool has_changes) {
    if (!has_changes) return false;
    // A merge or a rebase in progress, or a conflicted file, cannot be stashed: git refuses.
    if (auto merging = git::is_merge_in_progress(path); merging && *merging) return false;
    if (auto rebasing = git::is_rebase_in_progress(path); rebasing && *rebasing) return false;
    if (auto entries = git::list_status_entries(path)) {
        for (const auto& entry : *entries)
            if (entry.kind == git::ChangeKind::Conflicted) return false;
    }
    return true;
}

std::optional<ActiveLocalRepo> GithubPrChanges::local_project_for_pr() const {
    if (!page_.details_) return std::nullopt;
    auto active = ActiveLocalRepoStore::get(page_.stores_);
    if (!active || !matches_pull_request(*active)) return std::nullopt;
    return active;
}

LocalProjectInfo GithubPrChanges::local_project() const {
    LocalProjectInfo info;
    if (page_.selected_commit_sha_ || !page_.details_) return info;
    auto clone = local_project_for_pr();
    if (!clone) clone = recent_local_project_;
    if (!clone) return info;
    info.path = clone->repo_path;
    info.has_changes = clone->has_changes;
    if (!clone->branch || *clone->branch != page_.details_->head_ref_name) {
        info.state = LocalProjectState::OtherBranch;
        info.branch = clone->branch;
        return info;
    }
    if (!clone->head_sha) return info;
    if (*clone->head_sha == page_.details_->head_sha)
        info.state = LocalProjectState::AtPrHead;
    else
        info.state = clone->has_changes ? LocalProjectState::PrBranchNotAtHeadWithChanges
                                        : LocalProjectState::PrBranchNotAtHead;
    return info;
}

bool GithubPrChanges::local_project_ready() const {
    return page_.show_unchanged_files_ && local_project().state == LocalProjectState::AtPrHead;
}

void GithubPrChanges::resolve_local_project() {
    // The active repository, once it is this pull request's clone, is the one used: a search
    // among the recent ones still running would only bring an answer nobody reads.
    if (page_.details_ && local_project_for_pr()) return drop_local_project_search();
    const std::optional<api::GithubRepository> head_repository =
        page_.details_ ? page_.details_->head_repository.value_or(page_.details_->repository)
                       : std::optional<api::GithubRepository>();
    const std::string wanted =
        head_repository ? head_repository->owner + "/" + head_repository->repo : std::string();
    // A search still running for the same head repository answers for these details too; one
    // for another (a refresh that moved the head) is dropped.
    if (local_project_task_.is_pending() && wanted == local_project_search_for_) return;
    local_project_task_.cancel();
    recent_local_project_.reset();
    page_.local_project_resolved_ = false;
    if (!head_repository) return;
    auto active = ActiveLocalRepoStore::get(page_.stores_);
    std::optional<std::string> active_path;
    if (active) active_path = active->repo_path;
    const api::GithubRepository id = *head_repository;
    local_project_search_for_ = wanted;
    local_project_task_ =
        fw::spawn_blocking([id, active_path]() -> std::optional<ActiveLocalRepo> {
            for (const auto& path : config::load_recent_repositories()) {
                if (active_path && same_path(path, *active_path)) continue;
                std::error_code ec;
                if (!fs::is_directory(path, ec)) continue;
                ActiveLocalRepo project = read_local_project(path, std::nullopt);
                if (project.github_owner && project.github_repo &&
                    text_case::equal_ignoring_ascii_case(*project.github_owner, id.owner) &&
                    text_case::equal_ignoring_ascii_case(*project.github_repo, id.repo))
                    return project;
            }
            return std::nullopt;
        }).then(this, [this, load = page_.load_generation_](std::optional<ActiveLocalRepo> found) {
            // A search for another pull request is dropped with its task; this checks anyway.
            if (load != page_.load_generation_) return;
            local_project_task_ = {};
            page_.local_project_resolved_ = true;
            recent_local_project_ = std::move(found);
            notify();
        });
}

void GithubPrChanges::drop_local_project_search() {
    local_project_task_.cancel();
    recent_local_project_.reset();
    page_.local_project_resolved_ = false;
}

void GithubPrChanges::on_active_repository_changed() {
    // An active repository that is this pull request's clone ends any search. Otherwise a search
    // still running goes on: its clone stands in when the active repository is no longer this
    // pull request's. With no clone known and none searched for, one is looked up.
    if (page_.details_ && local_project_for_pr()) {
        drop_local_project_search();
    } else if (!page_.selected_commit_sha_ && page_.details_ && !page_.local_project_resolved_ &&
               !local_project_task_.is_pending()) {
        resolve_local_project();
    }
    notify();
}

void GithubPrChanges::remember_local_project(const ActiveLocalRepo& project) {
    if (page_.details_ && matches_pull_request(project)) {
        recent_local_project_ = project;
        page_.local_project_resolved_ = true;
    } else {
        recent_local_project_.reset();
        page_.local_project_resolved_ = false;
    }
}

void GithubPrChanges::refresh_active_repo_snapshot(const ActiveLocalRepo& project) {
    auto active = ActiveLocalRepoStore::get(page_.stores_);
    if (active && same_path(active->repo_path, project.repo_path))
        ActiveLocalRepoStore::set(page_.stores_, project);
}

// ---- the branch operations ------------------------------------------------------------------

namespace {

// What a branch operation brings back: the clone as it is now, and the stash it made; or, when
// the clone was busy with an operation of its own, the sentence that says so (nothing was done).
struct BranchOutcome {
    ActiveLocalRepo project;
    std::optional<std::string> stash;
    std::optional<std::string> refused;
};

} // namespace

struct GithubPrChanges::BranchResult {
    Result<BranchOutcome> outcome;
};

void GithubPrChanges::switch_to_pr_branch() {
    if (checking_out_branch_) return;
    const LocalProjectInfo clone = local_project();
    if (clone.state != LocalProjectState::OtherBranch) return;
    if (!clone.has_changes) return checkout_pr_branch(false, std::nullopt);
    // Stashing is offered only when git can stash; otherwise the switch tells why it refuses.
    when_stash_known(clone.path, true, [this](bool can_stash) {
        if (can_stash)
            confirm_stash_before_switch(std::nullopt);
        else
            checkout_pr_branch(false, std::nullopt);
    });
}

std::optional<LocalBranchTarget> GithubPrChanges::branch_target(const std::string& path) const {
    if (!page_.details_) return std::nullopt;
    const auto& d = *page_.details_;
    return LocalBranchTarget{path, d.head_ref_name, d.head_repository.value_or(d.repository),
                             d.head_sha};
}

std::optional<GitPageHandOff> GithubPrChanges::hand_off(bool immediate) const {
    if (!page_.details_) return std::nullopt;
    return GitPageHandOff{immediate, page_.details_->base_ref_name};
}

std::function<void()> GithubPrChanges::for_this_pull_request(std::function<void(GithubPrChanges&)> act) {
    return [self = QPointer<GithubPrChanges>(this), load = page_.load_generation_,
            act = std::move(act)] {
        if (self && load == self->page_.load_generation_) act(*self);
    };
}

void GithubPrChanges::open_pr_branch_in_git_page() {
    if (!page_.details_ || !needs_local_branch_work(page_.merge_readiness_, page_.checks_)) return;
    const LocalProjectInfo clone = local_project();
    switch (clone.state) {
    case LocalProjectState::Unavailable:
        return;
    case LocalProjectState::OtherBranch:
        if (!clone.has_changes) return checkout_pr_branch(false, hand_off(false));
        // Changes that cannot be stashed (a merge or a rebase of that other branch under way)
        // leave the clone where it is: the switch says why, and the Git page does not open on
        // the other branch's work.
        return when_stash_known(clone.path, true, [this](bool can_stash) {
            if (can_stash)
                confirm_stash_before_switch(hand_off(false));
            else
                checkout_pr_branch(false, hand_off(false));
        });
    case LocalProjectState::PrBranchNotAtHead:
        return start_update_to_pr_head(false, hand_off(true));
    case LocalProjectState::AtPrHead:
    case LocalProjectState::PrBranchNotAtHeadWithChanges:
        break;
    }
    const bool changes =
        clone.has_changes || clone.state == LocalProjectState::PrBranchNotAtHeadWithChanges;
    when_stash_known(clone.path, changes, [this, path = clone.path](bool can_stash) {
        const auto target = branch_target(path);
        const auto h = hand_off(true);
        if (!target || !h) return;
        if (!can_stash) return finish_local_branch_change(*h, path);
        // The question's answer acts on the clone and the branch it was asked about.
        Q_EMIT confirm_requested(stash_before_git_page_dialog(),
                                 for_this_pull_request([target = *target, h](GithubPrChanges& c) {
                                     // Stashed, then brought to the pull request's head
                                     // (nothing to do when it is there).
                                     c.start_update(target, true, h);
                                 }));
    });
}

void GithubPrChanges::when_stash_known(const std::string& path, bool has_changes,
                                       std::function<void(bool)> then) {
    // The status read runs on the pool; its answer is for this pull request only.
    stash_check_slot_.replace(fw::spawn_blocking([path, has_changes] {
                                  return can_stash_local_changes(path, has_changes);
                              })
                                  .then(this, [this, load = page_.load_generation_,
                                               then = std::move(then)](bool can_stash) {
                                      if (load == page_.load_generation_) then(can_stash);
                                  }));
}

void GithubPrChanges::confirm_stash_before_switch(std::optional<GitPageHandOff> hand_off) {
    const auto target = branch_target(local_project().path);
    if (!target) return;
    Q_EMIT confirm_requested(stash_before_switch_dialog(target->branch),
                             for_this_pull_request([target = *target, hand_off](GithubPrChanges& c) {
                                 c.start_checkout(target, true, hand_off);
                             }));
}

void GithubPrChanges::checkout_pr_branch(bool stash, std::optional<GitPageHandOff> hand_off) {
    const LocalProjectInfo clone = local_project();
    if (clone.state != LocalProjectState::OtherBranch) return;
    if (const auto target = branch_target(clone.path)) start_checkout(*target, stash, hand_off);
}

void GithubPrChanges::start_checkout(const LocalBranchTarget& target, bool stash,
                                     std::optional<GitPageHandOff> hand_off) {
    if (checking_out_branch_ || !page_.details_) return;
    checking_out_branch_ = true;
    local_project_error_.reset();
    local_branch_error_.reset();
    notify();
    const git::PullRequestBranch branch{
        target.branch, git::GithubRemoteRepository{target.repository.owner, target.repository.repo}};
    const std::optional<api::GithubRepository> known = target.repository;
    checkout_slot_.replace(
        fw::spawn_blocking([path = target.path, branch, stash, known]() -> BranchResult {
            BranchOutcome out;
            if (auto busy = busy_refusal(read_clone_now(path, true), branch.branch)) {
                out.refused = std::move(busy);
                return {std::move(out)};
            }
            if (stash) {
                auto made = stash_local_changes(path);
                if (!made) return {std::unexpected(made.error())};
                out.stash = std::move(*made);
            }
            // Refuses while changes are open, never moves a branch of the user's.
            if (auto switched = git::switch_to_pull_request_branch(path, branch); !switched)
                return {std::unexpected(switched.error())};
            out.project = read_local_project(path, branch.branch, known);
            return {std::move(out)};
        })
            .then(this,
                  [this, path = target.path, hand_off](BranchResult result) {
                      on_branch_result(std::move(result), path, hand_off, false);
                  }),
        [this] { checking_out_branch_ = false; });
}

void GithubPrChanges::start_update_to_pr_head(bool stash, std::optional<GitPageHandOff> hand_off) {
    const LocalProjectInfo clone = local_project();
    if (clone.state != LocalProjectState::AtPrHead &&
        clone.state != LocalProjectState::PrBranchNotAtHead &&
        clone.state != LocalProjectState::PrBranchNotAtHeadWithChanges)
        return;
    update_to_pr_head(clone.path, stash, hand_off);
}

void GithubPrChanges::update_to_pr_head(const std::string& path, bool stash,
                                        std::optional<GitPageHandOff> hand_off) {
    if (const auto target = branch_target(path)) start_update(*target, stash, hand_off);
}

void GithubPrChanges::start_update(const LocalBranchTarget& target, bool stash,
                                   std::optional<GitPageHandOff> hand_off) {
    if (updating_to_head_ || !page_.details_) return;
    updating_to_head_ = true;
    local_branch_error_.reset();
    notify();
    update_slot_.replace(
        fw::spawn_blocking([path = target.path, stash, branch = target.branch,
                            head = target.head_sha,
                            known = std::optional<api::GithubRepository>(
                                target.repository)]() -> BranchResult {
            BranchOutcome out;
            if (auto busy = busy_refusal(read_clone_now(path, true), branch)) {
                out.refused = std::move(busy);
                return {std::move(out)};
            }
            if (stash) {
                auto made = stash_local_changes(path);
                if (!made) return {std::unexpected(made.error())};
                out.stash = std::move(*made);
            }
            // Fast-forward only, after refusing local changes: nothing of the user's is lost.
            if (auto synced = git::sync_branch_to_pr_head(path, branch, head); !synced)
                return {std::unexpected(synced.error())};
            out.project = read_local_project(path, branch, known);
            return {std::move(out)};
        })
            .then(this,
                  [this, path = target.path, hand_off](BranchResult result) {
                      on_branch_result(std::move(result), path, hand_off, true);
                  }),
        [this] { updating_to_head_ = false; });
}

void GithubPrChanges::on_branch_result(BranchResult result, const std::string& path,
                                       std::optional<GitPageHandOff> hand_off, bool update) {
    (update ? updating_to_head_ : checking_out_branch_) = false;
    if (!result.outcome) {
        (update ? local_branch_error_ : local_project_error_) =
            failure_text(result.outcome.error());
        return notify();
    }
    (update ? local_branch_error_ : local_project_error_).reset();
    if (const auto& refused = result.outcome->refused) {
        refuse_hand_off(*refused);
        return notify();
    }
    if (const auto& stash = result.outcome->stash) {
        // The user's changes now live in a stash: say which, so they can be found again.
        Q_EMIT page_.notification_requested(
            false, QStringLiteral("Local changes stashed"),
            QStringLiteral("Saved as %1").arg(fw::to_qstring(*stash)));
    }
    const ActiveLocalRepo& project = result.outcome->project;
    refresh_active_repo_snapshot(project);
    remember_local_project(project);
    load_local_project_files(path);
    if (hand_off) finish_local_branch_change(*hand_off, path);
    notify();
}

void GithubPrChanges::finish_local_branch_change(const GitPageHandOff& hand_off,
                                                 const std::string& path) {
    if (!page_.details_) return;
    // The Git page opens only on the pull request's own branch: where the clone stands and what
    // it is busy with are read on the pool right before, and a clone behind the head is brought
    // to it first.
    head_check_slot_.replace(
        fw::spawn_blocking([path] { return read_clone_now(path, true); })
            .then(this, [this, path, hand_off, pr_branch = page_.details_->head_ref_name,
                         load = page_.load_generation_](CloneNow now) {
                if (load != page_.load_generation_) return;
                if (auto busy = busy_refusal(now, pr_branch)) return refuse_hand_off(*busy);
                if (now.branch != pr_branch) return refuse_hand_off(not_on_pr_branch(now));
                const bool at_head =
                    page_.details_ ? now.head_sha == page_.details_->head_sha : !now.head_sha;
                if (hand_off.immediate || at_head)
                    return GitPageHandle::open_pull_request_branch(page_.stores_, path,
                                                                   hand_off.branch);
                update_to_pr_head(path, false, GitPageHandOff{true, hand_off.branch});
            }));
}

void GithubPrChanges::refuse_hand_off(const std::string& sentence) {
    Q_EMIT page_.notification_requested(true, QString(), fw::to_qstring(sentence));
}

// ---- the clone's files ----------------------------------------------------------------------

void GithubPrChanges::set_file_options_open(bool open) {
    if (file_options_open_ == open) return;
    file_options_open_ = open;
    notify();
}

void GithubPrChanges::cancel_local_file_load() {
    local_file_task_.cancel();
    ++local_file_generation_;
}

void GithubPrChanges::set_show_unchanged_files(bool show) {
    if (page_.show_unchanged_files_ == show) return;
    page_.pending_file_selection_ = selected_file_path();
    if (show) {
        const LocalProjectInfo clone = local_project();
        if (clone.state != LocalProjectState::AtPrHead) return;
        page_.show_unchanged_files_ = true;
        local_branch_error_.reset();
        const bool listing = local_files_loading_ || local_files_task_.is_pending();
        if (local_files_root_ && same_path(*local_files_root_, clone.path)) {
            if (!listing) {
                if (!local_files_.empty() || local_files_error_)
                    rebuild_file_tree();
                else
                    load_local_project_files(clone.path);
            }
        } else {
            load_local_project_files(clone.path);
        }
        if (!local_files_loading_) search_file_contents();
    } else {
        page_.show_unchanged_files_ = false;
        cancel_local_file_load();
        page_.file_loading_ = false;
        file_error_.reset();
        file_preview_.reset();
        search_file_contents();
    }
    notify();
}

void GithubPrChanges::load_local_project_files(const std::string& path) {
    if (local_files_root_ && *local_files_root_ == path &&
        (local_files_loading_ || local_files_task_.is_pending()))
        return;
    local_files_root_ = path;
    local_files_loading_ = true;
    local_files_error_.reset();
    local_files_.clear();
    selected_local_file_.reset();
    cancel_local_file_load();
    if (page_.show_unchanged_files_) {
        tree_items_.clear();
        ++tree_revision_;
        tree_selection_.reset();
    }
    local_files_task_ = fw::spawn_blocking([path] {
                            return git::list_head_files(path);
                        }).then(this, [this, path](Result<std::vector<std::string>> listed) {
        if (local_files_root_ != path) return;
        local_files_task_ = {};
        local_files_loading_ = false;
        if (listed) {
            local_files_ = std::unordered_set<std::string>(listed->begin(), listed->end());
            local_files_error_.reset();
        } else {
            local_files_.clear();
            local_files_error_ = listed.error().message();
            if (page_.show_unchanged_files_ &&
                local_project().state == LocalProjectState::AtPrHead && selected_local_file_ &&
                !selected_file_)
                load_local_file(std::nullopt);
        }
        search_file_contents();
        notify();
    });
}

struct GithubPrChanges::LocalFileResult {
    Result<std::string> text;
    std::optional<FilePreview> preview;          // a binary file that is no picture
    std::optional<git_page::PreviewKind> picture = {}; // a picture, still to be decoded
};

void GithubPrChanges::load_local_file(std::optional<std::string> path) {
    if (path == selected_local_file_) return;
    selected_local_file_ = path;
    if (path) {
        selected_file_.reset();
        page_.selected_file_key_.reset();
    }
    focused_comment_.reset();
    navigation_.clear();
    page_.update_crash_context();
    const auto shown = shown_path();
    if (!shown || !(file_kind::is_markdown_path(*shown) || file_kind::is_svg_path(*shown)))
        file_preview_enabled_ = false;
    if (!path) {
        page_.file_loading_ = false;
        reset_file_view();
        clear_diff_editor();
        update_diff_editor_mode();
        refresh_review_threads();
        return notify();
    }
    reset_file_view();
    file_error_.reset();
    cancel_local_file_load();
    tree_selection_ = path;
    ++tree_reveal_revision_;
    if (!local_files_root_) {
        file_error_ = "Local project unavailable";
        page_.file_loading_ = false;
        clear_diff_editor();
        refresh_review_threads();
        return notify();
    }
    page_.file_loading_ = true;
    clear_diff_editor();
    const std::uint64_t generation = local_file_generation_;
    const std::string root = *local_files_root_;
    const std::string pr_branch = page_.details_ ? page_.details_->head_ref_name : std::string();
    local_file_task_ =
        fw::spawn_blocking([root, relative = *path, pr_branch]() -> LocalFileResult {
            // Only a file inside the clone is read: no absolute path, no "..", no link out.
            const auto inside = path_inside_clone(root, relative);
            if (!inside) return {fail("The file is not inside the local project"), std::nullopt};
            // Only the pull request's branch is shown as its files: a clone moved elsewhere, or
            // busy with an operation of its own, since it was judged says so instead.
            const CloneNow now = read_clone_now(root, false);
            if (auto busy = busy_refusal(now, pr_branch)) return {fail(*busy), std::nullopt};
            if (now.branch != pr_branch) return {fail(not_on_pr_branch(now)), std::nullopt};
            const editor::FileSnapshot snapshot = editor::load_file_snapshot(root, *inside);
            // Its bytes and its name say whether it is a picture or another binary file.
            auto kind = git_page::read_file_preview_undecoded(relative, *inside, snapshot);
            if (kind.image) return {std::string(), std::nullopt, std::move(kind)};
            if (kind.binary) return {std::string(), file_preview_of(std::move(kind))};
            // Text with bytes that are not UTF-8 further in: shown (read-only, as every clone
            // file is here) with each ill-formed sequence as U+FFFD.
            if (snapshot.raw_bytes && !snapshot.binary)
                return {utf8::sanitize(*snapshot.raw_bytes), std::nullopt};
            if (snapshot.load_error) return {fail(*snapshot.load_error), std::nullopt};
            return {snapshot.text, std::nullopt};
        }).then(this, [this, generation, root, file = *path](LocalFileResult result) {
            if (generation != local_file_generation_ || local_files_root_ != root ||
                selected_local_file_ != file)
                return;
            page_.file_loading_ = false;
            if (diff_editor_->file_path() != file) install_diff_editor(file);
            file_preview_ = std::move(result.preview);
            if (result.picture) {
                // The pane says it is being rendered while it decodes.
                file_preview_ = FilePreview{std::nullopt, std::nullopt, true};
                local_file_task_ =
                    decode_file_preview(std::move(*result.picture))
                        .then(this, [this, generation, file](FilePreview preview) {
                            if (generation != local_file_generation_ ||
                                selected_local_file_ != file)
                                return;
                            file_preview_ = std::move(preview);
                            update_diff_editor_mode();
                            notify();
                        });
            }
            if (result.text) {
                diff_editor_->set_read_only_text(*result.text);
            } else {
                file_error_ = result.text.error().message();
            }
            update_diff_editor_mode();
            notify();
        });
    refresh_review_threads();
    notify();
}

} // namespace nubex::workspace::github_pr_page
