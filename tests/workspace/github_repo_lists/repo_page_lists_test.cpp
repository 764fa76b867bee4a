// The repository page's issue and pull-request lists against the fake backend: which requests a
// load sends, how replies split into the state lists, the counts, pages, errors and loading
// marks, and what each filter change reloads.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "api/client.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "support/fake_backend.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"
#include "repo_lists_test_support.h"

namespace nubex::workspace::github_repo_page {
namespace {

using test::FakeReply;

// Runs the page without a window. SetUp registers the replies and builds the page but points it at
// no repository, so each test decides when the first load starts.
class RepoPageListsTest : public test::RepoListsBackendTest {
protected:
    void SetUp() override {
        RepoListsBackendTest::SetUp();
        // One closed issue for each reason. The single closed reply has to fill two lists: 2 and 5
        // go to Closed, 3 and 4 to Not Planned.
        serve_issues({test::issue_json(2, "closed", "completed"),
                      test::issue_json(3, "closed", "duplicate"), test::issue_json(4, "closed", "not_planned"),
                      test::issue_json(5, "closed", "reopened")});
        serve_pull_requests();
        page_ = std::make_unique<GithubRepoPage>(stores_, &platform_);
    }

    // The totals of 40 and 70 are far above the rows sent, which lets a test tell the server's
    // count from the number of loaded rows. The routes name no page, and the paging tests count on
    // them to answer pages 2 and 3 as well.
    void serve_issues(const std::vector<std::string>& closed) {
        backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                    FakeReply(200, test::issues_page({test::issue_json(1, "open")}, 40, 2)));
        backend_.on("GET", "/github/repos/octo/app/issues?state=closed",
                    FakeReply(200, test::issues_page(closed, 70, 3)));
    }
    // The totals 12, 30 and 5 add up to the 47 that the tests expect for the whole tab.
    void serve_pull_requests() {
        backend_.on("GET", "/github/repos/octo/app/pr?state=open",
                    FakeReply(200, test::prs_page({test::pr_json(10, "open")}, 12, 1)));
        backend_.on("GET", "/github/repos/octo/app/pr?state=merged",
                    FakeReply(200, test::prs_page({test::pr_json(11, "closed", true)}, 30, 2)));
        // The closed request may bring merged ones too: the row decides its list.
        backend_.on("GET", "/github/repos/octo/app/pr?state=closed",
                    FakeReply(200, test::prs_page({test::pr_json(12, "closed"), test::pr_json(13, "closed", true)},
                                                  5, 1)));
    }

    // Only Issues gets a target of its own; other tabs use the default target. The first load is
    // finished and its requests forgotten, so a test sees just the requests it causes itself.
    void open_app(RepoPageTab tab = RepoPageTab::Overview) {
        page_->set_repository("octo", "app", tab == RepoPageTab::Issues ? RepoPageTarget{RepoPageTarget::Kind::Issues, std::nullopt, std::nullopt}
                                                                        : RepoPageTarget{});
        settle();
        backend_.clear_requests();
    }
    RepoPageLists& lists() { return page_->lists(); }

    // "path?query" of the list requests that reached the backend, in order.
    std::vector<std::string> list_requests() const {
        std::vector<std::string> out;
        for (const auto& r : backend_.requests()) {
            // "/pr" also occurs in "/github/pr/filter-options", so the requests for the filter
            // suggestions are kept in the list too.
            if (r.path.find("/issues") == std::string::npos && r.path.find("/pr") == std::string::npos) continue;
            // The question mark is added even when there is no query, which is why the tests
            // expect "filter-options?" with nothing after it.
            out.push_back(r.path + "?" + r.query);
        }
        return out;
    }
    // The same, each kind's in its order: the pull requests', the filter options', the issues'
    // (the loads of the two tabs run side by side).
    std::vector<std::string> list_requests_by_kind() const {
        std::vector<std::string> out = list_requests();
        const auto kind = [](const std::string& r) {
            // "/pr?" is looked for with its question mark, so it finds the pull-request lists but
            // not the filter options, whose path goes on after "/pr".
            return r.find("/pr?") != std::string::npos ? 0 : r.find("filter-options") != std::string::npos ? 1 : 2;
        };
        // The sort has to be stable: it groups the kinds but must keep the order in which each
        // kind's requests were sent, as that order is what the tests check.
        std::stable_sort(out.begin(), out.end(),
                         [&](const std::string& a, const std::string& b) { return kind(a) < kind(b); });
        return out;
    }
    template <typename Delegate> static std::vector<std::uint64_t> numbers(const Delegate& d) {
        std::vector<std::uint64_t> out;
        // Reads the rows that the search has left, in the order shown, and not all the loaded
        // ones.
        for (const auto& row : d.matched_items()) out.push_back(row->number);
        return out;
    }

