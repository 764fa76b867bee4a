/*
 * Drives a git page over real throwaway repositories and checks commits, amends, undos, pushes,
 * fetches, merges and rebases from both sides: what git finds in the repository afterwards, and
 * what the page reported. A test usually starts an operation, reads the page's running flag while
 * the work is still pending, calls settle() to let it finish, then looks at the outcome. Notices,
 * shown failures, questions and recorded breadcrumbs or errors collect in fixture members that
 * live as long as the test, so tests that loop over cases clear them or count from a remembered
 * size. Where git itself is the yardstick, a twin pair of repositories gets the same set-up, the
 * page works on one and plain git on the other.
 */
#include <functional>

#include "git/commit.h"
#include "git/merge.h"
#include "git_page_test_support.h"
#include "twin.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

TEST_F(PageTest, CommitStagesEverythingWhenNothingIsStagedAndCommitsOnce) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    repo.write("new.txt", "new\n");
    GitPage& page = make_page(repo.root());

    // Two spaces rather than an empty string, so a check for emptiness alone would not be enough
    // to refuse it.
    page.set_commit_message("  ");
    page.commit(); // a blank message starts nothing
    EXPECT_FALSE(page.committing());

    page.set_commit_message("Edit files");
    page.commit();
    page.commit(); // a second press while the first runs is refused, and says so
    // Read before settle(), while the first commit is still pending; the flag may drop only once
    // that work has run.
    EXPECT_TRUE(page.committing());
    // One notice for three presses: the refused second press left it, so the blank one was turned
    // away without a notice. The assert also guards the index below.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Commit not started"));
    settle();
    EXPECT_FALSE(page.committing());
    EXPECT_TRUE(page.status_entries().empty());
    // The base commit plus one.
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "2");
    // Success empties the message box; the tests of failed commits check the opposite, that the
    // typed text stays.
    EXPECT_EQ(page.commit_message(), "");
    const auto* started = recorded_.breadcrumb("Commit started");
    ASSERT_NE(started, nullptr);
    // Nothing was in the index when the commit began, so both the edited and the untracked file
    // had to be staged for it, which is why the status is empty afterwards.
    EXPECT_EQ(started->at("stage_all_needed"), crash::JsonValue(true));
    EXPECT_NE(recorded_.breadcrumb("Commit succeeded"), nullptr);
}

// A required clean filter that fails stops the commit that would stage everything, as git add
// refuses, and the page says why; a file staged raw would be committed raw.
TEST_F(PageTest, ACommitThatStagesEverythingStopsAtARequiredFilterThatFails) {
    TestRepo repo;
    repo.write(".gitattributes", "*.sec filter=crypt\n");
    repo.commit_all("base");
    // `false` exits with 1 whatever it is given, so the filter fails each time. It is configured
    // after the base commit, which holds only .gitattributes.
    repo.git({"config", "filter.crypt.clean", "false"});
    // Without `required`, git treats a failing clean filter as a pass-through and would store
    // key.sec unfiltered.
    repo.git({"config", "filter.crypt.required", "true"});
    // A file no filter touches: it could be staged, yet the commit must not go ahead with it
    // alone, so the count below stays at 1.
    repo.write("notes.txt", "plain\n");
    repo.write("key.sec", "secret\n");
    GitPage& page = make_page(repo.root());
    page.set_commit_message("Add the key");
    page.commit();
    settle();
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1");
    EXPECT_EQ(repo.git({"ls-files", "--", "key.sec"}), "");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Commit failed"));
    // Only the start is compared; what follows the sentence about the filter is left open.
    EXPECT_TRUE(shown_[0].message.startsWith(QStringLiteral("The required clean filter 'crypt' of key.sec failed")))
        << shown_[0].message.toStdString();
    EXPECT_EQ(page.commit_message(), "Add the key");
}

TEST_F(PageTest, ACommitOfHeadsOwnTreeIsRefused) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // Calls the git layer directly, with no page. The index still equals HEAD's tree, so the call
    // must return an error rather than make an empty commit.
    const auto result = git::commit(repo.root(), "again");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "nothing to commit");
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1");
}

