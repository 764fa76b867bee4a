// Rebases, cherry-picks and merges end where git's end for the same steps: file texts merged as
// git merges them, commits whose changes are already there left out and named, and a commit
// left with nothing to commit by its resolution never dropped unasked.

#include "git/commit.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/remote_repository.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <regex>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// The lines of a file with the labels of its conflict markers left out: libgit2 names the
// sides of a rebase's conflict otherwise than git does.
std::string without_marker_labels(const std::string& text) {
    return std::regex_replace(text, std::regex("^(<<<<<<<|>>>>>>>) .*$", std::regex::multiline), "$1");
}

TEST(ContentMerges, MergeRebaseAndCherryPickMergeTextsAsGitDoes) {
    struct Texts {
        const char* name;
        std::string base, ours, theirs;
        bool conflicts;
    };
    // Two texts the Myers diff merges otherwise than git, whose merges use the histogram diff:
    // one git merges cleanly to another text, one where git stops on a conflict.
    const Texts texts[] = {
        {"merged cleanly, to git's text", "c\n{\nc\n{\nc\n", "c\nc\n{\n{\nc\nc\n{\nc\n", "c\n{\nc\nc\n{\nc\n",
         false},
        {"stopped where git stops", "{\n{\na\n{\n", "{\n{\n{\na\n", "{\n{\n{\n", true},
    };
    struct Op {
        const char* name;
        std::function<Status(const TestRepo&)> ours;
        std::vector<std::string> theirs;
    };
    const Op ops[] = {
        {"merge", [](const TestRepo& r) { return status_of(merge_branch(r.root(), {"other", false})); },
         {"merge", "-q", "--no-edit", "other"}},
        {"cherry-pick", [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"other"})); },
         {"cherry-pick", "other"}},
        {"rebase",
         [](const TestRepo& r) {
             r.git({"checkout", "-q", "other"});
             return status_of(rebase_onto(r.root(), {"main", false}));
         },
         {"-c", "advice.detachedHead=false", "rebase", "-q", "main", "other"}},
    };
    for (const Texts& t : texts) {
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(t.name) + ", " + op.name);
            TestRepo ours, theirs;
            ours.diverge(t.base, t.ours, t.theirs);
            theirs.diverge(t.base, t.ours, t.theirs);
            const Status done = op.ours(ours);
            const GitOutput git_did = theirs.git_raw(op.theirs);
            EXPECT_EQ(done.has_value(), !t.conflicts) << (done ? "" : done.error().message());
            EXPECT_EQ(git_did.exit_code == 0, !t.conflicts) << git_did.stderr_bytes;
            EXPECT_EQ(ours.git({"ls-files", "--stage"}), theirs.git({"ls-files", "--stage"}));
            EXPECT_EQ(without_marker_labels(ours.read("f.txt")), without_marker_labels(theirs.read("f.txt")));
            if (!t.conflicts) {
                EXPECT_EQ(ours.git({"rev-parse", "HEAD^{tree}"}), theirs.git({"rev-parse", "HEAD^{tree}"}));
            }
        }
    }
}

// A cherry-pick merges against the picked commit's parent, not against the common base: other
// first commits `parent` texts of a.txt, b.txt and c.txt, then the picked commit's texts, while
// main changed the same lines from the common base.
TEST(ContentMerges, ACherryPickOfACommitOnAnotherBranchMergesAgainstItsParentAsGitDoes) {
    struct File {
        const char* path;
        std::string parent, ours, picked;
    };
    const File files[] = {
        // Merged cleanly from the parent (git's histogram text); from the common base, a conflict.
        {"a.txt", "c\n{\nc\n{\nc\n", "c\nc\n{\n{\nc\nc\n{\nc\n", "c\n{\nc\nc\n{\nc\n"},
        // A conflict from the parent, which the Myers diff merges cleanly.
        {"b.txt", "{\n{\na\n{\n", "{\n{\n{\na\n", "{\n{\n{\n"},
        // Lines next to each other changed on both sides.
        {"c.txt", "1\n2\n3 other\n4\n5\n", "1\n2\n3 main\n4\n5\n", "1\n2\n3 other\n4 picked\n5\n"},
    };
    const auto setup = [&files](const TestRepo& repo, const fs::path&) {
        for (const File& f : files) repo.write(f.path, "common\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "other"});
        for (const File& f : files) repo.write(f.path, f.parent);
        repo.commit_all("prepare");
        for (const File& f : files) repo.write(f.path, f.picked);
        repo.commit_all("picked");
        repo.git({"checkout", "-q", "main"});
        for (const File& f : files) repo.write(f.path, f.ours);
        repo.commit_all("ours");
    };
    testing::Twin twin(setup);
    const Status picked = status_of(cherry_pick(twin.ours.root(), {"other"}));
    const GitOutput git_did = twin.theirs.git_raw({"cherry-pick", "other"});
    ASSERT_NE(git_did.exit_code, 0) << "git stops on the conflicts";
    EXPECT_FALSE(picked.has_value());
    EXPECT_EQ(twin.ours.git({"ls-files", "--stage"}), twin.theirs.git({"ls-files", "--stage"}));
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(without_marker_labels(twin.ours.read(f.path)), without_marker_labels(twin.theirs.read(f.path)));
    }
}

