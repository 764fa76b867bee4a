#pragma once

#include "core/error.h"
#include "git/runner.h"
#include "git/waiting_operation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct git_repository;

namespace nubex::git {

struct HeadBranchStatus {
    std::string branch;  // short name, or "HEAD" when detached
    uint64_t ahead = 0;
    uint64_t behind = 0;
    bool has_upstream = false;
    bool operator==(const HeadBranchStatus&) const = default;
};

// A branch as listed: its name without "refs/heads/" or "refs/remotes/".
struct BranchInfo {
    std::string name;
    bool is_remote = false;
    std::string full_ref() const { return (is_remote ? "refs/remotes/" : "refs/heads/") + name; }
    bool operator==(const BranchInfo&) const = default;
};

[[nodiscard]] Result<HeadBranchStatus> head_branch_status(const std::string& repo_path);
[[nodiscard]] Result<bool> is_merge_in_progress(const std::string& repo_path);
// The message git prepared for the merge in progress (its MERGE_MSG, in the repository's own
// folder, a linked work tree's included), without the comment lines that list the conflicts,
// trimmed; none when there is none or it is not UTF-8.
std::optional<std::string> merge_message(const std::string& repo_path);
// A merge in progress, whoever started it: the commits it merges (MERGE_HEAD's ids, in order),
// which tell one merge from the next, and `merge_message`.
struct MergeInProgress {
    std::vector<std::string> heads;
    std::optional<std::string> message;
    bool operator==(const MergeInProgress&) const = default;
};
// None outside a merge or when the repository cannot be read.
std::optional<MergeInProgress> current_merge(const std::string& repo_path);
[[nodiscard]] Result<bool> is_rebase_in_progress(const std::string& repo_path);
[[nodiscard]] Result<std::optional<std::string>> head_commit_sha(const std::string& repo_path);
// The byte-wise smallest tag on HEAD's commit, else its short id.
[[nodiscard]] Result<std::string> head_commit_label(const std::string& repo_path);
// Local branches first, then remote-tracking ones; each group newest tip first.
[[nodiscard]] Result<std::vector<BranchInfo>> list_branches_by_recency(const std::string& repo_path);
[[nodiscard]] Status create_branch_at_head(const std::string& repo_path, const std::string& name);
[[nodiscard]] Status create_branch_from(const std::string& repo_path, const std::string& name,
                                        const BranchInfo& base);
// Makes the new local branch `name` at `base` (HEAD's commit when none) and switches to it; a
// switch that fails leaves no new branch behind.
[[nodiscard]] Status create_and_switch_branch(const std::string& repo_path, const std::string& name,
                                              const std::optional<BranchInfo>& base = std::nullopt);
// Checks the branch out safely (uncommitted changes it would overwrite make it fail). For a
// remote-tracking branch origin/x: a missing local x is created there tracking it; a local x
// at the same commit is checked out; a local x elsewhere is left alone, upstream included, and
// origin/x's commit is checked out on a detached HEAD, as git checkout origin/x does. Refused,
// as git switch refuses it, while a merge, rebase, cherry-pick, revert or git am waits in the
// work tree: the sentence says which and how to end it.
[[nodiscard]] Status checkout_branch(const std::string& repo_path, const BranchInfo& branch);
[[nodiscard]] Result<std::optional<std::string>> find_remote_branch(git_repository* repo,
                                                                    const std::string& name);
[[nodiscard]] Result<std::optional<BranchInfo>> find_branch(const std::string& repo_path,
                                                            const std::string& name);
[[nodiscard]] Status switch_branch(const std::string& repo_path, const std::string& name,
                                   const RunControl& control = {});
// What deleting a branch gives up: the commit it points at and whether any other branch (local
// or remote-tracking) or a detached HEAD still reaches that commit.
struct BranchTip {
    std::string id;       // 40 hexadecimal digits
    std::string short_id; // its first 7
    std::string summary;  // the commit's summary, or empty
    bool held_elsewhere = false;
};
[[nodiscard]] Result<BranchTip> branch_tip(const std::string& repo_path, const BranchInfo& branch);
// A remote-tracking branch is deleted on its remote. With `expected_tip`, a branch that no longer
// points there (a local branch that moved, a remote branch someone pushed to) is left alone and
// the deletion fails.
[[nodiscard]] Status delete_branch(const std::string& repo_path, const BranchInfo& branch,
                                   const RunControl& control = {},
                                   const std::optional<std::string>& expected_tip = std::nullopt);
// Detaches HEAD at a commit or tag; the target's files are checked out safely before HEAD moves.
// Refused while an operation waits in the work tree, as a branch switch is.
[[nodiscard]] Status checkout_detached(const std::string& repo_path, const std::string& target);

} // namespace nubex::git
