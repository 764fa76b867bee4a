// The home page's model against the fake backend: refreshes, saved tabs and their storage,
// notification and repository actions, sign-out, and the palette.

#include <QCoreApplication>

#include "home_test_support.h"
#include "api/records/pull_requests.h"
#include "workspace/git_page/git_page.h"
#include "workspace/services/notices.h"
#include "workspace/services/notification_poll.h"
#include "workspace/services/workspace_api.h"
#include "ui/variable_list.h"
#include "workspace/config/config.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"
#include "workspace/github_page/repository_list.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;
using Kind = ui::VariableListEvent::Kind;

// The label filter repeats the tab's name, so two test tabs differ in their filters as well as in
// their ids. It is read back from tab.name because the name parameter has already been moved from.
GithubHomePullRequestTab make_tab(std::string id, std::string name) {
    GithubHomePullRequestTab tab{std::move(id), std::move(name), {}};
    tab.filters.labels = {tab.name};
    return tab;
}

std::vector<std::string> tab_ids(const GithubPage& page) {
    std::vector<std::string> out;
    for (const auto& entry : page.pull_request_tabs()) out.push_back(entry.tab.id);
    return out;
}

// Reads through a database connection of its own, so it shows what reached storage and not what
// the page holds in memory. A database that does not open gives an empty list, the same answer as
// no stored tabs.
std::vector<std::string> stored_tab_ids() {
    std::vector<std::string> out;
    auto db = config::open_database();
    if (!db) return out;
    for (const auto& tab : config::read_github_home_pr_tabs(*db)) out.push_back(tab.id);
    return out;
}

// The page takes its saved tabs when it is constructed, so a test calls store_tabs() before
// make_page(). Signing in then starts the first refresh, and settle() lets the replies be applied.
// What is checked before settle() is therefore what the page does at once, and what is checked
// after it depends on the backend or on storage.
class GithubPageTest : public HomeFixture {
protected:
    // Stores tabs A, B, C, D so the page starts with them.
    void store_tabs(std::vector<GithubHomePullRequestTab> tabs) {
        auto db = config::open_database();
        ASSERT_TRUE(db.has_value());
        EXPECT_TRUE(config::save_github_home_pr_tabs(*db, tabs));
    }
    std::unique_ptr<GithubPage> make_page() { return std::make_unique<GithubPage>(stores_, &platform_); }
    // Counts the searches recorded since the last clear_requests(), so a test compares with an
    // earlier count or clears the record first.
    std::size_t searches() const { return count_requests("POST /github/pr/search"); }
};

TEST_F(GithubPageTest, NothingIsFetchedUntilTheUserSignsInThenEverySectionLoads) {
    auto page = make_page();
    // The store's built-in tabs, the first one active.
    EXPECT_EQ(tab_ids(*page), (std::vector<std::string>{"github-home-my-open-prs", "github-home-need-review"}));
    EXPECT_EQ(page->pull_request_search_placeholder(), "Search my open prs...");
    page->refresh(); // signed out (not yet checked): only the state is kept
    settle();
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(page->signed_in());

    // No refresh is called from here on: the sign-in itself starts the loading, which is why the
    // page is already loading before the executor has run.
    sign_in();
    EXPECT_TRUE(page->is_loading());
    settle();
    // All three starts come before the first success, so no section waits for another one's reply.
    EXPECT_EQ(reports_->messages("github.page"),
              (std::vector<std::string>{"Refresh pull requests started", "Refresh notifications started",
                                        "Refresh repositories started", "Refresh pull requests succeeded",
                                        "Refresh notifications succeeded", "Refresh repositories succeeded"}));
    EXPECT_FALSE(page->is_loading());
    EXPECT_EQ(page->active_tab()->rows.size(), 3u);
    // Three pull requests under two repository headers make five rows.
    EXPECT_EQ(page->pull_request_delegate().rows().size(), 5u); // acme/web (2) and acme/api (1)
    EXPECT_EQ(page->notification_row_count(), 4u);
    // The unread count is one below the row count because notification 1003 in the fixtures is
    // already read. The shared count store must agree with the page.
    EXPECT_EQ(page->unread_count(), 3u);
    EXPECT_EQ(NotificationCountStore::get(stores_), 3u);
    EXPECT_EQ(page->repository_row_count(), 3u);
    // The search sends the active tab's filters text as the body's only key.
    const auto search = backend_.requests().front();
    EXPECT_EQ(search.body,
              R"({"filters":{"repos":[],"labels":[],"authors":["@me"],"assignees":[],)"
              R"("requested_reviewers":[],"review_status":"any","include_drafts":true,"base":null,)"
              R"("sort":"updated_desc"}})");
    // Index 3 is the first success in the list above, after the three starts at 0 to 2. Its count
    // of 3 is the number of pull requests, not the five rows with their headers.
    const auto data = reports_->in("github.page")[3].data;
    EXPECT_EQ(data.at("tab"), crash::JsonValue("My Open PRs"));
    EXPECT_EQ(data.at("count"), crash::JsonValue(std::uint64_t{3}));
}

