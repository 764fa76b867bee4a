#pragma once

#include "core/error.h"
#include "git/replay.h"
#include "git/runner.h"

#include <optional>
#include <string>

namespace nubex::git {

struct GithubRemoteRepository {
    std::string owner;
    std::string name;
    bool operator==(const GithubRemoteRepository&) const = default;
};

// The owner and name of a GitHub remote URL (HTTPS, HTTP, ssh:// or the git@host: short form).
std::optional<GithubRemoteRepository> parse_github_remote_url(const std::string& url);
// The GitHub repository of the upstream's remote, else "origin", else the first remote that is one.
[[nodiscard]] Result<std::optional<GithubRemoteRepository>> github_remote_repository(const std::string& repo_path);
// `git pull`; a merge when the user configured no way to join diverged histories.
// When git rebased the branch's own commits onto what it fetched, says what that did.
[[nodiscard]] Result<std::optional<ReplaySummary>> pull(const std::string& repo_path,
                                                        const RunControl& control = {});
[[nodiscard]] Result<bool> has_unpushed_commits(const std::string& repo_path);
// Fast-forwards the checked-out local branch to the pull request's head after fetching; refuses
// local changes, other branches and non-fast-forwards. The files are checked out safely before
// any reference moves.
[[nodiscard]] Status sync_branch_to_pr_head(const std::string& repo_path, const std::string& branch,
                                            const std::string& head_sha, const RunControl& control = {});

} // namespace nubex::git
