// The pull-request page's palette, link routing and the actions menu's operations.

#include <QSignalSpy>

#include "pr_page_test_support.h"
#include "framework/stores.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// The tests here drive one page, already open on pull request 42, through its palette, its link
// handling and its draft and branch operations. SetUp opens the page and settles it, so every test
// begins with the loads answered by the fake backend. An operation is then called directly, and
// settle() lets the requests it started finish. What happened is read from the page, from the
// route, from the addresses handed to the platform and from the requests the backend saw. Checks
// placed before a settle() are about what the page does at once, without waiting for a reply.
class PrCommandsTest : public PrPageFixture {
protected:
    // The base fixture has to be set up first, because make_page() and open() work with what it
    // prepares.
    void SetUp() override {
        PrPageFixture::SetUp();
        page_ = make_page();
        open(*page_, 42);
        settle();
    }
    // Titles keep the order of the palette, so comparing the vectors checks the order of the rows
    // as well as their presence.
    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const auto& row : page_->command_palette_commands()) out.push_back(row.title);
        return out;
    }
    std::unique_ptr<GithubPrDetailsPage> page_;
};

TEST_F(PrCommandsTest, ThePaletteOffersTheNavigationRowsOfTheSignInState) {
    EXPECT_EQ(titles(), (std::vector<QString>{"Go to Git", "Go to GitHub", "Open from GitHub URL",
                                              "Go to Git Config", "Go to Settings", "Go to About",
                                              "Send Feedback"}));
    // Signing out takes away the two GitHub rows, "Go to GitHub" and "Open from GitHub URL", which
    // leaves five of the seven.
    sign_out();
    EXPECT_EQ(titles(), (std::vector<QString>{"Go to Git", "Go to Git Config", "Go to Settings",
                                              "Go to About", "Send Feedback"}));
}

TEST_F(PrCommandsTest, PaletteCommandsNavigateOrAreRefused) {
    // A returned text is the refusal shown to the user; std::nullopt means that the command was
    // carried out.
    EXPECT_EQ(page_->run_palette_command(ui::palette::Push{}), QStringLiteral("Command not available."));
    // Without a known local clone the clone's commands are not served either.
    EXPECT_EQ(page_->run_palette_command(ui::palette::SwitchToPrBranch{}),
              QStringLiteral("Command not available."));
    EXPECT_EQ(page_->run_palette_command(ui::palette::GoToSettings{}), std::nullopt);
    EXPECT_EQ(location(), "/settings");
    // The page stands on the settings route at this point. The target must bring the route back to
    // a pull request and, with its flag set, land on the changes.
    ui::GithubPrTarget target{"acme", "web", 7, true, std::nullopt};
    EXPECT_EQ(page_->run_palette_command(ui::palette::OpenGithubPrTarget{target}), std::nullopt);
    EXPECT_EQ(page_->pr_ref()->number, 7u);
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Changes);
    EXPECT_EQ(location(), "/github/acme/web/pull/7/changes");
}

TEST_F(PrCommandsTest, ACommitLinkOfThisRepositorySelectsTheCommitOnTheChangesTab) {
    const std::string sha = page_->commits()[3].sha;
    std::string prefix = sha.substr(0, 9);
    // Upper case in the sha and in "ACME/Web" makes the link match only if case is ignored. The
    // cast to unsigned char is needed because std::toupper is undefined for negative char values.
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(page_->open_link("https://github.com/ACME/Web/commit/" + prefix));
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Changes);
    // Nine characters were given, yet the full sha is selected: the prefix was looked up among the
    // loaded commits.
    EXPECT_EQ(page_->selected_commit_sha(), sha);
    EXPECT_EQ(location(), "/github/acme/web/pull/42/changes");
    settle();
    EXPECT_FALSE(page_->files_loading());
}

TEST_F(PrCommandsTest, LinksToThisPullRequestMoveWithinThePage) {
    page_->set_active_tab(GithubPrTab::Changes);
    EXPECT_TRUE(page_->open_link("https://github.com/acme/web/pull/42"));
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Overview);
    EXPECT_TRUE(page_->open_link("https://github.com/acme/web/pull/42/files"));
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Changes);
    // A review comment that is not there once everything has loaded: the link goes outside.
    EXPECT_FALSE(page_->open_link("https://github.com/acme/web/pull/42/files#r123456"));
    // The comment id must not stay behind as a pending focus, or a later load could still try to
    // jump to it.
    EXPECT_FALSE(page_->pending_review_comment_focus().has_value());
    // A commit link that names no single commit goes on as a link to the pull request.
    EXPECT_TRUE(page_->open_link("https://github.com/acme/web/pull/42/commits/zzzz"));
    EXPECT_EQ(page_->pr_ref()->number, 42u);
}

TEST_F(PrCommandsTest, ALinkToAnotherPullRequestRepointsThePageAndItsRoute) {
    EXPECT_TRUE(page_->open_link("https://github.com/acme/web/pull/7"));
    EXPECT_EQ(page_->pr_ref()->number, 7u);
    // The reference and the route change at once; the details of number 7 are there only after the
    // loads have settled.
    EXPECT_EQ(location(), "/github/acme/web/pull/7");
    settle();
    EXPECT_EQ(page_->details()->number, 7u);
    // Back returns to the pull request the link was clicked in.
    navigation::navigate_back(stores_);
    EXPECT_EQ(page_->pr_ref()->number, 42u);
}

