// The generations the walks read from a commit-graph (corrected commit dates or topological
// levels, as git decides between them), and the walks bounded by them against git's own answers:
// the history's order, and the ahead and behind counts, on histories whose topic branches fork
// from old commits and whose dates go backwards, with graphs written each of git's ways.

#include "commit_histories.h"
#include "fixture.h"
#include "git/detail/commit_table.h"
#include "git/detail/reach.h"
#include "git/detail/topo_walk.h"
#include "git/detail/util.h"
#include "git/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace nubex::git {
namespace {

using testing::GraphWrite;
using testing::Strings;
using testing::TestRepo;

constexpr GraphWrite ALL_GRAPHS[] = {GraphWrite::None,         GraphWrite::Default,          GraphWrite::Levels,
                                     GraphWrite::ChainDefault, GraphWrite::ChainLevelsBelow, GraphWrite::ChainLevelsAbove};

bool uses_corrected_dates(GraphWrite how) { return how == GraphWrite::Default || how == GraphWrite::ChainDefault; }

git_oid raw_id(const std::string& hex) {
    git_oid id;
    git_oid_fromstr(&id, hex.c_str());
    return id;
}

Strings lines_of(const std::string& text) {
    std::istringstream in(text);
    Strings out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// An open repository.
struct OpenRepo {
    detail::RepositoryPtr repo;
    explicit OpenRepo(const TestRepo& test_repo) {
        git_repository* raw = nullptr;
        EXPECT_EQ(git_repository_open(&raw, test_repo.root().c_str()), 0);
        repo.reset(raw);
    }
};

// Every commit's corrected commit date and topological level, worked out from what git prints.
struct ExpectedGenerations {
    std::map<std::string, std::uint64_t> corrected, level;
};

ExpectedGenerations expected_generations(const TestRepo& repo) {
    // Parents before children, so each commit's parents are done when it is reached.
    const Strings rows = lines_of(repo.git({"log", "--all", "--reverse", "--topo-order", "--format=%H %ct %P"}));
    ExpectedGenerations out;
    for (const auto& row : rows) {
        std::istringstream fields(row);
        std::string id;
        std::uint64_t time = 0;
        fields >> id >> time;
        std::uint64_t corrected = time, level = 1;
        for (std::string parent; fields >> parent;) {
            corrected = std::max(corrected, out.corrected.at(parent) + 1);
            level = std::max(level, out.level.at(parent) + 1);
        }
        out.corrected[id] = corrected;
        out.level[id] = level;
    }
    return out;
}

TEST(CommitGraphGenerations, AreCorrectedDatesWhenEveryLayerHasThemAndLevelsOtherwise) {
    TestRepo repo;
    testing::make_topic_history(repo);
    const auto expected = expected_generations(repo);
    const std::string lower = repo.rev("main~100");
    for (const GraphWrite how : ALL_GRAPHS) {
        if (how == GraphWrite::None) continue;
        SCOPED_TRACE(testing::graph_write_name(how));
        testing::write_commit_graph(repo, how, lower);
        OpenRepo open(repo);
        const auto graph = detail::usable_commit_graph(open.repo.get());
        ASSERT_TRUE(graph.has_value());
        ASSERT_EQ(graph->size(), expected.level.size());
        EXPECT_EQ(graph->corrected_dates(), uses_corrected_dates(how));
        const auto& wanted = graph->corrected_dates() ? expected.corrected : expected.level;
        std::size_t wrong = 0;
        for (const auto& [id, generation] : wanted) {
            const git_oid oid = raw_id(id);
            const auto pos = graph->find(oid.id);
            ASSERT_TRUE(pos.has_value()) << id;
            if (graph->generation(*pos) != generation && ++wrong <= 5)
                ADD_FAILURE() << id << ": " << graph->generation(*pos) << " instead of " << generation;
        }
    }

    // git writes the offsets past 31 bits (the line back to 1970) in a table of their own.
    testing::write_commit_graph(repo, GraphWrite::Default, lower);
    EXPECT_NE(testing::read_file(repo.abs(".git/objects/info/commit-graph")).find("GDO2"), std::string::npos);
    // And reads levels only when told to.
    repo.git({"config", "commitGraph.generationVersion", "1"});
    OpenRepo open(repo);
    const auto graph = detail::usable_commit_graph(open.repo.get());
    ASSERT_TRUE(graph.has_value());
    EXPECT_FALSE(graph->corrected_dates());
}

TEST(CommitGraphGenerations, AnOffsetPastItsTableSendsTheWalksToTheObjects) {
    TestRepo repo;
    testing::make_topic_history(repo);
    testing::write_commit_graph(repo, GraphWrite::Default, "");
    // git itself reads past the end of such a file: its answers come from before the damage.
    const Strings expected = lines_of(repo.git({"log", "--topo-order", "--format=%H"}));
    const std::string counts = repo.git({"rev-list", "--left-right", "--count", "main...future"});
    const git_oid main = raw_id(repo.rev("main")), future = raw_id(repo.rev("future"));
    // HEAD's date offset, in the generation data chunk, points far past the table of long ones.
    const auto file = repo.abs(".git/objects/info/commit-graph");
    std::string bytes = testing::read_file(file);
    // The chunk table: after 8 bytes of header, 12 a chunk (its id, then its 8-byte offset).
    std::size_t offsets = 0;
    for (std::size_t entry = 8; entry + 12 <= bytes.size() && offsets == 0; entry += 12)
        if (bytes.compare(entry, 4, "GDA2") == 0)
            for (int i = 4; i < 12; ++i) offsets = (offsets << 8) | static_cast<unsigned char>(bytes[entry + i]);
    ASSERT_NE(offsets, 0u);
    std::uint32_t head_pos = 0;
    {
        OpenRepo open(repo);
        const auto graph = detail::usable_commit_graph(open.repo.get());
        ASSERT_TRUE(graph.has_value());
        head_pos = graph->find(main.id).value();
    }
    bytes.replace(offsets + 4 * head_pos, 4, "\xff\xff\xff\xff", 4);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    testing::write_file(file, bytes);

    auto rows = list_history(repo.root(), 1000);
    ASSERT_TRUE(rows.has_value()) << rows.error().message();
    Strings ours;
    for (const auto& row : *rows) ours.push_back(row.id);
    EXPECT_EQ(ours, expected);
    OpenRepo open(repo);
    const auto counted = detail::count_ahead_behind(open.repo.get(), main, future);
    ASSERT_TRUE(counted.has_value()) << counted.error().message();
    EXPECT_EQ(std::to_string(counted->ahead) + "\t" + std::to_string(counted->behind), counts);
}

// `git log --topo-order --format='%H %P'` and our rows in the same form, from HEAD.
Strings git_rows(const TestRepo& repo, int limit) {
    Strings rows = lines_of(repo.git({"log", "--topo-order", "--format=%H %P", "-n", std::to_string(limit)}));
    for (auto& row : rows)
        if (row.ends_with(' ')) row.pop_back(); // a root commit's empty parent list
    return rows;
}

Strings our_rows(const TestRepo& repo, int limit) {
    auto rows = list_history(repo.root(), static_cast<uint64_t>(limit));
    EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error().message());
    Strings out;
    if (!rows) return out;
    for (const auto& row : *rows) {
        std::string line = row.id;
        for (const auto& parent : row.parents) line += " " + parent;
        out.push_back(line);
    }
    return out;
}

// Where two lists of rows part, for a failure message that says more than gtest's cut-off lists.
std::string first_difference(const Strings& ours, const Strings& gits) {
    const auto [a, b] = std::mismatch(ours.begin(), ours.end(), gits.begin(), gits.end());
    if (a == ours.end() && b == gits.end()) return "the same";
    return "row " + std::to_string(a - ours.begin()) + " of " + std::to_string(ours.size()) + "/" +
           std::to_string(gits.size()) + ": " + (a == ours.end() ? "none" : *a) + " where git has " +
           (b == gits.end() ? "none" : *b);
}

TEST(HistoryOrder, MatchesGitOnTopicBranchesWithEveryKindOfGraph) {
    TestRepo repo;
    testing::make_topic_history(repo);
    const std::string lower = repo.rev("main~100");
    const Strings tips = {"main", "topic-open", "future", "main^2~20"};
    std::map<std::string, Strings> expected;
    for (const auto& tip : tips) {
        repo.git({"checkout", "-q", "--detach", tip});
        expected[tip] = git_rows(repo, 1000);
    }
    for (const GraphWrite how : ALL_GRAPHS) {
        SCOPED_TRACE(testing::graph_write_name(how));
        testing::write_commit_graph(repo, how, lower);
        for (const auto& tip : tips) {
            SCOPED_TRACE(tip);
            repo.git({"checkout", "-q", "--detach", tip});
            EXPECT_EQ(first_difference(our_rows(repo, 1000), expected[tip]), "the same");
            EXPECT_EQ(our_rows(repo, 25), Strings(expected[tip].begin(), expected[tip].begin() + 25));
        }
    }

    // Work made after the graph: the open topic merged into main, and main moved on.
    testing::write_commit_graph(repo, GraphWrite::Default, lower);
    repo.git({"checkout", "-q", "main"});
    testing::CommitMaker m(repo);
    m.set_time(1600000000);
    const auto merged = m.commit("merge open, on a slow clock", {repo.rev("main"), repo.rev("topic-open")});
    m.set_time(1700000000);
    m.set_branch("main", m.commit("after the graph", {merged}));
    EXPECT_EQ(first_difference(our_rows(repo, 1000), git_rows(repo, 1000)), "the same");
}

TEST(HistoryWalk, CorrectedDatesCutTheWalkThroughRecentWorkOnAnOldBase) {
    TestRepo repo;
    testing::make_topic_history(repo);
    auto reads_for_rows = [&](GraphWrite how) {
        testing::write_commit_graph(repo, how, "");
        OpenRepo open(repo);
        detail::TopoWalk walk(open.repo.get(), detail::usable_commit_graph(open.repo.get()));
        EXPECT_TRUE(walk.start(raw_id(repo.rev("main"))).has_value());
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(walk.next().value().has_value());
        return walk.commits_read();
    };
    // The first rows are the recent work of the long-lived topic merged last, which took main in
    // at its 100th commit: bounded by levels, the walk counts the main line down to the topic's
    // levels; bounded by dates, only the commits made since that recent work.
    const std::size_t by_dates = reads_for_rows(GraphWrite::Default);
    const std::size_t by_levels = reads_for_rows(GraphWrite::Levels);
    EXPECT_LE(by_dates, 50u) << by_levels;
    EXPECT_GE(by_levels, 150u) << by_dates;
}

// For each commit, every commit git says it reaches.
std::map<std::string, std::set<std::string>> git_ancestry(const TestRepo& repo, const Strings& commits) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& id : commits) {
        const Strings reached = lines_of(repo.git({"rev-list", id}));
        out[id] = std::set<std::string>(reached.begin(), reached.end());
    }
    return out;
}

