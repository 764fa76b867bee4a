// The pull-request page's model against the fake backend: opening, the loads and their
// results, refreshing, stale replies and the loading state.

#include <algorithm>

#include "framework/stores.h"
#include "pr_page_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// These tests follow the page's model from an opening to its settled state, with the fake backend
// supplying replies and failures. Opening, refreshing, merging, choosing a commit and changing the
// route all start loads, and the tests check which requests go out, which replies are taken and
// which loading flags remain. Two points in time matter: between the call and settle() the loads
// are under way, and after settle() their results are in. Running executor_.run_blocking_jobs()
// alone stops in between, with replies fetched but not yet delivered to the page. Each test makes
// its own page, because some need settings or a pending opening in the stores beforehand.
class PrLoadingTest : public PrPageFixture {
protected:
    // Sorting makes the comparison independent of the order in which the loads start. The filter
    // options are not listed, since their path carries no pull request number.
    std::vector<std::string> requests_of(std::uint64_t number) const {
        std::vector<std::string> out;
        const std::string prefix = "/github/pr/" + std::to_string(number);
        for (const auto& r : backend_.requests())
            if (r.path.starts_with(prefix)) out.push_back(r.method + " " + r.path);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The queries stay in the order they were sent, so back() is the latest files request, and its
    // commitSha shows which selection it was made for.
    std::vector<std::string> files_queries() const {
        std::vector<std::string> out;
        for (const auto& r : backend_.requests())
            if (r.path.ends_with("/files")) out.push_back(r.query);
        return out;
    }
};

TEST_F(PrLoadingTest, OpeningLoadsEverySectionAndGoesToTheRoute) {
    auto page = make_page();
    EXPECT_FALSE(page->is_loading()); // nothing on show yet
    open(*page, 42);
    EXPECT_EQ(location(), "/github/acme/web/pull/42");
    EXPECT_TRUE(page->is_loading());
    // Each section has a flag of its own, raised as soon as the opening starts and before any
    // request is answered.
    EXPECT_TRUE(page->commits_loading() && page->files_loading() && page->timeline_loading());
    settle();

    EXPECT_FALSE(page->is_loading());
    ASSERT_TRUE(page->details().has_value());
    EXPECT_EQ(page->details()->number, 42u);
    EXPECT_FALSE(page->description_code_references().empty());
    EXPECT_EQ(page->commits().size(), small_.commits);
    // The map being as large as the list also shows that no two commits share a sha.
    EXPECT_EQ(page->commits_by_sha().size(), small_.commits);
    EXPECT_EQ(page->files_by_path().size(), small_.files);
    EXPECT_EQ(page->issue_comments().size(), small_.issue_comments);
    EXPECT_TRUE(page->checks().has_value());
    EXPECT_TRUE(page->merge_readiness().has_value());
    // The merge form starts from merge, which the readiness offers (beside its default).
    ASSERT_TRUE(page->merge_readiness()->default_method);
    // The default has to differ from Merge here. Otherwise the next check would pass even if the
    // form simply took the default.
    EXPECT_NE(*page->merge_readiness()->default_method, api::GithubPullRequestMergeMethod::Merge);
    EXPECT_EQ(page->overview().merge().merge_method(), api::GithubPullRequestMergeMethod::Merge);
    EXPECT_EQ(page->filter_option_users().size(), 6u);
    EXPECT_EQ(page->filter_option_labels().front(), "ui");
    // The whole list is compared, so a section requested twice would fail the test just as a
    // missing one would.
    EXPECT_EQ(requests_of(42), (std::vector<std::string>{
                                   "GET /github/pr/42", "GET /github/pr/42/checks",
                                   "GET /github/pr/42/commits", "GET /github/pr/42/conversation",
                                   "GET /github/pr/42/files", "GET /github/pr/42/merge-readiness"}));
    const auto crumbs = reports_->messages("github.pr");
    EXPECT_EQ(crumbs.front(), "Load pull request started");
    for (const char* expected : {"Load PR details succeeded", "Load PR checks succeeded",
                                 "Load PR files succeeded", "Load PR merge readiness succeeded",
                                 "Load PR conversation succeeded"})
        EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), expected), crumbs.end()) << expected;
}

