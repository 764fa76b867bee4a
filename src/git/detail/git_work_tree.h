#pragma once
// Repositories whose work tree only git itself writes as git does. libgit2 knows neither a
// sparse checkout (its index marks the files kept out of the work tree, skip-worktree, which
// libgit2 takes for deleted ones and writes out again) nor a partial clone (whose objects git
// fetches from its promisor remote when they are first needed, where libgit2 finds none). In
// those, the operations that write the work tree run git. Only src/git includes this.

#include "git/detail/handles.h"

#include <string>
#include <vector>

namespace nubex::git::detail {

// Whether the repository is a sparse checkout (core.sparseCheckout, also set per work tree in
// config.worktree, which libgit2 does not read).
bool is_sparse_checkout(git_repository* repo);
// Whether a remote of the repository is a promisor remote: a partial clone.
bool is_partial_clone(git_repository* repo);
// Makes the objects among `ids` that a partial clone has not downloaded local, fetched through
// git from its promisor remote as git fetches them on demand; nothing to do elsewhere. Fails
// when they cannot be fetched (the remote is gone, the network is down), saying so plainly:
// "This partial clone has not downloaded <what>, and git could not fetch them: <git's reason>",
// with all git said as the detail.
[[nodiscard]] Status fetch_missing_objects(git_repository* repo, const std::vector<git_oid>& ids,
                                           const std::string& what);
// Whether git must write this repository's work tree: a sparse checkout or a partial clone.
bool work_tree_needs_git(git_repository* repo);

// Whether `path` has a stage-0 index entry with the skip-worktree mark and no file on disk:
// git keeps it out of the work tree, and it is neither changed nor deleted.
bool is_left_out(git_repository* repo, git_index* index, const char* path);
// Whether a status entry says no more than that such a file is not on disk.
bool is_left_out_deletion(git_repository* repo, git_index* index, const git_status_entry& entry);
// The refusal to `verb` ("staged", "restored") a file kept out of the work tree.
Error left_out_refusal(const std::string& path, const std::string& verb);

// Makes the index and the work tree go from HEAD's tree to `target`'s (a commit or a tree) as
// git's checkout does, with git: the files left out stay out, missing objects are fetched. Local
// changes in the way stop it before anything is written and are named, with `action` ("Switching
// to main"); any other failure is git's, under `context` when one is given.
[[nodiscard]] Status checkout_with_git(git_repository* repo, const git_object* target,
                                       const std::string& action, const std::string& context);

} // namespace nubex::git::detail
