// The repository page's lifecycle against the fake backend: pointing at a repository, tabs and
// routes, refresh, branches, the README and the star.

#include "repo_page_test_support.h"

#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/services/notices.h"

namespace nubex::workspace::github_repo_page {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// Drives the page object directly, without a window. Replies sit in the fake executor until
// settle() runs, so a check made before settle() sees what a call did by itself, and one made
// after it sees the state once the replies are in. The request log pins which loads a step caused
// and in what order.
class GithubRepoPageTest : public RepoPageFixture {};

// Before set_repository the page has no owner or name to build a path from, so both a refresh and
// a tab switch must stay local: the tab changes, the location stays at the starting "/git", and
// the request log stays empty.
TEST_F(GithubRepoPageTest, AFreshPageShowsNothingLoadsNothingAndWritesNoRoute) {
    EXPECT_FALSE(is_loading(stores_));
    EXPECT_EQ(page_->current_ref(), std::nullopt);
    EXPECT_EQ(page_->title(), "Repository");
    page_->refresh_repository();
    page_->select_tab(RepoPageTab::Code);
    settle();
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    EXPECT_EQ(navigation::current_location(stores_), "/git");
    EXPECT_TRUE(requests().empty());
    // The handle reaches the page the constructor stored.
    EXPECT_EQ(stores_.get<GithubRepoPageHandle>()->page, page_.get());
}

// Loading runs in two stages. The details reply names the default branch, and only then can the
// tree be asked for, since its path ends in that branch.
TEST_F(GithubRepoPageTest, PointingAtARepositoryLoadsItsDetailsThenItsBranchesAndTree) {
    page_->set_repository("octo", "hello", {});
    EXPECT_TRUE(page_->details_loading());
    EXPECT_TRUE(is_loading(stores_));
    settle();
    EXPECT_EQ(requests(), (Strings{"GET /github/repos/octo/hello", "GET /github/repos/octo/hello/branches",
                                   "GET /github/repos/octo/hello/trees/main"}));
    ASSERT_TRUE(page_->details());
    EXPECT_EQ(page_->title(), "octo/hello");
    EXPECT_EQ(page_->selected_branch(), "main");
    EXPECT_EQ(page_->current_ref(), "main");
    // The raw list keeps the server's five entries as they came. The dropdown list is derived from
    // it: " main" trims to a duplicate of "main", the blank entry goes, and the default branch
    // moves to the front, which leaves three.
    EXPECT_EQ(page_->branch_names(), (Strings{" main", "dev", "main", "", "feature/x"}));
    EXPECT_EQ(page_->branch_dropdown_items(), (Strings{"main", "dev", "feature/x"}));
    EXPECT_EQ(page_->branch_dropdown_selection(), "main");
    // The fixture tree holds twelve files; folders are not counted, and the file search tests rely
    // on the same number.
    EXPECT_EQ(page_->file_tree()->file_count(), 12u);
    EXPECT_FALSE(is_loading(stores_));
    // The README loads only when its tab is shown.
    EXPECT_EQ(page_->readme_content(), std::nullopt);
}

// The pending issue is a one-shot value: set_repository stores it, take_pending_issue hands it out
// and clears it, and leaving the Issues tab discards it. Without the discard, coming back to the
// tab later would reopen an issue the user had moved away from.
TEST_F(GithubRepoPageTest, TargetsChooseTheTabAndThePendingIssueWaitsForTheIssuesTab) {
    page_->set_repository(" octo", "hello\t", {RepoPageTarget::Kind::Issues, 42, 7});
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
    const auto pending = page_->take_pending_issue();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->owner, "octo"); // opened with the trimmed names
    EXPECT_EQ(pending->repo, "hello");
    EXPECT_EQ(pending->number, 42u);
    EXPECT_EQ(pending->comment_id, 7u);
    EXPECT_FALSE(page_->take_pending_issue()); // opened once

    // The same repository again, this time with a number and no comment, so that a fresh pending
    // issue exists when the tab changes.
    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::Issues, 5, {}});
    page_->select_tab(RepoPageTab::Overview); // any other tab drops it
    page_->select_tab(RepoPageTab::Issues);
    EXPECT_FALSE(page_->take_pending_issue());

    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::PullRequests, {}, {}});
    EXPECT_EQ(page_->active_tab(), RepoPageTab::PullRequests);
    settle();
}