TEST_F(GithubPageTest, AFailedRefreshKeepsTheRowsShowsASentenceAndTheNextSuccessClearsIt) {
    auto page = make_page();
    sign_in();
    settle();
    ASSERT_EQ(NotificationCountStore::get(stores_), 3u);
    // Two sections fail by status and the third by a 200 whose body is not JSON. Each must end in
    // its own sentence plus a technical detail, and the unreadable body must not pass for an empty
    // result.
    backend_.on("GET", "/github/notifications", test::FakeReply(500, "{}"));
    backend_.on("GET", "/github/repos/me", test::FakeReply(502, R"({"error":"bad gateway"})"));
    backend_.on("POST", "/github/pr/search", test::FakeReply(200, "{not json"));
    reports_->clear();
    page->refresh();
    settle();
    EXPECT_EQ(page->notifications_error(),
              (FailureText{"Couldn't load the notifications. The server ran into a problem.",
                           "HTTP 500 Internal Server Error"}));
    EXPECT_EQ(page->repositories_error(),
              (FailureText{"Couldn't load your repositories. The server ran into a problem.",
                           "HTTP 502 Bad Gateway"}));
    EXPECT_EQ(page->pull_requests_error(),
              (FailureText{"Couldn't load the pull requests. The server's answer could not be read.",
                           "error decoding response body"}));
    // What was shown stays, and so does what the failed refresh cannot know.
    EXPECT_EQ(page->notification_row_count(), 4u);
    EXPECT_EQ(page->repository_row_count(), 3u);
    EXPECT_EQ(page->active_tab()->rows.size(), 3u);
    EXPECT_EQ(page->pull_request_delegate().items().size(), 3u);
    EXPECT_EQ(NotificationCountStore::get(stores_), 3u);
    EXPECT_TRUE(page->signed_in());
    // Server and decoding failures are reported under github.page. The expected-error category
    // stays empty here, while the 401 replies in the next test do land in it.
    EXPECT_EQ(reports_->in("app.expected_error").size(), 0u);
    const auto failed = reports_->messages("github.page");
    for (const char* message : {"Refresh notifications failed", "Refresh repositories failed",
                                "Refresh pull requests failed"})
        EXPECT_NE(std::find(failed.begin(), failed.end(), message), failed.end()) << message;

    // A poll that gets through retries the failed sections, whose success clears the errors.
    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_HOME_FIXTURES), "");
    NotificationCountPoll poll(stores_, stores_.get<WorkspaceApi>()->client);
    // The test makes this connection itself; without it a successful poll would not reach the
    // page. With the page as the receiver, Qt drops the connection when the page is destroyed.
    QObject::connect(&poll, &NotificationCountPoll::succeeded, page.get(),
                     &GithubPage::retry_failed_sections);
    backend_.clear_requests();
    poll.tick();
    settle();
    EXPECT_EQ(count_requests("GET /github/notifications"), 2u); // the poll's, then the retry
    EXPECT_EQ(count_requests("GET /github/repos/me"), 1u);
    EXPECT_EQ(searches(), 1u);
    EXPECT_EQ(page->notifications_error(), std::nullopt);
    EXPECT_EQ(page->repositories_error(), std::nullopt);
    EXPECT_EQ(page->pull_requests_error(), std::nullopt);
    // With nothing failed, a poll is only the poll's request.
    backend_.clear_requests();
    poll.tick();
    settle();
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /github/notifications"}));
}

