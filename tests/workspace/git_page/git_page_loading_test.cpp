/*
 * Builds git repositories on disk, gives them to a GitPage and checks what the page then reports:
 * files, branches, allowed operations, errors and the published active repository. A test changes
 * the repository with git or by writing files, then starts a read by selecting the repository, by
 * asking for a reload or by letting a watch cycle pass with tick. Reads run as jobs on the
 * fixture's executor, so settle has to come before checks on anything a read delivers later, such
 * as the branches. The fixture also keeps the shared stores and the notifications shown, which
 * tests look at beside the page itself.
 */
#include <filesystem>
#include <functional>

#include "git_page_test_support.h"
#include "git/merge.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST_F(PageTest, WithoutARecentRepositoryThePageIsEmptyAndIdle) {
    GitPage& page = make_page();
    EXPECT_FALSE(page.selected_repository());
    EXPECT_TRUE(page.recent_repositories().empty());
    EXPECT_FALSE(page.is_refreshing());
    EXPECT_TRUE(page.branches().empty());
    tick();
    // A watch cycle without a selected repository has nothing to read, so the count stays at zero
    // and no active repository is published.
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), 0u);
    EXPECT_EQ(ActiveLocalRepoStore::get(stores_), std::nullopt);
}

TEST_F(PageTest, TheMostRecentRepositoryIsLoadedWithItsBranchesAndPublished) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    // Leaves one file of each sort: a.txt edited but not staged, b.txt edited and staged, c.txt
    // untracked. The file list must then have b.txt under "Staged Changes (1)" and the other two
    // under "Changes (2)".
    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b2\n");
    repo.git({"add", "b.txt"});
    repo.write("c.txt", "new\n");

    EXPECT_TRUE(config::record_recent_repository(repo.root()));
    // Built directly, since make_page hands back a page that is already loaded and the checks up
    // to settle need the state before the first read lands. The constructor picks the repository
    // up from the recent list, so it has to be recorded first.
    page_ = std::make_unique<GitPage>(stores_, platform_, reporter());
    EXPECT_TRUE(page_->is_refreshing());
    // The branches are read once the changes are in: no other read competes with the first.
    EXPECT_TRUE(page_->first_status_pending());
    EXPECT_FALSE(page_->branches_loading());
    settle();
    GitPage& page = *page_;
    EXPECT_FALSE(page.is_refreshing());

    EXPECT_EQ(paths(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    ASSERT_TRUE(page.head_status());
    EXPECT_EQ(page.head_status()->branch, "main");
    ASSERT_EQ(page.branches().size(), 2u);
    // Comparing the two booleans checks both directions at once: main must be selected and feature
    // must not be.
    for (const auto& item : page.branches()) EXPECT_EQ(item.selected, item.label == "main");
    ASSERT_EQ(page.file_list().sections().size(), 2u);
    EXPECT_EQ(page.file_list().sections()[0].title, "Staged Changes (1)");
    EXPECT_EQ(page.file_list().sections()[1].title, "Changes (2)");
    EXPECT_TRUE(page.has_staged_changes());
    EXPECT_TRUE(page.can_amend());
    // With a single commit that has no parent, the page offers to amend it but not to undo it.
    EXPECT_FALSE(page.can_undo_last_commit());
    ASSERT_EQ(page.recent_repositories().size(), 1u);
    EXPECT_TRUE(page.recent_repositories()[0].selected);

    // What is published must agree with the repository itself, so the head is compared with what
    // git reports and not with another value of the page.
    const auto active = ActiveLocalRepoStore::get(stores_);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->repo_path, repo.root());
    EXPECT_EQ(active->branch, "main");
    EXPECT_EQ(active->head_sha, repo.head());
    EXPECT_TRUE(active->has_changes);
}

