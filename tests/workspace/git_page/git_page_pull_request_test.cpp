// The current branch's pull request on the Git page: the lookup and the header status it
// decides, adopting a created pull request, publishing a branch before creating one, and
// bringing a pull request's branch up to date.

#include "backend_page_test_support.h"
#include "editor/editor.h"

#include <filesystem>

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class PullRequestTest : public BackendPageTest {};

TEST_F(PullRequestTest, TheHeaderStatusFollowsTheBranchTheSessionAndTheLookup) {
    GithubRepo fx;
    GitPage& page = make_page(fx.repo.root());
    // Signed out: no status and no lookup, although the repository is on GitHub.
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::None);
    EXPECT_TRUE(requests_to("GET", "/github/repos/acme/web/pr/branch").empty());

    page.exchange_auth_code("the-code");
    settle(); // the session ends with the lookup started
    page.refresh_branch_pull_request();
    EXPECT_TRUE(page.checking_pull_request());
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Checking);
    EXPECT_FALSE(page.branch_pull_request_action()); // no "Create pull request" while checking
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Create);
    const auto lookups = requests_to("GET", "/github/repos/acme/web/pr/branch");
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.back().query, "branch=main");
    EXPECT_EQ(page.branch_pull_request_action(), (PullRequestTarget{"acme", "web", "main"}));

    backend_.on("GET", "/github/repos/acme/web/pr/branch", test::FakeReply(200, created_reply(42)));
    page.refresh_branch_pull_request();
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Open);
    EXPECT_EQ(page.branch_pull_request()->number, 42u);
    EXPECT_FALSE(page.branch_pull_request_action());

    // A local branch with unpushed work offers publishing; without work nothing.
    fx.local_branch("feature");
    page.reload_status();
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::PublishAndCreate);
    EXPECT_FALSE(page.pull_request_lookup_key()); // no upstream: no lookup
    fx.repo.git({"checkout", "-q", "-b", "empty", "main"});
    page.reload_status();
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::None);

    // Detached: nothing, whatever the lookup.
    fx.repo.git({"checkout", "-q", "--detach", "main"});
    page.reload_status();
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::None);
    EXPECT_FALSE(page.pull_request_lookup_key());
}

TEST_F(PullRequestTest, ALookupAnswerForAKeyThePageLeftIsDropped) {
    GithubRepo fx;
    backend_.on("GET", "/github/repos/acme/web/pr/branch", test::FakeReply(200, created_reply(42)));
    GitPage& page = signed_in_page(fx.repo.root());
    page.refresh_branch_pull_request();
    ASSERT_TRUE(page.checking_pull_request());
    // The answer is on its way when the session ends.
    executor_.run_blocking_jobs();
    page.apply_session_result(auth_state::Unauthenticated{});
    settle();
    EXPECT_FALSE(page.checking_pull_request());
    EXPECT_FALSE(page.branch_pull_request());
}

TEST_F(PullRequestTest, ACreatedPullRequestIsShownOnlyForTheBranchItWasCreatedFor) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    api::GithubPullRequest created;
    created.number = 43;
    created.repository = {"acme", "web"};
    page.apply_created_pull_request(created, {"acme", "web", "feature"});
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Create);

    page.refresh_branch_pull_request(); // a lookup runs; the created one replaces it
    page.apply_created_pull_request(created, {"acme", "web", "main"});
    EXPECT_FALSE(page.checking_pull_request());
    settle();
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Open);
    EXPECT_EQ(page.branch_pull_request()->number, 43u);
}

TEST_F(PullRequestTest, OpeningTheBranchPullRequestUsesTheBrowserOnlyWithControl) {
    GithubRepo fx;
    backend_.on("GET", "/github/repos/acme/web/pr/branch", test::FakeReply(200, created_reply(42)));
    GitPage& page = signed_in_page(fx.repo.root());
    ASSERT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Open);
    const std::string before = location();

    page.open_branch_pull_request(true);
    ASSERT_EQ(platform_.opened_urls().size(), 1u);
    EXPECT_EQ(platform_.opened_urls().back(), "https://github.com/acme/web/pull/42");
    EXPECT_EQ(location(), before);

    page.open_branch_pull_request(false);
    EXPECT_EQ(platform_.opened_urls().size(), 1u);
    EXPECT_EQ(location(), "/github/acme/web/pull/42");
}

