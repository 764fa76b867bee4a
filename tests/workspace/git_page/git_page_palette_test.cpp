#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace p = ui::palette;

std::vector<QString> titles(const PaletteRequest& request) {
    std::vector<QString> out;
    for (const auto& row : request.rows) out.push_back(row.title);
    return out;
}

TEST_F(PageTest, ThePaletteOffersWhatTheLoadedStateAllowsAndReadsItsListsOffTheUiThread) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    std::vector<PaletteRequest> opened;
    QObject::connect(&page, &GitPage::palette_requested, &page,
                     [&](const PaletteRequest& r) { opened.push_back(r); });
    page.set_commit_message("Message");
    page.show_command_palette(false);
    EXPECT_TRUE(opened.empty()); // the lists are still being read
    settle();
    ASSERT_EQ(opened.size(), 1u);
    const auto rows = titles(opened[0]);
    for (const char* expected : {"Commit", "Push (Publish branch)", "Amend", "Stage all", "Pull",
                                 "Fetch", "Stash", "Switch branch", "Delete branch",
                                 "Merge branch", "Open repository"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), QString::fromLatin1(expected)), rows.end())
            << expected;
    EXPECT_EQ(std::find(rows.begin(), rows.end(), QStringLiteral("Rebase continue")), rows.end());
    ASSERT_EQ(opened[0].branches.size(), 2u);
    EXPECT_EQ(opened[0].deletable_branches.size(), 1u);
    EXPECT_TRUE(opened[0].stash_message.has_value());
}

TEST_F(PageTest, TheDeleteBranchListLeavesOutTheCurrentBranchWhateverThePageHasLoaded) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    GitPage& page = make_page(repo.root());
    ASSERT_EQ(page.head_status()->branch, "main");
    // Switched outside the program: the page has not read it yet.
    repo.git({"checkout", "-q", "feature"});
    const auto opened = open_palette(page);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0].deletable_branches.size(), 1u);
    EXPECT_EQ(opened[0].deletable_branches[0].name, QStringLiteral("main"));
}

TEST_F(PageTest, PaletteCommandsAreRefusedAtOnceOrRunOnThePool) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());

    EXPECT_EQ(page.run_command(p::Commit{}), QStringLiteral("Commit command is currently disabled."));
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), QStringLiteral("No rebase in progress."));
    EXPECT_EQ(page.run_command(p::SwitchToPrBranch{}), QStringLiteral("Command not available."));

    EXPECT_EQ(page.run_command(p::CreateBranch{QStringLiteral("topic")}), std::nullopt);
    EXPECT_TRUE(page.operation_running(Operation::PaletteCommand));
    settle();
    EXPECT_EQ(page.head_status()->branch, "topic");

    repo.write("f.txt", "work in progress\n");
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::Stash{std::nullopt, false}), std::nullopt);
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "work in progress\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, AMergeSaysWhenItChangesNothing) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "old"});
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("old"), false}}), std::nullopt);
    settle();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Already up to date"));
    EXPECT_EQ(notices_[0].message, QStringLiteral("main already has every commit of old."));
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(recorded_.breadcrumb("Merge succeeded"), nullptr);
}