std::size_t only_in(const std::set<std::string>& a, const std::set<std::string>& b) {
    return static_cast<std::size_t>(std::count_if(a.begin(), a.end(), [&](const auto& id) { return !b.contains(id); }));
}

TEST(AheadBehind, CountsAsGitDoesForEveryPairWithEveryKindOfGraph) {
    for (const auto make : {testing::make_tangled_history, testing::make_skewed_history, testing::make_topic_history}) {
        TestRepo repo;
        make(repo);
        // Branch tips and commits inside the history, on either side of the chains' layers.
        Strings commits = lines_of(repo.git({"for-each-ref", "--format=%(objectname)", "refs/heads"}));
        const Strings all = lines_of(repo.git({"rev-list", "--all"}));
        for (std::size_t i = 1; i < all.size(); i += std::max<std::size_t>(1, all.size() / 12)) commits.push_back(all[i]);
        std::sort(commits.begin(), commits.end());
        commits.erase(std::unique(commits.begin(), commits.end()), commits.end());
        const auto ancestry = git_ancestry(repo, commits);
        // git's own count, for one pair, says the sets above are what it counts.
        const auto& [a, b] = std::pair{commits.front(), commits.back()};
        EXPECT_EQ(repo.git({"rev-list", "--left-right", "--count", a + "..." + b}),
                  std::to_string(only_in(ancestry.at(a), ancestry.at(b))) + "\t" +
                      std::to_string(only_in(ancestry.at(b), ancestry.at(a))));

        for (const GraphWrite how : ALL_GRAPHS) {
            SCOPED_TRACE(testing::graph_write_name(how));
            testing::write_commit_graph(repo, how, all[all.size() / 2]);
            OpenRepo open(repo);
            detail::Reachability reach(open.repo.get(), detail::usable_commit_graph(open.repo.get()));
            for (const auto& local : commits) {
                for (const auto& upstream : commits) {
                    SCOPED_TRACE(local + "..." + upstream);
                    const auto counts = detail::count_ahead_behind(open.repo.get(), raw_id(local), raw_id(upstream));
                    ASSERT_TRUE(counts.has_value());
                    EXPECT_EQ(counts->ahead, only_in(ancestry.at(local), ancestry.at(upstream)));
                    EXPECT_EQ(counts->behind, only_in(ancestry.at(upstream), ancestry.at(local)));
                    // With a graph the count is the walk's own, never libgit2's.
                    EXPECT_EQ(reach.ahead_behind(raw_id(local), raw_id(upstream)).value().has_value(),
                              how != GraphWrite::None);
                }
            }
        }
    }
}