// Each repository state the page must read as it is.
TEST_F(PageTest, RepositoryStatesAreReadAsTheyAre) {
    // `setup` runs on a fresh repository before the page selects it, `check` once the reads have
    // settled. `check` is given the repository too, for expected values such as commit ids that
    // are known only at run time.
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> setup;
        std::function<void(const GitPage&, const TestRepo&)> check;
    };
    const auto base = [](TestRepo& repo) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
    };
    const Case cases[] = {
        {"another git holds index.lock",
         [&](TestRepo& repo) {
             base(repo);
             repo.write("f.txt", "edited\n");
             // While index.lock exists, git refuses to write the index. Reading the status must
             // work without that lock, so the edit still shows as Modified and no load error
             // appears.
             repo.write(".git/index.lock", "");
         },
         [](const GitPage& page, const TestRepo&) {
             EXPECT_FALSE(page.load_error());
             ASSERT_EQ(page.status_entries().size(), 1u);
             EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Modified);
         }},
        {"detached HEAD on a tag",
         [&](TestRepo& repo) {
             base(repo);
             repo.git({"tag", "v1"});
             repo.git({"checkout", "-q", "--detach"});
         },
         [](const GitPage& page, const TestRepo&) {
             ASSERT_FALSE(page.branches().empty());
             // A detached HEAD gets a row of its own ahead of the branches and takes the selection
             // from main. The tag on the commit names it, and with no branch checked out there is
             // nothing to push.
             EXPECT_EQ(page.branches()[0].label, "HEAD (v1)");
             EXPECT_TRUE(page.branches()[0].selected);
             EXPECT_FALSE(page.branches()[1].selected);
             EXPECT_FALSE(page.can_push());
             EXPECT_FALSE(page.can_force_push());
         }},
        {"detached HEAD without a tag",
         [&](TestRepo& repo) {
             base(repo);
             repo.git({"checkout", "-q", "--detach"});
         },
         [](const GitPage& page, const TestRepo& repo) {
             ASSERT_FALSE(page.branches().empty());
             // Without a tag, the label falls back to the first seven characters of the commit id.
             EXPECT_EQ(page.branches()[0].label, "HEAD (" + repo.head().substr(0, 7) + ")");
         }},
        {"unborn branch",
         [](TestRepo& repo) { repo.write("first.txt", "1\n"); },
         [](const GitPage& page, const TestRepo&) {
             // No commit exists yet, so there is nothing to amend, undo or push, but the status is
             // still read and lists the new file.
             EXPECT_FALSE(page.can_amend());
             EXPECT_FALSE(page.can_undo_last_commit());
             EXPECT_FALSE(page.can_push());
             ASSERT_EQ(page.status_entries().size(), 1u);
             EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Untracked);
         }},
        {"merge with a conflict",
         [&](TestRepo& repo) {
             base(repo);
             // Passing true leaves main in the middle of a merge stopped on f.txt. The cherry-pick
             // case below passes false and gets the diverged branches without a merge.
             diverge_on_f(repo, true);
         },
         [](const GitPage& page, const TestRepo&) {
             EXPECT_TRUE(page.merge_in_progress());
             EXPECT_FALSE(page.rebase_in_progress());
             ASSERT_EQ(page.status_entries().size(), 1u);
             EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Conflicted);
         }},
        {"rebase stopped on a conflict",
         [&](TestRepo& repo) {
             base(repo);
             repo.git({"checkout", "-q", "-b", "topic"});
             repo.write("f.txt", "topic\n");
             // The spaces and the newline around the message are deliberate: the page must offer
             // "Topic change" without them as the commit message.
             repo.commit_all("  Topic change\n");
             repo.git({"checkout", "-q", "main"});
             repo.write("f.txt", "main\n");
             repo.commit_all("main change");
             repo.git({"checkout", "-q", "topic"});
             // Both branches rewrote the only line of f.txt, so the rebase stops on a conflict and
             // the call returns false, leaving the rebase in progress for the page to read.
             EXPECT_FALSE(git::rebase_onto(repo.root(), {"main", false}));
         },
         [](const GitPage& page, const TestRepo&) {
             EXPECT_TRUE(page.rebase_in_progress());
             EXPECT_EQ(page.commit_message(), "Topic change");
             // HEAD is detached by the rebase: the branch row names the branch it rewrites.
             EXPECT_EQ(page.rebase_branch(), "topic");
             ASSERT_FALSE(page.branches().empty());
             EXPECT_EQ(page.branches()[0].label, "HEAD (rebasing topic)");
             EXPECT_TRUE(page.branches()[0].selected);
         }},
        {"rebase by git stopped on a conflict, then resolved",
         [&](TestRepo& repo) {
             base(repo);
             diverge_topic(repo);
             // Run through git_raw because the command is expected to fail: git exits with an
             // error when a rebase stops on a conflict.
             repo.git_raw({"rebase", "main"});
             repo.write("f.txt", "resolved\n");
             // Staging the file leaves no conflicted entry behind. The page must still report the
             // rebase, so that state cannot be derived from conflicts in the status.
             repo.git({"add", "f.txt"});
         },
         [](const GitPage& page, const TestRepo&) {
             EXPECT_TRUE(page.rebase_in_progress());
             EXPECT_EQ(page.rebase_branch(), "topic");
             ASSERT_FALSE(page.branches().empty());
             EXPECT_EQ(page.branches()[0].label, "HEAD (rebasing topic)");
         }},
        {"cherry-pick stopped on a conflict",
         [&](TestRepo& repo) {
             base(repo);
             diverge_on_f(repo, false);
             repo.git_raw({"cherry-pick", "other"});
         },
         [](const GitPage& page, const TestRepo& repo) {
             ASSERT_TRUE(page.cherry_pick());
             // The commit being picked is the tip of `other`, and its summary also fills the
             // commit message. The checks that follow make sure a cherry-pick is not taken for a
             // rebase or a merge, which can stop on conflicts as well.
             EXPECT_EQ(page.cherry_pick()->commit_id, repo.rev("other"));
             EXPECT_EQ(page.cherry_pick()->summary, "theirs");
             EXPECT_EQ(page.commit_message(), "theirs");
             EXPECT_FALSE(page.rebase_in_progress());
             EXPECT_FALSE(page.merge_in_progress());
         }},
    };
    // One page goes through all the cases, so each one also checks that nothing of the previous
    // repository, such as a merge or a rebase in progress, is left after the switch.
    GitPage& page = make_page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        c.setup(repo);
        page.select_repository(repo.root());
        settle();
        c.check(page, repo);
    }
}

