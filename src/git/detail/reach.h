#pragma once
// Whether a commit is an ancestor of (or one of) some other commits, answered as git answers it:
// with a commit-graph, a walk down from the tips that never goes below the commit's generation;
// without one, both sides painted down in commit-date order until everything still queued is
// known to lie under the commit (git's merge-base walk), which never depends on dates being
// right. Only src/git includes this.

#include "core/error.h"
#include "git/detail/commit_graph.h"
#include "git/detail/commit_reader.h"

#include <git2.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace nubex::git::detail {

class Reachability {
public:
    // `repo` and `odb` must outlive this.
    Reachability(git_repository* repo, git_odb* odb, std::optional<CommitGraph> graph);

    // Whether `commit` is among `tips` or reachable from any of them through parents. A commit
    // that cannot be read is reachable from nothing.
    [[nodiscard]] Result<bool> reachable_from_any(const git_oid& commit, const std::vector<git_oid>& tips);
    // How many commits were read so far (for tests and benchmarks).
    std::size_t commits_read() const { return reads_; }

private:
    struct Node {
        git_oid id;
        std::uint32_t graph_pos;
        std::uint64_t generation;
        std::int64_t time = 0;
        std::uint32_t parents_begin = 0;
        std::uint32_t parents_count = 0;
        std::uint8_t flags = 0;
        std::uint8_t done_flags = 0; // the flags its parents were last given
        bool parsed = false;
        bool broken = false;
    };
    struct Entry {
        std::uint64_t generation;
        std::int64_t time;
        std::uint32_t node;
        bool stale; // when it was queued
        bool operator<(const Entry& other) const;
    };
    struct OidHash {
        std::size_t operator()(const git_oid& id) const;
    };
    struct OidEqual {
        bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_equal(&a, &b) != 0; }
    };

    std::uint32_t node_for(const git_oid& id);
    [[nodiscard]] Result<bool> parse(std::uint32_t n);
    void push(std::uint32_t n);

    std::optional<CommitGraph> graph_;
    CommitReader reader_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> parents_;
    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> index_;
    std::vector<Entry> queue_; // a heap: highest generation, then newest first
    std::size_t fresh_entries_ = 0; // queued without the stale flag
    std::vector<std::uint32_t> positions_; // scratch
    std::vector<git_oid> parent_ids_;      // scratch
    std::size_t reads_ = 0;
};

} // namespace nubex::git::detail
