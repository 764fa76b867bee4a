// The Git page's command palette: the rows it offers for the loaded repository state, and the
// dispatcher that runs a chosen command. Every command's Git work runs on the pool; a refusal
// is answered in the palette at once, a started command closes it and reports a failure as a
// notification.

#include "workspace/git_page/git_page.h"

#include <filesystem>
#include <type_traits>

#include "core/utf8.h"
#include "framework/executor.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "git/branches.h"
#include "git/merge.h"
#include "git/stash.h"
#include "workspace/config/config.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::git_page {

namespace {

void add_row(std::vector<ui::PaletteCommand>& rows, std::uint8_t id) {
    if (auto row = ui::command_row(id)) rows.push_back(*row);
}

QString disabled(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(" is currently disabled.");
}

// The stash a palette row stands for: its message, and its commit id, by which it is found.
git::StashEntry stash_entry(const ui::PaletteStash& row) {
    return {row.index, fw::to_std(row.title), fw::to_std(row.detail)};
}

// A repository's row in the palette.
QString repository_row(const std::string& path) {
    return fw::to_qstring(visible_path(path));
}

} // namespace

void GitPage::show_command_palette(bool branch_picker) {
    // A folder that is no work tree offers nothing of a repository: the palette then holds
    // only what needs none (opening a repository, the pages).
    const bool has_repository = selected_repository_ && !unavailable_;
    if (branch_picker && !has_repository) return;
    if (branch_picker)
        if (auto refused = git::waiting_refusal(waiting_operation(), git::Asked::SwitchBranch))
            return show_notice(NoticeKind::Info, "Switch branch not started", refused->message());
    struct Lists {
        Result<std::vector<git::BranchInfo>> branches = fail("no repository");
        Result<std::vector<git::StashEntry>> stashes = fail("no repository");
        std::optional<std::string> stash_message;
        // The current branch, read with the list: the deletable branches never hold it,
        // whatever the page has loaded so far.
        std::optional<std::string> current_branch;
    };
    auto build = [this, branch_picker, has_repository](Lists lists) {
        PaletteRequest request;
        request.branch_picker = branch_picker;
        // The rows show each path as the page shows paths; the row chosen is read back into the
        // path it shows, bytes and all (a folder name need not be UTF-8).
        palette_repositories_ = config::load_recent_repositories();
        if (selected_repository_ &&
            std::find(palette_repositories_.begin(), palette_repositories_.end(),
                      *selected_repository_) == palette_repositories_.end())
            palette_repositories_.push_back(*selected_repository_);
        for (const auto& path : palette_repositories_)
            request.repositories.push_back(repository_row(path));
        auto& rows = request.rows;
        if (has_repository) {
            const bool conflicted = has_unresolved_conflicts();
            // The row Enter picks as the palette opens is never one that drops, rewrites or
            // publishes work: skipping a rebase's commit, the pushes, undoing or amending the
            // last commit, accepting one side of every conflict and a pull (which may rebase)
            // all follow Fetch, which is always offered and only reads the remotes.
            if (rebase_in_progress_) {
                if (!conflicted) add_row(rows, 4);
            } else if (!utf8::trim_whitespace(commit_message_).empty() &&
                       (!status_entries_.empty() || commit_ends_operation()) && !conflicted) {
                add_row(rows, 3);
            }
            if (can_checkout_detached()) add_row(rows, 2);
            const auto some = [this](auto test) {
                return std::any_of(status_entries_.begin(), status_entries_.end(), test);
            };
            if (some([](const auto& e) { return e.stage != git::StageState::Staged; })) add_row(rows, 27);
            if (some([](const auto& e) { return e.stage != git::StageState::Unstaged; })) add_row(rows, 28);
            if (const auto* entry = selected_file_entry()) {
                add_row(rows, entry->stage == git::StageState::Unstaged ? 10 : 11);
            }
            add_row(rows, 30);
            if (!waiting_refuses(git::Asked::Pull)) add_row(rows, 29);
            if (can_accept_all_conflicts()) {
                add_row(rows, 12);
                add_row(rows, 13);
            }
            if (rebase_in_progress_) {
                add_row(rows, 5);
            } else {
                if (can_push_) rows.push_back(ui::push_command(branch_needs_publishing()));
                if (offers_force_push()) add_row(rows, 7);
                if (offers_undo_last_commit()) add_row(rows, 8);
                if (offers_amend()) add_row(rows, 9);
            }
            if (!waiting_refuses(git::Asked::CherryPick)) add_row(rows, 26);
            const bool tracked = some([](const auto& e) { return e.kind != git::ChangeKind::Untracked; });
            if (tracked) add_row(rows, 31);
            if (tracked || some([](const auto& e) { return e.kind == git::ChangeKind::Untracked; })) {
                add_row(rows, 32);
                request.stash_message = lists.stash_message ? std::optional(fw::to_qstring(*lists.stash_message))
                                                            : std::nullopt;
            }
            if (lists.stashes && !lists.stashes->empty()) {
                for (std::uint8_t id : {33, 34, 35}) add_row(rows, id);
                for (const auto& stash : *lists.stashes)
                    request.stashes.push_back({fw::to_qstring(stash.message), fw::to_qstring(stash.id), stash.index});
            }
            if (lists.branches) {
                std::optional<std::string> current = lists.current_branch;
                if (!current && head_status_) current = head_status_->branch;
                for (const auto& branch : *lists.branches) {
                    request.branches.push_back({fw::to_qstring(branch.name), branch.is_remote});
                    if (!current || branch.name != *current)
                        request.deletable_branches.push_back({fw::to_qstring(branch.name), branch.is_remote});
                }
                // A waiting merge, rebase, cherry-pick or revert keeps HEAD where it is (the
                // picker also creates branches, which switches to them) and its own commits
                // waiting: none of these starts until it ends.
                if (!waiting_refuses(git::Asked::SwitchBranch)) add_row(rows, 1);
                if (!request.deletable_branches.empty()) add_row(rows, 16);
                if (!waiting_refuses(git::Asked::Merge)) add_row(rows, 17);
                if (merge_in_progress_) add_row(rows, 18);
                if (!waiting_refuses(git::Asked::Rebase)) add_row(rows, 19);
                if (rebase_in_progress_) add_row(rows, 24);
                if (can_start_interactive_rebase()) add_row(rows, 20);
            }
            if (branch_pull_request_action()) add_row(rows, 25);
        }
        if (request.repositories.size() >= 2) add_row(rows, 0);
        add_row(rows, 36);
        for (auto& row : ui::command_palette::navigation_commands(ui::PalettePageKind::Git,
                                                                  auth_state::is_signed_in(stores_)))
            rows.push_back(std::move(row));
        Q_EMIT palette_requested(request);
    };
    if (!has_repository) return build(Lists{});
    // The lists come from the repository: read on the pool.
    auto task = fw::spawn_blocking([repo = *selected_repository_] {
                    Lists lists;
                    lists.branches = git::list_branches_by_recency(repo);
                    if (auto head = git::head_branch_status(repo)) lists.current_branch = head->branch;
                    lists.stashes = git::list_stashes(repo);
                    if (auto message = git::default_stash_message(repo)) lists.stash_message = *message;
                    return lists;
                }).then(this, [build](Lists lists) { build(std::move(lists)); });
    palette_slot_.replace(std::move(task));
}