TEST_F(GithubPageTest, AnUnauthorizedReplyEndsTheSessionLikeASignOutAndSaysWhy) {
    git_page::GitPage git(stores_, platform_);
    // Ending the session goes through this handle to the Git page, so it has to be set before the
    // first 401 arrives. The handle holds a plain pointer to the local object.
    stores_.set(GitPageHandle{&git});
    settle(); // its look for a stored session finds none
    (void)platform_.write_credentials("nubex_auth", {"bearer", "fixture-session-token"});
    auto page = make_page();
    sign_in();
    settle();
    // Two sections answer 401 in the same refresh, one with a JSON body and one with none. Both
    // mean the same ended session, so the sign-out request further down is expected once and not
    // twice.
    backend_.on("GET", "/github/repos/me", test::FakeReply(401, R"({"error":"nope"})"));
    backend_.on("GET", "/github/notifications", test::FakeReply(401, ""));
    backend_.clear_requests();
    reports_->clear();
    page->refresh();
    settle();
    // Reported as an expected error (a section whose reply comes after the session ended is
    // dropped with the rest of the account's requests).
    const auto expected = reports_->in("app.expected_error");
    ASSERT_FALSE(expected.empty());
    for (const auto& report : expected) {
        EXPECT_TRUE(report.message.ends_with(".refresh: unauthorized")) << report.message;
        EXPECT_EQ(report.data.at("error"), crash::JsonValue("unauthorized"));
    }
    // The session ended once, as a sign-out does: the credential is gone, the backend was
    // told, and the page shows no account's data and no "unauthorized" lines.
    EXPECT_TRUE(platform_.credentials().empty());
    EXPECT_EQ(count_requests("POST /api/auth/sign-out"), 1u);
    EXPECT_FALSE(auth_state::is_signed_in(stores_));
    EXPECT_FALSE(page->signed_in());
    EXPECT_EQ(page->signed_out_reason(), SESSION_ENDED_REASON);
    // A 401 leaves no error line on its section, unlike the 500 and 502 of the test before: the
    // reason is given once for the whole page, in signed_out_reason().
    EXPECT_EQ(page->repositories_error(), std::nullopt);
    EXPECT_EQ(page->notifications_error(), std::nullopt);
    EXPECT_EQ(page->repository_row_count(), 0u);
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);

    // Signing in again starts afresh, and a sign-out of one's own gives no reason.
    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_HOME_FIXTURES), "");
    // The fixtures loaded above replace the two 401 replies. Without that, the refresh started by
    // this sign-in would end the new session too.
    sign_in();
    settle();
    EXPECT_TRUE(page->signed_in());
    EXPECT_EQ(page->signed_out_reason(), "");
    GitPageHandle::sign_out(stores_);
    settle();
    EXPECT_FALSE(page->signed_in());
    EXPECT_EQ(page->signed_out_reason(), "");
}

TEST_F(GithubPageTest, EachTabKeepsItsOwnFetchLoadingStateAndError) {
    store_tabs({make_tab("a", "A"), make_tab("b", "B")});
    auto page = make_page();
    sign_in();
    executor_.run_blocking_jobs(); // A's reply has arrived but is not applied yet
    // While A is loading the user switches to B: A's fetch goes on.
    backend_.on("POST", "/github/pr/search", test::FakeReply(502, R"({"error":"bad gateway"})"));
    // A already holds its reply from the fixtures, so the 502 set above can only answer B's
    // search. The loading flag checked next belongs to A's own entry and stays set until settle()
    // applies that reply.
    page->select_pull_request_tab(1);
    EXPECT_TRUE(page->pull_request_tabs()[0].loading);
    settle();
    const auto& a = page->pull_request_tabs()[0];
    const auto& b = page->pull_request_tabs()[1];
    EXPECT_TRUE(a.loaded);
    EXPECT_FALSE(a.loading);
    // A tab counts as loaded once its fetch has ended, even in failure. The error is kept beside
    // the flag in the tab's entry, and the page shows the error of the active tab.
    EXPECT_TRUE(b.loaded);
    EXPECT_EQ(b.error, (FailureText{"Couldn't load the pull requests. The server ran into a problem.",
                                    "HTTP 502 Bad Gateway"}));
    EXPECT_EQ(page->pull_requests_error(), b.error);
    // Back on A no request is needed, and B's error is not shown above A's rows.
    const std::size_t before = searches();
    page->select_pull_request_tab(0);
    EXPECT_EQ(searches(), before);
    EXPECT_EQ(page->pull_requests_error(), std::nullopt);
    EXPECT_FALSE(page->pull_request_delegate().loading());
}