TEST_F(PullRequestTest, PublishingPushesTheBranchOnceThenAsksForTheDialogOfThatBranch) {
    GithubRepo fx;
    fx.local_branch("feature");
    GitPage& page = signed_in_page(fx.repo.root());
    std::vector<PullRequestTarget> asked;
    QObject::connect(&page, &GitPage::create_pull_request_requested, &page,
                     [&](const PullRequestTarget& t) { asked.push_back(t); });
    ASSERT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::PublishAndCreate);
    // The push changes no file: the open one's diff is not read again.
    auto editor = std::make_shared<TestEditor>("f.txt");
    page.set_editor(editor);

    page.publish_and_create_pull_request();
    page.publish_and_create_pull_request(); // the second press does nothing
    EXPECT_TRUE(page.publishing_pull_request());
    EXPECT_TRUE(page.remote_operation_running());
    // The user switches branch once the push is done: the dialog is still for "feature".
    executor_.run_blocking_jobs();
    fx.repo.git({"checkout", "-q", "main"});
    settle();
    EXPECT_FALSE(page.publishing_pull_request());
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_EQ(fx.repo.git({"ls-remote", fx.remote_dir.str(), "refs/heads/feature"}),
              fx.repo.rev("feature") + "\trefs/heads/feature");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (PullRequestTarget{"acme", "web", "feature"}));
    const auto messages = recorded_.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Publish branch and create PR started"),
              1);
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "Publish branch and create PR succeeded"), 1);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(editor->reloads, 0);
}

TEST_F(PullRequestTest, AFailedPublishIsReportedAndOpensNoDialog) {
    GithubRepo fx;
    fx.local_branch("feature");
    fx.repo.git({"remote", "set-url", "origin", fx.remote_dir.str() + "/missing"});
    GitPage& page = signed_in_page(fx.repo.root());
    int asked = 0;
    QObject::connect(&page, &GitPage::create_pull_request_requested, &page, [&] { ++asked; });
    page.publish_and_create_pull_request();
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(page.publishing_pull_request());
    EXPECT_FALSE(page.remote_operation_running());
    const auto* failed = recorded_.breadcrumb("Publish branch and create PR failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->contains("error"));
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.unexpected[0]), "git.publish_and_create_pr");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, "Publish branch failed");
}

TEST_F(PullRequestTest, PublishingIsRefusedWithoutSessionOrUnpushedWork) {
    GithubRepo fx;
    GitPage& page = make_page(fx.repo.root());
    fx.local_branch("feature");
    page.reload_status();
    settle();
    page.publish_and_create_pull_request(); // signed out
    EXPECT_FALSE(page.publishing_pull_request());
    page.exchange_auth_code("code");
    settle();
    fx.repo.git({"push", "-q", "-u", "origin", "feature"});
    page.reload_status();
    settle();
    page.publish_and_create_pull_request(); // has an upstream now
    EXPECT_FALSE(page.publishing_pull_request());
    EXPECT_EQ(recorded_.breadcrumb("Publish branch and create PR started"), nullptr);
}

// --- Palette commands ----------------------------------------------------------------------

namespace p = ui::palette;


TEST_F(PullRequestTest, ThePaletteCreatesAPullRequestOnlyWhenTheHeaderWouldOfferIt) {
    GithubRepo fx;
    GitPage& page = make_page(fx.repo.root());
    std::vector<PaletteRequest> opened;
    QObject::connect(&page, &GitPage::palette_requested, &page,
                     [&](const PaletteRequest& r) { opened.push_back(r); });
    std::vector<PullRequestTarget> asked;
    QObject::connect(&page, &GitPage::create_pull_request_requested, &page,
                     [&](const PullRequestTarget& t) { asked.push_back(t); });

    page.show_command_palette(false);
    settle();
    EXPECT_FALSE(palette_offers(opened.back(), "Create pull request")); // signed out
    EXPECT_EQ(page.run_command(p::CreatePullRequest{}), QStringLiteral("Command not available."));

    page.exchange_auth_code("code");
    settle();
    page.show_command_palette(false);
    settle();
    EXPECT_TRUE(palette_offers(opened.back(), "Create pull request"));
    EXPECT_EQ(page.run_command(p::CreatePullRequest{}), std::nullopt);
    EXPECT_TRUE(asked.empty()); // the dialog opens after the palette's update
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (PullRequestTarget{"acme", "web", "main"}));
}

