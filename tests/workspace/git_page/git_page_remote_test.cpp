// The page's operations that spawn git: each ends, and lets its busy flag go, when git stops
// answering or when the page cancels it, and git leaves nothing running behind.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "git/merge.h"
#include "git_http_server.h"
#include "git_page_test_support.h"

namespace nubex::workspace::git_page {

namespace {

using namespace testing;
using git::testing::TempDir;
namespace fs = std::filesystem;

// A repository with one pushed commit and a bare remote it reaches by a file:// URL.
struct FileRemote {
    TempDir remote_dir;
    TempDir scratch;
    TestRepo repo;
    FileRemote() {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", remote_dir.str()});
        repo.git({"remote", "add", "origin", "file://" + remote_dir.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
    }
    // A shell command that notes its process id in `pid_file`, then hangs.
    std::string hang() const { return "echo $$ > '" + pid_file() + "'; exec sleep 60"; }
    std::string pid_file() const { return (scratch.path() / "hung.pid").string(); }
    // The hung process's id once it has started (0 when it never did).
    pid_t hung_pid(std::chrono::seconds wait = std::chrono::seconds(0)) const {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            std::ifstream in(pid_file());
            pid_t pid = 0;
            if (in >> pid && pid > 0) return pid;
            if (std::chrono::steady_clock::now() >= deadline) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The next fetch or push hangs in the remote's own program.
    void hang_remote() {
        repo.git({"config", "remote.origin.uploadpack", hang() + "; git-upload-pack"});
        repo.git({"config", "remote.origin.receivepack", hang() + "; git-receive-pack"});
    }
    // The next commit git makes itself hangs in a hook.
    void hang_commits() {
        const fs::path hook = fs::path(repo.root()) / ".git" / "hooks" / "prepare-commit-msg";
        git::testing::write_file(hook, "#!/bin/sh\n" + hang() + "\n");
        fs::permissions(hook, fs::perms::owner_all, fs::perm_options::add);
    }
};

// Whether `pid` is gone (or a zombie nobody waits for), after a moment to get there.
bool gone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, name, state;
        if (!(stat >> pid_field >> name >> state) || state == "Z") return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST_F(PageTest, ASilentGitTimesOutAndEveryOperationLetsItsFlagGo) {
    struct Case {
        const char* name;
        // The notification's title, or how the commit area's failure text begins.
        const char* failure_title;
        // Makes git hang and leaves the page ready to start the operation.
        std::function<void(FileRemote&)> prepare;
        std::function<void(GitPage&)> start;
        std::function<bool(const GitPage&)> busy;
        // Continuing a rebase reports in the commit area, never in a notification.
        bool in_commit_area = false;
    };
    const auto remote_busy = [](const GitPage& p) { return p.remote_operation_running(); };
    const Case cases[] = {
        {"pull", "Pull failed", [](FileRemote& fx) { fx.hang_remote(); }, [](GitPage& p) { p.pull(); },
         remote_busy},
        {"fetch", "Fetch failed", [](FileRemote& fx) { fx.hang_remote(); }, [](GitPage& p) { p.fetch(); },
         [](const GitPage& p) { return p.fetch_running(); }},
        {"push", "Push failed",
         [](FileRemote& fx) {
             fx.repo.write("f.txt", "local\n");
             fx.repo.commit_all("local");
             fx.hang_remote();
         },
         [](GitPage& p) {
             ASSERT_TRUE(p.can_push());
             p.push();
         },
         remote_busy},
        {"force push", "Force push failed",
         [](FileRemote& fx) {
             fx.repo.write("f.txt", "amended\n");
             fx.repo.git({"commit", "-q", "--amend", "-am", "amended"});
             fx.hang_remote();
         },
         [this](GitPage& p) {
             ASSERT_TRUE(p.can_force_push());
             force_push_confirmed(p);
         },
         remote_busy},
        {"commit concluding a merge", "Commit failed",
         [](FileRemote& fx) {
             diverge_on_f(fx.repo, true);
             fx.repo.write("f.txt", "resolved\n");
             fx.repo.git({"add", "f.txt"});
             fx.hang_commits();
         },
         [](GitPage& p) {
             ASSERT_TRUE(p.merge_in_progress());
             p.set_commit_message("Merge other");
             p.commit();
         },
         [](const GitPage& p) { return p.committing(); }},
        {"continue of a rebase git runs", "Continue rebase failed: ",
         [](FileRemote& fx) {
             diverge_topic(fx.repo);
             fx.repo.git_raw({"rebase", "main"});
             fx.repo.write("f.txt", "resolved\n");
             fx.repo.git({"add", "f.txt"});
             fx.hang_commits();
         },
         [](GitPage& p) {
             ASSERT_TRUE(p.rebase_in_progress());
             p.continue_rebase();
         },
         [](const GitPage& p) { return p.operation_running(Operation::ContinueRebase); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        FileRemote fx;
        c.prepare(fx);
        GitPage& page = make_page(fx.repo.root());
        GitPageTestAccess::set_git_idle_timeout(page, std::chrono::milliseconds(1000));
        c.start(page);
        EXPECT_TRUE(c.busy(page));
        settle();
        EXPECT_FALSE(c.busy(page));
        EXPECT_FALSE(page.mutating_operation());
        // On a busy machine git may be stopped before it reaches the hanging step.
        if (const pid_t hung = fx.hung_pid()) {
            EXPECT_TRUE(gone(hung)) << "the stopped git left its child running";
        }
        std::string failure;
        if (c.in_commit_area) {
            EXPECT_TRUE(shown_.empty());
            ASSERT_TRUE(page.status_message());
            failure = *page.status_message();
            EXPECT_TRUE(failure.starts_with(c.failure_title)) << failure;
        } else {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_[0].title.toStdString(), c.failure_title);
            failure = shown_[0].message.toStdString();
        }
        EXPECT_NE(failure.find("did not respond"), std::string::npos) << failure;
        page_.reset();
        settle();
    }
}

// A remote that wants a user name and password nobody set up: Fetch, Pull and Push each say so
// in a plain sentence first, with git's words on the line under it.
TEST_F(PageTest, ARemoteThatWantsCredentialsIsSaidInPlainWordsByFetchPullAndPush) {
    TempDir served;
    git::testing::GitHttpServer server{served.str(), "alice", "s3cret"};
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"init", "-q", "--bare", "-b", "main", served.str() + "/repo.git"});
    repo.git({"remote", "add", "origin", server.url("repo.git")});
    repo.git({"config", "branch.main.remote", "origin"});
    repo.git({"config", "branch.main.merge", "refs/heads/main"});
    GitPage& page = make_page(repo.root());
    const std::string sentence =
        "The remote origin wants a user name and password, and none are set up for it.";
    struct Case {
        const char* title;
        std::function<void(GitPage&)> start;
    };
    for (const Case& c : {Case{"Fetch failed", [](GitPage& p) { p.fetch(); }},
                          Case{"Pull failed", [](GitPage& p) { p.pull(); }},
                          Case{"Push failed", [](GitPage& p) { p.push(); }}}) {
        SCOPED_TRACE(c.title);
        shown_.clear();
        c.start(page);
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title.toStdString(), c.title);
        const std::string message = shown_[0].message.toStdString();
        EXPECT_TRUE(message.starts_with(sentence + "\nfatal: could not read Username for 'http://"))
            << message;
    }
}

TEST_F(PageTest, CancellingAPullStopsGitAndLetsTheFlagGo) {
    FileRemote fx;
    TestRepo other;
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("g.txt", "from elsewhere\n");
    other.commit_all("elsewhere");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
    fx.hang_remote();
    GitPage& page = make_page(fx.repo.root());
    page.pull();
    ASSERT_TRUE(page.remote_operation_running());

    // The pull's git runs on a thread of its own, as on the pool; the page cancels it meanwhile.
    std::thread pool([this] { executor_.run_blocking_jobs(); });
    const pid_t hung = fx.hung_pid(std::chrono::seconds(10));
    const auto cancelled_at = std::chrono::steady_clock::now();
    GitPageTestAccess::cancel_operations(page);
    EXPECT_FALSE(page.remote_operation_running());
    pool.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(5));
    ASSERT_NE(hung, 0);
    EXPECT_TRUE(gone(hung));

    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_FALSE(page.mutating_operation());
    EXPECT_TRUE(shown_.empty()) << "a cancelled operation is no failure";
    EXPECT_FALSE(fx.repo.exists("g.txt"));
    EXPECT_EQ(recorded_.breadcrumb("Pull failed"), nullptr);

