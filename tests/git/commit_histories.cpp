/*
 * Builds commit histories in a test repository by writing commit objects directly, then has git
 * store a commit-graph over them. The history builders work through a local CommitMaker: commit()
 * returns a hex id, which later calls pass back as a parent, so parents must be made before their
 * children. A date set with set_time() holds until the next call. New commits belong to no branch
 * until set_branch() names a tip, so write_commit_graph() has to run after the builders: it covers
 * only what refs reach.
 */
#include "commit_histories.h"

#include "git/detail/util.h"

#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace nubex::git::testing {

CommitMaker::CommitMaker(const TestRepo& repo) : repo_(repo) {
    git_repository* raw = nullptr;
    EXPECT_EQ(git_repository_open(&raw, repo.root().c_str()), 0);
    repo_handle_.reset(raw);
    git_treebuilder* raw_builder = nullptr;
    // With no source tree the builder starts empty, so writing it at once stores the empty tree.
    // Only the id is needed afterwards, hence the early free.
    git_treebuilder_new(&raw_builder, repo_handle_.get(), nullptr);
    git_oid tree_id;
    git_treebuilder_write(&tree_id, raw_builder);
    git_treebuilder_free(raw_builder);
    git_tree* raw_tree = nullptr;
    git_tree_lookup(&raw_tree, repo_handle_.get(), &tree_id);
    tree_.reset(raw_tree);
    // commit() needs a signature, so one is set here. A history that never calls set_time() has
    // this date on all its commits.
    set_time(1600000000);
}

void CommitMaker::set_time(std::int64_t seconds) {
    git_signature* raw_sig = nullptr;
    git_signature_new(&raw_sig, "Test User", "test@example.com", seconds, 0);
    sig_.reset(raw_sig);
}

std::string CommitMaker::commit(const std::string& message, const Strings& parents) {
    // `owned` keeps the looked-up parents alive until the commit is written, while `list` holds
    // the same pointers unowned, in the array form libgit2 takes. Parent order is kept, so the
    // first id becomes the first parent; no ids make a root commit.
    std::vector<detail::CommitPtr> owned;
    std::vector<const git_commit*> list;
    for (const auto& hex : parents) {
        git_oid id;
        git_oid_fromstr(&id, hex.c_str());
        git_commit* raw = nullptr;
        EXPECT_EQ(git_commit_lookup(&raw, repo_handle_.get(), &id), 0);
        owned.emplace_back(raw);
        list.push_back(raw);
    }
    git_oid id;
    // The null ref name means no branch or HEAD moves. Identical message, parents and date would
    // give an identical id, so sibling commits need different messages.
    EXPECT_EQ(git_commit_create(&id, repo_handle_.get(), nullptr, sig_.get(), sig_.get(), nullptr, message.c_str(),
                                tree_.get(), list.size(), list.data()),
              0);
    return detail::oid_hex(&id);
}

void CommitMaker::set_branch(const std::string& name, const std::string& id) const {
    // update-ref moves the ref even if the branch is checked out, and leaves index and working
    // tree as they were.
    repo_.git({"update-ref", "refs/heads/" + name, id});
}

void make_tangled_history(const TestRepo& repo) {
    CommitMaker m(repo);
    const auto c0 = m.commit("main 0", {});
    const auto c1 = m.commit("main 1", {c0});
    const auto c2 = m.commit("main 2", {c1});
    const auto a1 = m.commit("a1", {c2});
    const auto b1 = m.commit("b1", {a1});
    const auto b2 = m.commit("b2", {b1});
    const auto a2 = m.commit("a2", {a1});
    const auto a3 = m.commit("merge b into a", {a2, b2});
    const auto c3 = m.commit("main 3", {c2});
    const auto m1 = m.commit("merge a", {c3, a3});
    const auto x = m.commit("x", {m1});
    const auto y = m.commit("y", {m1});
    const auto z = m.commit("z", {m1});
    // x, y and z differ only in message. Their fork point m1 is also the first parent here,
    // although it is already reachable through the other three.
    const auto octopus = m.commit("octopus", {m1, x, y, z});
    const auto p1 = m.commit("p1", {octopus});
    const auto q1 = m.commit("q1", {octopus});
    // The criss-cross: q2 joins q1 with p1 and p2 joins p1 with q1, so p2 and q2 have two best
    // common ancestors, p1 and q1.
    const auto q2 = m.commit("q takes p", {q1, p1});
    const auto p2 = m.commit("p takes q1", {p1, q1});
    const auto m2 = m.commit("merge p", {octopus, p2});
    const auto m3 = m.commit("merge q", {m2, q2});
    const auto old = m.commit("old line work", {c1});
    m.set_branch("main", m.commit("merge old line", {m3, old}));
}