TEST(AheadBehind, CountsCommitsNewerThanTheGraph) {
    TestRepo repo;
    testing::make_topic_history(repo);
    testing::write_commit_graph(repo, GraphWrite::Default, "");
    // Outside the graph: the open topic goes on, on a clock a day behind, then main merges it and
    // moves on with one commit dated before everything else.
    testing::CommitMaker m(repo);
    m.set_time(1600000000 + 290 * 1000 - 86400);
    const auto open_tip = m.commit("open 3", {repo.rev("topic-open")});
    m.set_time(1600000000 + 301 * 1000);
    const auto merged = m.commit("merge open", {repo.rev("main"), open_tip});
    m.set_time(1000);
    const auto early = m.commit("dated 1970", {merged});
    m.set_branch("main", early);
    m.set_branch("topic-open", m.commit("open 4", {open_tip}));

    OpenRepo open(repo);
    const Strings tips = {"main", "topic-open", "future", "main~1", "main~2^2", "main~30"};
    for (const auto& local : tips) {
        for (const auto& upstream : tips) {
            SCOPED_TRACE(local + "..." + upstream);
            const auto counts =
                detail::count_ahead_behind(open.repo.get(), raw_id(repo.rev(local)), raw_id(repo.rev(upstream)));
            ASSERT_TRUE(counts.has_value());
            EXPECT_EQ(std::to_string(counts->ahead) + "\t" + std::to_string(counts->behind),
                      repo.git({"rev-list", "--left-right", "--count", local + "..." + upstream}));
        }
    }
}

} // namespace
} // namespace nubex::git