TEST_F(PrLoadingTest, ACommentOrTheFilesOpenTheChangesTabAndItsRoute) {
    auto page = make_page();
    PrOpenTarget comment;
    // No comment with this id has to exist: the focus is checked before any load has settled,
    // while it is still waiting for the review comments.
    comment.review_comment_id = 99;
    open(*page, 42, comment);
    EXPECT_EQ(page->active_tab(), GithubPrTab::Changes);
    EXPECT_EQ(page->pending_review_comment_focus(), 99u);
    EXPECT_EQ(location(), "/github/acme/web/pull/42/changes");
    // Opening without a target must also undo the previous one, so both the tab and the waiting
    // focus go back to their initial state.
    open(*page, 7);
    EXPECT_EQ(page->active_tab(), GithubPrTab::Overview);
    EXPECT_FALSE(page->pending_review_comment_focus().has_value());
    EXPECT_EQ(location(), "/github/acme/web/pull/7");
}

TEST_F(PrLoadingTest, RepliesOfThePreviousPullRequestNeverReachTheNextOne) {
    auto page = make_page();
    open(*page, 42);
    // A's replies have arrived and wait for the UI thread when B is opened.
    executor_.run_blocking_jobs();
    // No settle() comes before this second opening, so the replies for 42 are delivered when the
    // page already belongs to 7 and have to be dropped there.
    open(*page, 7);
    settle();
    ASSERT_TRUE(page->details().has_value());
    EXPECT_EQ(page->details()->number, 7u);
    EXPECT_EQ(page->pr_ref()->number, 7u);
    // Both sets of commits are different: every sha shown is one of B's.
    test::PrFixtureOptions seven = small_;
    // Generating the fixture again with seed 9 gives the commits to compare with. Each sha on show
    // is searched for in that text, where one left over from 42 would not be found.
    seven.seed = 9;
    for (const auto& c : page->commits()) EXPECT_EQ(c.message.empty(), false);
    EXPECT_EQ(page->files_by_path().size(), small_.files);
    const auto reply = test::generate_pr_fixture(seven);
    for (const auto& c : page->commits()) EXPECT_NE(reply.commits.find(c.sha), std::string::npos);
    EXPECT_FALSE(page->is_loading());
}

TEST_F(PrLoadingTest, OpeningTheSamePullRequestAgainReloadsItAndKeepsTheRoute) {
    auto page = make_page();
    open(*page, 42);
    settle();
    // The length of the history is taken after the first opening; an equal length at the end means
    // that the second one added no entry for the same route.
    const auto history = stores_.get_or_default<navigation::NavigationHistory>().paths.size();
    open(*page, 42);
    EXPECT_FALSE(page->details().has_value()); // reset
    settle();
    EXPECT_TRUE(page->details().has_value());
    // Two requests are expected, one for each opening, so the second opening did not reuse the
    // details already loaded.
    EXPECT_EQ(count_requests("GET /github/pr/42"), 2u);
    EXPECT_EQ(location(), "/github/acme/web/pull/42");
    EXPECT_EQ(stores_.get_or_default<navigation::NavigationHistory>().paths.size(), history);
}

TEST_F(PrLoadingTest, AnOpenBeforeThePageExistsHandsItsRecordAndOriginToThePage) {
    api::GithubPullRequest created;
    created.number = 42;
    created.title = "Created just now";
    ui::GithubPrTarget target;
    target.owner = "acme";
    target.repo = "web";
    target.number = 42;
    // No page exists yet, so the opening is left in the stores as a PendingPrOpen, which
    // make_page() below picks up.
    GithubPrDetailsPageHandle::open_pull_request(stores_, target, std::pair<std::string, std::string>{"acme", "web"},
                                                 &created);
    EXPECT_EQ(location(), "/github/acme/web/pull/42");
    auto page = make_page();
    ASSERT_TRUE(page->pr_ref().has_value());
    EXPECT_EQ(page->pr_ref()->number, 42u);
    // The record is available before any reply has come, which lets a pull request created a
    // moment ago show its title immediately.
    ASSERT_TRUE(page->preloaded_summary().has_value());
    EXPECT_EQ(page->preloaded_summary()->title, "Created just now");
    EXPECT_EQ(page->origin_ref(), (GithubPrRef{"acme", "web"}));
    settle();
    // Picking up the pending opening and standing on its route must not start the loads twice.
    EXPECT_EQ(count_requests("GET /github/pr/42"), 1u);
    EXPECT_TRUE(page->details().has_value());
    // The record is removed once used; if it stayed, the next page to be made would open this pull
    // request again.
    EXPECT_FALSE(stores_.has<PendingPrOpen>());
}

