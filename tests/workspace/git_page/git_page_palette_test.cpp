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

TEST_F(PageTest, AMergeWithConflictsFillsTheMessageAndReportsAnExpectedConflict) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, false);
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.commit_message(), "Merge branch 'other' into main");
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

    // Runs a command that is not refused and waits for it; true when it showed no failure.
    const auto run = [&](const ui::GitPageCommand& command) {
        shown_.clear();
        EXPECT_EQ(page.run_command(command), std::nullopt);
        EXPECT_TRUE(page.mutating_operation().has_value());
        settle();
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
    ASSERT_TRUE(run(p::DeleteBranch{{QStringLiteral("origin/topic"), true}}));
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
    page.abort_rebase();
    settle();
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_FALSE(page.operation_running(Operation::AbortRebase));
    EXPECT_EQ(repo.head(), again);
}

} // namespace
} // namespace nubex::workspace::git_page
