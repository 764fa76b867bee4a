#pragma once
// The clean command of a filter driver that the attributes name (`*.sec filter=crypt` with
// `filter.crypt.clean` or `filter.crypt.process` configured), run wherever a work-tree file or a
// text becomes a blob: staging, and the hashing of changed files by status and diffs. libgit2
// knows only its own filters and would store such a file raw; git runs the driver, and refuses
// to stage when a driver marked required fails. The driver runs through `git hash-object`, so
// its command line, its long-running protocol and its required flag are git's own. Only
// src/git includes this.

#include "core/error.h"

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>

namespace nubex::git::detail {

// Registers the driver filter with libgit2; called once, after git_libgit2_init.
void register_filter_driver();

// `content` as the clean side of `path`'s filter driver makes it; none when no driver applies
// to the path (no `filter` attribute, or a driver with nothing configured that is not required).
// A required driver that fails is an error naming the driver and the file.
[[nodiscard]] Result<std::optional<std::string>> clean_with_driver(git_repository* repo, const std::string& path,
                                                                   std::string_view content);

} // namespace nubex::git::detail