// Tab switches replace the current route instead of pushing a new one, so Back leaves the
// repository rather than walking through its tabs.
TEST_F(GithubRepoPageTest, SwitchingTabsWritesTheRouteWithoutHistoryAndLoadsWhatTheTabNeeds) {
    open_hello();
    // An empty history set after opening makes the last check exact: a single path in it could
    // only have come from a tab switch.
    stores_.set(navigation::NavigationHistory{});
    page_->select_tab(RepoPageTab::Readme);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/readme");
    settle();
    EXPECT_EQ(requests(), (Strings{"GET /github/repos/octo/hello/readme"}));
    page_->select_tab(RepoPageTab::Readme); // the shown tab: nothing
    page_->select_next_tab();
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/code");
    // Issues is the last tab, so the next one wraps round to Overview, whose route carries no
    // suffix, and the previous one wraps back again.
    page_->select_tab(RepoPageTab::Issues);
    page_->select_next_tab();
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Overview);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello");
    page_->select_previous_tab();
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
    settle();
    EXPECT_TRUE(stores_.get<navigation::NavigationHistory>()->paths.empty());
    EXPECT_EQ(requests().size(), 1u); // the tree is loaded already, the README shown
}

// The first repository's details request is still out when the second is set. Its reply must be
// ignored, or octo/hello's data would show under octo/other's name.
TEST_F(GithubRepoPageTest, ALaterRepositoryWinsOverTheRepliesOfAnEarlierOne) {
    page_->set_repository("octo", "hello", {});
    page_->set_repository("octo", "other", {}); // before any reply
    settle();
    EXPECT_FALSE(page_->details());
    EXPECT_TRUE(page_->details_error()); // no fixture for octo/other
    // An accepted details reply goes on to ask for the branches, so a count of zero proves the
    // earlier reply was dropped and not merely overwritten later.
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/branches"), 0u);
    EXPECT_TRUE(page_->file_tree()->empty());
}

// A default branch of two spaces trims to nothing and counts as none. The branch list needs no ref
// and is still asked for, while the tree, which does need one, is not.
TEST_F(GithubRepoPageTest, ABlankDefaultBranchLeavesNoRefAndStartsNoContentLoads) {
    backend_.on("GET", "/github/repos/octo/blank",
                test::FakeReply(200, R"({"name":"blank","full_name":"octo/blank","default_branch":"  ",
                  "stargazers_count":0,"forks_count":0,"subscribers_count":0,"size":0,
                  "html_url":"https://github.com/octo/blank","owner":{"login":"octo"}})"));
    backend_.on("GET", "/github/repos/octo/blank/branches", test::FakeReply(200, "[]"));
    page_->set_repository("octo", "blank", {});
    settle();
    ASSERT_TRUE(page_->details());
    EXPECT_EQ(page_->current_ref(), std::nullopt);
    EXPECT_EQ(page_->selected_branch(), std::nullopt);
    EXPECT_TRUE(page_->branch_dropdown_items().empty());
    EXPECT_EQ(requests(), (Strings{"GET /github/repos/octo/blank", "GET /github/repos/octo/blank/branches"}));
}

// A refresh differs from set_repository: it keeps the branch the user chose, where pointing at the
// repository again goes back to the default one.
TEST_F(GithubRepoPageTest, RefreshKeepsTheChosenBranchAndTheBranchListItHas) {
    open_hello();
    page_->select_branch("dev");
    settle();
    // The refresh's own branch list fails: the details reply must not have cut the choice down
    // to the one branch it names.
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(500, "{}"));
    // The details succeed here while the branches fail. The details know only "main", so a page
    // that rebuilt its choices from them would lose both "dev" and "feature/x".
    page_->refresh_repository();
    settle();
    EXPECT_EQ(page_->selected_branch(), "dev");
    EXPECT_EQ(page_->branch_dropdown_items(), (Strings{"main", "dev", "feature/x"}));
    EXPECT_EQ(page_->branch_dropdown_selection(), "dev");
    EXPECT_TRUE(page_->branches_error());

    // Pointing at the repository again starts from its default branch.
    page_->set_repository("octo", "hello", {});
    settle();
    EXPECT_EQ(page_->selected_branch(), "main");
}

