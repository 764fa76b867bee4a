#pragma once

#include "core/error.h"
#include "git/runner.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nubex::git {

// Fetch and push run the git executable, as pull does, so every remote works the same way for
// the three: the user's credential helpers, SSH configuration and known hosts, proxies and
// the receiving repository's hooks all apply. Each stops when `control` cancels it or when the
// remote stays silent for the remote idle limit.

// The names of the configured remotes, in configured order.
[[nodiscard]] Result<std::vector<std::string>> list_remotes(const std::string& repo_path);

// Fetches every remote in configured order; the first failure stops.
[[nodiscard]] Status fetch_all_remotes(const std::string& repo_path, const RunControl& control = {});

// Pushes the current branch to its upstream, or publishes it to "origin" (or the only remote)
// and sets the upstream. A forced push is a lease: it is refused when the remote branch is no
// longer where our remote-tracking ref says, or, with `lease`, where `lease` says (a commit id;
// empty: the branch must not exist there).
[[nodiscard]] Status push_current_branch(const std::string& repo_path, bool force,
                                         const RunControl& control = {},
                                         const std::optional<std::string>& lease = std::nullopt);

// What a forced push of the current branch would replace: the remote branch it goes to, that
// branch's commit as our remote-tracking ref has it (none without such a ref), and how many
// commits it holds that the current branch does not (they leave the remote branch).
struct ForcePushTarget {
    std::string local_branch;  // "feature"
    std::string remote;        // "origin"
    std::string remote_branch; // "feature"
    std::optional<std::string> remote_tip;
    std::uint64_t leaving = 0;
    bool operator==(const ForcePushTarget&) const = default;
};
[[nodiscard]] Result<ForcePushTarget> force_push_target(const std::string& repo_path);

// Deletes `branch` (e.g. "main") on `remote`, then our remote-tracking ref of it. With
// `expected_tip` the remote refuses unless its branch still points at that commit.
[[nodiscard]] Status delete_remote_branch(const std::string& repo_path, const std::string& remote,
                                          const std::string& branch, const RunControl& control = {},
                                          const std::optional<std::string>& expected_tip = std::nullopt);

} // namespace nubex::git
