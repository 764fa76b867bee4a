#pragma once

#include "core/error.h"

#include <optional>
#include <string>

namespace nubex::git {

// The work tree that holds `start` (searching upwards, as git does). Fails with a sentence that
// says why there is none: "<start> is not a Git repository", or "<repository> is a bare
// repository: it has no work tree". A repository that cannot be read (its configuration, or
// what it needs of git) still gives its work tree, where the reason is shown.
[[nodiscard]] Result<std::string> discover_work_tree(const std::string& start);

// Why `folder` cannot be shown as a work tree: "<folder> does not exist", "<folder> is not a
// Git repository", "<folder> is a bare repository: it has no work tree", or what of the
// repository cannot be read ("<folder> is a SHA-256 repository, which this program cannot
// read", "<folder> keeps a sparse index (index.sparse), which this program cannot read"). None
// when it can.
std::optional<std::string> work_tree_problem(const std::string& folder);

} // namespace nubex::git