    // The page pulls again once git answers.
    fx.repo.git({"config", "--unset", "remote.origin.uploadpack"});
    page.pull();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_TRUE(fx.repo.exists("g.txt"));
}

TEST_F(PageTest, APullThatStopsOnConflictsLeavesTheMergeToResolveAndAForcePushIsALease) {
    FileRemote fx;
    TestRepo other;
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("f.txt", "theirs\n");
    other.commit_all("theirs");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
    fx.repo.write("f.txt", "ours\n");
    fx.repo.commit_all("ours");
    GitPage& page = make_page(fx.repo.root());

    page.pull();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_TRUE(shown_.empty()); // a stop on conflicts is no failure
    EXPECT_TRUE(page.merge_in_progress());
    ASSERT_EQ(paths(), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Conflicted);
    fx.repo.git({"merge", "--abort"});

    // Diverged: a force push replaces the remote branch we have seen...
    page.reload_status();
    settle();
    ASSERT_TRUE(page.can_force_push());
    force_push_confirmed(page);
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_EQ(git::run_git(fx.remote_dir.str(), {"rev-parse", "main"})->stdout_bytes, fx.repo.head() + "\n");

    // ...but not commits pushed since we last fetched.
    other.write("f.txt", "theirs again\n");
    other.git({"commit", "-q", "-a", "-m", "theirs again"});
    other.git({"push", "-q", "-f", fx.remote_dir.str(), "HEAD:main"});
    const std::string unseen = other.head();
    fx.repo.write("f.txt", "ours, amended\n");
    fx.repo.git({"commit", "-q", "-a", "--amend", "-m", "ours, amended"});
    page.reload_status();
    settle();
    shown_.clear();
    force_push_confirmed(page);
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Force push failed"));
    EXPECT_NE(shown_[0].message.toStdString().find("fetch before force pushing"), std::string::npos);
    EXPECT_EQ(git::run_git(fx.remote_dir.str(), {"rev-parse", "main"})->stdout_bytes, unseen + "\n");
}

// A pull, a cherry-pick, or a stash applied or popped that stops on conflicts says so, naming
// the files and what finishes it, and opens the first file, as a merge that stops does.
TEST_F(PageTest, AnOperationThatStopsOnConflictsSaysSoNamesTheFilesAndOpensTheFirst) {
    namespace p = ui::palette;
    enum class Run { Pull, PullRebase, CherryPick, ApplyStash, PopStash };
    struct Case {
        const char* name;
        Run run;
        const char* title;
        const char* message;
        const char* key; // of the expected conflict report; none: no report
        bool merge;      // a merge waits to be committed
        bool rebase;
    };
    const Case cases[] = {
        {"a pull that merges", Run::Pull, "Pull stopped on conflicts",
         "Resolve the conflicts in a.txt and f.txt, then commit the merge.", "git.pull", true, false},
        {"a pull that rebases", Run::PullRebase, "Pull stopped on conflicts",
         "Resolve the conflicts in a.txt and f.txt, then continue the rebase.", "git.pull", false, true},
        {"a cherry-pick", Run::CherryPick, "Cherry-pick stopped on conflicts",
         "Resolve the conflicts in a.txt and f.txt, then commit to finish the cherry-pick.", "git.cherry_pick",
         false, false},
        {"a stash applied", Run::ApplyStash, "Stash applied with conflicts",
         "Resolve the conflicts in a.txt and f.txt. The stash is kept.", nullptr, false, false},
        {"a stash popped", Run::PopStash, "Stash kept",
         "Its changes stopped on conflicts in a.txt and f.txt, so the stash was kept. Resolve them, then drop "
         "the stash.",
         nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileRemote fx;
        fx.repo.write("a.txt", "base\n");
        fx.repo.commit_all("a");
        fx.repo.git({"push", "-q", "origin", "main"});
        // "theirs" on the remote (and on branch theirs here), "ours" in the work tree.
        TestRepo other;
        other.git({"pull", "-q", fx.remote_dir.str(), "main"});
        for (const char* file : {"a.txt", "f.txt"}) other.write(file, "theirs\n");
        const std::string theirs = other.commit_all("theirs");
        other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
        fx.repo.git({"fetch", "-q", "origin"});
        for (const char* file : {"a.txt", "f.txt"}) fx.repo.write(file, "ours\n");
        const bool stashes = c.run == Run::ApplyStash || c.run == Run::PopStash;
        if (stashes) {
            fx.repo.git({"stash", "-q"});
            fx.repo.git({"merge", "-q", "--ff-only", "origin/main"});
        } else {
            fx.repo.commit_all("ours");
        }
        if (c.run == Run::PullRebase) fx.repo.git({"config", "pull.rebase", "true"});
        GitPage& page = make_page(fx.repo.root());
        notices_.clear();
        recorded_ = {};

        switch (c.run) {
        case Run::Pull:
        case Run::PullRebase: page.pull(); break;
        case Run::CherryPick: (void)page.run_command(p::CherryPick{{QString::fromStdString(theirs)}}); break;
        case Run::ApplyStash: (void)page.run_command(p::ApplyStash{{QString(), QString(), 0}}); break;
        case Run::PopStash: (void)page.run_command(p::PopStash{{QString(), QString(), 0}}); break;
        }
        settle();
        EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0].message.toStdString());
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].kind, NoticeKind::Warning);
        EXPECT_EQ(notices_[0].title.toStdString(), c.title);
        EXPECT_EQ(notices_[0].message.toStdString(), c.message);
        EXPECT_EQ(page.selected_file(), "a.txt");
        EXPECT_EQ(page.merge_in_progress(), c.merge);
        EXPECT_EQ(page.rebase_in_progress(), c.rebase);
        if (c.merge) {
            EXPECT_EQ(page.commit_message().rfind("Merge branch 'main' of ", 0), 0u) << page.commit_message();
        }
        if (c.key) {
            ASSERT_EQ(recorded_.expected.size(), 1u);
            EXPECT_EQ(std::get<0>(recorded_.expected[0]), c.key);
            EXPECT_EQ(std::get<2>(recorded_.expected[0]).at("file"), crash::JsonValue("a.txt"));
        } else {
            EXPECT_TRUE(recorded_.expected.empty());
        }
        EXPECT_TRUE(recorded_.unexpected.empty());
        EXPECT_EQ(fx.repo.git({"stash", "list"}).empty(), !stashes);
    }
}

