#pragma once

#include "core/error.h"
#include "git/branches.h"

#include <optional>
#include <string>
#include <vector>

struct git_repository;
struct git_rebase;
struct git_signature;

namespace nubex::git {

enum class RebaseStepOutcome { Committed, AlreadyApplied, Conflicts };

// Merges the branch into the current one: nothing when up to date, a fast-forward when possible,
// else a merge commit. A fast-forward that would overwrite uncommitted edits is refused and
// changes nothing.
[[nodiscard]] Status merge_branch(const std::string& repo_path, const BranchInfo& branch);
// Like `git merge --abort`: undoes what the merge brought and keeps unrelated local changes.
[[nodiscard]] Status abort_merge(const std::string& repo_path);
[[nodiscard]] Status rebase_onto(const std::string& repo_path, const BranchInfo& branch);
[[nodiscard]] Status continue_rebase(const std::string& repo_path);
[[nodiscard]] Status skip_rebase(const std::string& repo_path);
[[nodiscard]] Status abort_rebase(const std::string& repo_path);
[[nodiscard]] Status cherry_pick(const std::string& repo_path, const std::vector<std::string>& commits);
// Leaves a conflicted cherry-pick: undoes what it brought and clears the cherry-pick state.
[[nodiscard]] Status abort_cherry_pick(const std::string& repo_path);
[[nodiscard]] Result<std::optional<std::string>> current_rebase_commit_summary(const std::string& repo_path);
[[nodiscard]] Status run_git_rebase(const std::string& repo_path, const std::string& option,
                                    const std::string& label);
[[nodiscard]] Result<RebaseStepOutcome> commit_rebase_operation(git_rebase* rebase, git_repository* repo,
                                                                const git_signature* signature);
bool is_conflict_error(git_repository* repo, const Error& error);

} // namespace nubex::git
