#pragma once
// The index as git reads it where libgit2 does not: an intent-to-add entry (`git add -N`) marks a
// path the user means to add, and holds no content of it yet. Only src/git includes this.

#include "git/detail/handles.h"
#include "git/detail/util.h"

namespace nubex::git::detail {

// Whether the stage-0 entry of `path` is an intent to add.
bool is_intent_to_add(git_index* index, const char* path);
bool has_intent_to_add(git_index* index);

// The tree of the index, written to the repository's objects as git's write-tree writes it:
// intent-to-add entries are left out (libgit2 would record their empty placeholder blob).
[[nodiscard]] Result<git_oid> write_index_tree(git_repository* repo, git_index* index);

} // namespace nubex::git::detail
