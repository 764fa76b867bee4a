#include "fixture.h"
#include "git/interactive_rebase.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;
using Action = InteractiveRebaseAction;
namespace fs = std::filesystem;

// Points the temporary folder at a private folder whose path holds a blank.
struct TmpDirScope {
    // Built before the constructor body sets TMPDIR and destroyed after the destructor body
    // restores it, so the variable does not outlive the folder it names.
    TempDir dir;
    // Stays empty when TMPDIR was unset, which tells the destructor to unset it again. A TMPDIR
    // set to an empty value is treated the same way.
    std::string old;
    TmpDirScope() {
        if (const char* t = std::getenv("TMPDIR")) old = t;
        ::setenv("TMPDIR", dir.str().c_str(), 1);
    }
    ~TmpDirScope() {
        if (old.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", old.c_str(), 1);
    }
    bool empty() const { return fs::is_empty(dir.path()); }
};

// Each commit adds a file of its own, so these commits can be reordered or dropped without
// conflicts. The ids come back oldest first: ids[0] is the first name's commit.
std::vector<std::string> make_commits(const TestRepo& repo, std::initializer_list<const char*> names) {
    std::vector<std::string> ids;
    for (const char* n : names) {
        repo.write(std::string(n) + ".txt", std::string(n) + "\n");
        ids.push_back(repo.commit_all(n));
    }
    return ids;
}

TEST(InteractiveRebase, OffersTheCommitsOfEachMode) {
    TestRepo repo;
    const auto ids = make_commits(repo, {"a", "b", "c"});
    // With three commits HEAD~2 is already the root, so HEAD~3 names nothing.
    auto short_history = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::last_commits(3));
    ASSERT_FALSE(short_history.has_value());
    EXPECT_EQ(short_history.error().message(), "HEAD~3 is outside of commit history");
    EXPECT_EQ(list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::last_commits(1)).error().message(),
              "interactive rebase HEAD~n requires n >= 2");

    // The fourth commit makes HEAD~3 valid (it is now "a"), and its empty message tests the
    // placeholder summary.
    repo.git({"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", ""});
    auto last3 = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::last_commits(3));
    ASSERT_TRUE(last3.has_value());
    ASSERT_EQ(last3->size(), 3u);
    EXPECT_EQ((*last3)[0].id, ids[1]);
    EXPECT_EQ((*last3)[0].short_id, ids[1].substr(0, 7));
    EXPECT_EQ((*last3)[1].summary, "c");
    EXPECT_EQ((*last3)[2].summary, "No commit message");

    // base points at "a", an ancestor of HEAD, so the branch tip and the merge base are the same
    // commit and both modes must offer the same three commits.
    repo.git({"branch", "base", ids[0]});
    auto onto = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::onto_branch({"base", false}));
    auto merge_base = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::onto_merge_base({"base", false}));
    ASSERT_TRUE(onto && merge_base);
    EXPECT_EQ(onto->size(), 3u);
    EXPECT_EQ(onto->size(), merge_base->size());
    EXPECT_EQ(*merge_base_with_head(repo.root(), {"base", false}), ids[0]);
}

TEST(InteractiveRebase, ValidatesTheTodoBeforeTouchingAnything) {
    TestRepo repo;
    TmpDirScope tmp;
    const auto ids = make_commits(repo, {"a", "b", "c", "d"});
    const auto mode = InteractiveRebaseMode::last_commits(3);
    const std::string head = repo.head();
    struct Case {
        std::vector<RebaseTodoEntry> todo;
        const char* error;
    };
    const Case cases[] = {
        {{{ids[1], Action::Pick}}, "interactive rebase todo does not match selected commits"},
        {{{ids[1], Action::Pick}, {ids[2], Action::Pick}, {ids[0], Action::Pick}},
         "interactive rebase todo contains unknown commit"},
        {{{ids[1], Action::Pick}, {ids[1], Action::Pick}, {ids[3], Action::Pick}},
         "interactive rebase todo contains duplicate commits"},
        {{{ids[1], Action::Drop}, {ids[2], Action::Drop}, {ids[3], Action::Drop}},
         "interactive rebase todo cannot drop all commits"},
        {{{ids[1], Action::Drop}, {ids[2], Action::Squash}, {ids[3], Action::Pick}},
         "the first non-dropped commit must use pick"},
    };
    for (const auto& c : cases) {
        auto r = interactive_rebase(repo.root(), mode, c.todo);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), c.error);
    }
    EXPECT_EQ(repo.head(), head);
    EXPECT_TRUE(tmp.empty());
}