TEST_F(PageTest, AMergeWithConflictsFillsTheMessageAndReportsAnExpectedConflict) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, false);
    GitPage& page = make_page(repo.root());
    // The branch changed outside since the page last read it: the message names the branch the
    // merge went into.
    repo.git({"checkout", "-q", "-b", "side"});
    ASSERT_EQ(page.head_status()->branch, "main");
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.commit_message(), "Merge branch 'other' into side");
    ASSERT_EQ(recorded_.expected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.expected[0]), "git.merge");
    EXPECT_EQ(page.selected_file(), "f.txt");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, RebaseAndSkipThatStopOnConflictsOpenTheFileFillTheMessageAndMarkForcePushAtTheEnd) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo, {"topic one", "topic two"});
    // The topic branch has an upstream, so a rewritten history waits for a force push.
    repo.git({"init", "-q", "--bare", remote.str()});
    repo.git({"remote", "add", "origin", remote.str()});
    repo.git({"push", "-q", "-u", "origin", "topic"});
    GitPage& page = make_page(repo.root());

    struct Step {
        ui::GitPageCommand command;
        const char* breadcrumb;
        const char* key;
        const char* message; // the commit being applied where the rebase stopped
    };
    const Step stops[] = {
        {p::RebaseBranch{{QStringLiteral("main"), false}}, "Rebase has conflicts", "git.rebase", "topic one"},
        {p::RebaseSkip{}, "Skip rebase blocked by conflicts", "git.rebase.skip", "topic two"},
    };
    for (const auto& step : stops) {
        SCOPED_TRACE(step.breadcrumb);
        shown_.clear();
        recorded_ = {};
        EXPECT_EQ(page.run_command(step.command), std::nullopt);
        settle();
        EXPECT_TRUE(shown_.empty()); // a stop on a conflict is no failure
        EXPECT_TRUE(page.rebase_in_progress());
        EXPECT_FALSE(page.status_message());
        EXPECT_EQ(page.selected_file(), "f.txt");
        EXPECT_EQ(page.commit_message(), step.message);
        const auto* crumb = recorded_.breadcrumb(step.breadcrumb);
        ASSERT_NE(crumb, nullptr);
        EXPECT_EQ(crumb->at("file"), crash::JsonValue("f.txt"));
        ASSERT_EQ(recorded_.expected.size(), 1u);
        EXPECT_EQ(std::get<0>(recorded_.expected[0]), step.key);
        EXPECT_EQ(std::get<1>(recorded_.expected[0]), "conflict");
        EXPECT_TRUE(recorded_.unexpected.empty());
        EXPECT_FALSE(page.force_push_pending());
    }
    EXPECT_NE(recorded_.breadcrumb("Skip rebase started"), nullptr);

    // The last skip ends the rebase: the branch was rewritten and needs a force push.
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), std::nullopt);
    settle();
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_NE(recorded_.breadcrumb("Skip rebase succeeded"), nullptr);
    EXPECT_TRUE(page.force_push_pending());
    EXPECT_TRUE(page.can_force_push());
}

TEST_F(PageTest, FailedPaletteCommandsAreTitledByWhatTheyDid) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    const std::pair<ui::GitPageCommand, const char*> cases[] = {
        {p::CheckoutDetached{QStringLiteral("no-such-tag")}, "Checkout failed"},
        {p::CherryPick{{QStringLiteral("0123456789abcdef0123456789abcdef01234567")}}, "Cherry-pick failed"},
        {p::RebaseBranch{{QStringLiteral("no-such-branch"), false}}, "Rebase failed"},
    };
    for (const auto& [command, title] : cases) {
        SCOPED_TRACE(title);
        shown_.clear();
        EXPECT_EQ(page.run_command(command), std::nullopt);
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title.toStdString(), title);
    }
}