TEST_F(PrCommandsTest, OtherLinksGoToTheirPagesOrOutside) {
    // True means the page dealt with the link itself, and false leaves it to the caller. That is
    // why the list of opened addresses is still empty after the two refusals below.
    EXPECT_TRUE(page_->open_link("https://github.com/acme/api/issues/3"));
    EXPECT_EQ(location(), "/github/acme/api/issues/3");
    EXPECT_FALSE(page_->open_link("https://example.com/docs"));
    EXPECT_FALSE(page_->open_link("javascript:alert(1)"));
    EXPECT_TRUE(platform_.opened_urls().empty());
}

TEST_F(PrCommandsTest, AnAttachmentOpensOutsideAtItsResolvedAddress) {
    backend_.on("GET", "/github/asset/resolve",
                test::FakeReply(200, R"({"url": "https://files.example.test/a.png"})"));
    // The link counts as handled before its address is known, since the resolving request is
    // answered only during settle().
    EXPECT_TRUE(page_->open_link("https://github.com/user-attachments/assets/abc"));
    settle();
    EXPECT_EQ(platform_.opened_urls(), std::vector<std::string>{"https://files.example.test/a.png"});
    // A resolved address the allow-list refuses never reaches the system.
    backend_.on("GET", "/github/asset/resolve", test::FakeReply(200, R"({"url": "file:///etc/passwd"})"));
    EXPECT_TRUE(page_->open_link("https://github.com/user-attachments/assets/def"));
    settle();
    // The count stays at the one address opened by the first link.
    EXPECT_EQ(platform_.opened_urls().size(), 1u);
}

TEST_F(PrCommandsTest, DraftChangesApplyLocallyAndFailuresNotify) {
    // The reply carries no pull request, so the draft flag and the readiness checked below cannot
    // have been read from it.
    backend_.on("POST", "/github/pr/42/convert-to-draft", test::FakeReply(200, "{}"));
    page_->set_draft_state(true);
    EXPECT_TRUE(page_->draft_updating());
    page_->set_draft_state(true); // a second request while one runs is ignored
    settle();
    EXPECT_EQ(count_requests("POST /github/pr/42/convert-to-draft"), 1u);
    EXPECT_TRUE(page_->details()->draft);
    ASSERT_TRUE(page_->merge_readiness().has_value());
    EXPECT_EQ(page_->merge_readiness()->status, api::GithubPullRequestMergeReadinessStatus::Draft);
    EXPECT_EQ(page_->merge_readiness()->message, "This pull request is still marked as a draft.");
    EXPECT_TRUE(page_->merge_readiness()->available_methods.empty());
    EXPECT_EQ(page_->merge_readiness()->current_head_sha, page_->details()->head_sha);

    // The spy starts after the successful change and so records the failing one alone. Its
    // arguments are an error flag, a title and a text.
    QSignalSpy notes(page_.get(), &GithubPrDetailsPage::notification_requested);
    backend_.on("POST", "/github/pr/42/ready-for-review", test::FakeReply(422, R"({"error":"nope"})"));
    page_->set_draft_state(false);
    settle();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0][0].toBool());
    EXPECT_EQ(notes[0][1].toString(), "Ready for review failed");
    EXPECT_FALSE(page_->draft_updating());
    // The page still shows a draft, because a refused change must leave the earlier state in
    // place.
    EXPECT_TRUE(page_->details()->draft);
}

TEST_F(PrCommandsTest, UpdateBranchRefreshesOnSuccessAndSaysWhenThereIsNothingNew) {
    QSignalSpy notes(page_.get(), &GithubPrDetailsPage::notification_requested);
    backend_.on("PUT", "/github/pr/42/update-branch", test::FakeReply(204, ""));
    // Requests made while opening are dropped here, so that the one GET counted below belongs to
    // the refresh.
    backend_.clear_requests();
    page_->update_branch();
    settle();
    EXPECT_EQ(count_requests("GET /github/pr/42"), 1u); // the page was refreshed
    ASSERT_EQ(notes.size(), 1);
    EXPECT_FALSE(notes[0][0].toBool());
    EXPECT_EQ(notes[0][2].toString(), "Branch updated");

    // This 422 is told from a real failure by its text, which is recognised despite the capitals,
    // and it is reported without the error flag.
    backend_.on("PUT", "/github/pr/42/update-branch",
                test::FakeReply(422, R"({"error":"There are No New Commits on the base branch."})"));
    page_->update_branch();
    settle();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_FALSE(notes[1][0].toBool());
    EXPECT_EQ(notes[1][2].toString(), "Branch is already up to date");

    backend_.on("PUT", "/github/pr/42/update-branch", test::FakeReply(409, R"({"error":"merge conflict"})"));
    page_->update_branch();
    settle();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[2][1].toString(), "Update branch failed");
    // The text is put together from the page's own sentence, the server's error closed with a full
    // stop, and the status on a second line.
    EXPECT_EQ(notes[2][2].toString(), "Couldn't update the branch. merge conflict.\nHTTP 409 Conflict");
    EXPECT_FALSE(page_->updating_branch());
}

} // namespace
} // namespace nubex::workspace::github_pr_page