TEST_F(PullRequestTest, AcceptingAllConflictsNeedsAnEditableConflictedOpenFile) {
    GithubRepo fx;
    diverge_on_f(fx.repo, true);
    GitPage& page = make_page(fx.repo.root());
    std::vector<PaletteRequest> opened;
    QObject::connect(&page, &GitPage::palette_requested, &page,
                     [&](const PaletteRequest& r) { opened.push_back(r); });
    const auto current = QStringLiteral("Accept all current conflicts is currently disabled.");
    const auto incoming = QStringLiteral("Accept all incoming conflicts is currently disabled.");
    EXPECT_EQ(page.run_command(p::AcceptAllCurrent{}), current); // no file open

    page.open_file("f.txt");
    auto editor = std::make_shared<TestEditor>("f.txt");
    editor->conflicts = true;
    editor->read_only = true;
    page.set_editor(editor);
    EXPECT_EQ(page.run_command(p::AcceptAllIncoming{}), incoming);

    editor->read_only = false;
    page.show_command_palette(false);
    settle();
    EXPECT_TRUE(palette_offers(opened.back(), "Accept all current conflicts"));
    EXPECT_TRUE(palette_offers(opened.back(), "Accept all incoming conflicts"));
    EXPECT_EQ(page.run_command(p::AcceptAllIncoming{}), std::nullopt);
    EXPECT_EQ(editor->accepted, std::vector<bool>{true});
    // The open text holds no conflict any more.
    EXPECT_EQ(page.run_command(p::AcceptAllCurrent{}), current);
}

// --- Bringing a pull request's branch up to date -------------------------------------------

TEST_F(PullRequestTest, APullRequestBranchIsFetchedAndMergedIntoTheCurrentBranch) {
    GithubRepo fx(false);
    fx.repo.git({"push", "-q", "origin", "main:feature"});
    fx.repo.git({"fetch", "-q", "origin"});
    fx.repo.git({"checkout", "-q", "-b", "feature", "--track", "origin/feature"});
    const std::string theirs = fx.push_theirs("feature");
    GitPage& page = make_page();

    page.switch_to_pull_request_branch(fx.repo.root(), "feature");
    EXPECT_EQ(page.selected_repository(), fx.repo.root());
    EXPECT_EQ(page.pending_pr_branch(), "feature");
    EXPECT_TRUE(page.fetch_running());
    page.fetch();                                                  // refused while the sync runs
    page.switch_to_pull_request_branch(fx.repo.root(), "feature"); // the sync under way
    settle();
    EXPECT_FALSE(page.fetch_running());
    EXPECT_FALSE(page.pending_pr_branch());
    EXPECT_EQ(fx.repo.head(), theirs);
    EXPECT_TRUE(fx.repo.exists("theirs.txt"));
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(recorded_.breadcrumb("Merge succeeded"), nullptr);
}