TEST_F(GithubPageTest, SelectingTabsShowsCachesFetchesNewTabsAndIgnoresNoOps) {
    store_tabs({make_tab("a", "A"), make_tab("b", "B")});
    auto page = make_page();
    sign_in();
    settle();
    ASSERT_EQ(searches(), 1u);
    page->select_pull_request_tab(1);
    settle();
    EXPECT_EQ(searches(), 2u);
    page->select_pull_request_tab(0); // cached
    page->select_pull_request_tab(0); // already active
    // With two saved tabs, indexes 0 and 1 are the tabs and 2 is the manage view, so 3 is the
    // first index that selects nothing.
    page->select_pull_request_tab(3); // past "Manage tabs"
    settle();
    EXPECT_EQ(searches(), 2u);
    EXPECT_EQ(page->active_pull_request_tab_id(), "a");
    EXPECT_EQ(page->pull_request_delegate().items().size(), 3u);
    // The manage view takes a tab index but has no pull requests of its own, so the list is
    // emptied and the placeholder falls back to the general one.
    page->select_pull_request_tab(2);
    EXPECT_TRUE(page->manage_view_shown());
    EXPECT_TRUE(page->pull_request_delegate().items().empty());
    EXPECT_EQ(page->selected_tab_index(), 2u);
    EXPECT_EQ(page->pull_request_search_placeholder(), "Search pull requests...");
    page->refresh_pull_requests(); // the manage view fetches nothing
    settle();
    EXPECT_EQ(searches(), 2u);
}

TEST_F(GithubPageTest, ARefreshReloadsTheOtherSavedTabsWhenTheyAreNextShown) {
    store_tabs({make_tab("a", "A"), make_tab("b", "B")});
    auto page = make_page();
    sign_in();
    settle();
    page->select_pull_request_tab(1);
    settle();
    page->select_pull_request_tab(0);
    settle();
    ASSERT_EQ(searches(), 2u);

    // An outage: the refresh of the tab on show fails, and B, not refreshed, must not show the
    // rows of the load before as if they were current.
    backend_.on("POST", "/github/pr/search", test::FakeReply(500, "{}"));
    // Only A, the tab on show, is searched now, which takes the count from 2 to 3. B had loaded
    // before, yet selecting it below sends the fourth search, because the refresh made its rows
    // out of date.
    page->refresh_all();
    settle();
    ASSERT_TRUE(page->pull_requests_error());
    EXPECT_EQ(searches(), 3u);
    page->select_pull_request_tab(1);
    settle();
    EXPECT_EQ(searches(), 4u);
    EXPECT_TRUE(page->pull_request_tabs()[1].error);
    EXPECT_TRUE(page->pull_requests_error());
    // Shown once since, it is not asked again until the next refresh.
    page->select_pull_request_tab(0);
    // Neither switch sends a search, although both tabs last failed. Coming back to a failed tab
    // is not a retry, so going to and fro during an outage does not repeat the requests.
    page->select_pull_request_tab(1);
    settle();
    EXPECT_EQ(searches(), 4u);
}