TEST_F(PrLoadingTest, ARouteToAnotherPullRequestLoadsItAndGoingBackLoadsTheFirstAgain) {
    auto page = make_page();
    open(*page, 42);
    settle();
    // The page is not called here: it follows the route alone, both for the number and for the tab
    // named at the end of the path.
    navigation::navigate(stores_, "/github/acme/web/pull/7/changes");
    EXPECT_EQ(page->pr_ref()->number, 7u);
    EXPECT_EQ(page->active_tab(), GithubPrTab::Changes);
    settle();
    EXPECT_EQ(page->details()->number, 7u);
    navigation::navigate_back(stores_);
    EXPECT_EQ(page->pr_ref()->number, 42u);
    // The first route has no "/changes" at its end, so going back also restores the Overview.
    EXPECT_EQ(page->active_tab(), GithubPrTab::Overview);
    settle();
    EXPECT_EQ(page->details()->number, 42u);
    // A route of another page leaves the pull request alone.
    navigation::navigate(stores_, "/git");
    EXPECT_EQ(page->pr_ref()->number, 42u);
}

TEST_F(PrLoadingTest, RefreshReloadsWhatTheActiveTabShows) {
    auto page = make_page();
    open(*page, 42);
    settle();
    // From here the counts cover the refresh alone.
    backend_.clear_requests();
    page->refresh();
    EXPECT_TRUE(page->details().has_value()); // nothing is reset
    settle();
    // On the Overview a refresh asks for the filter options and leaves out the files; on the
    // Changes tab, further down, it is the other way round.
    EXPECT_EQ(count_requests("GET /github/pr/42/files"), 0u);
    EXPECT_EQ(count_requests("POST /github/pr/filter-options"), 1u);
    EXPECT_EQ(count_requests("GET /github/pr/42/conversation"), 1u);
    const auto crumbs = reports_->messages("github.pr");
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Refresh PR details succeeded"), crumbs.end());
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Refresh PR conversation succeeded"), crumbs.end());

    page->set_active_tab(GithubPrTab::Changes);
    backend_.clear_requests();
    page->refresh();
    settle();
    EXPECT_EQ(count_requests("GET /github/pr/42/files"), 1u);
    EXPECT_EQ(count_requests("POST /github/pr/filter-options"), 0u);
    EXPECT_FALSE(page->is_loading());
}

TEST_F(PrLoadingTest, AMergeLoadsThePullRequestAgainOnTheTabItIsOnAndKeepsTypedText) {
    // Two tabs, each with and without typed text, give the four cases. The typed text matters
    // because loading everything again could easily reset it along with the rest.
    struct Case {
        GithubPrTab tab;
        bool typed;
    };
    const Case cases[] = {{GithubPrTab::Overview, false}, {GithubPrTab::Changes, false},
                          {GithubPrTab::Overview, true},  {GithubPrTab::Changes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tab == GithubPrTab::Overview ? "overview" : "changes") +
                     (c.typed ? ", typed" : ""));
        // A page of its own for each case keeps a draft typed in one from showing up in the next.
        auto page = make_page();
        open(*page, 42);
        settle();
        page->set_active_tab(c.tab);
        settle();
        if (c.typed) page->overview().conversation().set_comment_draft("Shipping it");
        backend_.on("PUT", "/github/pr/42/merge",
                    test::FakeReply(200, R"({"mergeResult":{"merged":true,"sha":"m1",)"
                                         R"("message":"Merged","method":"merge"}})"));
        // Cleared just before the merge, so that an exact count of one for each request means the
        // merge reloaded everything once and not twice.
        backend_.clear_requests();
        page->overview().merge().merge_pull_request();
        settle();
        // Every load of an opening ran again: the files on the Overview and the filter options
        // on the Changes tab too, which a refresh leaves out.
        for (const char* request : {"GET /github/pr/42", "GET /github/pr/42/commits",
                                    "GET /github/pr/42/checks", "GET /github/pr/42/conversation",
                                    "GET /github/pr/42/merge-readiness", "GET /github/pr/42/files",
                                    "POST /github/pr/filter-options"})
            EXPECT_EQ(count_requests(request), 1u) << request;
        EXPECT_EQ(page->active_tab(), c.tab);
        EXPECT_TRUE(page->details().has_value());
        EXPECT_FALSE(page->is_loading());
        // The cases without typed text check the opposite: the reload must not leave anything in
        // the draft.
        EXPECT_EQ(page->overview().conversation().comment_draft(), c.typed ? "Shipping it" : "");
        settle();
    }
}