// Each palette command runs to its end, lets the page's busy state go after a success and
// after a failure, and leaves the repository and its file:// remote as git would.
TEST_F(PageTest, PaletteGitCommandsDoTheirWorkAndLetTheBusyStateGoEitherWay) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    const std::string base = repo.commit_all("base");
    repo.git({"init", "-q", "--bare", "-b", "main", remote.str()});
    repo.git({"remote", "add", "origin", "file://" + remote.str()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("picked.txt", "picked\n");
    const std::string picked = repo.commit_all("to pick");
    repo.git({"checkout", "-q", "main"});
    GitPage& page = make_page(repo.root());

    // Runs a command that is not refused (confirming its question when it asks one, which
    // `asks` expects) and waits for it; true when it showed no failure.
    const auto run = [&](const ui::GitPageCommand& command, bool asks = false) {
        shown_.clear();
        confirms_.clear();
        EXPECT_EQ(page.run_command(command), std::nullopt);
        settle();
        EXPECT_EQ(confirms_.size(), asks ? 1u : 0u);
        if (!confirms_.empty()) {
            confirms_[0].on_confirm();
            settle();
        }
        EXPECT_FALSE(page.operation_running(Operation::PaletteCommand));
        EXPECT_FALSE(page.remote_operation_running());
        EXPECT_FALSE(page.mutating_operation().has_value());
        return shown_.empty();
    };
    const auto remote_has = [&](const std::string& branch) {
        return git::run_git(remote.str(), {"rev-parse", "-q", "--verify", "refs/heads/" + branch})->exit_code == 0;
    };

    // A branch is made, published, deleted on the remote, refused while checked out, then deleted.
    ASSERT_TRUE(run(p::CreateBranch{QStringLiteral("topic")}));
    EXPECT_EQ(page.head_status()->branch, "topic");
    ASSERT_TRUE(run(p::Push{}));
    EXPECT_TRUE(remote_has("topic"));
    ASSERT_TRUE(run(p::DeleteBranch{{QStringLiteral("origin/topic"), true}}, true));
    EXPECT_FALSE(remote_has("topic"));
    EXPECT_FALSE(run(p::DeleteBranch{{QStringLiteral("topic"), false}}));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Delete branch failed"));
    page.switch_branch({"main", false});
    settle();
    ASSERT_TRUE(run(p::DeleteBranch{{QStringLiteral("topic"), false}}));
    EXPECT_EQ(repo.git_raw({"rev-parse", "-q", "--verify", "refs/heads/topic"}).exit_code, 1);

    // Cherry-pick, then a detached checkout and back.
    ASSERT_TRUE(run(p::CherryPick{{QString::fromStdString(picked)}}));
    EXPECT_EQ(repo.read("picked.txt"), "picked\n");
    ASSERT_TRUE(run(p::CheckoutDetached{QString::fromStdString(base)}));
    EXPECT_EQ(page.head_status()->branch, "HEAD");
    EXPECT_FALSE(repo.exists("picked.txt"));
    page.switch_branch({"main", false});
    settle();

    // Stash push, apply, drop; applying a stash that is not there fails.
    repo.write("f.txt", "work in progress\n");
    page.reload_status();
    settle();
    ASSERT_TRUE(run(p::Stash{QStringLiteral("wip"), false}));
    EXPECT_EQ(repo.read("f.txt"), "base\n");
    ASSERT_TRUE(run(p::ApplyStash{{QString(), QString(), 0}}));
    EXPECT_EQ(repo.read("f.txt"), "work in progress\n");
    ASSERT_TRUE(run(p::DropStash{{QString(), QString(), 0}}));
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    EXPECT_FALSE(run(p::ApplyStash{{QString(), QString(), 3}}));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Apply stash failed"));

    // A rebase that stops on a conflict is skipped; another is aborted.
    repo.git({"checkout", "-q", "--", "f.txt"});
    repo.git({"checkout", "-q", "-b", "conflicting", base});
    repo.write("f.txt", "conflicting\n");
    repo.commit_all("conflicting");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    const std::string main_tip = repo.commit_all("main");
    repo.git({"checkout", "-q", "conflicting"});
    page.reload_status();
    settle();
    run(p::RebaseBranch{{QStringLiteral("main"), false}});
    ASSERT_TRUE(page.rebase_in_progress());
    ASSERT_TRUE(run(p::RebaseSkip{}));
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_EQ(repo.head(), main_tip);
    repo.git({"reset", "-q", "--hard", base});
    repo.write("f.txt", "conflicting again\n");
    const std::string again = repo.commit_all("conflicting again");
    page.reload_status();
    settle();
    run(p::RebaseBranch{{QStringLiteral("main"), false}});
    ASSERT_TRUE(page.rebase_in_progress());
    ASSERT_TRUE(run(p::AbortRebase{}, true));
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_FALSE(page.operation_running(Operation::AbortRebase));
    EXPECT_EQ(repo.head(), again);
}

TEST_F(PageTest, ABranchDeletionThatWouldLoseWorkAsksFirstAndEveryDeletionGivesTheTip) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"init", "-q", "--bare", "-b", "main", remote.str()});
    repo.git({"remote", "add", "origin", remote.str()});
    repo.git({"branch", "merged"});
    repo.git({"checkout", "-q", "-b", "unmerged"});
    repo.write("u.txt", "u\n");
    const std::string unmerged = repo.commit_all("Unmerged work");
    repo.git({"checkout", "-q", "-b", "shared", "main"});
    repo.write("s.txt", "s\n");
    const std::string shared = repo.commit_all("Shared work");
    repo.git({"push", "-q", "origin", "main", "shared"});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"checkout", "-q", "main"});
    repo.git({"branch", "-D", "shared"});
    GitPage& page = make_page(repo.root());
    const auto exists = [&](const std::string& dir, const std::string& ref) {
        return git::run_git(dir, {"rev-parse", "-q", "--verify", ref})->exit_code == 0;
    };

    struct Case {
        git::BranchInfo branch;
        std::string tip;
        std::string title;   // of the question; empty: none is asked
        std::string message; // of the question
        std::string notice;
        std::string ref; // in `dir`
        std::string dir;
    };
    const std::string unmerged_short = unmerged.substr(0, 7);
    const std::string shared_short = shared.substr(0, 7);
    const Case cases[] = {
        {{"merged", false}, repo.rev("merged"), "", "", "Deleted branch merged (was " + repo.rev("merged").substr(0, 7) + ").",
         "refs/heads/merged", repo.root()},
        {{"unmerged", false}, unmerged, "Delete branch unmerged?",
         "Its tip, " + unmerged_short + " \u201CUnmerged work\u201D, is on no other branch.",
         "Deleted branch unmerged (was " + unmerged_short + ").", "refs/heads/unmerged", repo.root()},
        {{"origin/shared", true}, shared, "Delete remote branch origin/shared?",
         "This deletes it on origin for everyone. Its tip is " + shared_short +
             " \u201CShared work\u201D, on no other branch here.",
         "Deleted remote branch origin/shared (was " + shared_short + ").", "refs/heads/shared", remote.str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch.name);
        const auto run = [&] {
            confirms_.clear();
            notices_.clear();
            EXPECT_EQ(page.run_command(p::DeleteBranch{{QString::fromStdString(c.branch.name), c.branch.is_remote}}),
                      std::nullopt);
            settle();
        };
        run();
        if (!c.title.empty()) {
            // Cancelled: nothing goes. Asked again and confirmed: the branch goes.
            ASSERT_EQ(confirms_.size(), 1u);
            EXPECT_EQ(confirms_[0].title, c.title);
            EXPECT_EQ(confirms_[0].message, c.message);
            EXPECT_TRUE(confirms_[0].danger);
            EXPECT_TRUE(exists(c.dir, c.ref));
            EXPECT_TRUE(notices_.empty());
            run();
            ASSERT_EQ(confirms_.size(), 1u);
            confirms_[0].on_confirm();
            settle();
        } else {
            EXPECT_TRUE(confirms_.empty());
        }
        EXPECT_FALSE(exists(c.dir, c.ref));
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].kind, NoticeKind::Success);
        EXPECT_EQ(notices_[0].message.toStdString(), c.notice);
        EXPECT_TRUE(shown_.empty());
        EXPECT_FALSE(page.mutating_operation());
    }
}