TEST_F(GithubPageTest, MovesFollowTheDropPositionAndArePersisted) {
    struct Case {
        std::size_t from, to;
        std::string order;
    };
    // The target is a gap between tabs, counted before the moved tab is taken out. From 0 to 2
    // puts A in the gap before C, giving BACD, and gap 4 is the end, giving BCDA. Gaps 1 and 2 lie
    // on either side of B, so moving B there changes nothing. Gap 5 and tab 4 are out of range for
    // four tabs and are ignored.
    const Case cases[] = {{0, 2, "BACD"}, {0, 4, "BCDA"}, {3, 0, "DABC"}, {2, 1, "ACBD"},
                          {1, 1, "ABCD"}, {1, 2, "ABCD"}, {2, 5, "ABCD"}, {4, 0, "ABCD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Each case stores the four tabs afresh, since the case before has saved its own order.
        store_tabs({make_tab("A", "A"), make_tab("B", "B"), make_tab("C", "C"), make_tab("D", "D")});
        auto page = make_page();
        page->select_pull_request_tab(2); // C active, nothing fetched (signed out)
        page->move_pull_request_tab(c.from, c.to);
        std::string order;
        for (const auto& id : tab_ids(*page)) order += id;
        EXPECT_EQ(order, c.order);
        // The selection follows the tab and not its index: in the case 0 to 4, C goes from index 2
        // to index 1 and is still the active one.
        EXPECT_EQ(page->active_pull_request_tab_id(), "C");
        // The order on the page was right without this; the stored order is compared only after
        // the queued work has run.
        settle();
        std::string stored;
        for (const auto& id : stored_tab_ids()) stored += id;
        EXPECT_EQ(stored, c.order);
    }
}

TEST_F(GithubPageTest, DeletingPicksTheNextTabAndNewTabIdsStayUnique) {
    store_tabs({make_tab("A", "A"), make_tab("B", "B"), make_tab("C", "C")});
    auto page = make_page();
    page->select_pull_request_tab(1);
    // The tab that moves into the freed index becomes active, here C. When C, now the last, is
    // deleted in turn, the selection falls back to the one before it, A.
    page->delete_pull_request_tab("B");
    EXPECT_EQ(page->active_pull_request_tab_id(), "C");
    page->delete_pull_request_tab("C");
    EXPECT_EQ(page->active_pull_request_tab_id(), "A");
    page->delete_pull_request_tab("missing");
    EXPECT_EQ(page->active_pull_request_tab_id(), "A");

    // A new tab whose id is taken gets a free one, so every tab can still be stored.
    page->save_pull_request_tab(make_tab("A", "Again"), std::nullopt);
    // Passing no edited id means a new tab. The first one found A taken and became A-2; this one
    // finds both A and A-2 taken and becomes A-3. Each newly saved tab also becomes the active
    // one.
    page->save_pull_request_tab(make_tab("A", "Once more"), std::nullopt);
    EXPECT_EQ(tab_ids(*page), (std::vector<std::string>{"A", "A-2", "A-3"}));
    EXPECT_EQ(page->active_pull_request_tab_id(), "A-3");
    // An edited id that is gone appends the tab.
    page->save_pull_request_tab(make_tab("Z", "Zed"), std::string("gone"));
    EXPECT_EQ(tab_ids(*page).back(), "Z");
    settle();
    EXPECT_EQ(stored_tab_ids(), (std::vector<std::string>{"A", "A-2", "A-3", "Z"}));

    // tab_ids() returns a copy, so deleting tabs inside the loop does not disturb the iteration.
    // With the last tab gone, the manage view is what remains to be selected.
    for (const auto& id : tab_ids(*page)) page->delete_pull_request_tab(id);
    EXPECT_EQ(page->active_pull_request_tab_id(), std::string(MANAGE_TABS_ID));
    EXPECT_TRUE(page->pull_request_delegate().items().empty());
}

TEST_F(GithubPageTest, SavingAnEditedTabReplacesItInPlaceAndFetchesItAgain) {
    store_tabs({make_tab("a", "A"), make_tab("b", "B")});
    auto page = make_page();
    sign_in();
    settle();
    ASSERT_TRUE(page->pull_request_tabs()[0].loaded);
    const std::size_t before = searches();
    auto edited = make_tab("a", "A edited");
    edited.filters.repos = {"acme/web"};
    page->select_pull_request_tab(1);
    settle();
    // B is on show while A is saved, so this checks three effects at once: A keeps its place in
    // the order, becomes active, and drops the rows fetched with its old filters before the new
    // search has answered.
    page->save_pull_request_tab(edited, std::string("a"));
    EXPECT_EQ(tab_ids(*page), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(page->active_pull_request_tab_id(), "a");
    EXPECT_TRUE(page->pull_request_tabs()[0].rows.empty());
    EXPECT_TRUE(page->pull_request_tabs()[0].loading);
    settle();
    EXPECT_EQ(searches(), before + 2); // B's first fetch, then A again
    EXPECT_EQ(page->pull_request_tabs()[0].tab.name, "A edited");
}

TEST_F(GithubPageTest, PinsChangeAtOnceAndAreWrittenOffTheUiThread) {
    auto page = make_page();
    sign_in();
    settle();
    page->repository_delegate().toggle_pin("acme/api");
    EXPECT_TRUE(page->repository_delegate().pinned().contains("acme/api"));
    // Pinning also moves the repository to the top of the list, again without waiting for the
    // write.
    EXPECT_EQ(page->repository_delegate().rows().front()->repository->full_name, "acme/api");
    // Nothing is written until the pool runs the write.
    EXPECT_TRUE(config::load_pinned_repositories().empty());
    executor_.run_until_idle();
    EXPECT_EQ(config::load_pinned_repositories(), (std::vector<std::string>{"acme/api"}));
    // Pins survive a restart.
    auto restarted = make_page();
    // The new page has not been settled, so it can only know the pin from what was stored, not
    // from a repository reply.
    EXPECT_TRUE(restarted->repository_delegate().pinned().contains("acme/api"));
}

TEST_F(GithubPageTest, OpeningANotificationMarksItReadAndGoesWhereItPoints) {
    auto page = make_page();
    sign_in();
    settle();
    const auto& rows = page->notification_delegate().rows();
    // Headers share the list with the notifications, so a row number is looked up by id. The
    // lookup runs over a reference to the delegate's current rows and gives -1 for an id that is
    // not there.
    const auto row_of = [&](std::string_view id) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].is_header && rows[i].item->id == id) return static_cast<int>(i);
        return -1;
    };
    backend_.clear_requests();
    page->on_notification_list_event({Kind::Confirm, row_of("1001")});
    // The route and the count have both changed before settle(), so opening does not wait for the
    // backend. The request that marks it read follows afterwards.
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/pull/42");
    EXPECT_EQ(NotificationCountStore::get(stores_), 2u);
    settle();
    EXPECT_EQ(requests(), (std::vector<std::string>{"PATCH /github/notifications/1001/read"}));

    page->on_notification_list_event({Kind::Confirm, row_of("1002")});
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/issues/7");
    settle();
    // Already read: opened without a request.
    backend_.clear_requests();
    page->on_notification_list_event({Kind::Confirm, row_of("1003")});
    settle();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(platform_.opened_urls(), (std::vector<std::string>{"https://github.com/acme/api/releases"}));
    // With no browser to open, the window is asked to name the address instead.
    NoticeBoard board;
    stores_.set(NoticeBoardHandle{&board});
    std::vector<Notice> notices;
    QObject::connect(&board, &NoticeBoard::posted, [&](const Notice& n) { notices.push_back(n); });
    platform_.fail_open_urls(true);
    page->on_notification_list_event({Kind::Confirm, row_of("1004")});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, "Open this address in your browser: https://github.com/ada/handbook/discussions");
    EXPECT_EQ(notices[0].copy_text, "https://github.com/ada/handbook/discussions");
    platform_.fail_open_urls(false);
    page->on_notification_list_event({Kind::Confirm, row_of("1004")});
    EXPECT_EQ(platform_.opened_urls().back(), "https://github.com/ada/handbook/discussions");
    // The second attempt reached the browser, so the one notice is still that of the failed
    // attempt.
    EXPECT_EQ(notices.size(), 1u);
    // Three of the four were unread at the start. Opening 1001, 1002 and 1004 took one off each,
    // 1003 was read already, and opening 1004 twice did not count twice.
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);
    // Headers, rows past the end and a highlight do nothing: no route, no request, no address,
    // no notice, and the inbox keeps its rows.
    const std::string location = navigation::current_location(stores_);
    const auto history = stores_.get_or_default<navigation::NavigationHistory>().paths;
    const std::size_t urls = platform_.opened_urls().size();
    const std::size_t row_count = page->notification_row_count();
    // Lets any request still queued by the openings above go out before the record is cleared;
    // otherwise it would be taken for one caused by the events below.
    settle();
    backend_.clear_requests();
    page->on_notification_list_event({Kind::Confirm, 0});
    page->on_notification_list_event({Kind::Confirm, 99});
    page->on_notification_list_event({Kind::Select, row_of("1001")});
    settle();
    EXPECT_EQ(navigation::current_location(stores_), location);
    EXPECT_EQ(stores_.get_or_default<navigation::NavigationHistory>().paths, history);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(platform_.opened_urls().size(), urls);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(page->notification_row_count(), row_count);
}

