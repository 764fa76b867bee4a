#pragma once

#include "core/error.h"
#include "git/branches.h"
#include "git/runner.h"

#include <optional>
#include <string>
#include <vector>

struct git_repository;
struct git_rebase;
struct git_signature;

namespace nubex::git {

enum class RebaseStepOutcome { Committed, AlreadyApplied, Conflicts };

enum class MergeOutcome { UpToDate, FastForward, Merged };
// Merges the branch into the current one: nothing when up to date, a fast-forward when possible,
// else a merge commit. A fast-forward that would overwrite uncommitted edits is refused and
// changes nothing.
[[nodiscard]] Result<MergeOutcome> merge_branch(const std::string& repo_path, const BranchInfo& branch);
// Like `git merge --abort`: undoes what the merge brought and keeps unrelated local changes.
[[nodiscard]] Status abort_merge(const std::string& repo_path, const RunControl& control = {});
[[nodiscard]] Status rebase_onto(const std::string& repo_path, const BranchInfo& branch);
// The three run `git rebase` when libgit2 cannot open the rebase (one git started).
// Continuing commits the step the rebase stopped on with `message`, or with the stopped
// commit's own message when none is given.
[[nodiscard]] Status continue_rebase(const std::string& repo_path, const RunControl& control = {},
                                     const std::optional<std::string>& message = std::nullopt);
[[nodiscard]] Status skip_rebase(const std::string& repo_path, const RunControl& control = {});
[[nodiscard]] Status abort_rebase(const std::string& repo_path, const RunControl& control = {});
[[nodiscard]] Status cherry_pick(const std::string& repo_path, const std::vector<std::string>& commits);
// Leaves a conflicted cherry-pick: undoes what it brought and clears the cherry-pick state.
[[nodiscard]] Status abort_cherry_pick(const std::string& repo_path);
// The step a rebase in progress stands at: the commit it applies now and that commit's summary
// (none when the commit cannot be read).
struct RebaseStep {
    std::string commit_id;
    std::optional<std::string> summary;
    bool operator==(const RebaseStep&) const = default;
};
// None outside a rebase and before its first step.
[[nodiscard]] Result<std::optional<RebaseStep>> current_rebase_step(const std::string& repo_path);
// The commit a cherry-pick in progress picks (git's CHERRY_PICK_HEAD) and its summary; none
// outside a cherry-pick.
[[nodiscard]] Result<std::optional<RebaseStep>> current_cherry_pick(const std::string& repo_path);
// The branch a rebase in progress rewrites and moves when it ends ("main"), as git records it;
// none outside a rebase and for a rebase of a detached HEAD.
[[nodiscard]] Result<std::optional<std::string>> rebasing_branch(const std::string& repo_path);
[[nodiscard]] Status run_git_rebase(const std::string& repo_path, const std::string& option,
                                    const std::string& label, const RunControl& control = {});
// `message`: the new commit's message; none keeps the original commit's.
[[nodiscard]] Result<RebaseStepOutcome> commit_rebase_operation(git_rebase* rebase, git_repository* repo,
                                                                const git_signature* signature,
                                                                const char* message = nullptr);
bool is_conflict_error(git_repository* repo, const Error& error);

} // namespace nubex::git
