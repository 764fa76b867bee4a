#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nubex::git {

// A commit that a finished rebase or cherry-pick did not bring onto the branch.
struct LeftOutCommit {
    std::string id;
    std::string summary; // its first line; empty when it has none
    // Its changes were already on the branch; otherwise it was skipped with changes of its own.
    bool already_there = true;
    bool operator==(const LeftOutCommit&) const = default;
};

// What a finished rebase or cherry-pick did.
struct ReplaySummary {
    enum class Kind { Rebase, CherryPick };
    Kind kind = Kind::Rebase;
    // The branch it rewrote or added to ("main"); empty for a detached HEAD.
    std::string branch;
    // A rebase's new base as the user knows it: a branch at that commit ("origin/main"), else
    // its short id. Empty for a cherry-pick.
    std::string onto;
    std::size_t applied = 0; // commits it made
    std::vector<LeftOutCommit> left_out; // newest first, as the history lists them
    // A rebase onto a commit the branch holds already: nothing was replayed or rewritten.
    bool up_to_date = false;
    // Every commit the branch held before is still in its history, under the same id (git kept
    // the commits as they were, or fast-forwarded over them): nothing needs a force push.
    bool history_kept = false;
    bool operator==(const ReplaySummary&) const = default;
};

} // namespace nubex::git