TEST(InteractiveRebase, RunsTheTodoThroughGitAndLeavesNoTemporaryFiles) {
    TestRepo repo;
    TmpDirScope tmp;  // its path holds a blank
    const auto ids = make_commits(repo, {"base", "a", "b", "c"});
    // c moves to the front and b is folded into a. A fixup drops b's message but keeps its change,
    // so the log shows a, c, base while b.txt still exists.
    const std::vector<RebaseTodoEntry> todo = {
        {ids[3], Action::Pick}, {ids[1], Action::Pick}, {ids[2], Action::Fixup}};
    auto r = interactive_rebase(repo.root(), InteractiveRebaseMode::last_commits(3), todo);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(repo.git({"log", "--format=%s", "-3"}), "a\nc\nbase");
    EXPECT_TRUE(repo.exists("b.txt"));
    EXPECT_TRUE(tmp.empty());

    // A stop on conflicts is reported and the rebase stays in progress.
    repo.git({"checkout", "-q", "-b", "conflicting", ids[0]});
    // This branch starts at base and adds a.txt with another text, so replaying main's "a" on top
    // of it must conflict, while "c" applies.
    repo.write("a.txt", "other a\n");
    repo.commit_all("other a");
    repo.git({"checkout", "-q", "main"});
    const auto ours = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::onto_branch({"conflicting", false}));
    ASSERT_TRUE(ours.has_value());
    std::vector<RebaseTodoEntry> picks;
    // The listing's order is the order of replay, so picking every commit as listed is a plain
    // rebase.
    for (const auto& c : *ours) picks.push_back({c.id, Action::Pick});
    auto stopped = interactive_rebase(repo.root(), InteractiveRebaseMode::onto_branch({"conflicting", false}), picks);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().message().rfind("interactive rebase failed: ", 0), 0u);
    EXPECT_NE(stopped.error().message().find("CONFLICT"), std::string::npos);
    EXPECT_TRUE(tmp.empty());
    // Aborting needs a rebase in progress, which the stop above has left behind.
    repo.git({"rebase", "--abort"});
}

TEST(InteractiveRebase, RefusesEmptyRangesAndMergeCommits) {
    TestRepo repo;
    const auto ids = make_commits(repo, {"base", "a"});
    repo.git({"branch", "here"});
    EXPECT_EQ(interactive_rebase(repo.root(), InteractiveRebaseMode::onto_branch({"here", false}), {}).error().message(),
              "no commits to rebase");
    repo.git({"checkout", "-q", "-b", "side", ids[0]});
    make_commits(repo, {"side"});
    repo.git({"checkout", "-q", "main"});
    repo.git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
    EXPECT_EQ(list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::onto_branch({"here", false}))
                  .error()
                  .message(),
              "interactive rebase does not support merge commits in this range");
}

TEST(InteractiveRebase, ABranchNamedLikeAnOptionIsNeverAnOption) {
    TestRepo repo;
    TmpDirScope tmp;
    const auto ids = make_commits(repo, {"base", "a", "b"});
    // git branch rejects a name with a leading dash, so the ref is created directly.
    repo.git({"update-ref", "refs/heads/-x", ids[0]});
    const auto mode = InteractiveRebaseMode::onto_branch({"-x", false});
    auto commits = list_interactive_rebase_commits(repo.root(), mode);
    ASSERT_TRUE(commits.has_value());
    ASSERT_EQ(commits->size(), 2u);
    // Replays b alone onto base. Passed to git as a bare argument, "-x" would be read as the
    // rebase option that runs a command, so the finished history shows that it was taken as a
    // branch.
    auto r = interactive_rebase(repo.root(), mode, {{ids[2], Action::Pick}, {ids[1], Action::Drop}});
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(repo.git({"log", "--format=%s", "-2"}), "b\nbase");
}

} // namespace
} // namespace nubex::git