// A failed branch load sets the error beside the list and leaves the list alone. A 401 gets its
// own sentence about signing in again; other failures get a readable reason after the same opening
// words.
TEST_F(GithubRepoPageTest, BranchFailuresKeepTheListAndNameAnExpiredSignIn) {
    open_hello();
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(401, R"({"error":"nope"})"));
    page_->load_branches();
    settle();
    EXPECT_EQ(page_->branches_error()->text, "Couldn't load the branches. Your session has ended. Sign in again.");
    EXPECT_EQ(page_->branch_dropdown_items(), (Strings{"main", "dev", "feature/x"}));
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(500, "{}"));
    page_->load_branches();
    settle();
    // For the 500 only the opening words are pinned, together with the absence of the raw client
    // wording "unexpected status", so the rest of the sentence may change freely.
    ASSERT_TRUE(page_->branches_error());
    EXPECT_EQ(page_->branches_error()->text.rfind("Couldn't load the branches. ", 0), 0u);
    EXPECT_EQ(page_->branches_error()->text.find("unexpected status"), std::string::npos);
}

// A branch change drops the README and reloads just what the shown tab needs. With the Code tab in
// front that is the tree, and the README waits until its own tab is opened.
TEST_F(GithubRepoPageTest, ChoosingABranchReloadsTheReadmeAndTreeOfThatBranchOnce) {
    open_hello(RepoPageTab::Readme);
    ASSERT_EQ(page_->readme_content(), "# Hello\n\nSee [setup](docs/guide/setup.md).\n");
    page_->select_tab(RepoPageTab::Code);
    settle();
    // Clears the loads made so far, so that the list below holds the branch change's requests
    // alone.
    backend_.clear_requests();
    // The name is trimmed before it is compared, so " dev " makes "dev" the current branch and the
    // second call finds nothing to change. One tree request in the log proves it.
    page_->select_branch(" dev ");
    page_->select_branch("dev"); // the same branch again: nothing
    settle();
    EXPECT_EQ(requests(), (Strings{"GET /github/repos/octo/hello/trees/dev"}));
    EXPECT_EQ(page_->file_tree()->files(), (std::vector<std::string_view>{"dev.txt", "src/main.c"}));
    EXPECT_EQ(page_->readme_content(), std::nullopt); // reset; loads on its tab
    page_->select_tab(RepoPageTab::Readme);
    settle();
    EXPECT_EQ(page_->readme_content(), "# Hello dev\n");
    EXPECT_EQ(page_->readme_path(), "docs/README.md");
    // The base address is the raw-file root, the branch and the folder of the README's path:
    // "docs/README.md" on "dev" gives "dev/docs/". The closing slash matters, because a relative
    // link resolved without it would replace "docs" instead of landing inside it.
    EXPECT_EQ(page_->readme_base_url(), "https://raw.githubusercontent.com/octo/hello/dev/docs/");
}

// readme_ref records the ref whose answer the page holds and is what stops a second request. A
// success and a 404 both set it; a 401 leaves it empty so that the next load tries again. The
// request count therefore goes 1, 2, 4.
TEST_F(GithubRepoPageTest, TheReadmeOfARefIsAskedOnceAndAFailureIsAskedAgain) {
    open_hello();
    page_->select_tab(RepoPageTab::Readme);
    page_->load_readme(); // already running: nothing
    settle();
    page_->load_readme(); // on screen: nothing
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/readme"), 1u);

    // No README for the ref is no failure, and it is not asked again either.
    backend_.on("GET", "/github/repos/octo/hello/readme", test::FakeReply(404, "{}"));
    // The reset forgets the ref already answered; without it load_readme would return early and
    // the 404 would not be seen.
    page_->reset_readme();
    page_->load_readme();
    settle();
    page_->load_readme();
    settle();
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/readme"), 2u);
    EXPECT_EQ(page_->readme_content(), std::nullopt);
    EXPECT_EQ(page_->readme_error(), std::nullopt);
    EXPECT_EQ(page_->readme_ref(), "main");

    backend_.on("GET", "/github/repos/octo/hello/readme", test::FakeReply(401, "{}"));
    page_->reset_readme();
    page_->load_readme();
    settle();
    EXPECT_EQ(page_->readme_error()->text, "Couldn't load the README. Your session has ended. Sign in again.");
    // No ref is recorded after a real failure, which is why the plain load_readme below sends a
    // fourth request without a reset.
    EXPECT_EQ(page_->readme_ref(), std::nullopt);
    page_->load_readme();
    settle();
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/readme"), 4u);
}

