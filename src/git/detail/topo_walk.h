#pragma once
// The commits reachable from one commit in the order of `git log --topo-order`: no parent before
// all of its children, and a line of history shown to its end before the next one (the commits
// ready to show are a stack, and a commit's parents are pushed in parent order).
//
// The walk is incremental, as git's is: with a commit-graph, generations bound how far the
// children have to be counted before the next commit can be shown, so the first rows cost a few
// hundred commit reads whatever the length of the history. Commits the graph lacks (newer than it,
// or all of them when there is none) count as infinitely high, which without a graph means the
// whole history is read before the first row, as git does. Only src/git includes this.

#include "core/error.h"
#include "git/detail/commit_table.h"

#include <git2.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nubex::git::detail {

class TopoWalk {
public:
    // `repo` must outlive the walk.
    TopoWalk(git_repository* repo, std::optional<CommitGraph> graph);
    // Starts at `tip`; a tip that cannot be read gives an empty walk.
    [[nodiscard]] Status start(const git_oid& tip);
    // The next commit, or none at the end.
    [[nodiscard]] Result<std::optional<git_oid>> next();
    // How many commits were read so far (for tests and benchmarks).
    std::size_t commits_read() const { return table_.commits_read(); }

private:
    struct QueueItem {
        std::uint64_t generation;
        std::int64_t time;
        std::uint64_t seq;
        std::uint32_t node;
        // Lower priority: a lower generation, then an older commit, then one queued later.
        bool operator<(const QueueItem& other) const;
    };
    struct State {
        int indegree = 0; // 0: not counted; 1: every child shown; n: n - 1 children to show
        bool queued = false; // in the indegree walk
    };

    State& state(std::uint32_t n);
    [[nodiscard]] Status count_to(std::uint64_t cutoff);
    void queue_push(std::uint32_t n);
    std::uint32_t queue_pop();

    CommitTable table_;
    std::vector<State> states_; // by node, grown as the table grows
    std::vector<QueueItem> indegree_queue_; // a heap: highest generation, then newest first
    std::uint64_t seq_ = 0;
    std::vector<std::uint32_t> ready_; // a stack
    std::uint64_t min_generation_ = CommitTable::OUTSIDE_GRAPH;
};

} // namespace nubex::git::detail
