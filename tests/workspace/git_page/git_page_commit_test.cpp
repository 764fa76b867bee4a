#include <functional>

#include "git/commit.h"
#include "git/merge.h"
#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// A repository with one commit and a bare remote it tracks.
struct WithRemote {
    git::testing::TempDir remote_dir;
    TestRepo repo;
    WithRemote() {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", remote_dir.str()});
        repo.git({"remote", "add", "origin", remote_dir.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
    }
};

TEST_F(PageTest, CommitStagesEverythingWhenNothingIsStagedAndCommitsOnce) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    repo.write("new.txt", "new\n");
    GitPage& page = make_page(repo.root());

    page.set_commit_message("  ");
    page.commit(); // a blank message starts nothing
    EXPECT_FALSE(page.committing());

    page.set_commit_message("Edit files");
    page.commit();
    page.commit(); // a second press while the first runs does nothing
    EXPECT_TRUE(page.committing());
    EXPECT_EQ(page.queued_operations(), 0u);
    settle();
    EXPECT_FALSE(page.committing());
    EXPECT_TRUE(page.status_entries().empty());
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "2");
    EXPECT_EQ(page.commit_message(), "");
    const auto* started = recorded_.breadcrumb("Commit started");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->at("stage_all_needed"), crash::JsonValue(true));
    EXPECT_NE(recorded_.breadcrumb("Commit succeeded"), nullptr);
}

TEST_F(PageTest, ACommitOfHeadsOwnTreeIsRefused) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    const auto result = git::commit(repo.root(), "again");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "nothing to commit");
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1");
}

TEST_F(PageTest, AmendKeepsTheAuthorAndTheMessageWhenNoneIsTyped) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.git({"add", "f.txt"});
    repo.git({"-c", "user.name=Original Author", "-c", "user.email=author@example.com", "commit",
              "-q", "--date=2001-02-03T04:05:06", "-m", "Original message"});
    repo.write("f.txt", "amended\n");
    repo.git({"add", "f.txt"});
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.can_amend());
    page.amend_commit();
    settle();
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae> %ad|%cn|%s", "--date=iso-strict"}),
              "Original Author <author@example.com> 2001-02-03T04:05:06+00:00|Test User|Original message");
    EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), "amended");
}

TEST_F(PageTest, PushAndPullWithARemoteClearTheirFlags) {
    WithRemote fx;
    GitPage& page = make_page(fx.repo.root());
    fx.repo.write("f.txt", "local\n");
    fx.repo.commit_all("local");
    page.reload_status();
    settle();
    ASSERT_TRUE(page.can_push());
    page.push();
    EXPECT_TRUE(page.remote_operation_running());
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_NE(recorded_.breadcrumb("Push succeeded"), nullptr);
    EXPECT_EQ(fx.repo.git({"rev-parse", "origin/main"}), fx.repo.head());

    // Someone else pushes; a pull brings it in.
    TestRepo other;
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("g.txt", "from elsewhere\n");
    other.commit_all("elsewhere");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
    page.fetch();
    EXPECT_TRUE(page.fetch_running());
    settle();
    EXPECT_FALSE(page.fetch_running());
    EXPECT_EQ(page.head_status()->behind, 1u);
    page.pull();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_TRUE(fx.repo.exists("g.txt"));
}

