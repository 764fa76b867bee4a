#include "git/detail/commit_table.h"

#include "git/detail/repo_helpers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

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

std::uint64_t id_hash(const git_oid& id) {
    std::uint64_t h;
    std::memcpy(&h, id.id, sizeof h); // ids are uniformly spread already
    return h;
}

// Graph positions run in id order from 0: spread them over the table (Fibonacci hashing).
std::uint64_t pos_hash(std::uint32_t pos) { return (std::uint64_t{pos} * 0x9E3779B97F4A7C15ull) >> 20; }

// The commits a shallow clone was cut at (its `shallow` file): git takes them as having no
// parents, whatever of their history the object store holds. Sorted; empty when not shallow.
std::vector<git_oid> shallow_cuts(git_repository* repo) {
    std::vector<git_oid> cuts;
    if (git_repository_is_shallow(repo) != 1) {
        git_error_clear();
        return cuts;
    }
    std::ifstream in(fs::path(git_repository_commondir(repo)) / "shallow");
    std::string line;
    while (std::getline(in, line)) {
        git_oid id;
        if (line.size() >= GIT_OID_HEXSZ && git_oid_fromstrn(&id, line.c_str(), GIT_OID_HEXSZ) == 0)
            cuts.push_back(id);
    }
    git_error_clear();
    std::sort(cuts.begin(), cuts.end(), [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
    return cuts;
}

} // namespace

std::optional<CommitGraph> usable_commit_graph(git_repository* repo) {
    const ConfigPtr config = config_snapshot_or_none(repo);
    if (config && !config_bool(config.get(), "core.commitGraph", true)) return std::nullopt;
    if (git_repository_is_shallow(repo) != 0) return std::nullopt;
    const fs::path common = git_repository_commondir(repo);
    std::error_code ec;
    if (fs::exists(common / "info" / "grafts", ec) || has_replace_refs(repo)) return std::nullopt;
    const bool corrected_dates = !config || config_int(config.get(), "commitGraph.generationVersion", 2) >= 2;
    auto graph = CommitGraph::open(common / "objects", corrected_dates);
    git_error_clear();
    return graph;
}

CommitTable::CommitTable(git_repository* repo, std::optional<CommitGraph> graph)
    : graph_(std::move(graph)), reader_(repo), shallow_cuts_(shallow_cuts(repo)) {
    // A walk over the graph meets a few hundred commits: room for them from the start, rather
    // than a list copied on every doubling.
    nodes_.reserve(512);
    parents_.reserve(1024);
}

std::uint32_t CommitTable::add(const Node& node) {
    const auto n = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(node);
    return n;
}

// The slot of the node `same` accepts, or the empty slot where it goes.
template <typename Same>
std::uint32_t& CommitTable::slot(Slots& slots, std::uint64_t hash, Same same) {
    const std::size_t mask = slots.table.size() - 1;
    std::size_t i = hash & mask;
    while (slots.table[i] && !same(slots.table[i] - 1)) i = (i + 1) & mask;
    return slots.table[i];
}

// Counts a node just put in an empty slot, doubling the table when it is half full.
template <typename HashOf> void CommitTable::note_added(Slots& slots, HashOf hash_of) {
    if (++slots.used * 2 <= slots.table.size()) return;
    std::vector<std::uint32_t> table(slots.table.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (const std::uint32_t entry : slots.table) {
        if (!entry) continue;
        std::size_t i = hash_of(entry - 1) & mask;
        while (table[i]) i = (i + 1) & mask;
        table[i] = entry;
    }
    slots.table = std::move(table);
}

std::uint32_t CommitTable::node_for(const git_oid& id) {
    auto same_id = [&](std::uint32_t n) { return git_oid_equal(&nodes_[n].id, &id); };
    if (const std::uint32_t known = slot(by_id_, id_hash(id), same_id)) return known - 1;
    if (graph_)
        if (const auto pos = graph_->find(id.id)) return node_for_graph(*pos);
    Node node;
    node.id = id;
    const std::uint32_t n = add(node);
    slot(by_id_, id_hash(id), same_id) = n + 1;
    note_added(by_id_, [&](std::uint32_t m) { return id_hash(nodes_[m].id); });
    return n;
}

std::uint32_t CommitTable::node_for_graph(std::uint32_t pos) {
    auto same_pos = [&](std::uint32_t n) { return nodes_[n].graph_pos == pos; };
    std::uint32_t& known = slot(by_graph_pos_, pos_hash(pos), same_pos);
    if (known) return known - 1;
    const CommitGraph::Row row = graph_->row(pos);
    if (!row.consistent) graph_damaged_ = true;
    Node node;
    std::memcpy(node.id.id, row.id.data(), GIT_OID_RAWSZ);
    node.graph_pos = pos;
    node.generation = row.generation;
    node.time = row.time;
    node.graph_parents = row.parents;
    const std::uint32_t n = add(node);
    known = n + 1;
    note_added(by_graph_pos_, [&](std::uint32_t m) { return pos_hash(nodes_[m].graph_pos); });
    return n;
}

Result<bool> CommitTable::parse(std::uint32_t n) {
    if (graph_damaged_) return fail("read commit graph", std::string(DAMAGED_COMMIT_GRAPH_KIND));
    if (nodes_[n].parsed) return !nodes_[n].broken;
    nodes_[n].parsed = true;
    ++reads_;
    // Parents are added after the node's own entry, so nothing here holds a reference into
    // `nodes_` across an addition.
    const auto begin = static_cast<std::uint32_t>(parents_.size());
    if (const std::uint32_t pos = nodes_[n].graph_pos; pos != NO_GRAPH_POS) {
        positions_.clear();
        if (!graph_->parents(pos, nodes_[n].graph_parents, positions_)) graph_damaged_ = true;
        for (const std::uint32_t p : positions_) parents_.push_back(node_for_graph(p));
        if (graph_damaged_) return fail("read commit graph", std::string(DAMAGED_COMMIT_GRAPH_KIND));
    } else {
        const git_oid id = nodes_[n].id;
        std::int64_t time = 0;
        auto read = reader_.read(id, parent_ids_, time);
        if (!read) return std::unexpected(read.error());
        if (!*read) {
            nodes_[n].broken = true;
            return false;
        }
        nodes_[n].time = time;
        const bool cut = std::binary_search(shallow_cuts_.begin(), shallow_cuts_.end(), id,
                                            [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
        if (!cut)
            for (const git_oid& parent : parent_ids_) parents_.push_back(node_for(parent));
    }
    nodes_[n].parents_begin = begin;
    nodes_[n].parents_count = static_cast<std::uint32_t>(parents_.size()) - begin;
    return true;
}

} // namespace nubex::git::detail