void make_skewed_history(const TestRepo& repo) {
    CommitMaker m(repo);
    std::int64_t time = 1600000000;
    // The argument is worked out before `time` changes, so `at(time + 100)` counts from the
    // previous commit's date, whichever line that was on.
    auto at = [&](std::int64_t t) {
        time = t;
        m.set_time(time);
    };
    at(1600000000);
    const auto base = m.commit("base", {});
    at(time + 100);
    auto main_tip = m.commit("main 1", {base});
    // 1600000100 - 432000 = 1599568100, which is earlier than both "main 1" and the root.
    at(time - 5 * 86400); // the slow clock
    auto slow = m.commit("slow 1", {main_tip});
    at(time + 50);
    slow = m.commit("slow 2", {slow});
    at(1600000000 + 1000);
    main_tip = m.commit("main 2", {main_tip});
    const auto fork = main_tip;
    at(time + 100);
    main_tip = m.commit("merge slow", {main_tip, slow});
    // 1600001100 - 777600 = 1599223500, the earliest date in this history, though the commit
    // descends from the merge.
    at(time - 9 * 86400);
    const auto slow_after = m.commit("slow after merge", {main_tip});
    at(1600000000 + 3000);
    const auto other = m.commit("other line", {fork});
    at(time + 100);
    m.set_branch("main", m.commit("main 3", {slow_after}));
    m.set_branch("other", other);
}

void make_topic_history(const TestRepo& repo) {
    CommitMaker m(repo);
    constexpr std::int64_t T0 = 1600000000, STEP = 1000, DAY = 86400;
    Strings main;
    // A topic of `count` commits forked from `base`, made at `from` and a second apart after it.
    auto topic = [&](const std::string& name, const std::string& base, int count, std::int64_t from) {
        std::string tip = base;
        for (int k = 0; k < count; ++k) {
            m.set_time(from + k);
            tip = m.commit(name + " " + std::to_string(k), {tip});
        }
        return tip;
    };
    // The size of `main` is the index of the commit being made, so main[i] is dated T0 + i * STEP.
    // A topic passed as `merge` is built first, as an argument, and leaves its own date behind;
    // setting the time here puts the merge back on main's clock.
    auto on_main = [&](const std::string& message, const std::string& merge = {}) {
        m.set_time(T0 + static_cast<std::int64_t>(main.size()) * STEP);
        Strings parents;
        if (!main.empty()) parents.push_back(main.back());
        if (!merge.empty()) parents.push_back(merge);
        main.push_back(m.commit(message, parents));
    };
    for (int i = 0; i < 300; ++i) {
        const std::int64_t now = T0 + i * STEP;
        switch (i) {
        case 120: // forked long ago, worked on just now
            on_main("merge a", topic("a", main[10], 15, now - 500));
            break;
        case 200: // forked after c, merged before it
            on_main("merge b", topic("b", main[50], 8, now - 300));
            break;
        case 210:
            on_main("merge c", topic("c", main[20], 12, now - 400));
            break;
        // The dates start at T0 + 230000 - 864000 = T0 - 634000, before even main[0].
        case 230: // made on a clock ten days behind: older than the commit it forks from
            on_main("merge slow", topic("slow", main[200], 4, now - 10 * DAY));
            break;
        // The dates start at T0 + 257200, so they are also later than main[251] to main[257],
        // which come after the merge.
        case 250: // made on a clock two hours ahead: newer than its merge
            on_main("merge fast", topic("fast", main[100], 5, now + 7200));
            break;
        case 299: { // long-lived: forked near the start, worked on months ago and now, taking main in
            const std::string first = topic("long", main[5], 30, T0 + 60 * STEP);
            m.set_time(now - 800);
            const std::string took = m.commit("long takes main", {first, main[100]});
            on_main("merge long", topic("long after", took, 30, now - 700));
            break;
        }
        default:
            on_main("main " + std::to_string(i));
        }
    }
    m.set_branch("main", main.back());
    m.set_branch("topic-open", topic("open", main[280], 3, T0 + 290 * STEP));
    // Past 2038 and 2106, then back to 1970.
    std::string future = main[30];
    // A corrected date is at least one more than each parent's. After 5000000000, the commit dated
    // 100 gets 5000000001, an offset of 4999999901, which does not fit in 32 bits.
    for (const std::int64_t t : {std::int64_t{2200000000}, std::int64_t{5000000000}, std::int64_t{100}, std::int64_t{200}}) {
        m.set_time(t);
        future = m.commit("future " + std::to_string(t), {future});
    }
    m.set_branch("future", future);
}