// A push leaves the files and the index as they are: the open file's diff is not read again.
// A pull and a fetch read it again, as they may have moved what it is compared with.
TEST_F(PageTest, OnlyPullAndFetchReadTheOpenFilesDiffAgain) {
    struct Case {
        const char* name;
        std::function<void(WithRemote&)> prepare;
        std::function<void(GitPage&)> start;
        bool reads_diff;
    };
    const Case cases[] = {
        {"push",
         [](WithRemote& fx) {
             fx.repo.write("g.txt", "local\n");
             fx.repo.commit_all("local");
         },
         [](GitPage& p) { p.push(); }, false},
        {"force push",
         [](WithRemote& fx) {
             fx.repo.write("g.txt", "amended\n");
             fx.repo.git({"add", "g.txt"});
             fx.repo.git({"commit", "-q", "--amend", "-m", "amended"});
         },
         [this](GitPage& p) { force_push_confirmed(p); }, false},
        {"pull", [](WithRemote&) {}, [](GitPage& p) { p.pull(); }, true},
        {"fetch", [](WithRemote&) {}, [](GitPage& p) { p.fetch(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithRemote fx;
        c.prepare(fx);
        fx.repo.write("f.txt", "edited\n");
        GitPage& page = make_page(fx.repo.root());
        page.open_file("f.txt");
        settle();
        auto editor = std::make_shared<TestEditor>("f.txt");
        page.set_editor(editor);
        shown_.clear();
        c.start(page);
        settle();
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(editor->reloads > 0, c.reads_diff);
    }
}

TEST_F(PageTest, AFailedPushNamesTheStepAndItsCause) {
    WithRemote fx;
    GitPage& page = make_page(fx.repo.root());
    fx.repo.write("f.txt", "local\n");
    fx.repo.commit_all("local");
    page.reload_status();
    settle();
    fx.repo.git({"remote", "set-url", "origin", fx.remote_dir.str() + "/missing"});
    page.push();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Push failed"));
    EXPECT_FALSE(shown_[0].message.isEmpty());
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.unexpected[0]), "git.push");
}

TEST_F(PageTest, AFetchWithoutARemoteSaysThereIsNone) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    page.fetch();
    settle();
    EXPECT_FALSE(page.fetch_running());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Fetch failed"));
    EXPECT_EQ(shown_[0].message, QStringLiteral("This repository has no remote to fetch from."));
    EXPECT_NE(recorded_.breadcrumb("Fetch failed"), nullptr);
}

// The force push's question needs the remote branch it replaces: when that cannot be read, the
// failure is recorded and reported as a failed force push, and shown.
TEST_F(PageTest, AForcePushWhoseTargetCannotBeReadIsRecordedReportedAndShown) {
    WithRemote fx;
    fx.repo.write("f.txt", "amended\n");
    fx.repo.git({"commit", "-q", "-a", "--amend", "-m", "amended"});
    GitPage& page = make_page(fx.repo.root());
    ASSERT_TRUE(page.can_force_push());
    fx.repo.git({"remote", "remove", "origin"}); // its branch and the upstream go with it
    page.force_push();
    settle();
    EXPECT_TRUE(confirms_.empty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Force push failed"));
    const auto* failed = recorded_.breadcrumb("Force push failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->at("error"), crash::JsonValue(shown_[0].message.toStdString()));
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.unexpected[0]), "git.force_push");
}

TEST_F(PageTest, AbortingAMergeAsksFirstAndKeepsChangesMadeBefore) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.write("notes.txt", "notes\n");
    repo.commit_all("base");
    diverge_on_f(repo, false);
    repo.write("notes.txt", "edited before the merge\n");
    repo.git_raw({"merge", "other"});
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.merge_in_progress());

    page.abort_merge();
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_FALSE(page.operation_running(Operation::AbortMerge));
    confirms_[0].on_confirm();
    settle();
    EXPECT_FALSE(page.merge_in_progress());
    EXPECT_EQ(repo.read("f.txt"), "ours\n");
    EXPECT_EQ(repo.read("notes.txt"), "edited before the merge\n");
}

TEST_F(PageTest, ACommitDuringAConflictedMergeStagesNoMarkers) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, true);
    repo.write("notes.txt", "unstaged\n");
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.merge_in_progress());
    const std::string head = repo.head();

    // Enter in the message box reaches the commit however the button looks.
    page.set_commit_message("Merge other");
    page.commit();
    EXPECT_FALSE(page.committing());
    settle();
    EXPECT_EQ(repo.head(), head);
    EXPECT_EQ(repo.git({"diff", "--name-only", "--diff-filter=U"}), "f.txt");
    EXPECT_EQ(recorded_.breadcrumb("Commit started"), nullptr);
}

TEST_F(PageTest, ContinuingARebaseWithConflictsLeftSaysSo) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    ASSERT_FALSE(git::rebase_onto(repo.root(), {"main", false}));
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    page.commit(); // continues the rebase
    EXPECT_EQ(page.status_message(), "Resolve all conflicts before continuing the rebase.");
    ASSERT_EQ(recorded_.expected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.expected[0]), "git.continue_rebase");
    EXPECT_FALSE(page.operation_running(Operation::ContinueRebase));

    repo.write("f.txt", "resolved\n");
    repo.git({"add", "f.txt"});
    page.reload_status();
    settle();
    page.continue_rebase();
    settle();
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_NE(recorded_.breadcrumb("Continue rebase succeeded"), nullptr);
}

} // namespace
} // namespace nubex::workspace::git_page
