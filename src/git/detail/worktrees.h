#pragma once
// The other work trees of a repository: its main one and the linked ones `git worktree add`
// makes. git lets a branch be checked out in one of them only, and libgit2 finds that out only
// when HEAD is set, after the work tree was written. Only src/git includes this.

#include "git/detail/handles.h"

#include <optional>
#include <string>

namespace nubex::git::detail {

// The refusal to check out, delete or move the branch `ref_name` ("refs/heads/x") because
// another work tree of the repository has it checked out or is rebasing or bisecting it, as
// git refuses: "x is already checked out in the worktree at /path". None when no other work
// tree uses it.
std::optional<Error> branch_in_use_elsewhere(git_repository* repo, const std::string& ref_name);

} // namespace nubex::git::detail