TEST_F(PageTest, AFailedReadKeepsTheLastSnapshotAndSaysWhy) {
    auto repo = std::make_unique<TestRepo>();
    repo->write("f.txt", "base\n");
    repo->commit_all("base");
    repo->write("f.txt", "edited\n");
    GitPage& page = make_page(repo->root());
    ASSERT_EQ(page.status_entries().size(), 1u);

    // Still a repository, but one whose index cannot be read just now.
    repo->write(".git/index", "not an index");
    page.reload_status();
    settle();
    EXPECT_FALSE(page.is_refreshing());
    EXPECT_TRUE(page.load_error());
    // A failed read and an unavailable repository are separate states: the first sets only the
    // load error and keeps the old files and head, the second also clears the page, as the test of
    // a deleted folder shows.
    EXPECT_FALSE(page.repository_unavailable());
    EXPECT_EQ(page.status_entries().size(), 1u);
    ASSERT_TRUE(page.head_status());
    EXPECT_EQ(page.head_status()->branch, "main");

    // A watch cycle over the same broken index must neither drop the kept snapshot nor clear the
    // error.
    tick();
    EXPECT_EQ(page.status_entries().size(), 1u);
    EXPECT_TRUE(page.load_error());
}

TEST_F(PageTest, AConfigurationThatCannotBeReadIsSaidWithItsFileAndLineOverTheLastSnapshot) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    ASSERT_EQ(page.status_entries().size(), 1u);

    // Kept so that the valid configuration can be put back at the end. The unclosed "[user" header
    // appended below is a syntax error that git reports with the file and line.
    const std::string config = repo.read(".git/config");
    repo.write(".git/config", config + "[user\n");
    page.reload_status();
    settle();
    EXPECT_FALSE(page.repository_unavailable());
    ASSERT_TRUE(page.load_error());
    // Finding the text with rfind from position 0 tests that the message starts with it. The next
    // check wants the configuration's path followed by a colon, where the line number comes.
    EXPECT_EQ(page.load_error()->rfind("Git cannot read its configuration: ", 0), 0u) << *page.load_error();
    EXPECT_NE(page.load_error()->find(repo.root() + "/.git/config:"), std::string::npos) << *page.load_error();
    EXPECT_EQ(paths(), (std::vector<std::string>{"f.txt"}));
    ASSERT_TRUE(page.head_status());

    // The palette still opens: what needs the repository is left out.
    const auto opened = open_palette(page);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(palette_offers(opened[0], "Open repository"));

    repo.write(".git/config", config);
    // The error is not sticky: the first read that succeeds removes it.
    page.reload_status();
    settle();
    EXPECT_FALSE(page.load_error());
}

