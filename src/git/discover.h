#pragma once

#include <optional>
#include <string>

namespace nubex::git {

// The work tree that holds `start` (searching upwards, as git does), or none when `start` is not
// inside a work tree.
std::optional<std::string> discover_work_tree(const std::string& start);

} // namespace nubex::git