    std::unique_ptr<GithubRepoPage> page_;
};

TEST_F(RepoPageListsTest, OpeningARepositoryLoadsEveryStateAndSplitsRowsByTheirOwnState) {
    page_->set_repository("octo", "app", {});
    // The marks are set by the call itself, before the executor has run anything, so the page can
    // show that it is loading at once.
    EXPECT_TRUE(lists().issues_loading());
    EXPECT_TRUE(lists().pull_requests_loading());
    settle();
    EXPECT_FALSE(lists().issues_loading());
    EXPECT_FALSE(lists().pull_requests_loading());
    EXPECT_EQ(lists().pull_requests_error(), std::nullopt);
    EXPECT_EQ(lists().issues_error(), std::nullopt);

    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::Open)), (std::vector<std::uint64_t>{1}));
    // Completed, reopened-but-closed and no reason are Closed; duplicates and not planned are not.
    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::Closed)), (std::vector<std::uint64_t>{2, 5}));
    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::NotPlanned)), (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(numbers(lists().pr_delegate(PrListTab::Open)), (std::vector<std::uint64_t>{10}));
    // 13 came with the closed reply but has a merge time, so it joins 11 from the merged reply and
    // is missing from Closed below.
    EXPECT_EQ(numbers(lists().pr_delegate(PrListTab::Merged)), (std::vector<std::uint64_t>{11, 13}));
    EXPECT_EQ(numbers(lists().pr_delegate(PrListTab::Closed)), (std::vector<std::uint64_t>{12}));

    // The tab bar shows the server's totals; Not Planned has no count of its own.
    EXPECT_EQ(lists().issue_count(), 110u);
    EXPECT_EQ(lists().pull_request_count(), 47u);
    EXPECT_EQ(lists().issue_tab_count(IssueStateTab::Closed), 70u);
    EXPECT_EQ(lists().issue_tab_count(IssueStateTab::NotPlanned), std::nullopt);
    // Index 1 is the closed request. Paging is kept for each request, so there is no entry of its
    // own for Not Planned.
    EXPECT_EQ(lists().issue_pages()[1].total_pages, 3u);
    // The first row of each list is highlighted.
    EXPECT_EQ(lists().issue_list(IssueStateTab::Closed).selected_index(), 0);
}

TEST_F(RepoPageListsTest, RequestsCarryTheFiltersInTheirFixedOrder) {
    open_app();
    lists().set_pr_filter_input(FilterKind::Labels, "bug");
    // A typed value becomes a filter only when it is submitted, while a picked suggestion counts
    // at once.
    lists().submit_pr_filter_input(FilterKind::Labels);
    lists().pick_pr_suggestion(FilterKind::Authors, "@me");
    lists().pick_pr_suggestion(FilterKind::RequestedReviewers, "ada");
    lists().set_pr_review_status(api::PullRequestReviewStatusFilter::None);
    lists().set_include_drafts(false);
    lists().set_pr_base_branch(std::string("  main "));
    lists().set_pr_sort(api::PullRequestSortOrder::CreatedAsc);
    backend_.clear_requests();
    // Each change above asked for a reload, but nothing ran in between. The older loads are
    // superseded, so a single set of three requests goes out, carrying all the filters.
    settle();
    // The query keeps one order: labels, authors, reviewers, review status, drafts, base, sort,
    // then state and page. "@me" is percent-encoded and the base is sent without its spaces.
    EXPECT_EQ(list_requests(),
              (std::vector<std::string>{
                  "/github/repos/octo/app/pr?label=bug&author=%40me&requested_reviewer=ada&review_status=none&"
                  "include_drafts=false&base=main&sort=created_asc&state=open&page=1",
                  "/github/repos/octo/app/pr?label=bug&author=%40me&requested_reviewer=ada&review_status=none&"
                  "include_drafts=false&base=main&sort=created_asc&state=merged&page=1",
                  "/github/repos/octo/app/pr?label=bug&author=%40me&requested_reviewer=ada&review_status=none&"
                  "include_drafts=false&base=main&sort=created_asc&state=closed&page=1"}));

    lists().pick_issue_suggestion(FilterKind::Assignees, "mona");
    // UpdatedDesc is the default sort and is left out of the query, so the requests below carry
    // the assignee alone.
    lists().set_issue_sort(api::PullRequestSortOrder::UpdatedDesc);
    backend_.clear_requests();
    settle();
    EXPECT_EQ(list_requests(), (std::vector<std::string>{"/github/repos/octo/app/issues?assignee=mona&state=open&page=1",
                                                         "/github/repos/octo/app/issues?assignee=mona&state=closed&page=1"}));
}