TEST_F(PullRequestTest, AnotherRepositorysBranchIsUpdatedOnceUnsavedEditsAreSavedOrDroppedAndNotOnCancel) {
    struct Case {
        UnsavedChoice choice;
        bool updated;
    };
    const Case cases[] = {{UnsavedChoice::Save, true},
                          {UnsavedChoice::Discard, true},
                          {UnsavedChoice::Cancel, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        // The pull request's repository: someone pushed a commit to its branch.
        GithubRepo fx(false);
        fx.repo.git({"push", "-q", "origin", "main:feature"});
        const std::string theirs = fx.push_theirs("feature");
        const std::string before = fx.repo.head();
        // The page shows another repository, with unsaved edits in its open file.
        TestRepo current;
        current.write("a.txt", "a\n");
        current.commit_all("a");
        GitPage& page = make_page(current.root());
        auto editor = std::make_shared<TestEditor>("a.txt");
        page.set_editor(editor);
        editor->dirty = true;
        unsaved_.clear();
        notices_.clear();

        page.switch_to_pull_request_branch(fx.repo.root(), "feature");
        settle();
        ASSERT_EQ(unsaved_.size(), 1u);
        EXPECT_EQ(page.selected_repository(), current.root()); // nothing yet
        EXPECT_EQ(page.pending_pr_branch(), "feature");
        unsaved_.back().answer(c.choice);
        settle();

        EXPECT_FALSE(page.pending_pr_branch());
        EXPECT_FALSE(page.fetch_running());
        EXPECT_EQ(editor->saves, c.choice == UnsavedChoice::Save ? 1 : 0);
        if (c.updated) {
            EXPECT_EQ(page.selected_repository(), fx.repo.root());
            EXPECT_EQ(fx.repo.head(), theirs);
            EXPECT_TRUE(notices_.empty());
        } else {
            EXPECT_EQ(page.selected_repository(), current.root());
            EXPECT_EQ(page.editor(), editor);
            EXPECT_EQ(fx.repo.head(), before);
            ASSERT_EQ(notices_.size(), 1u);
            EXPECT_EQ(notices_[0].title, "Branch not updated");
            EXPECT_EQ(notices_[0].message.toStdString(),
                      "Nothing changed: the unsaved edits stay open, and " +
                          std::filesystem::path(fx.repo.root()).filename().string() +
                          " was not updated from feature.");
        }
        page_.reset();
        settle();
    }
}

TEST_F(PullRequestTest, AConflictInTheWayIsShownWithoutAnyNetworkAccess) {
    GithubRepo fx(false);
    diverge_on_f(fx.repo, true); // main is in the middle of a conflicted merge
    // A fetch would fail loudly: the remote is gone.
    fx.repo.git({"remote", "set-url", "origin", fx.remote_dir.str() + "/missing"});
    GitPage& page = make_page();
    page.switch_to_pull_request_branch(fx.repo.root(), "other");
    settle();
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_FALSE(page.pending_pr_branch());
    EXPECT_FALSE(page.fetch_running());
    EXPECT_EQ(page.selected_file(), "f.txt");
}

// While a fetch runs no update of the pull request's branch starts: it is refused, saying why,
// and nothing waits for the fetch to end. The merge and rebase flags follow the repository at
// once, not only with the status read after the fetch.
TEST_F(PullRequestTest, ARequestWhileAFetchRunsIsRefusedAndReadsTheConflictState) {
    GithubRepo fx(false);
    GitPage& page = make_page(fx.repo.root());
    page.fetch();
    ASSERT_TRUE(page.fetch_running());
    diverge_on_f(fx.repo, true); // a conflicted merge, made while the fetch runs
    ASSERT_FALSE(page.merge_in_progress());
    notices_.clear();
    page.switch_to_pull_request_branch(fx.repo.root(), "other");
    EXPECT_FALSE(page.pending_pr_branch());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Update branch not started"));
    EXPECT_EQ(notices_[0].message,
              QStringLiteral("Fetching is still under way. Try again when it is done."));
    executor_.run_blocking_jobs(); // the fetch and the conflict state are read
    executor_.run_one_turn();      // both come back; the status read after the fetch waits
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_FALSE(page.pending_pr_branch());
    settle();
    EXPECT_TRUE(page.merge_in_progress());
}

TEST_F(PullRequestTest, AnUpdateThatConflictsOpensTheFileAtItsFirstConflictAndAFailedMergeIsAnUpdateFailure) {
    // The pull request's branch and main both change the last line of f.txt.
    GithubRepo fx(false);
    fx.repo.write("f.txt", "one\ntwo\nthree\nfour\nbase\n");
    fx.repo.commit_all("lines");
    fx.repo.git({"push", "-q", "origin", "main"});
    TestRepo other;
    other.git({"pull", "-q", fx.remote_dir.str(), "main"});
    other.write("f.txt", "one\ntwo\nthree\nfour\ntheirs\n");
    other.commit_all("theirs");
    other.git({"push", "-q", fx.remote_dir.str(), "HEAD:feature"});
    fx.repo.write("f.txt", "one\ntwo\nthree\nfour\nours\n");

    // With the change not committed the merge is refused: the update failed.
    GitPage& page = make_page();
    page.switch_to_pull_request_branch(fx.repo.root(), "feature");
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, "Update branch failed");
    EXPECT_FALSE(page.merge_in_progress());

    // Committed, the merge stops on the conflict: the file opens at it.
    shown_.clear();
    fx.repo.commit_all("ours");
    page.reload_status();
    settle();
    page.switch_to_pull_request_branch(fx.repo.root(), "feature");
    settle();
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(page.merge_in_progress());
    ASSERT_EQ(page.selected_file(), "f.txt");
    ASSERT_TRUE(page.editor());
    const auto* text = page.editor()->text_editor();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().char_to_line(text->head()), 4u);
}

TEST_F(PullRequestTest, AnUpdateThatCannotFindTheBranchSaysSo) {
    struct Case {
        std::string branch;
        std::string message;
    };
    const Case cases[] = {
        {"nope", "branch 'nope' was not found locally or on any remote"},
        {"", "branch name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        GithubRepo fx(false);
        shown_.clear();
        GitPage& page = make_page();
        page.switch_to_pull_request_branch(fx.repo.root(), c.branch);
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title, "Update branch failed");
        EXPECT_EQ(shown_[0].message.toStdString(), c.message);
        EXPECT_FALSE(page.fetch_running());
        EXPECT_FALSE(page.pending_pr_branch());
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