TEST(ContentMerges, ACherryPicksConflictMarkersNameItsSidesAsGitsDo) {
    TestRepo repo;
    repo.diverge("base\n", "ours\n", "theirs\n");
    ASSERT_FALSE(cherry_pick(repo.root(), {"other"}));
    EXPECT_EQ(repo.read("f.txt"),
              "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> " + repo.rev("other").substr(0, 7) + " (theirs)\n");
}

TEST(Replay, EveryRebaseAndCherryPickNamesTheCommitsItLeftOut) {
    using Kind = ReplaySummary::Kind;
    struct Case {
        const char* name;
        testing::Twin::Setup setup;
        // What the layer does; the summary of the step that ended it.
        std::function<Result<std::optional<ReplaySummary>>(const TestRepo&)> ours;
        testing::TwinCase::Steps theirs;
        ReplaySummary said;
    };
    const auto left_out = [](const TestRepo& r) {
        return std::vector<LeftOutCommit>{{r.rev("main~1"), "add y", true}, {r.rev("main~2"), "add x", true}};
    };
    const auto picks = [](const TestRepo& r) {
        return std::vector<std::string>{r.rev("main~2"), r.rev("main~1"), r.rev("main")};
    };
    const Case cases[] = {
        {"rebase", testing::partly_upstream,
         [](const TestRepo& r) -> Result<std::optional<ReplaySummary>> {
             auto rebased = rebase_onto(r.root(), {"up", false});
             if (!rebased) return std::unexpected(rebased.error());
             return std::optional<ReplaySummary>(*rebased);
         },
         {{"rebase", "-q", "up"}},
         {Kind::Rebase, "main", "up", 1, {}}},
        // git stops on each picked commit that became empty in an interactive rebase; skipping
        // it goes on.
        {"interactive rebase", testing::partly_upstream,
         [](const TestRepo& r) -> Result<std::optional<ReplaySummary>> {
             std::vector<RebaseTodoEntry> todo;
             const auto mode = InteractiveRebaseMode::onto_branch({"up", false});
             const auto commits = list_interactive_rebase_commits(r.root(), mode);
             if (!commits) return std::unexpected(commits.error());
             for (const auto& c : *commits) todo.push_back({c.id, InteractiveRebaseAction::Pick});
             EXPECT_FALSE(interactive_rebase(r.root(), mode, todo).has_value());
             auto refused = continue_rebase(r.root());
             EXPECT_TRUE(!refused && is_nothing_left_error(refused.error()));
             auto skipped = skip_rebase(r.root());
             EXPECT_TRUE(!skipped && is_nothing_left_error(skipped.error()));
             return skip_rebase(r.root());
         },
         [](const TestRepo& r) {
             r.git_raw({"-c", "sequence.editor=:", "rebase", "-i", "up"});
             r.git_raw({"rebase", "--skip"});
         },
         {Kind::Rebase, "main", "up", 1, {}}},
        {"pull with a rebase", testing::partly_upstream_on_origin,
         [](const TestRepo& r) { return pull(r.root()); }, {{"pull", "-q"}},
         {Kind::Rebase, "main", "origin/main", 1, {}}},
        // git stops on each pick that would be empty; skipping it goes on.
        {"cherry-pick", testing::partly_upstream,
         [picks](const TestRepo& r) -> Result<std::optional<ReplaySummary>> {
             r.git({"checkout", "-q", "up"});
             auto picked = cherry_pick(r.root(), picks(r));
             if (!picked) return std::unexpected(picked.error());
             return std::optional<ReplaySummary>(*picked);
         },
         [picks](const TestRepo& r) {
             const auto ids = picks(r);
             r.git({"checkout", "-q", "up"});
             r.git_raw({"cherry-pick", ids[0], ids[1], ids[2]});
             r.git_raw({"cherry-pick", "--skip"});
             r.git_raw({"cherry-pick", "--skip"});
         },
         // Picks only add commits: the branch's history is kept.
         {Kind::CherryPick, "up", "", 1, {}, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Twin twin(c.setup);
        ReplaySummary said = c.said;
        said.left_out = left_out(twin.ours);
        auto summary = c.ours(twin.ours);
        ASSERT_TRUE(summary.has_value()) << summary.error().message();
        EXPECT_EQ(*summary, std::optional<ReplaySummary>(said));
        c.theirs.run(twin.theirs);
        EXPECT_EQ(twin.our_state(), twin.their_state());
    }
}

// A branch above its new base with no merge between is up to date, as git says, and keeps its
// commits as they are; merges between are flattened, as git flattens them.
TEST(Replay, ARebaseOntoACommitTheBranchHoldsIsUpToDateUnlessMergesAreAbove) {
    struct Case {
        const char* name;
        testing::Twin::Setup setup;
        bool up_to_date;
    };
    const auto linear = [](const TestRepo& r, const fs::path&) {
        r.write("a.txt", "a\n");
        r.commit_all("a");
        r.git({"branch", "old"});
        r.write("b.txt", "b\n");
        r.commit_all("b");
        r.write("c.txt", "c\n");
        r.commit_all("c");
    };
    const auto on_it = [](const TestRepo& r, const fs::path&) {
        r.write("a.txt", "a\n");
        r.commit_all("a");
        r.git({"branch", "old"});
    };
    const auto merged_above = [](const TestRepo& r, const fs::path&) {
        r.write("a.txt", "a\n");
        r.commit_all("a");
        r.git({"branch", "old"});
        r.git({"checkout", "-q", "-b", "side"});
        r.write("s.txt", "s\n");
        r.commit_all("s");
        r.git({"checkout", "-q", "main"});
        r.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    };
    const Case cases[] = {
        {"commits above the base", linear, true},
        {"on the base itself", on_it, true},
        {"a merge above the base", merged_above, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Twin twin(c.setup);
        const std::string before = twin.ours.head();
        auto rebased = rebase_onto(twin.ours.root(), {"old", false});
        ASSERT_TRUE(rebased.has_value()) << rebased.error().message();
        EXPECT_EQ(rebased->up_to_date, c.up_to_date);
        if (c.up_to_date) {
            EXPECT_EQ(twin.ours.head(), before);
            EXPECT_EQ(rebased->applied, 0u);
        }
        twin.theirs.git({"rebase", "-q", "old"});
        EXPECT_EQ(twin.our_state(), twin.their_state());
    }
}

// f.txt "base", then "main" on main and, on topic, "topic change" (f.txt "topic") and "add g",
// the change first unless `change_last`; topic checked out.
void topic_commits(const TestRepo& repo, bool change_last) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    for (const bool change : {!change_last, change_last}) {
        repo.write(change ? "f.txt" : "g.txt", change ? "topic\n" : "g\n");
        repo.commit_all(change ? "topic change" : "add g");
    }
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main change");
    repo.git({"checkout", "-q", "topic"});
}

void topic_against_main(const TestRepo& repo, const fs::path&) {
    topic_commits(repo, false);
}

TEST(Replay, AResolutionThatLeavesNothingToCommitIsNeverDroppedUnasked) {
    struct Case {
        const char* name;
        std::function<void(const TestRepo&)> stop; // stops on f.txt's conflict
        std::function<Status(const TestRepo&)> go_on;
        std::function<Result<std::optional<ReplaySummary>>(const TestRepo&)> skip;
        std::string stopped_at; // rev
        ReplaySummary said;     // left_out filled in below
        testing::TwinCase::Steps theirs;
    };
    using Kind = ReplaySummary::Kind;
    const auto rebase_stop = [](const TestRepo& r) { EXPECT_FALSE(rebase_onto(r.root(), {"main", false})); };
    const auto git_rebase_stop = [](const TestRepo& r) { r.git_raw({"rebase", "main"}); };
    const auto continue_ = [](const TestRepo& r) { return status_of(continue_rebase(r.root())); };
    const auto skip = [](const TestRepo& r) { return skip_rebase(r.root()); };
    const Case cases[] = {
        {"a rebase of the layer", rebase_stop, continue_, skip, "topic~1",
         {Kind::Rebase, "topic", "main", 1, {}},
         {{"rebase", "main"}, {"checkout", "main", "--", "f.txt"}, {"rebase", "--continue"}}},
        {"a rebase git runs", git_rebase_stop, continue_, skip, "topic~1",
         {Kind::Rebase, "topic", "main", 1, {}},
         {{"rebase", "main"}, {"checkout", "main", "--", "f.txt"}, {"rebase", "--continue"}}},
        {"a cherry-pick",
         [](const TestRepo& r) {
             r.git({"checkout", "-q", "main"});
             EXPECT_FALSE(cherry_pick(r.root(), {"topic~1"}));
         },
         [](const TestRepo& r) { return commit(r.root(), "topic change"); },
         [](const TestRepo& r) -> Result<std::optional<ReplaySummary>> {
             if (auto left = abort_cherry_pick(r.root()); !left) return std::unexpected(left.error());
             return std::optional<ReplaySummary>();
         },
         "topic~1", {},
         {{"checkout", "-q", "main"}, {"cherry-pick", "topic~1"}, {"checkout", "main", "--", "f.txt"},
          {"cherry-pick", "--skip"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Twin twin(topic_against_main);
        const TestRepo& r = twin.ours;
        const std::string stopped_at = r.rev(c.stopped_at);
        c.stop(r);
        // Resolved to the side the branch has: what the commit brought is gone.
        r.write("f.txt", "main\n");
        r.git({"add", "f.txt"});
        const std::string before = twin.our_state();
        auto refused = c.go_on(r);
        ASSERT_FALSE(refused.has_value());
        EXPECT_TRUE(is_nothing_left_error(refused.error()));
        EXPECT_EQ(refused.error().message(),
                  stopped_at.substr(0, 7) + " \u201Ctopic change\u201D has nothing left to commit: the branch "
                                            "already holds what its resolution gives.");
        EXPECT_EQ(twin.our_state(), before);

        auto skipped = c.skip(r);
        ASSERT_TRUE(skipped.has_value()) << skipped.error().message();
        if (c.said.kind == Kind::Rebase && !c.said.onto.empty()) {
            ReplaySummary said = c.said;
            said.left_out = {{stopped_at, "topic change", false}};
            EXPECT_EQ(*skipped, std::optional<ReplaySummary>(said));
        }
        c.theirs.run(twin.theirs);
        EXPECT_EQ(twin.our_state(), twin.their_state());
    }
}

// A commit the rebase stopped on, continued with a message of the user's, is one of those it
// applied: the summary names none left out, wherever in the branch the stop was.
TEST(Replay, ACommitContinuedWithANewMessageIsAppliedNotLeftOut) {
    const auto stop_on_last = [](const TestRepo& repo, const fs::path&) {
        topic_commits(repo, true);
    };
    const auto by_the_layer = [](const TestRepo& r) {
        EXPECT_FALSE(rebase_onto(r.root(), {"main", false}));
    };
    const auto interactively = [](const TestRepo& r) {
        const auto mode = InteractiveRebaseMode::onto_branch({"main", false});
        const auto commits = list_interactive_rebase_commits(r.root(), mode);
        ASSERT_TRUE(commits.has_value());
        std::vector<RebaseTodoEntry> todo;
        for (const auto& c : *commits)
            todo.push_back({c.id, InteractiveRebaseAction::Pick});
        EXPECT_FALSE(interactive_rebase(r.root(), mode, todo));
    };
    struct Case {
        const char* name;
        testing::Twin::Setup setup;
        std::function<void(const TestRepo&)> stop;
        std::string subjects; // of topic's commits above main, newest first
    };
    const Case cases[] = {
        {"the last commit, interactive rebase", stop_on_last, interactively, "renamed\nadd g"},
        {"the last commit, rebase", stop_on_last, by_the_layer, "renamed\nadd g"},
        {"the first commit, interactive rebase", topic_against_main, interactively,
         "add g\nrenamed"},
        {"the first commit, rebase", topic_against_main, by_the_layer, "add g\nrenamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Twin twin(c.setup);
        const TestRepo& r = twin.ours;
        c.stop(r);
        r.write("f.txt", "resolved\n");
        r.git({"add", "f.txt"});
        auto continued = continue_rebase(r.root(), {}, "renamed");
        ASSERT_TRUE(continued.has_value()) << continued.error().message();
        ASSERT_TRUE(continued->has_value());
        EXPECT_EQ((*continued)->applied, 2u);
        for (const auto& left : (*continued)->left_out)
            ADD_FAILURE() << "said to be left out: " << left.summary;
        EXPECT_EQ(r.git({"log", "--format=%s", "main..topic"}), c.subjects);
    }
}

} // namespace
} // namespace nubex::git