TEST_F(RepoPageListsTest, LoadingMarksNeverStaySet) {
    // A blank repository name starts nothing and marks nothing.
    page_->set_repository("octo", "  ", {});
    EXPECT_FALSE(lists().issues_loading());
    EXPECT_FALSE(lists().pull_requests_loading());
    settle();
    EXPECT_TRUE(list_requests().empty());
    // Asking for a load directly must not set a mark either: with no repository to ask about, no
    // reply would come to clear it.
    lists().load_issues();
    lists().load_pull_requests();
    EXPECT_FALSE(lists().issues_loading());

    // Pages chosen one after the other: the older loads are superseded; once the last one
    // applies nothing is loading and its page is shown.
    open_app(RepoPageTab::Issues);
    // Only page 3 answers with issue 77. Page 2 would bring issue 1 from the general route, so the
    // row shown at the end tells which load was applied.
    backend_.on("GET", "/github/repos/octo/app/issues?state=open&page=3",
                FakeReply(200, test::issues_page({test::issue_json(77, "open")}, 40, 3)));
    lists().go_to_issue_page(2);
    lists().go_to_issue_page(3);
    lists().go_to_pr_page(2);
    lists().go_to_pr_page(1);
    EXPECT_TRUE(lists().issues_loading());
    settle();
    EXPECT_FALSE(lists().issues_loading());
    EXPECT_FALSE(lists().pull_requests_loading());
    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::Open)), (std::vector<std::uint64_t>{77}));

    // Re-pointing the page at a repository with a blank name while loads run clears the marks.
    lists().load_issues();
    lists().load_pull_requests();
    // The loads above are still waiting. The marks must go with this call, and the settle below
    // shows that nothing left over from those loads sets them again.
    page_->set_repository("", "app", {});
    EXPECT_FALSE(lists().issues_loading());
    EXPECT_FALSE(lists().pull_requests_loading());
    settle();
    EXPECT_FALSE(lists().issues_loading());
    EXPECT_FALSE(lists().pull_requests_loading());
}