TEST_F(PageTest, ARewordedRebaseMessageSurvivesReloadsUntilTheRebaseMovesOn) {
    TestRepo repo;
    stop_topic_rebase(repo, false, {"first topic change", "second topic change"});
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(page.commit_message(), "first topic change");
    page.set_commit_message("Reworded by hand");
    page.reload_status();
    settle();
    tick();
    EXPECT_EQ(page.commit_message(), "Reworded by hand");

    // The next step conflicts again: its summary replaces the message.
    resolve_and_continue(page, repo, "resolved one\n");
    ASSERT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(page.commit_message(), "second topic change");
    page.set_commit_message("");
    page.reload_status();
    settle();
    EXPECT_EQ(page.commit_message(), "");
}

TEST_F(PageTest, ContinuingARebaseCommitsTheStoppedCommitWithTheMessageInTheBox) {
    struct Case {
        const char* name;
        bool git_runs_it; // started by git itself, which libgit2 cannot continue
    };
    const Case cases[] = {{"rebase of the page", false}, {"rebase git runs", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        stop_topic_rebase(repo, c.git_runs_it, {"first topic change", "second topic change"});
        GitPage& page = make_page(repo.root());
        ASSERT_TRUE(page.rebase_in_progress());
        ASSERT_EQ(page.commit_message(), "first topic change");

        // A message typed at the stop is the commit's.
        page.set_commit_message("Reworded at the stop");
        resolve_and_continue(page, repo, "resolved one\n");
        ASSERT_TRUE(page.rebase_in_progress()); // stopped on the second commit
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s", "HEAD"}), "Reworded at the stop");

        // The summary the box was given, left as it is, keeps the commit's own message.
        ASSERT_EQ(page.commit_message(), "second topic change");
        resolve_and_continue(page, repo, "resolved two\n", true);
        EXPECT_FALSE(page.rebase_in_progress());
        EXPECT_EQ(repo.git({"log", "-2", "--format=%s", "HEAD"}),
                  "second topic change\nReworded at the stop");
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
