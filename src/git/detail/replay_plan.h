#pragma once
// What a rebase or cherry-pick is to replay, taken before it runs or from the state of one in
// progress, so that once it is over it can say what it did and what it left out, whichever of
// libgit2 and git ran its steps. Only src/git includes this.

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/replay.h"

#include <optional>
#include <string>
#include <vector>

namespace nubex::git::detail {

struct ReplayPlan {
    ReplaySummary::Kind kind = ReplaySummary::Kind::Rebase;
    std::string branch; // empty for a detached HEAD
    std::string onto;   // the rebase's new base as the summary names it
    // The replay's own commits are those above this one once it is over: the rebase's new base,
    // or HEAD before a cherry-pick.
    git_oid base{};
    // The commits that each make a commit of their own, in the order they are replayed. A commit
    // squashed into another, or dropped on purpose, is not among them.
    std::vector<git_oid> commits;
    // Whether a replayed commit keeps its message (no reword or squash): it is then known by its
    // author, date and message, else by its author and date alone.
    bool messages_kept = true;
    // Commits given a new message as they are committed (a stopped step continued with the
    // user's message): known by their author and date alone.
    std::vector<git_oid> reworded;
    // HEAD before the replay, when known: a replay that ends on it or above it kept the history.
    std::optional<git_oid> original_head;
};

// Whether `replayed` is `original` made again by a rebase or cherry-pick: the same author and
// date, and, with `same_message`, the same message.
bool is_replay_of(const git_commit* replayed, const git_commit* original, bool same_message = true);

// The name a summary gives the commit `id`: the branch `branch`'s upstream when it stands
// there, else another local branch, else a remote-tracking branch, else the short id.
std::string commit_label(git_repository* repo, const git_oid& id, const std::string& branch = {});

// The short name of the branch HEAD is on; empty for a detached HEAD.
std::string head_branch_name(git_repository* repo);

// The plan of the rebase in progress, read from its state files (libgit2's, git's sequencer's or
// git am's); none outside a rebase or when the state cannot be read.
std::optional<ReplayPlan> plan_of_rebase_in_progress(git_repository* repo);

// The commits of `tip` that `hidden` lacks, merges left out, oldest first.
[[nodiscard]] Result<std::vector<git_oid>> commits_between(git_repository* repo, const git_oid& tip,
                                                           const std::vector<git_oid>& hidden);

// What the replay of `plan` did, read once it is over (HEAD is where it ended). What cannot be
// read is left out of it: the replay itself went well.
ReplaySummary summarize_replay(git_repository* repo, const ReplayPlan& plan);

// Whether the changes of `commit` are on `onto` already: picked onto it, they change nothing.
bool changes_already_in(git_repository* repo, git_commit* commit, git_commit* onto);

// The refusal to commit nothing for `commit`, which a rebase or cherry-pick stands at
// (NOTHING_LEFT_KIND).
Error nothing_left_error(git_repository* repo, const git_oid& commit);

// Merge options as git's own merges use them: the histogram diff for file contents.
git_merge_options git_like_merge_options();
// The checkout strategy bit that writes a conflicted file as such a merge found it.
inline constexpr unsigned GIT_LIKE_CONFLICT_FILES = GIT_CHECKOUT_CONFLICT_DIFF_HISTOGRAM;

} // namespace nubex::git::detail
