/*
 * Shows commits in topological order with a heap that counts children from the highest generation
 * down and a stack of commits whose children have all been shown. start counts down to the tip's
 * generation and stacks the tip; next pops one commit, counts further when a parent lies deeper,
 * and takes the shown commit off its parents' counts.
 */
#include "git/detail/topo_walk.h"

#include <algorithm>

namespace nubex::git::detail {

TopoWalk::TopoWalk(git_repository* repo, std::optional<CommitGraph> graph) : table_(repo, std::move(graph)) {}

TopoWalk::State& TopoWalk::state(std::uint32_t n) {
    // Growing moves the states, so a reference from an earlier call must not be used after a call
    // with a larger node.
    if (n >= states_.size()) states_.resize(std::max<std::size_t>(table_.size(), states_.size() * 2));
    return states_[n];
}

bool TopoWalk::QueueItem::operator<(const QueueItem& other) const {
    if (generation != other.generation) return generation < other.generation;
    if (time != other.time) return time < other.time;
    // Reversed, because the heap's front is the largest item and the one queued first should win.
    return seq > other.seq;
}

void TopoWalk::queue_push(std::uint32_t n) {
    state(n).queued = true;
    indegree_queue_.push_back({table_.generation(n), table_.time(n), seq_++, n});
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
        for (std::uint32_t i = 0; i < table_.parent_count(c); ++i) {
            const std::uint32_t p = table_.parent(c, i);
            auto ok = table_.parse(p);
            if (!ok) return std::unexpected(ok.error());
            if (!*ok) continue;
            State& s = state(p);
            // The first child found sets 2 and a second makes it 3; next then lowers 3 to 2 to 1,
            // and 1 means ready.
            s.indegree = s.indegree ? s.indegree + 1 : 2;
            // queued stays set after the pop, so a commit's parents are counted for it only once.
            if (!s.queued) queue_push(p);
        }
    }
    return {};
}

Status TopoWalk::start(const git_oid& tip) {
    const std::uint32_t n = table_.node_for(tip);
    auto ok = table_.parse(n);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return {};
    queue_push(n);
    min_generation_ = table_.generation(n);
    state(n).indegree = 1;
    if (auto counted = count_to(min_generation_); !counted) return counted;
    if (state(n).indegree == 1) ready_.push_back(n);
    return {};
}

Result<std::optional<git_oid>> TopoWalk::next() {
    if (ready_.empty()) return std::optional<git_oid>();
    const std::uint32_t c = ready_.back();
    ready_.pop_back();
    state(c).indegree = 0;
    // Every parent was read while the children were counted.
    for (std::uint32_t i = 0; i < table_.parent_count(c); ++i) {
        const std::uint32_t p = table_.parent(c, i);
        if (table_.broken(p)) continue;
        // A child's generation is above its parent's, so counting down to the parent's generation
        // finds all its children. Otherwise the parent could look ready too early.
        if (table_.generation(p) < min_generation_) {
            min_generation_ = table_.generation(p);
            if (auto counted = count_to(min_generation_); !counted) return std::unexpected(counted.error());
        }
        if (--state(p).indegree == 1) ready_.push_back(p);
    }
    return std::optional<git_oid>(table_.id(c));
}

} // namespace nubex::git::detail
