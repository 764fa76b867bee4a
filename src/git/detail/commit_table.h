#pragma once
// The commits one walk over the history has met, each read once: through the commit-graph where
// it holds them (parents, date and generation without opening an object), from the objects
// otherwise. The walks (topological order, reachability, ahead and behind) keep their own state
// for each commit beside it, by node number. Only src/git includes this.

#include "core/error.h"
#include "git/detail/commit_graph.h"
#include "git/detail/commit_reader.h"

#include <git2.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

// The graph of a repository when it can be trusted for walks, as git decides: none when
// `core.commitGraph` is off, the repository is shallow or grafted, or refs/replace is used. Its
// generations are corrected commit dates unless `commitGraph.generationVersion` is below 2.
std::optional<CommitGraph> usable_commit_graph(git_repository* repo);

// The kind of the error a walk stops with when it meets a commit-graph row it cannot trust.
inline constexpr std::string_view DAMAGED_COMMIT_GRAPH_KIND = "damaged-commit-graph";

// `walk(graph)` with the repository's usable commit-graph and, when that turns out damaged, once
// more without one: git would stop there, but the objects still give the answer.
template <typename Walk> auto with_commit_graph(git_repository* repo, Walk walk) {
    auto result = walk(usable_commit_graph(repo));
    if (!result && result.error().has_kind(DAMAGED_COMMIT_GRAPH_KIND)) return walk(std::nullopt);
    return result;
}

class CommitTable {
public:
    // The generation of a commit the graph lacks (newer than it, or every commit without a graph):
    // above every generation the graph gives.
    static constexpr std::uint64_t OUTSIDE_GRAPH = std::numeric_limits<std::uint64_t>::max();

    // `repo` must outlive the table.
    CommitTable(git_repository* repo, std::optional<CommitGraph> graph);

    // The node of a commit, added when it is new.
    std::uint32_t node_for(const git_oid& id);
    // Reads the node's parents (and, outside the graph, its date) the first time; false when the
    // commit cannot be read, which the walks treat as absent (as git does in a shallow or damaged
    // repository). The parents' nodes are added. A damaged graph row met so far is an error of
    // DAMAGED_COMMIT_GRAPH_KIND.
    [[nodiscard]] Result<bool> parse(std::uint32_t n);

    std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
    const git_oid& id(std::uint32_t n) const { return nodes_[n].id; }
    std::uint64_t generation(std::uint32_t n) const { return nodes_[n].generation; }
    std::int64_t time(std::uint32_t n) const { return nodes_[n].time; }
    bool in_graph(std::uint32_t n) const { return nodes_[n].graph_pos != NO_GRAPH_POS; }
    bool broken(std::uint32_t n) const { return nodes_[n].broken; }
    // The node's parents in parent order, none until it is parsed. By index, since parsing
    // another commit may move the list.
    std::uint32_t parent_count(std::uint32_t n) const { return nodes_[n].parents_count; }
    std::uint32_t parent(std::uint32_t n, std::uint32_t i) const { return parents_[nodes_[n].parents_begin + i]; }
    bool has_graph() const { return graph_.has_value(); }
    // Reads the graph through a mapping from now on (see CommitGraph::map_files).
    void map_graph() {
        if (graph_) graph_->map_files();
    }
    // How many commits were parsed so far (for tests and benchmarks).
    std::size_t commits_read() const { return reads_; }

private:
    static constexpr std::uint32_t NO_GRAPH_POS = 0xffffffffu;
    // Plain data, so the table grows by copying bytes.
    struct Node {
        git_oid id;
        std::uint32_t graph_pos = NO_GRAPH_POS;
        std::uint32_t parents_begin = 0;
        std::uint32_t parents_count = 0;
        std::uint64_t generation = OUTSIDE_GRAPH;
        std::int64_t time = 0;
        CommitGraph::ParentRefs graph_parents; // as the graph's row names them
        bool parsed = false;
        bool broken = false;
    };

    // Node index + 1 by a key of the node (0: an empty slot): open addressing, at most half full,
    // so a walk that meets a few hundred commits touches a few pages whatever the graph's size.
    struct Slots {
        std::vector<std::uint32_t> table = std::vector<std::uint32_t>(256, 0);
        std::uint32_t used = 0;
    };
    template <typename Same> static std::uint32_t& slot(Slots& slots, std::uint64_t hash, Same same);
    template <typename HashOf> static void note_added(Slots& slots, HashOf hash_of);

    std::uint32_t node_for_graph(std::uint32_t pos);
    std::uint32_t add(const Node& node);

    std::optional<CommitGraph> graph_;
    CommitReader reader_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> parents_;
    bool graph_damaged_ = false;
    Slots by_graph_pos_; // the commits in the graph, by position
    Slots by_id_;        // the commits outside it, by id
    std::vector<std::uint32_t> positions_; // scratch for one commit's parents
    std::vector<git_oid> parent_ids_;     // scratch
    // Where a shallow clone's history ends: these commits have no parents here, as in git.
    std::vector<git_oid> shallow_cuts_;
    std::size_t reads_ = 0;
};

} // namespace nubex::git::detail
