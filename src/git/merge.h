#pragma once

#include "core/error.h"
#include "git/branches.h"
#include "git/replay.h"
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
// The error of continuing from a commit the rebase stands at, or of the commit that would end a
// cherry-pick, when nothing is left to commit for it (its resolution left the branch as it
// is): going on would drop it, which skipping it does and says.
inline constexpr const char* NOTHING_LEFT_KIND = "git:nothing-left-to-commit";
bool is_nothing_left_error(const Error& error);

// Says, once the rebase is over, what it applied and what it left out.
[[nodiscard]] Result<ReplaySummary> rebase_onto(const std::string& repo_path, const BranchInfo& branch);
// The three run `git rebase` when libgit2 cannot open the rebase (one git started).
// Continuing commits the step the rebase stopped on with `message`, or with the stopped
// commit's own message when none is given; it refuses (NOTHING_LEFT_KIND) to go on from a step
// left with nothing to commit. Continue and skip say what the whole rebase did once it is over;
// none when no rebase was in progress or it stopped again on something other than a conflict.
[[nodiscard]] Result<std::optional<ReplaySummary>> continue_rebase(
    const std::string& repo_path, const RunControl& control = {},
    const std::optional<std::string>& message = std::nullopt);
[[nodiscard]] Result<std::optional<ReplaySummary>> skip_rebase(const std::string& repo_path,
                                                               const RunControl& control = {});
[[nodiscard]] Status abort_rebase(const std::string& repo_path, const RunControl& control = {});
// A commit whose changes the branch has already is left out, and said to be in the summary.
[[nodiscard]] Result<ReplaySummary> cherry_pick(const std::string& repo_path,
                                                const std::vector<std::string>& commits);
// Leaves a conflicted cherry-pick: undoes what it brought and clears the cherry-pick state.
[[nodiscard]] Status abort_cherry_pick(const std::string& repo_path);
// The step a rebase in progress stands at: the commit it applies now and that commit's summary
// (none when the commit cannot be read).
struct RebaseStep {
    std::string commit_id;
    std::optional<std::string> summary;
    // git stopped after making the step's commit, to let it be amended (an `edit` of an
    // interactive rebase): HEAD is that commit, and nothing of it is left to commit.
    bool editing = false;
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
