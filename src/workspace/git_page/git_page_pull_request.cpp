// The Git page's pull-request work: the lookup of the current branch's open pull request, the
// header button it decides, publishing a branch before creating a pull request, and bringing a
// pull request's branch up to date when the pull-request page hands it over.

#include "workspace/git_page/git_page.h"

#include "core/utf8.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "git/branches.h"
#include "git/remote.h"
#include "ui/github_url.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/notices.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::git_page {

namespace {

std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed(utf8::trim_whitespace(*text));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<PullRequestTarget> github_branch_context(const fw::GlobalStores& stores) {
    const auto active = ActiveLocalRepoStore::get(stores);
    if (!active) return std::nullopt;
    auto owner = trimmed_text(active->github_owner);
    auto repo = trimmed_text(active->github_repo);
    auto branch = trimmed_text(active->branch);
    if (!owner || !repo || !branch || *branch == "HEAD") return std::nullopt;
    return PullRequestTarget{std::move(*owner), std::move(*repo), std::move(*branch)};
}

std::string pull_request_web_url(const api::GithubPullRequest& pull_request) {
    return "https://" + std::string(ui::github_web_host) + "/" + pull_request.repository.owner +
           "/" + pull_request.repository.repo + "/pull/" + std::to_string(pull_request.number);
}

// --- The current branch's pull request -----------------------------------------------------

std::optional<PullRequestTarget> GitPage::github_repository_if_signed_in() const {
    if (!auth_state::is_signed_in(stores_)) return std::nullopt;
    if (!head_status_ || !head_status_->has_upstream || head_status_->branch == "HEAD")
        return std::nullopt;
    return github_branch_context(stores_);
}

void GitPage::refresh_branch_pull_request() {
    const auto key = github_repository_if_signed_in();
    const std::uint64_t generation = ++pull_request_lookup_generation_;
    pull_request_lookup_slot_.cancel();
    pull_request_lookup_key_ = key;
    branch_pull_request_.reset();
    checking_pull_request_ = false;
    const auto client = api_client();
    if (!key || !client) {
        notify();
        return;
    }
    checking_pull_request_ = true;
    using LookupResult = Result<std::optional<api::GithubPullRequest>>;
    auto task = fw::spawn_blocking([client = *client, key = *key] {
                    return client.find_pull_request_for_branch(key.owner, key.repo, key.branch);
                }).then(this, [this, generation, key = *key](LookupResult result) {
        // A lookup that a newer one replaced, or whose branch the page left, changes nothing.
        if (generation != pull_request_lookup_generation_ || pull_request_lookup_key_ != key)
            return;
        checking_pull_request_ = false;
        if (result) branch_pull_request_ = std::move(*result);
        notify();
    });
    pull_request_lookup_slot_.replace(std::move(task));
    notify();
}

void GitPage::apply_created_pull_request(const api::GithubPullRequest& pull_request,
                                         const PullRequestTarget& target) {
    if (github_repository_if_signed_in() != target) return;
    ++pull_request_lookup_generation_;
    pull_request_lookup_slot_.cancel();
    pull_request_lookup_key_ = target;
    branch_pull_request_ = pull_request;
    checking_pull_request_ = false;
    notify();
}

BranchPullRequestStatus GitPage::branch_pull_request_status() const {
    if (!github_branch_context(stores_) || !auth_state::is_signed_in(stores_))
        return BranchPullRequestStatus::None;
    if (!head_status_ || head_status_->branch == "HEAD") return BranchPullRequestStatus::None;
    if (head_status_->has_upstream) {
        if (checking_pull_request_) return BranchPullRequestStatus::Checking;
        return branch_pull_request_ ? BranchPullRequestStatus::Open
                                    : BranchPullRequestStatus::Create;
    }
    return has_unpushed_commits_ ? BranchPullRequestStatus::PublishAndCreate
                                 : BranchPullRequestStatus::None;
}

std::optional<PullRequestTarget> GitPage::branch_pull_request_action() const {
    if (checking_pull_request_ || branch_pull_request_) return std::nullopt;
    return github_repository_if_signed_in();
}

void GitPage::open_branch_pull_request(bool control_held) {
    if (branch_pull_request_status() != BranchPullRequestStatus::Open) return;
    const auto& pr = *branch_pull_request_;
    if (control_held) {
        (void)open_in_browser(stores_, platform_, pull_request_web_url(pr));
        return;
    }
    ui::GithubPrTarget target;
    target.owner = pr.repository.owner;
    target.repo = pr.repository.repo;
    target.number = pr.number;
    navigation::open_github_pr_target(stores_, target);
}

void GitPage::create_pull_request() {
    if (branch_pull_request_status() != BranchPullRequestStatus::Create) return;
    if (auto context = github_branch_context(stores_))
        Q_EMIT create_pull_request_requested(*context);
}

void GitPage::publish_and_create_pull_request() {
    if (!selected_repository_ ||
        branch_pull_request_status() != BranchPullRequestStatus::PublishAndCreate)
        return;
    if (refused_while_busy("Publish branch")) return;
    const auto target = github_branch_context(stores_);
    publishing_pull_request_ = true;
    OperationSpec spec;
    spec.op = Operation::PublishAndCreatePullRequest;
    spec.name = "Publish branch and create PR";
    spec.key = "git.publish_and_create_pr";
    spec.failure_title = "Publish branch failed";
    spec.flag = &remote_operation_running_;
    spec.reload_open_diff = false;
    spec.work = [](const std::string& repo, const git::RunControl& control) {
        return git::push_current_branch(repo, false, control);
    };
    spec.on_success = [this, target = *target] {
        publishing_pull_request_ = false;
        force_push_pending_ = false;
        // The dialog opens for the branch the button was pressed on, after the succeeded
        // breadcrumb and the status reload have been started.
        fw::executor().post(this, [this, target] { Q_EMIT create_pull_request_requested(target); });
    };
    spec.on_failure = [this](const Error&) {
        publishing_pull_request_ = false;
        return false;
    };
    if (!run_git_operation(std::move(spec))) publishing_pull_request_ = false;
}

// --- The pull-request page's branch --------------------------------------------------------

void GitPage::switch_to_pull_request_branch(const std::string& repo_path,
                                            const std::string& branch) {
    if (selected_repository_ && paths_equal(*selected_repository_, repo_path))
        return update_pull_request_branch(branch);
    pending_pr_branch_ = branch;
    notify();
    // Another repository takes the place of the open file only once its unsaved edits are
    // saved or dropped; the update then runs for the repository selected by the answer.
    // Cancel leaves everything as it was, which the page says.
    when_unsaved_edits_settled(
        [page = QPointer<GitPage>(this), repo_path, branch] {
            if (!page) return;
            page->set_repository_now(repo_path, true);
            page->pending_pr_branch_ = branch;
            page->update_pull_request_branch(branch);
        },
        [page = QPointer<GitPage>(this), repo_path, branch] {
            if (!page) return;
            page->pending_pr_branch_.reset();
            page->show_notice(NoticeKind::Warning, "Branch not updated",
                              "Nothing changed: the unsaved edits stay open, and " +
                                  visible_path(file_name_of(repo_path)) +
                                  " was not updated from " + branch + ".");
            page->notify();
        });
}

void GitPage::update_pull_request_branch(const std::string& branch) {
    // A folder that is no work tree runs nothing: no update is waiting either.
    if (!selected_repository_ || unavailable_) {
        pending_pr_branch_.reset();
        return notify();
    }
    if (mutating_) {
        // No second update starts while another operation runs, but the merge and rebase flags
        // follow what the repository holds now, as an update that starts reads it first.
        const std::string repo = *selected_repository_;
        conflict_state_slot_.replace(
            fw::spawn_blocking([repo] { return load_conflict_state(repo); })
                .then(this, [this, repo](std::optional<ConflictState> state) {
                    if (!state || !selected_repository_ || !paths_equal(*selected_repository_, repo)) return;
                    merge_in_progress_ = state->merge_in_progress;
                    rebase_in_progress_ = state->rebase_in_progress;
                    notify();
                }));
        // An update of this branch under way does what was asked; anything else refuses it, and
        // the branch it names stays the one being updated, if any.
        if (mutating_ != Operation::UpdateBranch || pending_pr_branch_ != branch)
            refused_while_busy("Update branch");
        return;
    }
    pending_pr_branch_ = branch;
    notify();

    struct Outcome {
        std::optional<ConflictState> blocked;
        std::optional<git::BranchInfo> resolved;
    };
    auto outcome = std::make_shared<Outcome>();
    OperationSpec spec;
    spec.op = Operation::UpdateBranch;
    spec.name = "Update branch";
    spec.running = "Updating " + branch;
    spec.breadcrumbs = false;
    spec.failure_title = "Update branch failed";
    spec.flag = &fetch_running_;
    spec.reload_branches = true;
    spec.work = [branch, outcome](const std::string& repo, const git::RunControl& control) -> Status {
        // A merge or rebase in the way, or a conflicted file: no network access at all.
        if (auto state = load_conflict_state(repo)) {
            outcome->blocked = std::move(*state);
            return {};
        }
        if (auto fetched = git::fetch_all_remotes(repo, control); !fetched) return fetched;
        auto found = git::find_branch(repo, branch);
        if (!found) return std::unexpected(std::move(found).error());
        if (!*found) return fail("branch '" + branch + "' was not found locally or on any remote");
        outcome->resolved = std::move(**found);
        return {};
    };
    spec.on_success = [this, outcome] {
        pending_pr_branch_.reset();
        if (outcome->blocked) {
            merge_in_progress_ = outcome->blocked->merge_in_progress;
            rebase_in_progress_ = outcome->blocked->rebase_in_progress;
            if (outcome->blocked->first_conflicted_file)
                open_file(*outcome->blocked->first_conflicted_file, true);
        } else if (outcome->resolved) {
            merge_branch(*outcome->resolved, true, "Update branch failed");
        }
    };
    spec.on_failure = [this](const Error&) {
        pending_pr_branch_.reset();
        return false;
    };
    run_git_operation(std::move(spec));
}

// --- Conflicts in the open file ------------------------------------------------------------

bool GitPage::can_accept_all_conflicts() const {
    const auto* entry = selected_file_entry();
    return entry && entry->kind == git::ChangeKind::Conflicted && editor_ &&
           !editor_->is_read_only() && editor_->has_conflicts();
}

void GitPage::accept_all_conflicts(bool incoming) {
    if (editor_) editor_->accept_all_conflicts(incoming);
}

} // namespace nubex::workspace::git_page
