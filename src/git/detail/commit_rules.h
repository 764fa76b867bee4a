#pragma once
// Repositories whose commits only git makes as git does: one with a commit hook installed (a
// secret scan or a linter before the commit, a hook that fills in or checks the message, one
// that runs after it) or one that signs its commits. libgit2 runs no hook and signs nothing, so
// there every operation that commits runs git, and a hook's refusal is said in the hook's own
// words. Only src/git includes this.

#include "git/detail/handles.h"
#include "git/runner.h"

#include <optional>
#include <string>
#include <vector>

namespace nubex::git::detail {

// The folder git runs this repository's hooks from: core.hooksPath (a relative one is taken from
// the top of the work tree, as git takes it), else the hooks folder of the common git folder.
std::string hooks_folder(git_repository* repo);
// Whether git would run a hook of a commit here: one of pre-commit, pre-merge-commit,
// prepare-commit-msg, commit-msg, post-commit or post-rewrite is an executable file in the
// hooks folder (git passes over one that is not executable).
bool has_commit_hook(git_repository* repo);
// Whether git signs this repository's commits (commit.gpgsign), with gpg, ssh or x509 keys.
bool signs_commits(git_repository* repo);
// Whether git must make this repository's commits: it has a commit hook or signs its commits.
bool commits_need_git(git_repository* repo);

// A git run that may commit, with the hook whose refusal stopped it, if one did: git itself
// says nothing when a hook refuses, so it is asked to trace the hooks it runs.
struct CommittingRun {
    GitOutput output;
    std::optional<std::string> refusing_hook;
};
[[nodiscard]] Result<CommittingRun>
run_committing_git(const std::string& cwd, const std::vector<std::string>& args, const EnvVars& env = {},
                   const RunControl& control = {},
                   std::chrono::milliseconds default_idle = LOCAL_IDLE_TIMEOUT);

// The failure of such a run that the repository's rules caused, as a plain sentence with what
// was said under it: "The pre-commit hook refused the commit." over the hook's words, or "The
// commit could not be signed." over git's; none for any other failure.
std::optional<Error> commit_rule_failure(git_repository* repo, const CommittingRun& run);

} // namespace nubex::git::detail
