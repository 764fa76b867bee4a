#pragma once

#include "core/error.h"
#include "git/runner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::git {

struct StashEntry {
    uint64_t index = 0;  // 0 is the newest; addressed as "stash@{index}"
    std::string message;
    std::string id;  // 40 lowercase hex digits
};

[[nodiscard]] Result<std::vector<StashEntry>> list_stashes(const std::string& repo_path);
// A blank message, or one equal to `default_stash_message`, lets git write its own ("WIP on
// main: ..."); any other is kept as given, trimmed.
[[nodiscard]] Status stash_push(const std::string& repo_path, bool include_untracked,
                                const std::optional<std::string>& message,
                                const RunControl& control = {});
// Succeeds when git applied the stash, also when it stopped on conflicts (a failed run that left
// conflict entries in an index that had none); any other failure is reported with git's reason.
[[nodiscard]] Status stash_apply(const std::string& repo_path, uint64_t index,
                                 const RunControl& control = {});
[[nodiscard]] Status stash_pop(const std::string& repo_path, uint64_t index,
                               const RunControl& control = {});
[[nodiscard]] Status stash_drop(const std::string& repo_path, uint64_t index);
// "WIP on {branch}: {short id} {summary}".
[[nodiscard]] Result<std::string> default_stash_message(const std::string& repo_path);
// Whether a text mentions a conflict ("conflict" or "unmerged", any case). Words in output never
// decide an operation's outcome here: a file name may hold them.
bool output_mentions_conflict(const std::string& text);

} // namespace nubex::git