TEST_F(PrLoadingTest, ACommitThatLeftTheListFallsBackToAllChangesWithItsFilesReloaded) {
    auto page = make_page();
    open(*page, 42);
    settle();
    const std::string sha = page->commits().front().sha;
    page->select_commit(sha);
    settle();
    EXPECT_EQ(files_queries().back(), "org=acme&repo=web&commitSha=" + sha);
    // The pull request was force-pushed: the selected commit is gone.
    test::PrFixtureOptions pushed = small_;
    // A different seed gives different commits under the same number, as a force-push would. Only
    // the commits answer is replaced, so the files served stay those of small_.
    pushed.seed = 77;
    pushed.number = 42;
    answer(42, "/commits", 200, test::generate_pr_fixture(pushed).commits);
    page->refresh();
    settle();
    EXPECT_FALSE(page->selected_commit_sha().has_value());
    // A query without commitSha asks for the files of all changes. Dropping the selection without
    // this request would leave the files of the missing commit on show.
    EXPECT_EQ(files_queries().back(), "org=acme&repo=web");
    EXPECT_EQ(page->files_by_path().size(), small_.files);

    // A failed commits load drops the selection the same way, with the files of all changes.
    page->select_commit(page->commits().front().sha);
    settle();
    answer(42, "/commits", 500, "");
    page->refresh();
    settle();
    EXPECT_FALSE(page->selected_commit_sha().has_value());
    EXPECT_EQ(page->commits_error(),
              "Couldn't load the commits. The server ran into a problem.\nHTTP 500 Internal Server Error");
    // The list is emptied by the failure, so there is nothing left in which the selected sha could
    // be found.
    EXPECT_TRUE(page->commits().empty());
    EXPECT_EQ(files_queries().back(), "org=acme&repo=web");
}

TEST_F(PrLoadingTest, OnlyTheLastOfTwoQuickCommitChoicesFillsTheFileList) {
    test::PrFixtureOptions one_file = small_;
    // The size of the list tells the two replies apart: one file for the second choice, the usual
    // number for the first.
    one_file.files = 1;
    auto page = make_page();
    open(*page, 42);
    settle();
    const std::string first = page->commits()[0].sha;
    const std::string second = page->commits()[1].sha;
    page->select_commit(first);
    // The first choice's reply is on its way back when the second choice is made.
    executor_.run_blocking_jobs();
    // The answer is changed after the first choice has already fetched its own. The first reply
    // therefore still carries the full list, and would show if it were taken.
    backend_.on("GET", "/github/pr/42/files", test::FakeReply(200, test::generate_pr_fixture(one_file).files));
    page->select_commit(second);
    settle();
    EXPECT_EQ(page->selected_commit_sha(), second);
    EXPECT_EQ(page->files_by_path().size(), 1u);
    EXPECT_FALSE(page->files_loading());
}

TEST_F(PrLoadingTest, ASupersededLoadClearsItsOwnFlagsSoLoadingEnds) {
    auto page = make_page();
    open(*page, 42);
    settle();
    // The overview's conversation load is replaced by one without the overview part (as a
    // review submission does), which then fails.
    page->load_conversation(true, "Refresh");
    EXPECT_TRUE(page->timeline_loading());
    answer(42, "/conversation", 502, "");
    page->load_conversation(false, "Refresh");
    settle();
    EXPECT_FALSE(page->timeline_loading());
    EXPECT_FALSE(page->conversation_loading());
    EXPECT_FALSE(page->review_comments_loading());
    EXPECT_EQ(page->review_comment_error(),
              "Couldn't load the conversation. The server ran into a problem.\nHTTP 502 Bad Gateway");
    // The error belongs to the parts the failed load was asked for; a timeline error here would
    // blame a section it did not load.
    EXPECT_FALSE(page->timeline_error().has_value()); // only the review comments were asked for
    EXPECT_FALSE(page->is_loading());
    // The kept lists stay on screen.
    EXPECT_EQ(page->issue_comments().size(), small_.issue_comments);
}

TEST_F(PrLoadingTest, ReopeningWhileLoadsRunLeavesNoFlagBehind) {
    auto page = make_page();
    open(*page, 42);
    page->set_active_tab(GithubPrTab::Changes);
    // This refresh starts while the loads of the opening are still running, and the two openings
    // after it replace both sets before a single reply has been delivered.
    page->refresh();
    open(*page, 7);
    open(*page, 42);
    settle();
    EXPECT_FALSE(page->is_loading());
    // The question about loading covers the active tab only, so a flag left behind by the other
    // tab shows up only after switching.
    page->set_active_tab(GithubPrTab::Overview);
    EXPECT_FALSE(page->is_loading());
}

TEST_F(PrLoadingTest, TheLoadingQueryAsksOnlyTheActiveTabsOwnLoads) {
    auto page = make_page();
    open(*page, 42);
    settle();
    answer(42, "/files", 200, R"({"files": []})");
    page->set_active_tab(GithubPrTab::Changes);
    // The request is left waiting until the settle() near the end, so the same running load is
    // asked about from both tabs.
    page->load_files();
    EXPECT_TRUE(page->is_loading());
    page->set_active_tab(GithubPrTab::Overview);
    EXPECT_FALSE(page->is_loading()); // the files do not count on the Overview
    page->load_conversation(true, "Refresh");
    EXPECT_TRUE(page->is_loading());
    settle();
    EXPECT_FALSE(page->is_loading());
}