TEST_F(GithubPageTest, ANotificationOfAMalformedRepositoryIsReadButOpensNothing) {
    auto page = make_page();
    sign_in();
    settle();
    api::GithubNotification n;
    n.id = "77";
    // A repository is an owner and a name. This value has further path segments, so neither a
    // route in the app nor a web address may be made from it.
    n.repository.full_name = "acme/web/../../../settings";
    n.subject.type_ = "PullRequest";
    n.subject.url = "https://api.example.test/pulls/3";
    n.unread = true;
    // The copy differs in its id and its subject type, so the bad name is tried both with a pull
    // request, which opens inside the app, and with a release, which goes to the browser.
    api::GithubNotification web = n;
    web.id = "78";
    web.subject.type_ = "Release";
    // Setting the items directly bypasses the backend. Both belong to one repository, so row 0 is
    // their header and the notifications are rows 1 and 2.
    page->notification_delegate().set_items({std::make_shared<const api::GithubNotification>(n),
                                             std::make_shared<const api::GithubNotification>(web)});
    backend_.clear_requests();
    page->on_notification_list_event({Kind::Confirm, 1});
    page->on_notification_list_event({Kind::Confirm, 2});
    settle();
    EXPECT_EQ(navigation::current_location(stores_), "/git");
    EXPECT_TRUE(platform_.opened_urls().empty());
    // The unread state is independent of the target: the backend is still told that 77 was read,
    // though nothing was opened.
    EXPECT_EQ(count_requests("PATCH /github/notifications/77/read"), 1u);
}

