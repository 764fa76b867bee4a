#include "git/detail/reach.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"

#include <algorithm>

namespace nubex::git::detail {

namespace {

// Reached from the commit asked about (or the first tip), from the other tips, and from both.
constexpr std::uint8_t FROM_COMMIT = 1;
constexpr std::uint8_t FROM_TIPS = 2;
constexpr std::uint8_t FROM_BOTH = FROM_COMMIT | FROM_TIPS;
constexpr std::uint8_t STALE = 4;

// Ranks of the commits outside the graph in the ahead and behind count: above every generation
// of the graph, each one above its parents.
constexpr std::uint64_t OUTSIDE_BASE = MAX_GENERATION + 1;
constexpr std::uint64_t RANKING = 1; // being ranked: its parents are not all done

} // namespace

Reachability::Reachability(git_repository* repo, std::optional<CommitGraph> graph)
    : table_(repo, std::move(graph)) {}

bool Reachability::Entry::operator<(const Entry& other) const {
    if (generation != other.generation) return generation < other.generation;
    return time < other.time;
}

Reachability::State& Reachability::state(std::uint32_t n) {
    if (n >= states_.size()) states_.resize(std::max<std::size_t>(table_.size(), states_.size() * 2));
    return states_[n];
}

void Reachability::reset_states() {
    std::fill(states_.begin(), states_.end(), State{});
    queue_.clear();
    fresh_entries_ = 0;
}

void Reachability::push(std::uint32_t n, std::uint64_t generation) {
    State& s = state(n);
    s.queued = true;
    const bool stale = (s.flags & STALE) != 0;
    if (!stale) ++fresh_entries_;
    queue_.push_back({generation, table_.time(n), n, stale});
    std::push_heap(queue_.begin(), queue_.end());
}

Reachability::Entry Reachability::pop() {
    std::pop_heap(queue_.begin(), queue_.end());
    const Entry entry = queue_.back();
    queue_.pop_back();
    return entry;
}

Result<bool> Reachability::reachable_from_any(const git_oid& commit, const std::vector<git_oid>& tips) {
    for (const git_oid& tip : tips)
        if (git_oid_equal(&tip, &commit)) return true;
    reset_states();

    const std::uint32_t target = table_.node_for(commit);
    auto readable = table_.parse(target);
    if (!readable) return std::unexpected(readable.error());
    if (!*readable) return false;
    // With generations, nothing below the commit's own can reach it; commits outside the graph
    // count as infinitely high, so without a graph nothing is cut.
    const std::uint64_t floor = table_.generation(target);
    state(target).flags = FROM_COMMIT;
    push(target, table_.generation(target));
    for (const git_oid& tip : tips) {
        const std::uint32_t n = table_.node_for(tip);
        auto ok = table_.parse(n);
        if (!ok) return std::unexpected(ok.error());
        if (!*ok || (state(n).flags & FROM_TIPS)) continue;
        state(n).flags |= FROM_TIPS;
        push(n, table_.generation(n));
    }
    while (fresh_entries_ > 0) {
        const Entry entry = pop();
        if (!entry.stale) --fresh_entries_;
        State& s = state(entry.node);
        if ((s.flags & FROM_BOTH) == FROM_BOTH) s.flags |= STALE;
        const std::uint8_t flags = s.flags;
        if (flags == s.done_flags) continue; // an older entry of a node already passed on
        s.done_flags = flags;
        for (std::uint32_t i = 0; i < table_.parent_count(entry.node); ++i) {
            const std::uint32_t p = table_.parent(entry.node, i);
            if (table_.generation(p) < floor) continue;
            const std::uint8_t merged = state(p).flags | flags;
            if (merged == state(p).flags) continue;
            if (p == target && (merged & FROM_TIPS)) return true;
            auto parent_ok = table_.parse(p);
            if (!parent_ok) return std::unexpected(parent_ok.error());
            if (!*parent_ok) continue;
            state(p).flags = merged;
            push(p, table_.generation(p));
        }
    }
    return false;
}

// Ranks every commit outside the graph that the tips reach (their parents first, depth first),
// so that the count below takes every commit after all of its children.
Result<bool> Reachability::rank_outside_graph(const std::vector<std::uint32_t>& tips) {
    auto rank = [&](std::uint32_t n) -> std::uint64_t& {
        if (n >= outside_ranks_.size()) outside_ranks_.resize(std::max<std::size_t>(table_.size(), outside_ranks_.size() * 2));
        return outside_ranks_[n];
    };
    struct Frame {
        std::uint32_t node;
        std::uint32_t next_parent;
        std::uint64_t level;
    };
    std::vector<Frame> stack;
    for (const std::uint32_t tip : tips) {
        if (table_.in_graph(tip) || rank(tip) != 0) continue;
        rank(tip) = RANKING;
        stack.push_back({tip, 0, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next_parent == 0) {
                auto ok = table_.parse(top.node);
                if (!ok) return std::unexpected(ok.error());
            }
            if (top.next_parent < table_.parent_count(top.node)) {
                const std::uint32_t p = table_.parent(top.node, top.next_parent++);
                if (table_.in_graph(p)) continue;
                const std::uint64_t known = rank(p);
                if (known == 0) {
                    rank(p) = RANKING;
                    stack.push_back({p, 0, 0}); // `top` is not used after this
                } else if (known != RANKING) {
                    top.level = std::max(top.level, known - OUTSIDE_BASE);
                }
                continue;
            }
            const std::uint64_t done = OUTSIDE_BASE + top.level + 1;
            rank(top.node) = done;
            stack.pop_back();
            if (!stack.empty()) stack.back().level = std::max(stack.back().level, done - OUTSIDE_BASE);
        }
    }
    return true;
}

Result<std::optional<AheadBehind>> Reachability::ahead_behind(const git_oid& local, const git_oid& upstream) {
    if (!table_.has_graph()) return std::optional<AheadBehind>();
    // Counting walks down to where the two lines meet, often thousands of commits away.
    table_.map_graph();
    return count_ahead_behind(local, upstream);
}

Result<std::optional<AheadBehind>> Reachability::ahead_behind_reading_all(const git_oid& local,
                                                                          const git_oid& upstream) {
    return count_ahead_behind(local, upstream);
}

Result<std::optional<AheadBehind>> Reachability::count_ahead_behind(const git_oid& local,
                                                                    const git_oid& upstream) {
    AheadBehind counts;
    if (git_oid_equal(&local, &upstream)) return std::optional<AheadBehind>(counts);
    reset_states();
    const std::uint32_t tips[] = {table_.node_for(local), table_.node_for(upstream)};
    for (const std::uint32_t n : tips) {
        auto ok = table_.parse(n);
        if (!ok) return std::unexpected(ok.error());
        if (!*ok) return std::optional<AheadBehind>(); // left to the caller, which says why
    }
    if (auto ranked = rank_outside_graph({tips[0], tips[1]}); !ranked) return std::unexpected(ranked.error());
    auto rank_of = [&](std::uint32_t n) { return table_.in_graph(n) ? table_.generation(n) : outside_ranks_[n]; };

    // Every commit is queued once, when first reached; a child always ranks above its parents, so
    // the marks a commit has when it leaves the queue are all it will get. `single` counts the
    // queued commits marked from one side only: once there are none, the rest is under both.
    std::size_t single = 0;
    state(tips[0]).flags = FROM_COMMIT;
    state(tips[1]).flags = FROM_TIPS;
    for (const std::uint32_t n : tips) {
        push(n, rank_of(n));
        ++single;
    }
    while (single > 0) {
        const Entry entry = pop();
        const std::uint8_t flags = state(entry.node).flags;
        if (flags != FROM_BOTH) {
            --single;
            ++(flags == FROM_COMMIT ? counts.ahead : counts.behind);
        }
        for (std::uint32_t i = 0; i < table_.parent_count(entry.node); ++i) {
            const std::uint32_t p = table_.parent(entry.node, i);
            auto ok = table_.parse(p);
            if (!ok) return std::unexpected(ok.error());
            if (!*ok) continue;
            State& s = state(p);
            const std::uint8_t merged = s.flags | flags;
            if (merged == s.flags) continue;
            if (s.queued && merged == FROM_BOTH) --single;
            s.flags = merged;
            if (!s.queued) {
                push(p, rank_of(p));
                if (merged != FROM_BOTH) ++single;
            }
        }
    }
    return std::optional<AheadBehind>(counts);
}

Result<AheadBehind> count_ahead_behind(git_repository* repo, const git_oid& local, const git_oid& upstream) {
    auto counted = with_commit_graph(repo, [&](std::optional<CommitGraph> graph) {
        Reachability reach(repo, std::move(graph));
        return reach.ahead_behind(local, upstream);
    });
    if (!counted) return std::unexpected(counted.error());
    if (*counted) return **counted;
    // libgit2's walk fails at the commits a shallow clone cut off; git stops there.
    if (git_repository_is_shallow(repo) == 1) {
        Reachability reach(repo, std::nullopt);
        auto walked = reach.ahead_behind_reading_all(local, upstream);
        if (!walked) return std::unexpected(walked.error());
        if (*walked) return **walked;
    }
    AheadBehind counts;
    const int rc = git_graph_ahead_behind(&counts.ahead, &counts.behind, repo, &local, &upstream);
    if (rc < 0) return git_fail(rc);
    return counts;
}

} // namespace nubex::git::detail