TEST_F(PageTest, ADeletedRepositoryFolderClearsThePageAndStopsEveryOperationUntilItIsBack) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    // Opens a file so that there is a selection and an editor to lose. The assertions below make
    // sure that what is expected to vanish was there to begin with.
    page.open_file("f.txt");
    settle();
    ASSERT_TRUE(page.editor());
    ASSERT_TRUE(page.can_amend());
    ASSERT_EQ(page.branches().size(), 2u);

    // Moved to a sibling folder instead of deleted, so the same repository can return later in the
    // test. Staying under the same parent keeps the rename on one file system.
    const fs::path away = fs::path(repo.root()).parent_path() / "moved away";
    fs::rename(repo.root(), away);
    tick(); // the watch loop notices without being asked
    const std::string why = repo.root() + " does not exist";
    EXPECT_EQ(page.repository_unavailable(), why);
    EXPECT_EQ(page.load_error(), why);
    EXPECT_TRUE(page.status_entries().empty());
    EXPECT_EQ(page.file_list().row_count(), 0);
    EXPECT_FALSE(page.head_status());
    EXPECT_TRUE(page.branches().empty());
    EXPECT_FALSE(page.selected_file());
    EXPECT_FALSE(page.editor());
    // Joined with "or", so a single operation still allowed is enough to fail the check.
    EXPECT_FALSE(page.can_amend() || page.can_undo_last_commit() || page.can_push() || page.can_force_push());
    EXPECT_EQ(ActiveLocalRepoStore::get(stores_), std::nullopt);

    // Nothing starts: not a commit, a stage, a branch switch or a file; the palette opens with
    // only what needs no repository, and no branch picker.
    page.set_commit_message("message");
    page.commit();
    page.stage_all();
    page.stage_file("f.txt");
    page.switch_branch({"feature", false});
    page.push();
    page.open_file("f.txt");
    // Read right after the calls, with no settle between, so an operation that had started would
    // still be seen as running.
    EXPECT_FALSE(page.mutating_operation());
    EXPECT_FALSE(page.selected_file());
    // Passing true asks for the branch switcher, which has nothing to list here and so must not
    // open at all. The plain palette below does open.
    EXPECT_TRUE(open_palette(page, true).empty());
    const auto opened = open_palette(page);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(page.status_entries().empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].branches.empty());
    for (const char* offered : {"Open repository", "Go to Settings", "Go to Git Config"})
        EXPECT_TRUE(palette_offers(opened[0], offered)) << offered;
    for (const char* absent : {"Commit", "Stage all", "Pull", "Fetch", "Switch branch"})
        EXPECT_FALSE(palette_offers(opened[0], absent)) << absent;

    // Back in its place, the folder is read again at the next cycle, branches and all.
    fs::rename(away, repo.root());
    // The tick finds the folder again and reads its status; settle then lets the reads that follow
    // it finish, the branches among them.
    tick();
    settle();
    EXPECT_FALSE(page.repository_unavailable());
    EXPECT_FALSE(page.load_error());
    EXPECT_EQ(paths(), (std::vector<std::string>{"f.txt"}));
    EXPECT_EQ(page.branches().size(), 2u);
    EXPECT_TRUE(page.can_amend());
}