TEST_F(GithubPageTest, MarkingDoneRemovesTheNotificationAtOnceThenTellsTheBackend) {
    auto page = make_page();
    sign_in();
    settle();
    backend_.clear_requests();
    page->mark_notification_done("1001");
    // The row count falls from 4 to 3 and the unread count from 3 to 2, as 1001 was unread. Both
    // are checked before settle(), so the list does not wait for the DELETE.
    EXPECT_EQ(page->notification_row_count(), 3u);
    EXPECT_EQ(NotificationCountStore::get(stores_), 2u);
    EXPECT_EQ(navigation::current_location(stores_), "/git");
    settle();
    EXPECT_EQ(requests(), (std::vector<std::string>{"DELETE /github/notifications/1001/done"}));
}

TEST_F(GithubPageTest, ConfirmedRowsOpenThePullRequestOrTheRepository) {
    auto page = make_page();
    sign_in();
    settle();
    page->on_pull_request_list_event({Kind::Confirm, 1});
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/pull/42");
    page->on_pull_request_list_event({Kind::Confirm, 0}); // a header opens nothing
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/pull/42");
    // Pull requests have a header at row 0, so their first item is row 1. Repository rows have
    // none, so row 2 is the third and last repository.
    page->on_repository_list_event({Kind::Confirm, 2});
    EXPECT_EQ(navigation::current_location(stores_), "/github/ada/handbook");
}

