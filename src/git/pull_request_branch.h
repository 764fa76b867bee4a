#pragma once

#include "core/error.h"
#include "git/remote_repository.h"
#include "git/runner.h"

#include <optional>
#include <string>

namespace nubex::git {

// A pull request's branch as a local clone should get it.
struct PullRequestBranch {
    std::string branch; // the pull request's head branch, as the server names it
    // The repository the branch lives in: the remote whose URL points there is fetched.
    std::optional<GithubRemoteRepository> repository;
};

// Puts the clone on the pull request's branch without losing anything of the user's:
// - while the working tree has changes (untracked files included) it refuses with
//   "local changes detected" and touches nothing: the caller stashes first or leaves it;
// - a local branch of that name is checked out as it is: never moved, reset or re-pointed;
// - otherwise the branch is fetched from the remote of `repository` (every remote when none
//   points there) into that remote's tracking branch only, and a new local branch of that
//   name is made on it, tracking it, and checked out;
// - a branch name that is no valid branch name is refused before git sees it;
// - a failed fetch says what git said.
[[nodiscard]] Status switch_to_pull_request_branch(const std::string& repo_path,
                                                   const PullRequestBranch& target,
                                                   const RunControl& control = {});

} // namespace nubex::git
