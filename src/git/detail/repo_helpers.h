#pragma once
// Small steps many operations share; only src/git includes this.

#include "git/detail/handles.h"
#include "git/detail/util.h"

namespace nubex::git::detail {

// HEAD peeled to its commit; the libgit2 error when HEAD is unborn or does not peel.
[[nodiscard]] Result<CommitPtr> head_commit(git_repository* repo);
// HEAD peeled to its commit, or none.
CommitPtr head_commit_or_none(git_repository* repo);
[[nodiscard]] Result<ReferencePtr> head_reference(git_repository* repo);
[[nodiscard]] Result<IndexPtr> repo_index(git_repository* repo);
[[nodiscard]] Result<CommitPtr> lookup_commit(git_repository* repo, const git_oid* id);
[[nodiscard]] Result<TreePtr> lookup_tree(git_repository* repo, const git_oid* id);
// The commit's summary, or its whole message trimmed, or none.
std::optional<std::string> commit_summary_or_message(git_commit* commit);

} // namespace nubex::git::detail