TEST_F(PrLoadingTest, AConversationOfAnotherNodeLeavesTheReactionsButReplacesTheLists) {
    auto page = make_page();
    open(*page, 42);
    settle();
    // Kept for comparison: the reply below names another node and carries nine rockets, which
    // would replace these if the node were not checked.
    const auto reactions = page->details()->reactions;
    answer(42, "/conversation", 200,
           R"({"conversation": {"pull_request": {"node_id": "PR_other", "reactions": [)"
           R"({"content": "ROCKET", "count": 9, "viewer_has_reacted": true}]},)"
           R"( "issue_comments": [], "reviews": [], "review_comments": []}})");
    page->load_conversation(true, "Refresh");
    settle();
    EXPECT_EQ(page->details()->reactions, reactions);
    EXPECT_TRUE(page->issue_comments().empty());
}

TEST_F(PrLoadingTest, FailuresShowTheirTextAndAreReportedUnauthorisedAsExpected) {
    // Both failures are put in place before the page opens, because the loads start with the
    // opening.
    answer(42, "", 401, R"({"error":"Unauthorized"})");
    answer(42, "/checks", 500, R"({"error":"checks are down"})");
    auto page = make_page();
    open(*page, 42);
    settle();
    EXPECT_FALSE(page->details().has_value());
    EXPECT_TRUE(page->details_error().has_value());
    // The server's own error text is used when the body has one. With an empty body the page falls
    // back to "The server ran into a problem.", as the failed commits load shows.
    EXPECT_EQ(page->checks_error(), "Couldn't load the checks. checks are down.\nHTTP 500 Internal Server Error");
    EXPECT_FALSE(page->checks().has_value());
    EXPECT_FALSE(page->is_loading());
    const auto crumbs = reports_->messages("github.pr");
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Load PR details failed"), crumbs.end());
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Load PR checks failed"), crumbs.end());
    // The whole list is compared: the 401 is recorded as an expected error, while the 500 of the
    // checks is not among them.
    EXPECT_EQ(reports_->messages("app.expected_error"),
              std::vector<std::string>{"github.pr.details: unauthorized"});
}

TEST_F(PrLoadingTest, TabSwitchesReplaceTheRouteAndAreRecorded) {
    auto page = make_page();
    // The tab itself changes and is recorded, but without a pull request there is no path to go
    // to, so the route stays where it was.
    page->set_active_tab(GithubPrTab::Changes); // nothing on show: no route
    EXPECT_EQ(location(), "/git");
    EXPECT_EQ(page->active_tab(), GithubPrTab::Changes);
    EXPECT_EQ(reports_->messages("github.pr").back(), "Changed PR tab");
    open(*page, 42);
    settle();
    // Both switches below change the route but not the length of the history, so Back leaves the
    // pull request and does not step through its tabs.
    const auto history = stores_.get_or_default<navigation::NavigationHistory>().paths.size();
    page->switch_tab();
    EXPECT_EQ(location(), "/github/acme/web/pull/42/changes");
    page->switch_tab();
    EXPECT_EQ(location(), "/github/acme/web/pull/42");
    EXPECT_EQ(stores_.get_or_default<navigation::NavigationHistory>().paths.size(), history);
}

TEST_F(PrLoadingTest, TheSplitLayoutIsTakenFromTheSettingsWhenTheChangesTabIsShown) {
    config::AppSettings settings = stores_.get_or_default<config::AppSettings>();
    settings.split_diff_view = true;
    settings.hide_whitespace = true;
    // The settings must be in the stores before make_page(), since the checks right after it read
    // what the page took from them.
    stores_.set(settings);
    auto page = make_page();
    EXPECT_TRUE(page->split_diff_view());
    EXPECT_TRUE(page->hide_whitespace());
    PrOpenTarget files;
    // Opening straight on the files shows the Changes tab without a switch to it. The split layout
    // stays off until set_active_tab() comes back to that tab from the Overview.
    files.open_files = true;
    open(*page, 42, files);
    EXPECT_FALSE(page->split_diff_view()); // off until the tab is shown again
    page->set_active_tab(GithubPrTab::Overview);
    EXPECT_FALSE(page->split_diff_view());
    page->set_active_tab(GithubPrTab::Changes);
    EXPECT_TRUE(page->split_diff_view());
}

} // namespace
} // namespace nubex::workspace::github_pr_page
