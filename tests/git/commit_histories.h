#pragma once
// Histories for the tests of the walks over commits (topological order, reachability, ahead and
// behind), made straight through libgit2, and the commit-graph written in each of git's ways.

#include "fixture.h"
#include "git/detail/handles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nubex::git::testing {

using Strings = std::vector<std::string>;

// Commits made straight through libgit2 (each with the empty tree and one date), far faster
// than spawning git for each.
class CommitMaker {
public:
    explicit CommitMaker(const TestRepo& repo);
    // The author and committer date of the commits made from now on.
    void set_time(std::int64_t seconds);
    std::string commit(const std::string& message, const Strings& parents);
    void set_branch(const std::string& name, const std::string& id) const;

private:
    const TestRepo& repo_;
    detail::RepositoryPtr repo_handle_;
    detail::TreePtr tree_;
    detail::SignaturePtr sig_;
};

// Branches forking and merging in every shape a history has: side lines merged into main,
// a branch merged from another branch, an octopus merge, a criss-cross and a merge of a line
// that forked long ago. Every commit has the same date, so nothing can lean on dates.
void make_tangled_history(const TestRepo& repo);

// Two lines forking and merging, one of them made on a machine whose clock ran days behind, so a
// walk led by commit dates meets parents before their children.
void make_skewed_history(const TestRepo& repo);

// A busy project's shape: a main line of 300 commits, topic branches forked from old main
// commits with recent work, merged out of order (a long-lived one last), one topic's clock hours
// ahead and one days behind. One line runs past 2038 and 2106 (dates of more than 31 and 32 bits)
// and then back to 1970, so its corrected dates lie more than 2^31 seconds above its own. Leaves
// branches main, topic-open (never merged) and future.
void make_topic_history(const TestRepo& repo);

enum class GraphWrite {
    None,
    Default,          // what `git commit-graph write --reachable` writes: corrected commit dates
    Levels,           // topological levels only (commitGraph.generationVersion=1)
    ChainDefault,     // a split chain of two layers, both with corrected dates
    ChainLevelsBelow, // a split chain whose lower layer has levels only
    ChainLevelsAbove, // a split chain whose upper layer has levels only
};

// Removes any commit-graph and writes one the `how` way. The chains' lower layer holds the
// commits reachable from `lower_tip`.
void write_commit_graph(const TestRepo& repo, GraphWrite how, const std::string& lower_tip);
const char* graph_write_name(GraphWrite how);

} // namespace nubex::git::testing
