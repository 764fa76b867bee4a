#pragma once
// HEAD's tree against the index, the way git compares them for its status: subtrees whose id the
// index's cache-tree extension already records for the same folder are equal and never read, so
// an index that changed in a few folders costs a few tree reads. Renames are paired when they
// are exact (the same content under another name). Only src/git includes this.

#include "core/error.h"
#include "git/detail/index_file.h"

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

namespace nubex::git::detail {

struct StagedChange {
    enum class Kind { Added, Deleted, Modified, TypeChange, Renamed };
    std::string path;
    Kind kind;
    std::optional<std::string> old_path; // for a rename
};

// The changes from the tree of HEAD's commit (nothing when HEAD has no commit) to the entries of
// `index`, or none where this comparison would not give libgit2's answer and the caller should
// ask libgit2: conflicts, intent-to-add entries, and added and deleted files that only content
// similarity could pair.
[[nodiscard]] Result<std::optional<std::vector<StagedChange>>>
staged_changes(git_repository* repo, const IndexFile& index);

} // namespace nubex::git::detail
