#pragma once

#include "core/error.h"

#include <string>

namespace nubex::git {

// Fetches every remote in configured order; the first failure stops.
[[nodiscard]] Status fetch_all_remotes(const std::string& repo_path);

// Pushes the current branch to its upstream, or publishes it to "origin" (or the only remote)
// and sets the upstream. A forced push is a lease: it is refused when the remote branch moved
// away from our remote-tracking ref. Forced pushes and pushes to a repository on this machine
// (a path or file:// URL) run git, so the receiving repository's hooks decide as they would.
[[nodiscard]] Status push_current_branch(const std::string& repo_path, bool force);

} // namespace nubex::git
