#pragma once
// The parents and committer time of single commits, for walks over commits a commit-graph does
// not hold: straight from the pack files where possible, through libgit2's object database
// otherwise (opened the first time it is needed: a walk over a commit-graph seldom does). Only
// src/git includes this.

#include "core/error.h"
#include "git/detail/handles.h"
#include "git/detail/pack_reader.h"

#include <git2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nubex::git::detail {

class CommitReader {
public:
    // `repo` must outlive the reader.
    explicit CommitReader(git_repository* repo) : repo_(repo) {}

    // Fills `parents` (in parent order) and `time`; false when the object is missing, is no
    // commit or does not parse (a walk treats it as absent, as git does in a damaged or shallow
    // repository); an error only when the object database fails.
    [[nodiscard]] Result<bool> read(const git_oid& id, std::vector<git_oid>& parents, std::int64_t& time);

private:
    git_repository* repo_;
    OdbPtr odb_; // opened at the first object the packs do not give
    std::unique_ptr<PackCommitReader> packs_; // opened at the first read
    std::string header_;                      // scratch
};

} // namespace nubex::git::detail