namespace {

void remove_commit_graphs(const TestRepo& repo) {
    std::error_code ec;
    // Git keeps a single graph in the file and a split chain in the folder, so both go. The error
    // code keeps a missing one from throwing.
    std::filesystem::remove(repo.abs(".git/objects/info/commit-graph"), ec);
    std::filesystem::remove_all(repo.abs(".git/objects/info/commit-graphs"), ec);
}

// Writes one layer of a split chain holding the commits reachable from `tip` (the other refs are
// moved aside meanwhile, since git writes what every ref reaches).
void write_lower_layer(const TestRepo& repo, const std::string& tip, bool levels) {
    namespace fs = std::filesystem;
    fs::rename(repo.abs(".git/refs"), repo.abs(".git/refs-aside"));
    const bool packed = fs::exists(repo.abs(".git/packed-refs"));
    // The file exists only once refs have been packed, and renaming a missing file would throw.
    if (packed) fs::rename(repo.abs(".git/packed-refs"), repo.abs(".git/packed-refs-aside"));
    write_file(repo.abs(".git/refs/heads/lower"), tip + "\n");
    Strings args;
    if (levels) args = {"-c", "commitGraph.generationVersion=1"};
    // `-c` is an option of git itself and must precede the subcommand, so these words are appended
    // after it. no-merge keeps a later write from folding this layer into its own.
    for (const char* a : {"commit-graph", "write", "--reachable", "--split=no-merge"}) args.push_back(a);
    repo.git(args);
    // The temporary refs folder has to go first, as a folder can't be renamed onto one that isn't
    // empty.
    fs::remove_all(repo.abs(".git/refs"));
    fs::rename(repo.abs(".git/refs-aside"), repo.abs(".git/refs"));
    if (packed) fs::rename(repo.abs(".git/packed-refs-aside"), repo.abs(".git/packed-refs"));
}

} // namespace

void write_commit_graph(const TestRepo& repo, GraphWrite how, const std::string& lower_tip) {
    // A leftover chain would otherwise serve as the base of a new split layer. For None this
    // removal is the whole job.
    remove_commit_graphs(repo);
    const Strings levels = {"-c", "commitGraph.generationVersion=1"};
    auto write = [&](bool with_levels, bool split) {
        Strings args = with_levels ? levels : Strings{};
        for (const char* a : {"commit-graph", "write", "--reachable"}) args.push_back(a);
        if (split) args.push_back("--split=no-merge");
        repo.git(args);
    };
    switch (how) {
    case GraphWrite::None:
        return;
    case GraphWrite::Default:
        return write(false, false);
    case GraphWrite::Levels:
        return write(true, false);
    // In the chain cases the lower layer is written first, and the second write adds a layer with
    // the commits it lacks. `lower_tip` is read only in these cases.
    case GraphWrite::ChainDefault:
        write_lower_layer(repo, lower_tip, false);
        return write(false, true);
    case GraphWrite::ChainLevelsBelow:
        write_lower_layer(repo, lower_tip, true);
        return write(false, true);
    case GraphWrite::ChainLevelsAbove:
        write_lower_layer(repo, lower_tip, false);
        return write(true, true);
    }
}

const char* graph_write_name(GraphWrite how) {
    switch (how) {
    case GraphWrite::None: return "no commit-graph";
    case GraphWrite::Default: return "git's default commit-graph";
    case GraphWrite::Levels: return "a commit-graph of levels";
    case GraphWrite::ChainDefault: return "a chain with corrected dates";
    case GraphWrite::ChainLevelsBelow: return "a chain with levels below";
    case GraphWrite::ChainLevelsAbove: return "a chain with levels above";
    }
    return "?";
}

} // namespace nubex::git::testing
