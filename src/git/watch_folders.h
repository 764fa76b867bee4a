#pragma once

#include "core/error.h"

#include <string>
#include <vector>

namespace nubex::git {

// The folders whose changes can change what the status shows: the work tree's folders
// (tracked ones, and untracked ones that are not ignored; no nested repositories and no
// links), the repository folder itself and its refs folders, and those of each checked-out
// submodule. Absolute paths, the work tree first. Fails when there are more than `limit`
// folders.
[[nodiscard]] Result<std::vector<std::string>> list_watch_folders(const std::string& repo_path,
                                                                  std::size_t limit = 20000);

// The tracked files of the work tree as absolute paths (conflicted ones once; none that the index
// marks skip-worktree, which are not in the work tree).
[[nodiscard]] Result<std::vector<std::string>> list_tracked_files(const std::string& repo_path);

} // namespace nubex::git
