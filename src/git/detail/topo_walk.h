#pragma once
// The commits reachable from one commit in the order of `git log --topo-order`: no parent before
// all of its children, and a line of history shown to its end before the next one (the commits
// ready to show are a stack, and a commit's parents are pushed in parent order).
//
// The walk is incremental, as git's is: with a commit-graph, generation numbers bound how far the
// children have to be counted before the next commit can be shown, so the first rows cost a few
// hundred commit reads whatever the length of the history. Commits the graph lacks (newer than it,
// or all of them when there is none) count as infinitely high, which without a graph means the
// whole history is read before the first row, as git does. Only src/git includes this.

#include "core/error.h"
#include "git/detail/commit_graph.h"
#include "git/detail/commit_reader.h"

#include <git2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace nubex::git::detail {

// The graph of a repository when it can be trusted for walks, as git decides: none when
// `core.commitGraph` is off, the repository is shallow or grafted, or refs/replace is used.
std::optional<CommitGraph> usable_commit_graph(git_repository* repo);

class TopoWalk {
public:
    // `repo` and its object database must outlive the walk.
    TopoWalk(git_repository* repo, git_odb* odb, std::optional<CommitGraph> graph);
    // Starts at `tip`; a tip that cannot be read gives an empty walk.
    [[nodiscard]] Status start(const git_oid& tip);
    // The next commit, or none at the end.
    [[nodiscard]] Result<std::optional<git_oid>> next();
    // How many commits were read so far (for tests and benchmarks).
    std::size_t commits_read() const { return reads_; }

private:
    static constexpr std::uint32_t NO_GRAPH_POS = 0xffffffffu;
    // Plain data, so the table grows by copying bytes; parents live in `parents_`.
    struct Node {
        git_oid id;
        std::uint32_t graph_pos = NO_GRAPH_POS;
        std::uint32_t parents_begin = 0;
        std::uint32_t parents_count = 0;
        std::uint64_t generation = 0;
        std::int64_t time = 0;
        int indegree = 0; // 0: not counted; 1: every child shown; n: n - 1 children to show
        bool parsed = false;
        bool broken = false; // its object cannot be read: treated as absent
        bool queued = false; // in the indegree walk
    };
    struct QueueItem {
        std::uint64_t generation;
        std::int64_t time;
        std::uint64_t seq;
        std::uint32_t node;
        // Lower priority: a lower generation, then an older commit, then one queued later.
        bool operator<(const QueueItem& other) const;
    };

    std::uint32_t node_for(const git_oid& id);
    std::uint32_t node_for_graph(std::uint32_t pos);
    void grow_slots();
    // Stores the node's `count` parents, the i-th being `parent(i)` (which may add nodes, but
    // never parents).
    template <typename F> void set_parents(std::uint32_t n, std::size_t count, F parent) {
        nodes_[n].parents_begin = static_cast<std::uint32_t>(parents_.size());
        nodes_[n].parents_count = static_cast<std::uint32_t>(count);
        for (std::size_t i = 0; i < count; ++i) parents_.push_back(parent(i));
    }
    // Reads the node's parents (and for commits outside the graph, its time); false when broken.
    [[nodiscard]] Result<bool> parse(std::uint32_t n);
    [[nodiscard]] Status count_to(std::uint64_t cutoff);
    void queue_push(std::uint32_t n);
    std::uint32_t queue_pop();

    std::optional<CommitGraph> graph_;
    CommitReader reader_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> parents_;
    std::vector<std::uint32_t> positions_; // scratch for one commit's parents
    std::vector<git_oid> parent_ids_;     // scratch
    // Open addressing over the ids: node index + 1, 0 for an empty slot; at most half full.
    std::vector<std::uint32_t> slots_;
    std::vector<QueueItem> indegree_queue_; // a heap: highest generation, then newest first
    std::uint64_t seq_ = 0;
    std::vector<std::uint32_t> ready_; // a stack
    std::uint64_t min_generation_;
    std::size_t reads_ = 0;
};

} // namespace nubex::git::detail
