#pragma once

#include "core/error.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nubex::git {

// Every file of HEAD's tree (links included, submodules not), as "/"-joined paths, sorted.
[[nodiscard]] Result<std::vector<std::string>> list_head_files(const std::string& repo_path);

// The paths, among `paths`, whose content at HEAD, lower-cased in full Unicode (ill-formed bytes
// read as U+FFFD), contains `lower_query`. A path HEAD does not have is skipped; an unborn HEAD
// matches nothing. `cancelled` is asked between files; when it says so the search stops and
// answers what it found so far.
[[nodiscard]] Result<std::unordered_set<std::string>>
search_files_at_head(const std::string& repo_path, const std::vector<std::string>& paths,
                     const std::string& lower_query,
                     const std::function<bool()>& cancelled = {});

} // namespace nubex::git
