#pragma once
// Questions about which commits reach which, answered as git answers them. Only src/git
// includes this.
//
// Whether a commit is an ancestor of (or one of) some other commits: with a commit-graph, a walk
// down from the tips that never goes below the commit's generation; without one, both sides
// painted down in commit-date order until everything still queued is known to lie under the
// commit (git's merge-base walk), which never depends on dates being right.
//
// How many commits each of two tips has that the other lacks: both painted down in generation
// order, so that every commit is counted once all of its children have passed their marks on,
// until only commits under both are left.

#include "core/error.h"
#include "git/detail/commit_table.h"

#include <git2.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nubex::git::detail {

struct AheadBehind {
    std::size_t ahead = 0;  // reachable from the first tip only
    std::size_t behind = 0; // reachable from the second tip only
};

class Reachability {
public:
    // `repo` and `odb` must outlive this.
    Reachability(git_repository* repo, std::optional<CommitGraph> graph);

    // Whether `commit` is among `tips` or reachable from any of them through parents. A commit
    // that cannot be read is reachable from nothing.
    [[nodiscard]] Result<bool> reachable_from_any(const git_oid& commit, const std::vector<git_oid>& tips);
    // The commits reachable from `local` but not `upstream`, and the other way round, as
    // `git rev-list --left-right --count local...upstream` counts them; none without a
    // commit-graph, where the caller counts another way. Commits newer than the graph are read
    // (and ranked above it) before the count.
    [[nodiscard]] Result<std::optional<AheadBehind>> ahead_behind(const git_oid& local, const git_oid& upstream);
    // The same count without a commit-graph, every commit the tips reach read and ranked first:
    // for a shallow repository, whose history ends where the clone cut it (the commits beyond
    // are absent, as git takes them). None when a tip cannot be read.
    [[nodiscard]] Result<std::optional<AheadBehind>>
    ahead_behind_reading_all(const git_oid& local, const git_oid& upstream);
    // How many commits were read so far (for tests and benchmarks).
    std::size_t commits_read() const { return table_.commits_read(); }

private:
    struct Entry {
        std::uint64_t generation;
        std::int64_t time;
        std::uint32_t node;
        bool stale; // when it was queued
        bool operator<(const Entry& other) const;
    };
    struct State {
        std::uint8_t flags = 0;
        std::uint8_t done_flags = 0; // the flags its parents were last given
        bool queued = false;
    };

    State& state(std::uint32_t n);
    void reset_states();
    void push(std::uint32_t n, std::uint64_t generation);
    Entry pop();
    [[nodiscard]] Result<bool> rank_outside_graph(const std::vector<std::uint32_t>& tips);
    [[nodiscard]] Result<std::optional<AheadBehind>> count_ahead_behind(const git_oid& local,
                                                                        const git_oid& upstream);

    CommitTable table_;
    std::vector<State> states_; // by node, grown as the table grows
    std::vector<Entry> queue_;  // a heap: highest generation, then newest first
    std::size_t fresh_entries_ = 0; // queued without the stale flag
    // For the ahead and behind count: the ranks of the commits outside the graph, by node.
    std::vector<std::uint64_t> outside_ranks_;
};

// The ahead and behind counts of `local` against `upstream`: through the commit-graph where the
// repository has a usable one, by libgit2's walk otherwise.
[[nodiscard]] Result<AheadBehind> count_ahead_behind(git_repository* repo, const git_oid& local, const git_oid& upstream);

} // namespace nubex::git::detail
