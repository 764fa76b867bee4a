#pragma once

#include "core/error.h"
#include "git/runner.h"

#include <optional>
#include <string>

namespace nubex::git {

// Fetch and push run the git executable, as pull does, so every remote works the same way for
// the three: the user's credential helpers, SSH configuration and known hosts, proxies and
// the receiving repository's hooks all apply. Each stops when `control` cancels it or when the
// remote stays silent for the remote idle limit.

// Fetches every remote in configured order; the first failure stops.
[[nodiscard]] Status fetch_all_remotes(const std::string& repo_path, const RunControl& control = {});

// Pushes the current branch to its upstream, or publishes it to "origin" (or the only remote)
// and sets the upstream. A forced push is a lease: it is refused when the remote branch moved
// away from our remote-tracking ref.
[[nodiscard]] Status push_current_branch(const std::string& repo_path, bool force,
                                         const RunControl& control = {});

// Deletes `branch` (e.g. "main") on `remote`, then our remote-tracking ref of it. With
// `expected_tip` the remote refuses unless its branch still points at that commit.
[[nodiscard]] Status delete_remote_branch(const std::string& repo_path, const std::string& remote,
                                          const std::string& branch, const RunControl& control = {},
                                          const std::optional<std::string>& expected_tip = std::nullopt);

} // namespace nubex::git
