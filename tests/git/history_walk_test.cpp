// The history's order against `git log --topo-order` on the same repository, with and without a
// commit-graph, and the walk's reads with one.

#include "commit_histories.h"
#include "fixture.h"
#include "git/detail/handles.h"
#include "git/detail/reach.h"
#include "git/detail/topo_walk.h"
#include "git/detail/util.h"
#include "git/history.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace nubex::git {
namespace {

using testing::CommitMaker;
using testing::make_skewed_history;
using testing::make_tangled_history;
using testing::Strings;
using testing::TestRepo;

Strings git_topo_order(const TestRepo& repo, int limit) {
    std::istringstream out(repo.git({"log", "--topo-order", "--format=%H", "-n", std::to_string(limit)}));
    Strings ids;
    for (std::string line; std::getline(out, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

// The number of commits in the graph the walk would use (0: none).
std::uint32_t graph_size(const TestRepo& repo) {
    git_repository* raw = nullptr;
    EXPECT_EQ(git_repository_open(&raw, repo.root().c_str()), 0);
    detail::RepositoryPtr r(raw);
    const auto graph = detail::usable_commit_graph(r.get());
    return graph ? graph->size() : 0;
}

Strings our_order(const TestRepo& repo, int limit) {
    auto rows = list_history(repo.root(), static_cast<uint64_t>(limit));
    EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error().message());
    Strings ids;
    if (rows)
        for (const auto& r : *rows) ids.push_back(r.id);
    return ids;
}

TEST(HistoryOrder, MatchesGitsTopologicalOrderWithAndWithoutACommitGraph) {
    TestRepo repo;
    make_tangled_history(repo);
    const auto expected = git_topo_order(repo, 100);
    ASSERT_GT(expected.size(), 20u);

    struct Step {
        const char* name;
        std::vector<Strings> git_commands;
    };
    const Step steps[] = {
        {"loose objects", {}},
        {"packed", {{"repack", "-adq"}}},
        {"packed with commits stored as deltas", {{"repack", "-adfq", "--window=250", "--depth=50"}}},
        {"one graph file", {{"commit-graph", "write", "--reachable"}}},
        {"split chain", {{"-c", "core.commitGraph=true", "commit-graph", "write", "--reachable", "--split=no-merge"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::error_code ec;
        std::filesystem::remove(repo.abs(".git/objects/info/commit-graph"), ec);
        std::filesystem::remove_all(repo.abs(".git/objects/info/commit-graphs"), ec);
        for (const auto& args : step.git_commands) repo.git(args);
        EXPECT_EQ(graph_size(repo) > 0, step.git_commands.size() == 1 && step.git_commands[0][0] != "repack");
        EXPECT_EQ(our_order(repo, 100), expected);
        EXPECT_EQ(our_order(repo, 7), Strings(expected.begin(), expected.begin() + 7));
    }
}

TEST(HistoryOrder, CommitsNewerThanTheGraphAndLayeredGraphsKeepGitsOrder) {
    TestRepo repo;
    make_tangled_history(repo);
    repo.git({"repack", "-adq"});
    repo.git({"commit-graph", "write", "--reachable"});
    const auto in_graph = graph_size(repo);
    // Work after the graph was written (loose objects beside the pack): a new line merged into
    // main, outside the graph.
    {
        CommitMaker m(repo);
        const std::string tip = repo.head();
        const auto later = m.commit("later 1", {tip});
        const auto main_after = m.commit("main after graph", {tip});
        m.set_branch("main", m.commit("merge later", {main_after, later}));
    }
    EXPECT_EQ(graph_size(repo), in_graph);
    EXPECT_EQ(our_order(repo, 100), git_topo_order(repo, 100));

    // The same history in a chain of two layers.
    std::filesystem::remove(repo.abs(".git/objects/info/commit-graph"));
    repo.git({"checkout", "-q", "--detach", "HEAD~2"});
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    repo.git({"checkout", "-q", "main"});
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    ASSERT_TRUE(std::filesystem::exists(repo.abs(".git/objects/info/commit-graphs/commit-graph-chain")));
    EXPECT_EQ(graph_size(repo), in_graph + 3);
    EXPECT_EQ(our_order(repo, 100), git_topo_order(repo, 100));
}

TEST(HistoryOrder, ADamagedOrForeignGraphIsIgnored) {
    TestRepo repo;
    make_tangled_history(repo);
    const auto expected = git_topo_order(repo, 100);
    repo.git({"commit-graph", "write", "--reachable"});
    const auto graph_file = repo.abs(".git/objects/info/commit-graph");
    const std::string good = testing::read_file(graph_file);
    std::filesystem::permissions(graph_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    // Damage to the file's frame keeps it from opening; a damaged row shows when a walk meets
    // it, and the walk starts again from the objects.
    struct Damage {
        const char* name;
        std::string bytes;
        bool opens;
    };
    std::string wrong_hash = good;
    wrong_hash[5] = 2; // SHA-256
    std::string truncated = good.substr(0, good.size() / 2);
    std::string bad_parent = good;
    // The first commit's first parent (after the root tree id in the commit data) points far away.
    const auto cdat = good.find("CDAT");
    ASSERT_NE(cdat, std::string::npos);
    std::size_t offset = 0;
    for (int i = 4; i < 12; ++i) offset = (offset << 8) | static_cast<unsigned char>(good[cdat + i]);
    bad_parent[offset + 20] = '\x0f';
    const Damage cases[] = {{"other hash", wrong_hash, false},
                            {"cut short", truncated, false},
                            {"parent out of range", bad_parent, true},
                            {"empty", "", false},
                            {"not a graph", "hello", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(graph_file, c.bytes);
        EXPECT_EQ(graph_size(repo) > 0, c.opens);
        EXPECT_EQ(our_order(repo, 100), expected);
    }

    // git does not use a graph when core.commitGraph is off; neither do we.
    testing::write_file(graph_file, good);
    EXPECT_GT(graph_size(repo), 0u);
    repo.git({"config", "core.commitGraph", "false"});
    EXPECT_EQ(graph_size(repo), 0u);
    EXPECT_EQ(our_order(repo, 100), expected);
}

std::string make_linear_history(const TestRepo& repo, int count) {
    CommitMaker m(repo);
    std::string tip;
    for (int i = 0; i < count; ++i) tip = m.commit("c" + std::to_string(i), tip.empty() ? Strings{} : Strings{tip});
    m.set_branch("main", tip);
    return tip;
}

TEST(HistoryWalk, WithAGraphTheFirstRowsReadOnlyTheCommitsTheyNeed) {
    TestRepo repo;
    const std::string tip = make_linear_history(repo, 400);
    git_repository* raw = nullptr;
    ASSERT_EQ(git_repository_open(&raw, repo.root().c_str()), 0);
    detail::RepositoryPtr r(raw);
    git_oid tip_id;
    git_oid_fromstr(&tip_id, tip.c_str());

    auto reads_for_five = [&] {
        detail::TopoWalk walk(r.get(), detail::usable_commit_graph(r.get()));
        EXPECT_TRUE(walk.start(tip_id).has_value());
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(walk.next().value().has_value());
        return walk.commits_read();
    };
    // Without a graph every commit is read before the first row can be known.
    EXPECT_EQ(reads_for_five(), 400u);
    repo.git({"commit-graph", "write", "--reachable"});
    EXPECT_LE(reads_for_five(), 10u);
    EXPECT_EQ(our_order(repo, 400), git_topo_order(repo, 400));
}

TEST(HistoryWalk, AWalkOverThousandsOfCommitsOfAGraphChainKeepsGitsAnswers) {
    // The graph's rows are read one by one at first and through a mapping of its files once a
    // walk has met a few hundred commits: the answers must not change on the way.
    TestRepo repo;
    const std::string old_tip = make_linear_history(repo, 1200);
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    CommitMaker m(repo);
    std::string tip = old_tip;
    for (int i = 0; i < 600; ++i) tip = m.commit("after " + std::to_string(i), {tip});
    m.set_branch("main", tip);
    repo.git({"branch", "old", old_tip});
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    ASSERT_EQ(graph_size(repo), 1800u);

    EXPECT_EQ(our_order(repo, 2000), git_topo_order(repo, 2000));
    git_repository* raw = nullptr;
    ASSERT_EQ(git_repository_open(&raw, repo.root().c_str()), 0);
    detail::RepositoryPtr r(raw);
    git_oid main_id, old_id;
    git_oid_fromstr(&main_id, tip.c_str());
    git_oid_fromstr(&old_id, old_tip.c_str());
    // main is 600 commits ahead of old; a walk from old's first commit meets all 1800.
    const auto counts = detail::count_ahead_behind(r.get(), main_id, old_id);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->ahead, 600u);
    EXPECT_EQ(counts->behind, 0u);
    const std::string first = repo.git({"rev-list", "--max-parents=0", "main"}).substr(0, 40);
    git_oid first_id;
    git_oid_fromstr(&first_id, first.c_str());
    detail::Reachability reach(r.get(), detail::usable_commit_graph(r.get()));
    EXPECT_TRUE(reach.reachable_from_any(first_id, {main_id}).value());
    EXPECT_FALSE(reach.reachable_from_any(main_id, {first_id}).value());
}

TEST(HistoryWalk, ACommitThatCannotBeReadIsLeftOutAndStillCountsAgainstTheLimit) {
    // The graph names c2 with its parents, so the walk passes it; its object is gone.
    TestRepo repo;
    CommitMaker m(repo);
    Strings ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(
            m.commit("c" + std::to_string(i), ids.empty() ? Strings{} : Strings{ids.back()}));
    m.set_branch("main", ids.back());
    repo.git({"commit-graph", "write", "--reachable"});
    std::filesystem::remove(
        repo.abs(".git/objects/" + ids[2].substr(0, 2) + "/" + ids[2].substr(2)));
    struct Case {
        int limit;
        Strings rows;
    };
    const Case cases[] = {{3, {ids[4], ids[3]}}, {4, {ids[4], ids[3], ids[1]}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(our_order(repo, c.limit), c.rows);
    }
}

TEST(PackCommitReader, ReadsCommitHeadersFromPacksAndLeavesTheRestToLibgit2) {
    TestRepo repo;
    repo.write("f.txt", "one\n");
    const std::string first = repo.commit_all("first");
    repo.write("f.txt", "two\n");
    const std::string second = repo.commit_all("second");
    repo.git({"repack", "-adq"});
    repo.write("f.txt", "three\n");
    const std::string loose = repo.commit_all("loose");

    detail::PackCommitReader reader(repo.abs(".git/objects"));
    auto raw = [](const std::string& hex) {
        git_oid id;
        git_oid_fromstr(&id, hex.c_str());
        return id;
    };
    std::string header;
    const git_oid second_id = raw(second);
    ASSERT_EQ(reader.read_header(second_id.id, header), detail::PackCommitReader::Outcome::Read);
    EXPECT_NE(header.find("parent " + first + "\n"), std::string::npos);
    EXPECT_EQ(header.rfind("committer "), header.find('\n', header.find("author ")) + 1);

    const git_oid tree_id = raw(repo.git({"rev-parse", second + "^{tree}"}));
    EXPECT_EQ(reader.read_header(tree_id.id, header), detail::PackCommitReader::Outcome::NotCommit);
    const git_oid loose_id = raw(loose);
    EXPECT_EQ(reader.read_header(loose_id.id, header), detail::PackCommitReader::Outcome::Elsewhere);
}

// Every commit of the repository's branches, and for each one the commits git says it reaches.
std::map<std::string, std::set<std::string>> git_ancestry(const TestRepo& repo) {
    std::map<std::string, std::set<std::string>> out;
    std::istringstream all(repo.git({"rev-list", "--all"}));
    for (std::string id; std::getline(all, id);) {
        std::istringstream reached(repo.git({"rev-list", id}));
        for (std::string r; std::getline(reached, r);) out[id].insert(r);
    }
    return out;
}

TEST(Reachability, AnswersAsGitDoesForEveryPairWithAndWithoutACommitGraph) {
    for (const auto make : {make_tangled_history, make_skewed_history}) {
        TestRepo repo;
        make(repo);
        const auto ancestry = git_ancestry(repo);
        ASSERT_GT(ancestry.size(), 8u);
        auto raw = [](const std::string& hex) {
            git_oid id;
            git_oid_fromstr(&id, hex.c_str());
            return id;
        };
        for (const bool graph : {false, true}) {
            SCOPED_TRACE(graph ? "with a commit-graph" : "without a commit-graph");
            if (graph) repo.git({"commit-graph", "write", "--reachable"});
            git_repository* raw_repo = nullptr;
            ASSERT_EQ(git_repository_open(&raw_repo, repo.root().c_str()), 0);
            detail::RepositoryPtr r(raw_repo);
            detail::Reachability reach(r.get(), detail::usable_commit_graph(r.get()));
            ASSERT_EQ(detail::usable_commit_graph(r.get()).has_value(), graph);
            std::vector<std::string> ids;
            for (const auto& [id, reached] : ancestry) ids.push_back(id);
            for (const auto& commit : ids) {
                for (const auto& tip : ids) {
                    SCOPED_TRACE(commit + " from " + tip);
                    EXPECT_EQ(reach.reachable_from_any(raw(commit), {raw(tip)}).value(),
                              ancestry.at(tip).contains(commit));
                }
                // From several tips at once: reachable from any of them.
                const std::vector<std::string> pair = {ids.front(), ids.back()};
                EXPECT_EQ(reach.reachable_from_any(raw(commit), {raw(pair[0]), raw(pair[1])}).value(),
                          ancestry.at(pair[0]).contains(commit) || ancestry.at(pair[1]).contains(commit));
            }
            EXPECT_FALSE(reach.reachable_from_any(raw(ids.front()), {}).value());
        }
    }
}

} // namespace
} // namespace nubex::git
