#include "git/detail/topo_walk.h"

#include "git/detail/repo_helpers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t GENERATION_INFINITY = std::numeric_limits<std::uint64_t>::max();

bool has_replace_refs(git_repository* repo) {
    git_reference_iterator* raw = nullptr;
    const int rc = git_reference_iterator_glob_new(&raw, repo, "refs/replace/*");
    RefIteratorPtr it(raw);
    if (rc < 0) {
        git_error_clear();
        return true; // unknown: do not trust the graph
    }
    const char* name = nullptr;
    const int next = git_reference_next_name(&name, it.get());
    git_error_clear();
    return next == 0;
}

bool commit_graph_enabled(git_repository* repo) {
    const ConfigPtr config = config_snapshot_or_none(repo);
    return !config || config_bool(config.get(), "core.commitGraph", true);
}

} // namespace

std::optional<CommitGraph> usable_commit_graph(git_repository* repo) {
    if (!commit_graph_enabled(repo)) return std::nullopt;
    if (git_repository_is_shallow(repo) != 0) return std::nullopt;
    const fs::path common = git_repository_commondir(repo);
    std::error_code ec;
    if (fs::exists(common / "info" / "grafts", ec) || has_replace_refs(repo)) return std::nullopt;
    auto graph = CommitGraph::open(common / "objects");
    git_error_clear();
    return graph;
}

namespace {

std::uint64_t id_hash(const git_oid& id) {
    std::uint64_t h;
    std::memcpy(&h, id.id, sizeof h); // ids are uniformly spread already
    return h;
}

} // namespace

TopoWalk::TopoWalk(git_repository* repo, git_odb* odb, std::optional<CommitGraph> graph)
    : graph_(std::move(graph)), reader_(repo, odb), slots_(1024, 0), min_generation_(GENERATION_INFINITY) {}

void TopoWalk::grow_slots() {
    std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
        std::size_t i = id_hash(nodes_[n].id) & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = n + 1;
    }
    slots_ = std::move(slots);
}

std::uint32_t TopoWalk::node_for(const git_oid& id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = id_hash(id) & mask;
    for (; slots_[i]; i = (i + 1) & mask) {
        const std::uint32_t n = slots_[i] - 1;
        if (git_oid_equal(&nodes_[n].id, &id)) return n;
    }
    const auto n = static_cast<std::uint32_t>(nodes_.size());
    Node node;
    node.id = id;
    node.generation = GENERATION_INFINITY;
    if (const auto located = graph_ ? graph_->locate(id.id) : std::nullopt) {
        node.graph_pos = located->pos;
        node.generation = located->generation;
        node.time = located->time;
    }
    nodes_.push_back(node);
    slots_[i] = n + 1;
    if (nodes_.size() * 2 > slots_.size()) grow_slots();
    return n;
}

std::uint32_t TopoWalk::node_for_graph(std::uint32_t pos) {
    git_oid id;
    std::memcpy(id.id, graph_->id(pos), GIT_OID_RAWSZ);
    return node_for(id);
}

Result<bool> TopoWalk::parse(std::uint32_t n) {
    if (nodes_[n].parsed) return !nodes_[n].broken;
    nodes_[n].parsed = true;
    ++reads_;
    if (const std::uint32_t pos = nodes_[n].graph_pos; pos != NO_GRAPH_POS) {
        positions_.clear();
        if (!graph_->parents(pos, positions_)) return fail("read commit graph");
        set_parents(n, positions_.size(), [&](std::size_t i) { return node_for_graph(positions_[i]); });
        return true;
    }
    const git_oid id = nodes_[n].id;
    std::int64_t time = 0;
    auto read = reader_.read(id, parent_ids_, time);
    if (!read) return std::unexpected(read.error());
    if (!*read) {
        // A missing parent (a shallow or damaged repository) ends that line, as in git.
        nodes_[n].broken = true;
        return false;
    }
    nodes_[n].time = time;
    set_parents(n, parent_ids_.size(), [&](std::size_t i) { return node_for(parent_ids_[i]); });
    return true;
}

bool TopoWalk::QueueItem::operator<(const QueueItem& other) const {
    if (generation != other.generation) return generation < other.generation;
    if (time != other.time) return time < other.time;
    return seq > other.seq;
}

void TopoWalk::queue_push(std::uint32_t n) {
    nodes_[n].queued = true;
    indegree_queue_.push_back({nodes_[n].generation, nodes_[n].time, seq_++, n});
    std::push_heap(indegree_queue_.begin(), indegree_queue_.end());
}

std::uint32_t TopoWalk::queue_pop() {
    std::pop_heap(indegree_queue_.begin(), indegree_queue_.end());
    const std::uint32_t n = indegree_queue_.back().node;
    indegree_queue_.pop_back();
    return n;
}

// Counts the children of every commit at or above `cutoff`: a commit is then ready exactly when
// its count drops to one.
Status TopoWalk::count_to(std::uint64_t cutoff) {
    while (!indegree_queue_.empty() && indegree_queue_.front().generation >= cutoff) {
        const std::uint32_t c = queue_pop();
        for (std::uint32_t i = 0; i < nodes_[c].parents_count; ++i) {
            const std::uint32_t p = parents_[nodes_[c].parents_begin + i];
            auto ok = parse(p);
            if (!ok) return std::unexpected(ok.error());
            if (!*ok) continue;
            int& degree = nodes_[p].indegree;
            degree = degree ? degree + 1 : 2;
            if (!nodes_[p].queued) queue_push(p);
        }
    }
    return {};
}

Status TopoWalk::start(const git_oid& tip) {
    const std::uint32_t n = node_for(tip);
    auto ok = parse(n);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return {};
    queue_push(n);
    min_generation_ = nodes_[n].generation;
    nodes_[n].indegree = 1;
    if (auto counted = count_to(min_generation_); !counted) return counted;
    if (nodes_[n].indegree == 1) ready_.push_back(n);
    return {};
}

Result<std::optional<git_oid>> TopoWalk::next() {
    if (ready_.empty()) return std::optional<git_oid>();
    const std::uint32_t c = ready_.back();
    ready_.pop_back();
    nodes_[c].indegree = 0;
    // Every parent was read while the children were counted.
    for (std::uint32_t i = 0; i < nodes_[c].parents_count; ++i) {
        const std::uint32_t p = parents_[nodes_[c].parents_begin + i];
        if (nodes_[p].broken) continue;
        if (nodes_[p].generation < min_generation_) {
            min_generation_ = nodes_[p].generation;
            if (auto counted = count_to(min_generation_); !counted) return std::unexpected(counted.error());
        }
        if (--nodes_[p].indegree == 1) ready_.push_back(p);
    }
    return std::optional<git_oid>(nodes_[c].id);
}

} // namespace nubex::git::detail