// A repository owned by another user is said as git says it, with how to trust it, and nothing
// of it shows as if it had been read: no branch, no "No changes", nothing to publish.
TEST_F(PageTest, ARepositoryOwnedBySomeoneElseSaysHowToTrustItAndShowsNothingAsRead) {
    // With true, the page has read the repository before the owner changes, so everything already
    // shown must be cleared. With false, it never gets to read it. Both must end in the same
    // state.
    for (const bool opened_before : {true, false}) {
        SCOPED_TRACE(opened_before ? "owned by someone else while open"
                                   : "owned by someone else when opened");
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        git::testing::TempDir remote;
        repo.git({"init", "-q", "--bare", remote.str()});
        // With a remote the page can push, which the branch for `opened_before` asserts. Without
        // it, finding can_push false at the end would prove nothing.
        repo.git({"remote", "add", "origin", remote.str()});
        // Optional so that the change of owner starts at a chosen moment: before the page is made,
        // or after it has loaded. It ends with the loop's iteration.
        std::optional<git::testing::OwnedBySomeoneElse> owner;
        if (!opened_before) owner.emplace(repo.root());
        GitPage& page = make_page(repo.root());
        if (opened_before) {
            ASSERT_TRUE(page.can_push());
            ASSERT_TRUE(page.head_status());
            owner.emplace(repo.root());
            tick();
            settle();
        }
        const std::string why =
            repo.root() +
            " is owned by someone else, so Git does not trust it. To trust it, run: git config "
            "--global --add safe.directory '" +
            repo.root() + "'";
        EXPECT_EQ(page.repository_unavailable(), why);
        EXPECT_EQ(page.load_error(), why);
        EXPECT_FALSE(page.head_status());
        EXPECT_TRUE(page.branches().empty());
        EXPECT_TRUE(page.status_entries().empty());
        EXPECT_FALSE(page.can_amend() || page.can_push() || page.can_force_push());
        EXPECT_TRUE(shown_.empty());
        // The page goes before the repository, the remote and the owner, which are destroyed at
        // the end of the iteration. Settling afterwards runs out the jobs it left, so none reaches
        // into the next round.
        page_.reset();
        settle();
    }
}

TEST_F(PageTest, AStartInAFolderThatIsNoWorkTreeSaysWhyAndOpensNothingElse) {
    TestRepo recent;
    recent.write("f.txt", "f\n");
    recent.commit_all("base");
    // Has to be in the stores before the page is made. It then keeps the page from opening the
    // recent repository, which is still listed but not selected.
    stores_.set(StartFolderProblem{"/somewhere/bare.git is a bare repository: it has no work tree"});
    GitPage& page = make_page(recent.root());
    EXPECT_FALSE(page.selected_repository());
    EXPECT_EQ(page.start_problem(), "/somewhere/bare.git is a bare repository: it has no work tree");
    ASSERT_EQ(page.recent_repositories().size(), 1u);

    // Choosing a repository by hand ends the start problem and opens it as usual.
    page.select_repository(recent.root());
    settle();
    EXPECT_EQ(page.selected_repository(), recent.root());
    EXPECT_FALSE(page.start_problem());
}

TEST_F(PageTest, TenThousandUntrackedFilesAreListed) {
    TestRepo repo;
    repo.write("tracked.txt", "t\n");
    repo.commit_all("base");
    // Spreads the files over 100 folders of 100 each: file 1234 goes to new12/f1234. By default
    // git status names an untracked folder once, so a count of 10000 and not 100 shows that each
    // file is listed by itself.
    for (int i = 0; i < 10000; ++i)
        git::testing::write_file(repo.abs("new" + std::to_string(i / 100) + "/f" + std::to_string(i)),
                                 "x");
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.status_entries().size(), 10000u);
    // The row count equals the number of files, so the section titles are not part of it.
    EXPECT_EQ(page.file_list().row_count(), 10000);
}

