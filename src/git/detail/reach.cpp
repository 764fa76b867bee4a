#include "git/detail/reach.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace nubex::git::detail {

namespace {

constexpr std::uint64_t GENERATION_INFINITY = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t NO_GRAPH_POS = 0xffffffffu;
// Reached from the commit asked about, from one of the tips, and from both.
constexpr std::uint8_t FROM_COMMIT = 1;
constexpr std::uint8_t FROM_TIPS = 2;
constexpr std::uint8_t STALE = 4;

} // namespace

Reachability::Reachability(git_repository* repo, git_odb* odb, std::optional<CommitGraph> graph)
    : graph_(std::move(graph)), reader_(repo, odb) {}

std::size_t Reachability::OidHash::operator()(const git_oid& id) const {
    std::size_t h;
    std::memcpy(&h, id.id, sizeof h); // ids are uniformly spread already
    return h;
}

bool Reachability::Entry::operator<(const Entry& other) const {
    if (generation != other.generation) return generation < other.generation;
    return time < other.time;
}

std::uint32_t Reachability::node_for(const git_oid& id) {
    auto [it, added] = index_.try_emplace(id, static_cast<std::uint32_t>(nodes_.size()));
    if (!added) return it->second;
    Node node{id, NO_GRAPH_POS, GENERATION_INFINITY};
    if (const auto located = graph_ ? graph_->locate(id.id) : std::nullopt) {
        node.graph_pos = located->pos;
        node.generation = located->generation;
        node.time = located->time;
    }
    nodes_.push_back(node);
    return it->second;
}

Result<bool> Reachability::parse(std::uint32_t n) {
    if (nodes_[n].parsed) return !nodes_[n].broken;
    nodes_[n].parsed = true;
    ++reads_;
    nodes_[n].parents_begin = static_cast<std::uint32_t>(parents_.size());
    if (const std::uint32_t pos = nodes_[n].graph_pos; pos != NO_GRAPH_POS) {
        positions_.clear();
        if (!graph_->parents(pos, positions_)) return fail("read commit graph");
        for (const std::uint32_t p : positions_) {
            git_oid id;
            std::memcpy(id.id, graph_->id(p), GIT_OID_RAWSZ);
            parents_.push_back(node_for(id));
        }
    } else {
        std::int64_t time = 0;
        auto read = reader_.read(nodes_[n].id, parent_ids_, time);
        if (!read) return std::unexpected(read.error());
        if (!*read) {
            nodes_[n].broken = true;
            return false;
        }
        nodes_[n].time = time;
        for (const git_oid& id : parent_ids_) parents_.push_back(node_for(id));
    }
    nodes_[n].parents_count = static_cast<std::uint32_t>(parents_.size()) - nodes_[n].parents_begin;
    return true;
}

void Reachability::push(std::uint32_t n) {
    const bool stale = (nodes_[n].flags & STALE) != 0;
    if (!stale) ++fresh_entries_;
    queue_.push_back({nodes_[n].generation, nodes_[n].time, n, stale});
    std::push_heap(queue_.begin(), queue_.end());
}

Result<bool> Reachability::reachable_from_any(const git_oid& commit, const std::vector<git_oid>& tips) {
    for (const git_oid& tip : tips)
        if (git_oid_equal(&tip, &commit)) return true;
    queue_.clear();
    fresh_entries_ = 0;
    for (Node& node : nodes_) node.flags = node.done_flags = 0;

    const std::uint32_t target = node_for(commit);
    auto readable = parse(target);
    if (!readable) return std::unexpected(readable.error());
    if (!*readable) return false;
    // With generations, nothing below the commit's own can reach it; commits outside the graph
    // count as infinitely high, so without a graph nothing is cut.
    const std::uint64_t floor = nodes_[target].generation;
    nodes_[target].flags = FROM_COMMIT;
    push(target);
    for (const git_oid& tip : tips) {
        const std::uint32_t n = node_for(tip);
        auto ok = parse(n);
        if (!ok) return std::unexpected(ok.error());
        if (!*ok || (nodes_[n].flags & FROM_TIPS)) continue;
        nodes_[n].flags |= FROM_TIPS;
        push(n);
    }
    while (fresh_entries_ > 0) {
        const Entry entry = queue_.front();
        std::pop_heap(queue_.begin(), queue_.end());
        queue_.pop_back();
        if (!entry.stale) --fresh_entries_;
        Node& node = nodes_[entry.node];
        if ((node.flags & (FROM_COMMIT | FROM_TIPS)) == (FROM_COMMIT | FROM_TIPS)) node.flags |= STALE;
        const std::uint8_t flags = node.flags;
        if (flags == node.done_flags) continue; // an older entry of a node already passed on
        node.done_flags = flags;
        auto ok = parse(entry.node);
        if (!ok) return std::unexpected(ok.error());
        for (std::uint32_t i = 0; i < nodes_[entry.node].parents_count; ++i) {
            const std::uint32_t p = parents_[nodes_[entry.node].parents_begin + i];
            if (nodes_[p].generation < floor) continue;
            const std::uint8_t merged = nodes_[p].flags | flags;
            if (merged == nodes_[p].flags) continue;
            if (p == target && (merged & FROM_TIPS)) return true;
            auto parent_ok = parse(p);
            if (!parent_ok) return std::unexpected(parent_ok.error());
            if (!*parent_ok) continue;
            nodes_[p].flags = merged;
            push(p);
        }
    }
    return false;
}

} // namespace nubex::git::detail
