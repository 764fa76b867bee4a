#pragma once

#include "core/error.h"

#include <string>
#include <utility>
#include <vector>

namespace nubex::git {

struct GitOutput {
    int exit_code = -1;  // -1 when git ended by a signal
    std::string stdout_bytes;
    std::string stderr_bytes;
};

using EnvVars = std::vector<std::pair<std::string, std::string>>;

// Runs `git` (found through PATH) in `cwd` with an argument vector, never a shell: stdin is
// /dev/null, no controlling terminal, GIT_TERMINAL_PROMPT=0 and LC_ALL=C (callers read Git's
// English messages), plus `env`. Blocks until git exits; fails only when git cannot start.
[[nodiscard]] Result<GitOutput> run_git(const std::string& cwd, const std::vector<std::string>& args,
                                        const EnvVars& env = {});

// Standard error then standard output, each decoded and trimmed, the non-empty ones joined by
// "\n"; remote URLs lose their user information.
std::string combined_output(const GitOutput& out);

// Standard error decoded and trimmed, remote URLs without user information.
std::string trimmed_stderr(const GitOutput& out);

} // namespace nubex::git