// Covers a reply that was already produced when the branch changed. The page has to compare the
// reply's ref with its current one before showing it.
TEST_F(GithubRepoPageTest, AReadmeReplyForAnotherBranchIsDroppedAndTheNewOneShown) {
    open_hello();
    page_->select_tab(RepoPageTab::Readme);
    executor_.run_blocking_jobs(); // the main README's reply is on its way
    page_->select_branch("dev");
    // Still loading, but now for "dev": the branch change starts a new load instead of waiting for
    // the one under way.
    EXPECT_TRUE(page_->readme_loading());
    settle();
    EXPECT_EQ(page_->readme_content(), "# Hello dev\n");
    EXPECT_EQ(page_->readme_ref(), "dev");
    EXPECT_FALSE(page_->readme_loading());
}

// A star click updates the flag and count first and sends the request after, so the screen reacts
// without a delay. The reply then overwrites both with the server's values.
TEST_F(GithubRepoPageTest, TheStarFlipsAtOnceAndTheServersAnswerSettlesIt) {
    open_hello();
    page_->toggle_star();
    EXPECT_TRUE(page_->details()->viewer_has_starred);
    EXPECT_EQ(page_->details()->stargazers_count, 42u);
    // A second click while the request runs changes nothing: the screen ends where the
    // server's answer says.
    page_->toggle_star();
    EXPECT_TRUE(page_->details()->viewer_has_starred);
    settle();
    // Passing true makes the log show the query as well, here the node id. A single PUT in it
    // shows the second click sent nothing.
    EXPECT_EQ(requests(true), (Strings{"PUT /github/repos/octo/hello/star?node_id=R_hello"}));
    EXPECT_TRUE(page_->details()->viewer_has_starred);
    EXPECT_EQ(page_->details()->stargazers_count, 42u);
    EXPECT_FALSE(page_->star_pending());

    page_->toggle_star();
    settle();
    EXPECT_EQ(count_requests("DELETE /github/repos/octo/hello/star"), 1u);
    EXPECT_FALSE(page_->details()->viewer_has_starred);
    EXPECT_EQ(page_->details()->stargazers_count, 41u);
}

// The optimistic change has to be undone on failure: 41 goes to 42 on the click and back to 41
// with the 401.
TEST_F(GithubRepoPageTest, AFailedStarPutsTheOldStateBackAndSaysWhy) {
    open_hello();
    backend_.on("PUT", "/github/repos/octo/hello/star", test::FakeReply(401, "{}"));
    page_->toggle_star();
    EXPECT_EQ(page_->details()->stargazers_count, 42u);
    settle();
    EXPECT_FALSE(page_->details()->viewer_has_starred);
    EXPECT_EQ(page_->details()->stargazers_count, 41u);
    EXPECT_EQ(page_->star_error()->text, "Couldn't star the repository. Your session has ended. Sign in again.");
    // The next click starts over.
    backend_.on("PUT", "/github/repos/octo/hello/star", test::FakeReply(200, R"({"viewer_has_starred":true,"stargazers_count":50})"));
    page_->toggle_star();
    // The old error goes as soon as the new click is made, not when its reply arrives.
    EXPECT_EQ(page_->star_error(), std::nullopt);
    settle();
    // The server's 50 wins over the locally counted 42, since other people may have starred the
    // repository meanwhile.
    EXPECT_EQ(page_->details()->stargazers_count, 50u);
}

// Two edges of the optimistic star: taking one from a count of zero must stop at zero, and the
// undo of a failed request must not be applied to a repository opened since.
TEST_F(GithubRepoPageTest, UnstarringAtZeroStaysAtZeroAndAReplyForAnotherRepositoryIsDropped) {
    // Starred and yet counted as zero, which a lagging server count can produce. The empty default
    // branch keeps tree and README loads out of the test.
    backend_.on("GET", "/github/repos/octo/zero",
                test::FakeReply(200, R"({"node_id":"R_zero","name":"zero","full_name":"octo/zero","default_branch":"",
                  "viewer_has_starred":true,"stargazers_count":0,"forks_count":0,"subscribers_count":0,"size":0,
                  "html_url":"https://github.com/octo/zero","owner":{"login":"octo"}})"));
    backend_.on("GET", "/github/repos/octo/zero/branches", test::FakeReply(200, "[]"));
    backend_.on("DELETE", "/github/repos/octo/zero/star", test::FakeReply(500, "{}"));
    page_->set_repository("octo", "zero", {});
    settle();
    page_->toggle_star();
    EXPECT_FALSE(page_->details()->viewer_has_starred);
    EXPECT_EQ(page_->details()->stargazers_count, 0u);
    // The page moves on before the (failing) reply: it changes nothing of the new repository.
    page_->set_repository("octo", "hello", {});
    settle();
    // Had the failed reply's undo reached this repository, its flag, count or error would show it;
    // 41 and no error are simply what octo/hello loaded with.
    EXPECT_EQ(page_->details()->stargazers_count, 41u);
    EXPECT_EQ(page_->star_error(), std::nullopt);
}