TEST_F(GithubPageTest, SigningOutClearsEverythingAndDropsRepliesStillOnTheirWay) {
    store_tabs({make_tab("a", "A"), make_tab("b", "B")});
    auto page = make_page();
    sign_in();
    settle();
    ASSERT_EQ(page->pull_request_tabs()[0].rows.size(), 3u);
    page->refresh();
    // A single turn, where settle() would finish the refresh, leaves work of the old session
    // outstanding when the sign-out comes. None of it may fill the page again afterwards.
    executor_.run_one_turn();
    sign_out();
    settle();
    EXPECT_FALSE(page->is_loading());
    EXPECT_TRUE(page->pull_request_delegate().items().empty());
    EXPECT_EQ(page->notification_row_count(), 0u);
    EXPECT_EQ(page->repository_row_count(), 0u);
    for (const auto& entry : page->pull_request_tabs()) {
        EXPECT_TRUE(entry.rows.empty());
        // The flag has to be cleared along with the rows. A tab still marked as loaded would count
        // as cached, and the next account would see an empty list without a search.
        EXPECT_FALSE(entry.loaded);
    }
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);
    // The next account starts from nothing and fetches its own.
    sign_in();
    settle();
    EXPECT_EQ(page->pull_request_tabs()[0].rows.size(), 3u);
}

TEST_F(GithubPageTest, TheRepositoryListAloneLoadingMakesThePageLoading) {
    auto page = make_page();
    sign_in();
    settle();
    page->refresh_repositories();
    EXPECT_TRUE(page->is_loading());
    // Each list has its own loading flag, while the page's is set as soon as one section loads.
    // The pull request list must not look busy because of the repositories.
    EXPECT_FALSE(page->pull_request_delegate().loading());
    settle();
    EXPECT_FALSE(page->is_loading());
}

TEST_F(GithubPageTest, PaletteGoesToGithubRefreshingEvenSignedOutAndRefusesOthers) {
    auto page = make_page();
    sign_out();
    // No value means the command was accepted; a refusal comes back as the text to show. This
    // command sends a search although the user is signed out, where the plain refresh() in the
    // first test, before the sign-in state was known, sent nothing.
    EXPECT_EQ(page->handle_command(ui::palette::GoToGithub{}), std::nullopt);
    settle();
    EXPECT_EQ(searches(), 1u);
    EXPECT_EQ(navigation::current_location(stores_), "/github");
    EXPECT_EQ(page->handle_command(ui::palette::GoToSettings{}), std::nullopt);
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    EXPECT_EQ(page->handle_command(ui::palette::Push{}), QStringLiteral("Command not available."));
    // Signed out, the palette offers no "Open from GitHub URL".
    for (const auto& row : page->palette_commands()) EXPECT_NE(row.title, "Open from GitHub URL");
}

TEST(GithubHomeGreeting, ByTheUtcHourWithTheNameOrLogin) {
    using namespace std::chrono;
    // Builds the time directly as a UTC time point, so the result does not depend on the time zone
    // of the machine running the test.
    const auto at = [](int h, int m) {
        return sys_days{year{2026} / December / 5} + hours(h) + minutes(m);
    };
    api::User user;
    user.name = "  Ada ";
    struct Case {
        int h, m;
        std::string_view line;
    };
    // The cases stand on both sides of each limit: morning starts at 5:00, afternoon at 12:00 and
    // evening at 18:00. The evening runs through the night, so 4:59 still belongs to it. The
    // blanks around the name are trimmed in each line.
    const Case cases[] = {{4, 59, "Good evening, Ada"},   {5, 0, "Good morning, Ada"},
                          {11, 59, "Good morning, Ada"},  {12, 0, "Good afternoon, Ada"},
                          {17, 59, "Good afternoon, Ada"}, {18, 0, "Good evening, Ada"}};
    for (const auto& c : cases) EXPECT_EQ(greeting_line(at(c.h, c.m), &user), c.line);
    // A name of blanks only counts as no name, so the login takes its place. With neither of them
    // the comma goes as well.
    user.name = "   ";
    user.github_login = "octocat";
    EXPECT_EQ(greeting_line(at(9, 0), &user), "Good morning, octocat");
    user.github_login.reset();
    EXPECT_EQ(greeting_line(at(9, 0), &user), "Good morning");
    // The day has no leading zero, which the 5th shows; the 15th checks a day with two digits.
    EXPECT_EQ(date_line(at(9, 0)), "Saturday, December 5, 2026");
    EXPECT_EQ(date_line(sys_days{year{2026} / December / 15}), "Tuesday, December 15, 2026");
}

} // namespace
} // namespace nubex::workspace::github_page