TEST_F(PageTest, AmendKeepsTheAuthorAndTheMessageWhenNoneIsTyped) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.git({"add", "f.txt"});
    // The -c options give this commit an identity other than the repository's own, Test User, so
    // the check can tell the kept author from the new committer. The date names no zone and is
    // read as local time; the +00:00 expected below holds where that is UTC.
    repo.git({"-c", "user.name=Original Author", "-c", "user.email=author@example.com", "commit",
              "-q", "--date=2001-02-03T04:05:06", "-m", "Original message"});
    repo.write("f.txt", "amended\n");
    repo.git({"add", "f.txt"});
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.can_amend());
    page.amend_commit();
    settle();
    // Author name, address and date come from the first commit, while the committer is whoever
    // amends. The subject is the old one because no message was set on the page.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae> %ad|%cn|%s", "--date=iso-strict"}),
              "Original Author <author@example.com> 2001-02-03T04:05:06+00:00|Test User|Original message");
    // The file was written with a final newline, but git() hands back output without it.
    EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), "amended");
}

// A commit or an amend that a hook of the repository refuses is not made: the page says which
// hook refused, with the hook's own words under it, and the typed message stays.
TEST_F(PageTest, ACommitAHookRefusesIsSaidInTheHooksWordsAndKeepsTheMessage) {
    // `hook` is the file name under .git/hooks and `script` its body without the interpreter line;
    // `run` presses the button under test, and `title` and `says` are the failure expected from
    // it.
    struct Case {
        const char* name;
        std::string hook, script;
        std::function<void(GitPage&)> run;
        QString title, says;
    };
    // The first script writes to stderr and the second to stdout, so the page has to pass on both.
    // "Edit f" holds no KEY- followed by a digit, so the grep fails and the second hook exits with
    // 1.
    const Case cases[] = {
        {"a commit refused by pre-commit", "pre-commit", "echo 'secret found in f.txt' >&2\nexit 1\n",
         [](GitPage& page) { page.commit(); }, QStringLiteral("Commit failed"),
         QStringLiteral("The pre-commit hook refused the commit.\nsecret found in f.txt")},
        {"an amend refused by commit-msg", "commit-msg",
         "grep -q 'KEY-[0-9]' \"$1\" || { echo 'Name the issue (KEY-123).'; exit 1; }\n",
         [](GitPage& page) { page.amend_commit(); }, QStringLiteral("Amend failed"),
         QStringLiteral("The commit-msg hook refused the commit.\nName the issue (KEY-123).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        const std::string head = repo.head();
        // Installed only after the base commit, which the hook would otherwise judge too. It also
        // needs the execute permission set below, as git ignores a hook that is not executable.
        const auto hook = repo.abs(".git/hooks/" + c.hook);
        git::testing::write_file(hook, "#!/bin/sh\n" + c.script);
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
        repo.write("f.txt", "edited\n");
        repo.git({"add", "f.txt"});
        GitPage& page = make_page(repo.root());
        page.set_commit_message("Edit f");
        // The fixture outlives the loop's cases, so without this the count of one below would
        // include the previous case's failure.
        shown_.clear();
        c.run(page);
        settle();
        // A new commit and an amended one would both move HEAD, so one comparison of hashes covers
        // both cases.
        EXPECT_EQ(repo.head(), head);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title, c.title);
        EXPECT_EQ(shown_[0].message, c.says);
        EXPECT_EQ(page.commit_message(), "Edit f");
        // The repository goes away at the end of this iteration, so the page is ended first and
        // whatever it left queued is run while the directory still exists.
        page_.reset();
        settle();
    }
}

// Amend with no message typed is git's `commit --amend --no-edit`, with a change staged or with
// none: the commit is made again with its message, author and tree.
TEST_F(PageTest, AmendWithNoMessageIsGitsAmendWithoutEditStagedOrNot) {
    for (const bool staged : {true, false}) {
        SCOPED_TRACE(staged ? "a change staged" : "nothing staged");
        // The set-up runs for both repositories, so ours, amended by the page, and theirs, amended
        // by git, start out alike.
        git::testing::Twin twin([staged](const TestRepo& repo, const std::filesystem::path&) {
            repo.write("f.txt", "base\n");
            // A body after the subject lets the %B comparison show that the whole message
            // survives, not just its first line.
            repo.commit_all("Original message\n\nWith a body.");
            repo.write("f.txt", "amended\n");
            if (staged) repo.git({"add", "f.txt"});
        });
        const std::string before = twin.ours.head();
        GitPage& page = make_page(twin.ours.root());
        page.amend_commit();
        settle();
        EXPECT_TRUE(notices_.empty());
        EXPECT_TRUE(shown_.empty());
        // With nothing staged the tree and the message stay as they were, so the changed hash is
        // what shows that a commit was made at all.
        EXPECT_NE(twin.ours.head(), before);
        twin.theirs.git({"commit", "-q", "--amend", "--no-edit"});
        // Compares author, author date, committer name, tree and full message, but neither hashes
        // nor committer dates, since the two amends run at different moments.
        const std::vector<std::string> log = {"log", "--format=%an <%ae> %ad|%cn|%T|%B",
                                              "--date=raw"};
        EXPECT_EQ(twin.ours.git(log), twin.theirs.git(log));
        // In the unstaged case the edit of f.txt must still be an unstaged change in both; an
        // amend that staged everything would leave ours with a clean status.
        EXPECT_EQ(twin.ours.git({"status", "--porcelain"}),
                  twin.theirs.git({"status", "--porcelain"}));
        page_.reset();
        settle();
    }
}

// Undoing a merge commit, and undoing or amending a commit the branch's upstream holds
// already, ask first, naming what happens; the commit stays until the user agrees. A commit
// of the branch's own that is no merge is undone or amended at once.
TEST_F(PageTest, UndoingAMergeAndRewritingAPushedCommitAskFirstNamingWhatHappens) {
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> head; // makes HEAD's commit
        bool undo;                           // else an amend with a new message
        const char* title;                   // none: no question
        const char* message;
    };
    // Both branches gain a commit, and --no-ff forces a merge commit in any case. Nothing is
    // pushed, so the question in this case comes from the merge alone.
    const auto merge_commit = [](TestRepo& repo) {
        repo.git({"checkout", "-q", "-b", "other"});
        repo.write("g.txt", "g\n");
        repo.commit_all("add g");
        repo.git({"checkout", "-q", "main"});
        repo.write("h.txt", "h\n");
        repo.commit_all("add h");
        repo.git({"merge", "-q", "--no-ff", "-m", "Merge other", "other"});
    };
    // The push also moves this repository's origin/main to the new commit, which is how HEAD comes
    // to be held by the upstream.
    const auto pushed = [](TestRepo& repo) {
        repo.write("f.txt", "pushed\n");
        repo.commit_all("pushed work");
        repo.git({"push", "-q", "origin", "main"});
    };
    // The same steps without the push: origin/main stays one commit behind, so nothing published
    // is rewritten and no question is due.
    const auto local = [](TestRepo& repo) {
        repo.write("f.txt", "local\n");
        repo.commit_all("local work");
    };
    const Case cases[] = {
        {"undo a merge", merge_commit, true, "Undo the merge?",
         "\u201CMerge other\u201D is a merge: undoing it undoes the merge. Its changes stay staged, "
         "and committing them makes a commit with one parent."},
        {"undo a pushed commit", pushed, true, "Undo a pushed commit?",
         "\u201Cpushed work\u201D is already on origin/main: undoing it takes main behind origin/main, "
         "and a commit made then needs a force push."},
        {"amend a pushed commit", pushed, false, "Amend a pushed commit?",
         "\u201Cpushed work\u201D is already on origin/main: amending it makes main differ from "
         "origin/main, which then needs a force push."},
        {"undo a local commit", local, true, nullptr, nullptr},
        {"amend a local commit", local, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithRemote fx;
        c.head(fx.repo);
        const std::string head = fx.repo.head();
        GitPage& page = make_page(fx.repo.root());
        // confirms_ is not cleared between cases, so the checks below count from its size here.
        const auto asked = confirms_.size();
        // The amend gets a new message so that the subject in the log can prove it ran; an undo is
        // proved by where HEAD ends up.
        const auto act = [&] {
            if (c.undo) return page.undo_last_commit();
            page.set_commit_message("reworded");
            page.amend_commit();
        };
        act();
        settle();
        if (c.title) {
            ASSERT_EQ(confirms_.size(), asked + 1);
            EXPECT_EQ(confirms_.back().title, c.title);
            EXPECT_EQ(confirms_.back().message, c.message);
            EXPECT_EQ(fx.repo.head(), head);
            // A copy, because running it may add to confirms_ and move its elements, which would
            // leave a reference into the vector dangling.
            const auto agree = confirms_.back().on_confirm;
            agree();
            settle();
        } else {
            EXPECT_EQ(confirms_.size(), asked);
        }
        if (c.undo) {
            // ~1 follows the first parent. For the merge that is "add h", main's own last commit,
            // and not "add g" from the merged branch.
            EXPECT_EQ(fx.repo.head(), fx.repo.rev(head + "~1"));
        } else {
            EXPECT_EQ(fx.repo.git({"log", "-1", "--format=%s"}), "reworded");
        }
        page_.reset();
        settle();
    }
}

TEST_F(PageTest, PushAndPullWithARemoteClearTheirFlags) {
    WithRemote fx;
    GitPage& page = make_page(fx.repo.root());
    fx.repo.write("f.txt", "local\n");
    fx.repo.commit_all("local");
    // The commit was made behind the page's back, so the page has to read the status again before
    // it can offer a push.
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
    // Starting from the remote's main makes the later push a fast-forward that the remote accepts.
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("g.txt", "from elsewhere\n");
    other.commit_all("elsewhere");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
    page.fetch();
    EXPECT_TRUE(page.fetch_running());
    settle();
    EXPECT_FALSE(page.fetch_running());
    // The fetch moves origin/main only: main is now one commit behind, and g.txt arrives with the
    // pull.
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
    // Pull and fetch need no preparation, so they must read the diff again even when the remote
    // has nothing new.
    const Case cases[] = {
        {"push",
         [](WithRemote& fx) {
             fx.repo.write("g.txt", "local\n");
             fx.repo.commit_all("local");
         },
         [](GitPage& p) { p.push(); }, false},
        {"force push",
         [](WithRemote& fx) {
             // Amending the commit that origin/main already holds makes the two histories differ,
             // so only a forced push can replace it.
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
        // Installed after the file has been opened and settled, so its counter starts at zero and
        // shows only reads caused by the operation under test.
        auto editor = std::make_shared<TestEditor>("f.txt");
        page.set_editor(editor);
        shown_.clear();
        c.start(page);
        settle();
        // Rules out an operation that failed, which could otherwise pass as one that rightly read
        // nothing.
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
    // The address is broken only after the page has read its state, so the push is started and
    // fails while running.
    fx.repo.git({"remote", "set-url", "origin", fx.remote_dir.str() + "/missing"});
    page.push();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Push failed"));
    EXPECT_FALSE(shown_[0].message.isEmpty());
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    // The first element names the operation that failed; this failure counts as unexpected, unlike
    // the refusal to continue a rebase with conflicts left.
    EXPECT_EQ(std::get<0>(recorded_.unexpected[0]), "git.push");
}

// A push the remote rejects is said in plain words first, git's own words under them without
// its advice; a switch refused during a rebase says so in a sentence.
TEST_F(PageTest, ARejectedPushAndARefusedSwitchSayWhyInPlainWords) {
    WithRemote fx;
    TestRepo other;
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("g.txt", "theirs\n");
    other.commit_all("theirs");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:main"});
    // Built on the shared base without fetching, so the local origin/main does not know of the
    // other commit. The page still offers the push, and it is the remote that rejects it.
    fx.repo.write("f.txt", "ours\n");
    fx.repo.commit_all("ours");
    GitPage& page = make_page(fx.repo.root());
    ASSERT_TRUE(page.can_push());
    page.push();
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Push failed"));
    const QStringList lines = shown_[0].message.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("origin/main has commits that main does not have. Pull them, then push again."));
    EXPECT_FALSE(shown_[0].message.contains(QStringLiteral("hint:"))) << shown_[0].message.toStdString();
    ASSERT_EQ(recorded_.unexpected.size(), 1u);

    TestRepo rebasing;
    stop_topic_rebase(rebasing, false);
    GitPage& stopped = make_page(rebasing.root());
    // Drops the push failure from the first half, so the count below is for the switch alone.
    shown_.clear();
    stopped.switch_branch({"main", false});
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Failed to switch to main"));
    EXPECT_EQ(shown_[0].message, QStringLiteral("A rebase is in progress: continue or abort it before switching branches."));
    EXPECT_TRUE(stopped.rebase_in_progress());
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
    // Removed after the page has read its state, so the page goes on to a force push whose target
    // no longer exists.
    fx.repo.git({"remote", "remove", "origin"}); // its branch and the upstream go with it
    page.force_push();
    settle();
    EXPECT_TRUE(confirms_.empty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Force push failed"));
    const auto* failed = recorded_.breadcrumb("Force push failed");
    ASSERT_NE(failed, nullptr);
    // The breadcrumb carries the same text as the failure shown to the user.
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
    // Git starts a merge over an uncommitted edit when the merge does not touch that file. The
    // abort must then restore f.txt without resetting this one.
    repo.write("notes.txt", "edited before the merge\n");
    // The merge stops at f.txt and git exits with an error, as the test needs.
    repo.git_raw({"merge", "other"});
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.merge_in_progress());

    page.abort_merge();
    ASSERT_EQ(confirms_.size(), 1u);
    // The question alone starts nothing; the abort begins when on_confirm is called.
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
    // Checked before settle(): the refusal comes within the call itself, and no "Commit started"
    // breadcrumb is left either.
    EXPECT_FALSE(page.committing());
    settle();
    EXPECT_EQ(repo.head(), head);
    // Staging f.txt would replace its conflict entries in the index with a single one and empty
    // this list, even with the markers still in the file.
    EXPECT_EQ(repo.git({"diff", "--name-only", "--diff-filter=U"}), "f.txt");
    EXPECT_EQ(recorded_.breadcrumb("Commit started"), nullptr);
}

// The commit that ends a merge or a cherry-pick, with nothing staged and the conflicted file
// resolved and saved in the file view, holds the operation's result: the resolution, never the
// work tree's other changes (an edited file, an untracked one), as git's commit holds it.
TEST_F(PageTest, TheCommitEndingAMergeOrCherryPickHoldsOnlyItsResolution) {
    // `start` begins the operation through the page and `git_start` is the same operation as
    // arguments for plain git.
    struct Case {
        const char* name;
        std::function<void(GitPage&, const TestRepo&)> start;
        std::vector<std::string> git_start;
    };
    const Case cases[] = {
        {"merge",
         [](GitPage& page, const TestRepo&) {
             page.merge_branch({"other", false});
         },
         {"merge", "other"}},
        {"cherry-pick",
         [](GitPage& page, const TestRepo& repo) { page.cherry_pick_commits({repo.rev("other")}); },
         {"cherry-pick", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        git::testing::Twin twin([](const TestRepo& repo, const std::filesystem::path&) {
            repo.write("notes.txt", "notes\n");
            repo.diverge("base\n", "ours\n", "theirs\n");
            repo.write("notes.txt", "edited, not for this commit\n");
            repo.write("scratch.txt", "untracked\n");
        });
        GitPage& page = make_page(twin.ours.root());
        c.start(page, twin.ours);
        settle();
        ASSERT_TRUE(page.commit_ends_operation());
        // Resolved in the file view and saved, not staged.
        twin.ours.write("f.txt", "resolved\n");
        page.open_file("f.txt");
        page.set_editor(std::make_shared<TestEditor>("f.txt"));
        // f.txt was written directly to disk, so the page needs a fresh status before it commits.
        page.reload_status();
        settle();
        // An ordinary commit with an empty index stages everything, which here would pull in
        // notes.txt and scratch.txt. This shows that the commit below starts from that same state.
        ASSERT_FALSE(page.has_staged_changes());
        // No message was typed, so this is the one the operation supplied. It is read before the
        // commit, as success empties the box, and used again for git's commit so that the subjects
        // match.
        const std::string message = page.commit_message();
        ASSERT_FALSE(message.empty());
        page.commit();
        settle();
        EXPECT_FALSE(page.commit_ends_operation());

        twin.theirs.git_raw(c.git_start);
        twin.theirs.write("f.txt", "resolved\n");
        twin.theirs.git({"add", "f.txt"});
        twin.theirs.git({"commit", "-q", "-m", message});
        // Trees and subjects are compared instead of hashes, which differ with the commit times.
        // Equal trees mean neither of the other changes got in.
        EXPECT_EQ(twin.ours.git({"log", "--format=%T %s"}),
                  twin.theirs.git({"log", "--format=%T %s"}));
        // Only the lengths are compared, which gives the number of parents: with 40-digit hashes a
        // merge prints three of them, 122 characters, and a cherry-pick two, 81.
        EXPECT_EQ(twin.ours.git({"rev-list", "--parents", "-1", "HEAD"}).size(),
                  twin.theirs.git({"rev-list", "--parents", "-1", "HEAD"}).size());
        EXPECT_EQ(twin.ours.git({"status", "--porcelain"}),
                  twin.theirs.git({"status", "--porcelain"}));
        page_.reset();
        settle();
    }
}

TEST_F(PageTest, ContinuingARebaseWithConflictsLeftSaysSo) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    // The rebase is meant to fail here: it stops at the conflict in f.txt and leaves the
    // repository in the middle of it.
    ASSERT_FALSE(git::rebase_onto(repo.root(), {"main", false}));
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    page.commit(); // continues the rebase
    EXPECT_EQ(page.status_message(), "Resolve all conflicts before continuing the rebase.");
    // Recorded as an expected error, since leaving conflicts open is an ordinary user mistake; the
    // rebase stays in progress and can be continued later.
    ASSERT_EQ(recorded_.expected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.expected[0]), "git.continue_rebase");
    EXPECT_FALSE(page.operation_running(Operation::ContinueRebase));

    repo.write("f.txt", "resolved\n");
    repo.git({"add", "f.txt"});
    // Resolving and staging happened outside the page, which would otherwise still count f.txt as
    // conflicted.
    page.reload_status();
    settle();
    page.continue_rebase();
    settle();
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_NE(recorded_.breadcrumb("Continue rebase succeeded"), nullptr);
}

} // namespace
} // namespace nubex::workspace::git_page