// Addresses in the details come from whoever owns the repository, so their scheme is checked
// before the platform is asked to open them. Neither a script nor a local file address may get
// through.
TEST_F(GithubRepoPageTest, LinksOfTheRepositoryOpenOnlyAsWebPages) {
    backend_.on("GET", "/github/repos/octo/odd",
                test::FakeReply(200, R"json({"node_id":"R_odd","name":"odd","full_name":"octo/odd","default_branch":"",
                  "viewer_has_starred":false,"stargazers_count":0,"forks_count":0,"subscribers_count":0,"size":0,
                  "homepage":"javascript:alert(1)","html_url":"file:///etc","owner":{"login":"octo"},
                  "recent_commits":[{"sha":"c0ffee","message":"m","committed_at":"2026-01-01T00:00:00Z"}]})json"));
    backend_.on("GET", "/github/repos/octo/odd/branches", test::FakeReply(200, "[]"));
    page_->set_repository("octo", "odd", {});
    settle();
    ASSERT_TRUE(page_->details());
    page_->open_homepage();
    page_->open_recent_commit(0);
    EXPECT_TRUE(platform_.opened_urls().empty());

    open_hello(); // its homepage "example.com" has no scheme
    page_->open_homepage();
    EXPECT_EQ(platform_.opened_urls(), (Strings{"https://example.com"}));

    // Without a browser the address is named in a notice; a refused one never is.
    NoticeBoard board;
    // Collects what the board posts. The page finds the board through the handle in the stores, so
    // the handle has to be set before the link is opened.
    std::vector<Notice> notices;
    QObject::connect(&board, &NoticeBoard::posted, [&](const Notice& notice) { notices.push_back(notice); });
    stores_.set(NoticeBoardHandle{&board});
    platform_.fail_open_urls(true);
    page_->open_recent_commit(0);
    ASSERT_EQ(notices.size(), 1u);
    // The notice carries the full address as text to copy, so that the user can still open it by
    // hand.
    EXPECT_EQ(notices[0].copy_text.toStdString(), "https://github.com/octo/hello/commit/" + std::string(40, 'a'));
}

// is_loading answers for the shown tab plus the loads that matter everywhere, such as the
// branches. It reads the page through the stores, so once the page is destroyed it has to report
// false rather than follow a stale handle.
TEST_F(GithubRepoPageTest, TheLoadingStateFollowsWhatTheShownTabLoads) {
    open_hello();
    page_->select_tab(RepoPageTab::Readme);
    EXPECT_TRUE(is_loading(stores_));
    settle();
    EXPECT_FALSE(is_loading(stores_));
    page_->load_branches();
    EXPECT_TRUE(is_loading(stores_)); // whatever the tab
    settle();
    page_->select_tab(RepoPageTab::Code);
    page_->load_file(std::string("src/main.c"));
    EXPECT_TRUE(is_loading(stores_));
    settle();
    EXPECT_FALSE(is_loading(stores_));
    page_.reset();
    EXPECT_FALSE(is_loading(stores_)); // no page: false
}

// open_repository and refresh are given the stores alone and find the live page there. Opening
// asks the view to close its sheet, points the page at the repository and pushes the tab's route.
TEST_F(GithubRepoPageTest, OpeningFromOutsideRePointsTheLivePageAndGoesToItsRoute) {
    bool closed = false;
    QObject::connect(page_.get(), &GithubRepoPage::sheet_close_requested, [&closed] { closed = true; });
    open_repository(stores_, "octo", "hello", {RepoPageTarget::Kind::PullRequests, {}, {}});
    EXPECT_TRUE(closed);
    EXPECT_EQ(page_->active_tab(), RepoPageTab::PullRequests);
    // The route names the tab opened, so that Back returns to it.
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/pulls");
    // One entry, the place that was left. Unlike a tab switch inside the page, opening from
    // outside does add to the history.
    EXPECT_EQ(stores_.get<navigation::NavigationHistory>()->paths, (Strings{"/git"}));
    settle();
    refresh(stores_);
    settle();
    // One request from the opening and one from the refresh.
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello"), 2u);

    // Without a page nothing happens.
    page_.reset();
    open_repository(stores_, "octo", "other", {});
    refresh(stores_);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/pulls");
}

} // namespace
} // namespace nubex::workspace::github_repo_page