void GitPage::reload_after_command() {
    if (!selected_repository_) return;
    reload_status();
    load_branches();
    if (editor_) editor_->reload_diff();
}

bool GitPage::can_checkout_detached() const {
    return selected_repository_ && can_amend_ && !waiting_refuses(git::Asked::SwitchBranch) &&
           head_status_ && head_status_->branch != "HEAD";
}

const git::StatusEntry* GitPage::selected_file_entry() const {
    if (!selected_file_) return nullptr;
    for (const auto& entry : status_entries_)
        if (paths_equal(entry.path, *selected_file_)) return &entry;
    return nullptr;
}

void GitPage::run_palette_operation(std::string name, std::string running,
                                    std::string failure_title, GitWork work,
                                    std::function<void()> on_success) {
    OperationSpec spec;
    spec.op = Operation::PaletteCommand;
    spec.name = std::move(name);
    spec.running = std::move(running);
    spec.breadcrumbs = false;
    spec.failure_title = std::move(failure_title);
    spec.reload_branches = true;
    spec.work = std::move(work);
    spec.on_success = std::move(on_success);
    run_git_operation(std::move(spec));
}

PaletteAnswer GitPage::run_command(const ui::GitPageCommand& command,
                                   const std::function<void()>& open_feedback) {
    namespace p = ui::palette;
    // The navigation rows and "Send Feedback" work as on every page; the pages, the sidebar
    // modes and the repository commands read the repository again, as a finished Git command
    // does, so what the page shows is current when the user comes back to it.
    if (is_general_command(command)) {
        PaletteAnswer answer = handle_general_command(stores_, command, open_feedback);
        if (!answer && !std::holds_alternative<p::SendFeedback>(command)) reload_after_command();
        return answer;
    }
    const auto to_answer = [](const std::optional<std::string>& text) -> PaletteAnswer {
        if (!text) return std::nullopt;
        return fw::to_qstring(*text);
    };
    // Commands that work without a repository.
    if (const auto* c = std::get_if<p::SwitchRepository>(&command)) {
        const auto offered = std::find_if(
            palette_repositories_.begin(), palette_repositories_.end(),
            [&](const std::string& path) { return repository_row(path) == c->repository; });
        const std::string path =
            offered != palette_repositories_.end() ? *offered : fw::to_std(c->repository);
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec))
            return QStringLiteral("Repository not found: ") + c->repository;
        // Another repository is read once selected; the same one is read again here.
        const bool same = selected_repository_ && paths_equal(*selected_repository_, path);
        select_repository(path);
        if (same) reload_after_command();
        return std::nullopt;
    }
    if (std::holds_alternative<p::OpenRepository>(command)) {
        open_repository();
        reload_after_command();
        return std::nullopt;
    }
    if (std::holds_alternative<p::OpenHistoryInSidebar>(command)) {
        set_sidebar_mode(true);
        reload_after_command();
        return std::nullopt;
    }
    if (std::holds_alternative<p::OpenChangesInSidebar>(command)) {
        set_sidebar_mode(false);
        reload_after_command();
        return std::nullopt;
    }
    if (std::holds_alternative<p::CreatePullRequest>(command)) {
        const auto target = branch_pull_request_action();
        if (!target) return QStringLiteral("Command not available.");
        // The dialog opens once the palette's own update is over.
        fw::executor().post(this, [this, target = *target] { Q_EMIT create_pull_request_requested(target); });
        reload_after_command();
        return std::nullopt;
    }
    if (!selected_repository_) return QStringLiteral("No repository selected.");
    // The folder stopped being a work tree: nothing of it can run, and the reason is the page's.
    if (unavailable_) return fw::to_qstring(*unavailable_);
    // A Git command asked for while an operation changes the repository does not start, now or
    // later, and says why; taking a side of the open file's conflicts is the editor's alone.
    const bool editor_only = std::holds_alternative<p::AcceptAllCurrent>(command) ||
                             std::holds_alternative<p::AcceptAllIncoming>(command);
    if (auto busy = busy_reason(); busy && !editor_only) return fw::to_qstring(*busy);

    const bool conflicted = std::any_of(status_entries_.begin(), status_entries_.end(), [](const auto& e) {
        return e.kind == git::ChangeKind::Conflicted;
    });
    // Commit and Continue stage a conflicted file the open editor shows resolved.
    const bool unresolved = has_unresolved_conflicts();
    return std::visit(
        [&](const auto& c) -> PaletteAnswer {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, p::SwitchBranch>) {
                switch_branch({fw::to_std(c.branch.name), c.branch.flag}, "Switch branch failed");
            } else if constexpr (std::is_same_v<C, p::CheckoutDetached>) {
                if (!can_checkout_detached()) return disabled("Checkout detached");
                ++status_load_generation_;
                run_palette_operation("Checkout detached", "Checking out " + fw::to_std(c.target),
                                      "Checkout failed",
                                      [target = fw::to_std(c.target)](const std::string& repo,
                                                                      const git::RunControl&) {
                                          return git::checkout_detached(repo, target);
                                      });
            } else if constexpr (std::is_same_v<C, p::Commit>) {
                if (utf8::trim_whitespace(commit_message_).empty() ||
                    (status_entries_.empty() && !commit_ends_operation()) || unresolved || rebase_in_progress_)
                    return disabled("Commit command");
                commit();
            } else if constexpr (std::is_same_v<C, p::RebaseContinue>) {
                if (!rebase_in_progress_ || unresolved) return disabled("Rebase continue");
                continue_rebase();
            } else if constexpr (std::is_same_v<C, p::RebaseSkip>) {
                if (!rebase_in_progress_) return QStringLiteral("No rebase in progress.");
                confirm_skip_rebase();
            } else if constexpr (std::is_same_v<C, p::Push>) {
                if (rebase_in_progress_ || !can_push_) return disabled("Push command");
                push();
            } else if constexpr (std::is_same_v<C, p::ForcePushWithLease>) {
                if (rebase_in_progress_ || !offers_force_push()) return disabled("Force push command");
                force_push();
            } else if constexpr (std::is_same_v<C, p::UndoLastCommit>) {
                if (rebase_in_progress_ || !offers_undo_last_commit()) return disabled("Undo last commit command");
                undo_last_commit();
            } else if constexpr (std::is_same_v<C, p::Amend>) {
                if (rebase_in_progress_ || !offers_amend()) return disabled("Amend command");
                amend_commit();
            } else if constexpr (std::is_same_v<C, p::StageFile>) {
                const auto* entry = selected_file_entry();
                if (!entry || entry->stage != git::StageState::Unstaged) return disabled("Stage file command");
                row_stage_toggle(entry->path, false, entry->kind);
            } else if constexpr (std::is_same_v<C, p::UnstageFile>) {
                const auto* entry = selected_file_entry();
                if (!entry || entry->stage == git::StageState::Unstaged) return disabled("Unstage file command");
                unstage_file(entry->path);
            } else if constexpr (std::is_same_v<C, p::AcceptAllCurrent>) {
                if (!can_accept_all_conflicts()) return disabled("Accept all current conflicts");
                accept_all_conflicts(false);
            } else if constexpr (std::is_same_v<C, p::AcceptAllIncoming>) {
                if (!can_accept_all_conflicts()) return disabled("Accept all incoming conflicts");
                accept_all_conflicts(true);
            } else if constexpr (std::is_same_v<C, p::CreateBranch>) {
                run_palette_operation(
                    "Create branch", "Creating " + fw::to_std(c.name), "Create branch failed",
                    [name = fw::to_std(c.name)](const std::string& repo, const git::RunControl&)
                        -> Status { return git::create_and_switch_branch(repo, name); });
            } else if constexpr (std::is_same_v<C, p::CreateBranchFrom>) {
                run_palette_operation(
                    "Create branch", "Creating " + fw::to_std(c.name), "Create branch failed",
                    [name = fw::to_std(c.name),
                     base = git::BranchInfo{fw::to_std(c.base.name), c.base.flag}](
                        const std::string& repo, const git::RunControl&) -> Status {
                        return git::create_and_switch_branch(repo, name, base);
                    });
            } else if constexpr (std::is_same_v<C, p::DeleteBranch>) {
                delete_branch(git::BranchInfo{fw::to_std(c.branch.name), c.branch.flag});
            } else if constexpr (std::is_same_v<C, p::MergeBranch>) {
                merge_branch(git::BranchInfo{fw::to_std(c.branch.name), c.branch.flag});
            } else if constexpr (std::is_same_v<C, p::AbortMerge>) {
                if (!merge_in_progress_) return QStringLiteral("No merge in progress.");
                abort_merge();
            } else if constexpr (std::is_same_v<C, p::RebaseBranch>) {
                rebase_branch(git::BranchInfo{fw::to_std(c.branch.name), c.branch.flag});
            } else if constexpr (std::is_same_v<C, p::InteractiveRebaseOnto>) {
                return to_answer(prepare_interactive_rebase(git::InteractiveRebaseMode::onto_branch(
                    git::BranchInfo{fw::to_std(c.branch.name), c.branch.flag})));
            } else if constexpr (std::is_same_v<C, p::InteractiveRebaseBranchCommits>) {
                return to_answer(prepare_interactive_rebase(git::InteractiveRebaseMode::onto_merge_base(
                    git::BranchInfo{fw::to_std(c.branch.name), c.branch.flag})));
            } else if constexpr (std::is_same_v<C, p::InteractiveRebaseLastCommits>) {
                return to_answer(prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(c.count)));
            } else if constexpr (std::is_same_v<C, p::AbortRebase>) {
                if (!rebase_in_progress_) return QStringLiteral("No rebase in progress.");
                abort_rebase();
            } else if constexpr (std::is_same_v<C, p::CherryPick>) {
                std::vector<std::string> commits;
                for (const auto& id : c.commits) commits.push_back(fw::to_std(id));
                cherry_pick_commits(std::move(commits));
            } else if constexpr (std::is_same_v<C, p::StageAll>) {
                if (conflicted) confirm_stage_all_dialog();
                else stage_all();
            } else if constexpr (std::is_same_v<C, p::UnstageAll>) {
                unstage_all();
            } else if constexpr (std::is_same_v<C, p::Pull>) {
                pull();
            } else if constexpr (std::is_same_v<C, p::Fetch>) {
                fetch();
            } else if constexpr (std::is_same_v<C, p::Stash>) {
                std::optional<std::string> message;
                if (c.message) message = fw::to_std(*c.message);
                run_palette_operation("Stash", "Stashing", "Stash failed",
                                      [message, untracked = c.include_untracked](
                                          const std::string& repo, const git::RunControl& control) {
                                          return git::stash_push(repo, untracked, message, control);
                                      });
            } else if constexpr (std::is_same_v<C, p::ApplyStash>) {
                apply_stash(stash_entry(c.stash));
            } else if constexpr (std::is_same_v<C, p::DropStash>) {
                drop_stash(stash_entry(c.stash));
            } else if constexpr (std::is_same_v<C, p::PopStash>) {
                pop_stash(stash_entry(c.stash));
            } else {
                return QStringLiteral("Command not available.");
            }
            return std::nullopt;
        },
        command);
}

} // namespace nubex::workspace::git_page