TEST_F(RepoPageListsTest, AFailedStateShowsNoTotalOfAnEarlierLoadAndTheFirstErrorWins) {
    open_app();
    lists().set_issue_state_tab(1);
    lists().go_to_issue_page(2);
    settle();
    // Page 2 of the 3 that the closed reply reported. The test starts from a known page and total
    // so that it can see them disappear.
    ASSERT_EQ(lists().issue_pagination(), (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
    // The failures are crossed on purpose: the pull requests fail with 401 first and 404 later,
    // the issues the other way round. Whichever kind comes first in request order must be the one
    // reported.
    backend_.on("GET", "/github/repos/octo/app/pr?state=open", FakeReply(401, "{}"));
    backend_.on("GET", "/github/repos/octo/app/pr?state=closed", FakeReply(404, "{}"));
    backend_.on("GET", "/github/repos/octo/app/issues?state=open", FakeReply(404, "{}"));
    backend_.on("GET", "/github/repos/octo/app/issues?state=closed", FakeReply(401, "{}"));
    lists().load_pull_requests();
    lists().load_issues();
    settle();
    EXPECT_EQ(lists().pull_requests_error()->text, "Couldn't load the pull requests. Your session has ended. Sign in again.");
    // The open issues failed with 404 before the closed ones failed with 401, so the 404 is what
    // the page tells.
    EXPECT_EQ(lists().issues_error(), (FailureText{"Couldn't load the issues. GitHub did not give access to this.", "HTTP 404 Not Found"}));
    EXPECT_TRUE(lists().pr_delegate(PrListTab::Open).items().empty());
    // 13 was listed here by the first load, but it came with the closed reply, which has now
    // failed. Only the row of the merged reply is left.
    EXPECT_EQ(numbers(lists().pr_delegate(PrListTab::Merged)), (std::vector<std::uint64_t>{11}));
    // Only what this load's replies said is shown: the failed states have no total.
    EXPECT_EQ(lists().pr_total_counts()[0], std::nullopt);
    EXPECT_EQ(lists().pr_total_counts()[1], 30u);
    EXPECT_EQ(lists().pr_total_counts()[2], std::nullopt);
    // Neither has its tab: no number stands for what could not be loaded.
    EXPECT_EQ(lists().pr_tab_count(PrListTab::Open), std::nullopt);
    // One missing state is enough to leave the whole sum out; the 30 merged ones alone would look
    // like the total.
    EXPECT_EQ(lists().pull_request_count(), std::nullopt);
    // Nor a page count: the page selector goes, and the page asked for is asked for again.
    EXPECT_EQ(lists().issue_pagination(), std::nullopt);
    EXPECT_EQ(lists().pr_pages()[1].total_pages, 2u);
    // A failed state goes back to one page in the stored paging, while the merged state keeps the
    // 2 from its reply.
    EXPECT_EQ(lists().pr_pages()[2].total_pages, 1u);
    serve_issues({});
    backend_.clear_requests();
    lists().load_issues();
    settle();
    // The closed request still asks for page 2, so a failure does not lose the user's place, and
    // once a reply brings the total back the selector shows 2 of 3 again.
    EXPECT_EQ(list_requests(), (std::vector<std::string>{"/github/repos/octo/app/issues?state=open&page=1",
                                                         "/github/repos/octo/app/issues?state=closed&page=2"}));
    EXPECT_EQ(lists().issue_pagination(), (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
    // The next load clears the error as it starts.
    lists().load_issues();
    EXPECT_EQ(lists().issues_error(), std::nullopt);
    settle();
}

TEST_F(RepoPageListsTest, FilterChangesReloadFromThePageOneAsEachTabRules) {
    open_app();
    lists().go_to_pr_page(2);
    lists().set_issue_state_tab(2); // Not Planned pages with the closed request
    // The page goes to the request behind the tab on show. Not Planned shares the closed request,
    // so its entry becomes 3 and the open one stays at 1.
    lists().go_to_issue_page(3);
    settle();
    EXPECT_EQ(lists().issue_pages()[0].page, 1u);
    EXPECT_EQ(lists().issue_pages()[1].page, 3u);
    EXPECT_EQ(lists().pr_pages()[0].page, 2u);

    // Issues: a value already chosen (other case) still empties the input and reloads.
    lists().pick_issue_suggestion(FilterKind::Labels, "Bug");
    settle();
    lists().set_issue_filter_input(FilterKind::Labels, "bug");
    backend_.clear_requests();
    lists().submit_issue_filter_input(FilterKind::Labels);
    EXPECT_EQ(lists().issue_filter_input(FilterKind::Labels), "");
    // The page is back at 1 before the reload has run, because page 3 of the old result may not
    // exist in the new one.
    EXPECT_EQ(lists().issue_pages()[1].page, 1u);
    settle();
    // Two requests make one load of the issues, the open and the closed one.
    EXPECT_EQ(list_requests().size(), 2u);
    // The value chosen first keeps its spelling; "bug" neither replaces "Bug" nor joins it.
    EXPECT_EQ(lists().issue_filters().labels, (std::vector<std::string>{"Bug"}));

    // Pull requests: the same value keeps the typed text and sends nothing.
    lists().pick_pr_suggestion(FilterKind::Labels, "Bug");
    settle();
    lists().set_pr_filter_input(FilterKind::Labels, "bug");
    backend_.clear_requests();
    lists().submit_pr_filter_input(FilterKind::Labels);
    // These three set what already holds: the default sort, a blank base that counts as none, and
    // the default review status. No request may follow from them.
    lists().set_pr_sort(api::PullRequestSortOrder::UpdatedDesc);
    lists().set_pr_base_branch(std::string("   "));
    lists().set_pr_review_status(api::PullRequestReviewStatusFilter::Any);
    settle();
    EXPECT_EQ(lists().pr_filter_input(FilterKind::Labels), "bug");
    EXPECT_TRUE(list_requests().empty());

    // The issue sort reloads even when unchanged.
    lists().set_issue_sort(api::PullRequestSortOrder::UpdatedDesc);
    settle();
    EXPECT_EQ(list_requests().size(), 2u);

    // Removing a chip in another case removes the stored value.
    backend_.clear_requests();
    lists().remove_pr_filter_value(FilterKind::Labels, "BUG");
    EXPECT_TRUE(lists().pr_filters().labels.empty());
    // The label is gone by now, so this removal finds nothing to take out.
    lists().remove_pr_filter_value(FilterKind::Labels, "BUG");
    settle();
    // Three requests are one load of the pull requests: open, merged and closed.
    EXPECT_EQ(list_requests().size(), 3u);
}

TEST_F(RepoPageListsTest, ClearPutsTheDefaultsBackAndKeepsTypedText) {
    open_app();
    // Text that was typed but not submitted is no filter yet, so Clear neither counts it nor
    // removes it.
    lists().set_pr_filter_input(FilterKind::Authors, "half-typed");
    lists().set_include_drafts(false);
    settle();
    EXPECT_TRUE(lists().can_clear_pr_filters());
    backend_.clear_requests();
    lists().clear_pr_filters();
    EXPECT_TRUE(lists().pr_filters().include_drafts);
    EXPECT_EQ(lists().pr_filter_input(FilterKind::Authors), "half-typed");
    // Checked before settle: the button's state follows from the filters themselves and does not
    // wait for the reload.
    EXPECT_FALSE(lists().can_clear_pr_filters());
    settle();
    EXPECT_EQ(list_requests().size(), 3u);
    // Nothing active: "Clear" does nothing.
    backend_.clear_requests();
    lists().clear_pr_filters();
    settle();
    EXPECT_TRUE(list_requests().empty());

    lists().set_issue_sort(api::PullRequestSortOrder::CommentsDesc);
    lists().pick_issue_suggestion(FilterKind::Authors, "mona");
    // Both a sort other than the default and a chosen author are set here, and the clear below has
    // to undo the two together.
    EXPECT_TRUE(lists().can_clear_issue_filters());
    lists().clear_issue_filters();
    EXPECT_EQ(lists().issue_filters().sort, api::PullRequestSortOrder::UpdatedDesc);
    EXPECT_TRUE(lists().issue_filters().authors.empty());
    settle();
}

TEST_F(RepoPageListsTest, SearchNarrowsLoadedRowsAndHidesThePageSelector) {
    open_app();
    ASSERT_TRUE(lists().issue_pagination().has_value());
    EXPECT_EQ(*lists().issue_pagination(), (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    // Spaces alone are no search: the page selector stays and the tab still shows the server's
    // total of 40.
    lists().set_issue_search_text("   ");
    EXPECT_TRUE(lists().issue_pagination().has_value());
    EXPECT_EQ(lists().issue_tab_count(IssueStateTab::Open), 40u);
    // Trimmed and with case ignored, this matches the title "Issue 5" and no other row.
    lists().set_issue_search_text(" issue 5 ");
    EXPECT_FALSE(lists().issue_pagination().has_value());
    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::Closed)), (std::vector<std::uint64_t>{5}));
    // During a search the tab counts the loaded rows that match, here 1, in place of the server's
    // 70.
    EXPECT_EQ(lists().issue_tab_count(IssueStateTab::Closed), 1u);
    EXPECT_EQ(lists().issue_tab_count(IssueStateTab::Open), 0u);
    // New rows are matched against the kept search text.
    lists().load_issues();
    settle();
    EXPECT_EQ(numbers(lists().issue_delegate(IssueStateTab::Closed)), (std::vector<std::uint64_t>{5}));
}

TEST_F(RepoPageListsTest, AnOutageShowsInTheListsOnceAndARefreshReloadsEveryPartThatFailed) {
    for (const char* state : {"open", "closed"})
        backend_.on("GET", std::string("/github/repos/octo/app/issues?state=") + state, FakeReply(500, "{}"));
    for (const char* state : {"open", "merged", "closed"})
        backend_.on("GET", std::string("/github/repos/octo/app/pr?state=") + state, FakeReply(500, "{}"));
    // The suggestions fail with the same status as the lists, which is what allows both to be told
    // in one sentence.
    backend_.on("POST", "/github/pr/filter-options", FakeReply(500, "{}"));
    open_app(RepoPageTab::Issues);

    // Each list says why it is empty, the filter suggestions' failure said with it once; the
    // empty text is for a load that found nothing.
    const FailureText issues{"Couldn't load the issues and the filter suggestions. The server ran into a problem.",
                             "HTTP 500 Internal Server Error"};
    for (auto tab : {IssueStateTab::Open, IssueStateTab::Closed, IssueStateTab::NotPlanned})
        EXPECT_EQ(lists().issue_delegate(tab).failure(), issues);
    // The lists already mention the suggestions, so the filter panel stays silent and the failure
    // is not shown twice.
    EXPECT_EQ(lists().issue_filter_panel_failure(), std::nullopt);
    EXPECT_EQ(lists().pr_delegate(PrListTab::Merged).failure()->text,
              "Couldn't load the pull requests and the filter suggestions. The server ran into a problem.");

    // The backend is back: a refresh on the Issues tab reloads the pull requests and the
    // suggestions too, and every success clears its failure.
    serve_issues({test::issue_json(2, "closed", "completed")});
    serve_pull_requests();
    backend_.on("POST", "/github/pr/filter-options",
                FakeReply(200, R"({"options":{"labels":[{"name":"bug"}],"authors":[],"assignees":[]}})"));
    // Called while the Issues tab was the one opened, so the pull requests checked below can
    // recover only if a refresh reaches past the tab on show.
    page_->refresh_repository();
    settle();
    EXPECT_EQ(lists().issues_error(), std::nullopt);
    EXPECT_EQ(lists().pull_requests_error(), std::nullopt);
    EXPECT_EQ(lists().filter_options_error(), std::nullopt);
    EXPECT_EQ(lists().issue_delegate(IssueStateTab::Open).failure(), std::nullopt);
    EXPECT_EQ(lists().pr_delegate(PrListTab::Open).failure(), std::nullopt);
    EXPECT_EQ(lists().filter_options().labels.size(), 1u);
    EXPECT_EQ(numbers(lists().pr_delegate(PrListTab::Merged)), (std::vector<std::uint64_t>{11, 13}));

    // Failures with different reasons are said apart, each where it belongs.
    backend_.on("POST", "/github/pr/filter-options", FakeReply(503, "{}"));
    // 422 and 503 lead to different messages, so the two failures can no longer share one
    // sentence.
    backend_.on("GET", "/github/repos/octo/app/issues?state=open", FakeReply(422, "{}"));
    lists().load_filter_options();
    lists().load_issues();
    settle();
    EXPECT_EQ(lists().issue_delegate(IssueStateTab::Open).failure()->text,
              "Couldn't load the issues. The server turned the request down.");
    // The closed request succeeded. A failure belongs to the state whose request failed, so this
    // list shows none.
    EXPECT_EQ(lists().issue_delegate(IssueStateTab::Closed).failure(), std::nullopt);
    // With the reasons apart, the lists speak for the issues only, and the failure of the
    // suggestions moves to the filter panel.
    ASSERT_TRUE(lists().issue_filter_panel_failure());
    EXPECT_EQ(lists().issue_filter_panel_failure()->text,
              "Couldn't load the filter suggestions. The server ran into a problem.");
}

TEST_F(RepoPageListsTest, ARefreshDuringAnOutageOnAnotherTabLeavesNoListPagerOrTotalOfTheLoadBefore) {
    // Three pages instead of the fixture's one, so that page 2 exists and the page selector is
    // there to be lost.
    backend_.on("GET", "/github/repos/octo/app/pr?state=open",
                FakeReply(200, test::prs_page({test::pr_json(10, "open")}, 12, 3)));
    open_app(RepoPageTab::PullRequests);
    lists().go_to_pr_page(2);
    settle();
    ASSERT_EQ(lists().pull_request_count(), 47u);
    ASSERT_EQ(lists().issue_count(), 110u);
    ASSERT_TRUE(lists().pr_pagination());
    // The refresh is made from a tab that shows neither list, so the reloads cannot depend on a
    // list being visible.
    page_->select_tab(RepoPageTab::Code);
    settle();

    fail_every_route(500);
    backend_.clear_requests();
    page_->refresh_repository();
    settle();
    // Both lists asked again (the pull requests on the page shown), and say why they are empty.
    EXPECT_EQ(list_requests_by_kind(), (std::vector<std::string>{"/github/repos/octo/app/pr?state=open&page=2",
                                                                 "/github/repos/octo/app/pr?state=merged&page=1",
                                                                 "/github/repos/octo/app/pr?state=closed&page=1",
                                                                 "/github/pr/filter-options?",
                                                                 "/github/repos/octo/app/issues?state=open&page=1",
                                                                 "/github/repos/octo/app/issues?state=closed&page=1"}));
    EXPECT_EQ(lists().pull_request_count(), std::nullopt);
    EXPECT_EQ(lists().issue_count(), std::nullopt);
    EXPECT_EQ(lists().pr_pagination(), std::nullopt);
    for (auto tab : {PrListTab::Open, PrListTab::Merged, PrListTab::Closed}) {
        EXPECT_TRUE(lists().pr_delegate(tab).failure());
        // The rows of the earlier load must go too, or they would pass for current ones beside the
        // failure.
        EXPECT_EQ(lists().pr_delegate(tab).items_count(), 0u);
    }
    for (auto tab : {IssueStateTab::Open, IssueStateTab::Closed, IssueStateTab::NotPlanned}) {
        EXPECT_TRUE(lists().issue_delegate(tab).failure());
        EXPECT_EQ(lists().issue_delegate(tab).items_count(), 0u);
    }
    EXPECT_TRUE(lists().filter_options_error());
}

TEST_F(RepoPageListsTest, AnotherRepositoryStartsEveryFilterSearchAndInputOverAndAsksWithoutThem) {
    open_app();
    // Every filter of both tabs away from its default, and text left in every input.
    const std::vector<std::string> values{"bug", "mona", "ada", "bob"};
    for (const FilterKind kind : ISSUE_FILTER_KINDS) {
        lists().pick_issue_suggestion(kind, values[static_cast<std::size_t>(kind)]);
        lists().set_issue_filter_input(kind, "typed");
    }
    lists().set_issue_sort(api::PullRequestSortOrder::CommentsDesc);
    for (const FilterKind kind : PR_FILTER_KINDS) {
        lists().pick_pr_suggestion(kind, values[static_cast<std::size_t>(kind)]);
        lists().set_pr_filter_input(kind, "typed");
    }
    lists().set_pr_review_status(api::PullRequestReviewStatusFilter::Approved);
    lists().set_include_drafts(false);
    lists().set_pr_base_branch(std::string("main"));
    lists().set_pr_sort(api::PullRequestSortOrder::CreatedAsc);
    lists().set_pr_list_tab(1);
    lists().set_pr_search_text("fix");
    lists().set_issue_search_text("crash");
    settle();
    // Makes sure that the filters were really set; otherwise the checks after the switch would
    // pass without a reset.
    ASSERT_TRUE(lists().can_clear_issue_filters());
    ASSERT_EQ(lists().pr_filters().labels, (std::vector<std::string>{"bug"}));
    backend_.clear_requests();

    // The checks up to the next settle run before any reply, so the reset has to be done by this
    // call and not by the load that follows it.
    page_->set_repository("octo", "other", {});
    EXPECT_EQ(lists().issue_filters().labels, std::vector<std::string>{});
    EXPECT_EQ(lists().issue_filters().authors, std::vector<std::string>{});
    EXPECT_EQ(lists().issue_filters().assignees, std::vector<std::string>{});
    EXPECT_EQ(lists().issue_filters().sort, api::PullRequestSortOrder::UpdatedDesc);
    EXPECT_FALSE(lists().can_clear_issue_filters());
    // Compared as a whole with a fresh set of filters, so the sort, base, drafts and review status
    // are covered along with the lists.
    EXPECT_EQ(lists().pr_filters(), api::GithubPullRequestSearchFilters{});
    EXPECT_FALSE(lists().can_clear_pr_filters());
    for (const FilterKind kind : ISSUE_FILTER_KINDS) EXPECT_EQ(lists().issue_filter_input(kind), "");
    for (const FilterKind kind : PR_FILTER_KINDS) EXPECT_EQ(lists().pr_filter_input(kind), "");
    // A search typed for one repository does not hide the next one's rows either.
    EXPECT_EQ(lists().pr_search_text(), "");
    EXPECT_EQ(lists().issue_search_text(), "");
    for (auto tab : {PrListTab::Open, PrListTab::Merged, PrListTab::Closed})
        EXPECT_EQ(lists().pr_delegate(tab).query(), "");
    for (auto tab : {IssueStateTab::Open, IssueStateTab::Closed, IssueStateTab::NotPlanned})
        EXPECT_EQ(lists().issue_delegate(tab).query(), "");
    EXPECT_EQ(lists().pr_list_tab(), PrListTab::Open);
    // The rows and totals of the repository before must not stay on show under the new name while
    // its load is still waiting.
    EXPECT_TRUE(lists().pr_delegate(PrListTab::Merged).items().empty());
    EXPECT_EQ(lists().pr_total_counts()[1], std::nullopt);
    settle();
    EXPECT_FALSE(lists().pull_requests_loading());
    // The next repository is asked for with no filter at all.
    EXPECT_EQ(list_requests_by_kind(), (std::vector<std::string>{"/github/repos/octo/other/pr?state=open&page=1",
                                                         "/github/repos/octo/other/pr?state=merged&page=1",
                                                         "/github/repos/octo/other/pr?state=closed&page=1",
                                                         "/github/pr/filter-options?",
                                                         "/github/repos/octo/other/issues?state=open&page=1",
                                                         "/github/repos/octo/other/issues?state=closed&page=1"}));
}

// What a list shows besides its filters starts over in the next repository too, on both tabs:
// the state tab, the page, the highlighted row. The next repository opens on its open items,
// first page, asked for as such.
TEST_F(RepoPageListsTest, EveryPieceOfListStateStartsOverInTheNextRepository) {
    // One case moves one piece of state away from its default and tells whether it is back there.
    // The cases run one at a time, so a failure names the piece that was kept.
    struct Case {
        const char* name;
        std::function<void(RepoPageLists&)> change;
        std::function<bool(const RepoPageLists&)> at_default;
    };
    const Case cases[] = {
        {"issue state tab Closed", [](RepoPageLists& l) { l.set_issue_state_tab(1); },
         [](const RepoPageLists& l) { return l.issue_state_tab() == IssueStateTab::Open; }},
        {"issue state tab Not Planned", [](RepoPageLists& l) { l.set_issue_state_tab(2); },
         [](const RepoPageLists& l) { return l.issue_state_tab() == IssueStateTab::Open; }},
        {"pull-request state tab Merged", [](RepoPageLists& l) { l.set_pr_list_tab(1); },
         [](const RepoPageLists& l) { return l.pr_list_tab() == PrListTab::Open; }},
        {"pull-request state tab Closed", [](RepoPageLists& l) { l.set_pr_list_tab(2); },
         [](const RepoPageLists& l) { return l.pr_list_tab() == PrListTab::Open; }},
        {"closed issues on page 3",
         [](RepoPageLists& l) {
             l.set_issue_state_tab(2);
             l.go_to_issue_page(3);
         },
         [](const RepoPageLists& l) {
             // The page selector must be gone as well, because its page count belonged to the
             // repository before. Entry 1 is the closed request, which Not Planned pages with.
             return l.issue_pages()[1].page == 1 && !l.issue_pagination();
         }},
        {"merged pull requests on page 2",
         [](RepoPageLists& l) {
             l.set_pr_list_tab(1);
             l.go_to_pr_page(2);
         },
         [](const RepoPageLists& l) { return l.pr_pages()[1].page == 1 && !l.pr_pagination(); }},
        {"a highlighted closed issue",
         [](RepoPageLists& l) { l.issue_list(IssueStateTab::Closed).select_index(1); },
         [](const RepoPageLists& l) {
             return !l.issue_list(IssueStateTab::Closed).selected_index();
         }},
        {"a highlighted merged pull request",
         [](RepoPageLists& l) { l.pr_list(PrListTab::Merged).select_index(1); },
         [](const RepoPageLists& l) { return !l.pr_list(PrListTab::Merged).selected_index(); }},
        {"an issue search", [](RepoPageLists& l) { l.set_issue_search_text("crash"); },
         [](const RepoPageLists& l) { return l.issue_search_text().empty(); }},
        {"a pull-request search", [](RepoPageLists& l) { l.set_pr_search_text("fix"); },
         [](const RepoPageLists& l) { return l.pr_search_text().empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended in octo/other, so this brings the page back to octo/app with its
        // rows loaded.
        open_app();
        c.change(lists());
        settle();
        // Guards the test itself: a change that did nothing would make the checks below pass for
        // the wrong reason.
        ASSERT_FALSE(c.at_default(lists())) << "the change did not take";
        backend_.clear_requests();
        page_->set_repository("octo", "other", {});
        EXPECT_TRUE(c.at_default(lists()));
        settle();
        // Asked a second time because a late reply or a load of the new repository could bring the
        // old state back.
        EXPECT_TRUE(c.at_default(lists()));
        EXPECT_EQ(list_requests_by_kind(), (std::vector<std::string>{
                                       "/github/repos/octo/other/pr?state=open&page=1",
                                       "/github/repos/octo/other/pr?state=merged&page=1",
                                       "/github/repos/octo/other/pr?state=closed&page=1",
                                       "/github/pr/filter-options?",
                                       "/github/repos/octo/other/issues?state=open&page=1",
                                       "/github/repos/octo/other/issues?state=closed&page=1"}));
    }
}

TEST_F(RepoPageListsTest, AConfirmedPullRequestOpensWithThisRepositoryAsItsOrigin) {
    api::User user;
    user.id = "usr_ada";
    user.github_login = "ada";
    auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
    github_pr_page::GithubPrDetailsPage pull_request_page(stores_, platform_);
    // The details page is handed over through the stores, where the lists can find it when a row
    // is confirmed. The repository page was built in SetUp, before this handle existed.
    stores_.set(GithubPrDetailsPageHandle{&pull_request_page});
    open_app();
    // Row 0 of the open list is pull request 10, the number the location below ends in.
    lists().pr_list(PrListTab::Open).click_row(0, false);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/app/pull/10");
    EXPECT_EQ(pull_request_page.origin_ref(), (github_pr_page::GithubPrRef{"octo", "app"}));
}

// A state's list shows its rows as soon as the reply it waits for is in, not once the replies of
// the other states have come too; the requests still go one after another. A newer load drops
// what the older one had not asked yet.
TEST_F(RepoPageListsTest, EachStatesListShowsOnceItsOwnReplyIsIn) {
    open_app();
    // Describes one tab by functions over list indexes, so the same steps can check the issues and
    // the pull requests though their delegates differ in type.
    struct Tab {
        const char* name;
        std::function<void()> load;
        std::function<bool(std::size_t)> loading;         // a list of the tab, in state order
        std::function<std::size_t(std::size_t)> rows;     // its rows
        // After each reply, in request order: which lists still wait (in state order).
        std::vector<std::vector<bool>> waiting;
        std::vector<std::string> requests;
    };
    // The issues need two replies for three lists: the first frees Open, the second frees Closed
    // and Not Planned together. Each of the three pull-request replies frees one list. The index
    // is cast to the tab's enum, so the columns follow the order of its values.
    const Tab tabs[] = {
        {"issues", [this] { lists().load_issues(); },
         [this](std::size_t i) { return lists().issue_delegate(static_cast<IssueStateTab>(i)).loading(); },
         [this](std::size_t i) { return lists().issue_delegate(static_cast<IssueStateTab>(i)).items().size(); },
         {{false, true, true}, {false, false, false}},
         {"/github/repos/octo/app/issues?state=open&page=1", "/github/repos/octo/app/issues?state=closed&page=1"}},
        {"pull requests", [this] { lists().load_pull_requests(); },
         [this](std::size_t i) { return lists().pr_delegate(static_cast<PrListTab>(i)).loading(); },
         [this](std::size_t i) { return lists().pr_delegate(static_cast<PrListTab>(i)).items().size(); },
         {{false, true, true}, {false, false, true}, {false, false, false}},
         {"/github/repos/octo/app/pr?state=open&page=1", "/github/repos/octo/app/pr?state=merged&page=1",
          "/github/repos/octo/app/pr?state=closed&page=1"}},
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.name);
        backend_.clear_requests();
        tab.load();
        for (std::size_t reply = 0; reply < tab.waiting.size(); ++reply) {
            SCOPED_TRACE("after reply " + std::to_string(reply + 1));
            // One request reaches the backend and its reply comes back to the page.
            executor_.run_blocking_jobs();
            executor_.run_frame();
            // After the first reply only one request may have gone out, after the second two, and
            // so on; a request sent early would show up here as an extra entry.
            EXPECT_EQ(list_requests(), std::vector<std::string>(tab.requests.begin(),
                                                                 tab.requests.begin() + static_cast<long>(reply) + 1));
            for (std::size_t list = 0; list < tab.waiting[reply].size(); ++list) {
                SCOPED_TRACE("list " + std::to_string(list));
                EXPECT_EQ(tab.loading(list), tab.waiting[reply][list]);
                if (!tab.waiting[reply][list]) {
                    // The fixture's replies hold at least one row for each list, so a list that
                    // stops waiting must have something to show.
                    EXPECT_GT(tab.rows(list), 0u);
                }
            }
        }
        settle();
        EXPECT_EQ(list_requests(), tab.requests);

        // A load started after the first reply of another: the older one asks nothing more.
        backend_.clear_requests();
        tab.load();
        executor_.run_blocking_jobs();
        executor_.run_frame();
        // Starts while the older load has its first reply in and its second request still unsent,
        // which is the moment when it has to stop.
        tab.load();
        settle();
        // One request from the older load, then the full set of the newer one. For the issues that
        // is open, open, closed.
        std::vector<std::string> expected{tab.requests.front()};
        expected.insert(expected.end(), tab.requests.begin(), tab.requests.end());
        EXPECT_EQ(list_requests(), expected);
        // No list may be left waiting for a reply that the dropped load was never going to ask
        // for.
        for (std::size_t list = 0; list < tab.waiting.front().size(); ++list)
            EXPECT_FALSE(tab.loading(list));
    }
}

} // namespace
} // namespace nubex::workspace::github_repo_page