TEST_F(PageTest, OfTwoReloadsInARowOnlyTheSecondIsApplied) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    // Taken before the reloads because only the difference matters: loading the page has already
    // moved the counter.
    const auto before = page.status_load_generation();

    repo.write("f.txt", "edited\n");
    page.reload_status();
    page.reload_status();
    EXPECT_TRUE(page.refreshing());
    // Both reads are queued and neither has run, which is the moment when the second reload must
    // already have replaced the first.
    EXPECT_EQ(executor_.pending_blocking(), 2u);
    // The first read never starts: its task was replaced.
    executor_.run_blocking_jobs();
    settle();
    EXPECT_FALSE(page.refreshing());
    // The generation counts the reloads asked for, not the reads carried out, so it rises by two
    // although only one read is applied.
    EXPECT_EQ(page.status_load_generation(), before + 2);
    EXPECT_EQ(page.status_entries().size(), 1u);
}

TEST_F(PageTest, TheWatchLoopShowsChangesMadeOutsideAndSkipsReadsWhileNothingChanges) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.status_entries().empty());

    tick(); // the first cycle starts watching and reads once
    const auto reads = GitPageTestAccess::watch_reads(page);
    EXPECT_EQ(reads, 1u);
    tick();
    tick();
    // Two cycles without a change leave the count where it was, so an idle repository costs no
    // status reads.
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), reads);

    repo.write("f.txt", "edited in place\n");
    tick();
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), reads + 1);
    ASSERT_EQ(page.status_entries().size(), 1u);
    EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Modified);

    // A new branch and a file in a new folder arrive within one cycle. The settle after the tick
    // is needed for the branch list, which is checked along with the status.
    repo.git({"checkout", "-q", "-b", "elsewhere"});
    repo.write("sub/new.txt", "n\n");
    tick();
    settle();
    ASSERT_TRUE(page.head_status());
    EXPECT_EQ(page.head_status()->branch, "elsewhere");
    EXPECT_EQ(paths(), (std::vector<std::string>{"f.txt", "sub/new.txt"}));
    ASSERT_FALSE(page.branches().empty());
    EXPECT_EQ(page.branches()[0].label, "elsewhere");
    // The folder made outside is watched from the next cycle on.
    tick();
    // Changes a file already listed and adds another beside it. Only second.txt alters the list of
    // paths, so it is what shows that the new folder is being watched.
    repo.write("sub/new.txt", "changed\n");
    repo.write("sub/second.txt", "2\n");
    tick();
    EXPECT_EQ(paths(), (std::vector<std::string>{"f.txt", "sub/new.txt", "sub/second.txt"}));
}

TEST_F(PageTest, TheWatchLoopComparesStatDataNowAndThenAndReadsOnlyWhenTheyChanged) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    tick();
    const auto reads = GitPageTestAccess::watch_reads(page);
    // This many cycles include one comparison of the stat data. It finds nothing different, so it
    // must not lead to a read.
    for (int i = 0; i < GitPage::WATCH_FORCED_EVERY; ++i) tick();
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), reads);

    // A change whose events never came is read at the next comparison of the stat data.
    repo.write("new.txt", "made without an event\n");
    // Dropped after the write, so that the event for new.txt is among those lost. In the other
    // order it could still arrive, and the next cycle would read at once.
    GitPageTestAccess::drop_monitor_events(page);
    // The previous loop ended on a comparison, so the next is a full WATCH_FORCED_EVERY cycles
    // away. All but one of them pass here without a read, and the single tick below makes the
    // comparison that finds new.txt.
    for (int i = 0; i + 1 < GitPage::WATCH_FORCED_EVERY; ++i) tick();
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), reads);
    EXPECT_TRUE(page.status_entries().empty());
    tick();
    EXPECT_EQ(GitPageTestAccess::watch_reads(page), reads + 1);
    ASSERT_EQ(page.status_entries().size(), 1u);
    EXPECT_EQ(page.status_entries()[0].path, "new.txt");
}

} // namespace
} // namespace nubex::workspace::git_page