TEST_F(PageTest, APopThatStopsOnConflictsKeepsTheStashSaysSoAndOpensTheFile) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "stashed\n");
    repo.git({"stash", "-q"});
    repo.write("f.txt", "committed\n");
    repo.commit_all("committed");
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].kind, NoticeKind::Warning);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Stash kept"));
    EXPECT_NE(repo.git({"stash", "list"}), "");
    EXPECT_EQ(page.selected_file(), "f.txt");
    ASSERT_EQ(page.status_entries().size(), 1u);
    EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Conflicted);

    // A pop without conflicts says nothing and the stash goes.
    repo.git({"reset", "-q", "--hard"});
    repo.write("g.txt", "g\n");
    repo.git({"add", "g.txt"});
    repo.git({"stash", "-q"});
    notices_.clear();
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(repo.git({"stash", "list"}).find("stash@{1}"), std::string::npos);
}

TEST_F(PageTest, AbortingARebaseAsksOnlyWhenResolutionsOrEditsWouldGo) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    const std::string topic = repo.head();
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::RebaseBranch{{QStringLiteral("main"), false}}), std::nullopt);
    settle();
    ASSERT_TRUE(page.rebase_in_progress());

    // The conflicted file, resolved or not, would be thrown away: the abort asks.
    repo.write("f.txt", "resolved\n");
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::AbortRebase{}), std::nullopt);
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Abort rebase?");
    EXPECT_EQ(confirms_[0].confirm_label, "Abort rebase");
    settle();
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(repo.read("f.txt"), "resolved\n");

    // With nothing but an untracked file (which the abort keeps), nothing is lost: no question.
    repo.git({"reset", "-q", "--hard"});
    repo.write("notes.txt", "mine\n");
    page.reload_status();
    settle();
    confirms_.clear();
    page.abort_rebase();
    EXPECT_TRUE(confirms_.empty());
    settle();
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_EQ(repo.head(), topic);
    EXPECT_EQ(repo.read("notes.txt"), "mine\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, CheckoutDetachedIsRefusedWhereItIsNotOfferedAndASwitchFailureIsTitledAsACommand) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"tag", "v1"});
    diverge_on_f(repo, true);
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.run_command(p::CheckoutDetached{QStringLiteral("v1")}),
              QStringLiteral("Checkout detached is currently disabled."));
    EXPECT_FALSE(page.mutating_operation());
    EXPECT_EQ(page.head_status()->branch, "main");

    // The conflicted file stands in the way of the switch.
    EXPECT_EQ(page.run_command(p::SwitchBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Switch branch failed"));
    // The branch select's own switch names the branch.
    shown_.clear();
    page.switch_branch({"other", false});
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Failed to switch to other"));
}

} // namespace
} // namespace nubex::workspace::git_page
