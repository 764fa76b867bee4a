// The repository page's view in an offscreen window against the fake backend, driven with real
// mouse and key events and the page's actions.

#include <algorithm>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QAbstractItemModel>

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <fstream>
#include <sstream>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/pagination.h"
#include "kit/root.h"
#include "kit/searchable_list.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/text_input.h"
#include "kit/tree_view.h"
#include "markdown/core/parse_cache.h"
#include "markdown/markdown_view.h"
#include "repo_page_test_support.h"
#include "common/starting_executor.h"
#include "ui/assets.h"
#include "ui/commit_row.h"
#include "ui/dropdown_select.h"
#include "ui/file_search.h"
#include "workspace/github_repo_page/github_repo_page_widget.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/github_repo_page/repo_code_widget.h"
#include "workspace/github_repo_page/repo_readme_widget.h"
#include "workspace/github_repo_lists/repo_lists_test_support.h"

namespace nubex::workspace::github_repo_page {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// Shows the page's widget in an offscreen root and finds its parts by object name. The view
// follows the page through the executor, so the helpers settle after each click or action; tests
// that need a state in between run single turns or frames themselves and look before the replies
// arrive.
class RepoPageWidgetTest : public RepoPageFixture {
protected:
    // The base set-up creates page_, so it has to run first. The asset source is in place before
    // the widget is built, so that the kit can find its assets from the first paint on.
    void SetUp() override {
        RepoPageFixture::SetUp();
        // Static because the kit is handed its address: an object local to one test would leave
        // the kit with a dangling pointer in the next.
        static const ui::EmbeddedAssets assets;
        kit::set_asset_source(&assets);
        widget_ = new GithubRepoPageWidget(*page_);
        // The root takes the widget over. widget_ is a plain borrowed pointer from here on and is
        // not deleted by hand.
        root_ = test::show_in_root(widget_);
        settle();
    }
    // The widget holds a reference to the page, so the window goes first and the page second. The
    // final settle lets work still queued for either of them finish before the base fixture is
    // torn down.
    void TearDown() override {
        root_.reset();
        page_.reset();
        settle();
    }

    // Gives null when nothing of that type has the name. The search starts at the root, so
    // popovers and dialogs placed inside it are found as well as the page's own parts.
    template <typename T = QWidget> T* find(const QString& id) const { return root_->findChild<T*>(id); }
    // Looks for a plain label first and then for an eliding one. For the latter it returns the
    // whole text, not the shortened text on screen; a missing label gives "<missing>", so the
    // failing comparison says what went wrong.
    QString label(const QString& id) const {
        if (auto* found = find<QLabel>(id)) return found->text();
        if (auto* elided = find<kit::ElidedLabel>(id)) return elided->text();
        return QStringLiteral("<missing>");
    }
    // The point is in the widget's own coordinates and defaults to its centre. The assertion
    // leaves this helper but not the calling test, so a null widget records a failure and the test
    // goes on.
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
        settle();
    }
    // Sends the action from the page's widget through the dispatcher, as a key binding would,
    // instead of calling the page's method directly.
    void act(const fw::Action& action) {
        fw::dispatch_action(widget_, action);
        settle();
    }
    // Clicks the visible tree row with `id`.
    void click_row(const std::string& id) {
        kit::TreeView* tree = widget_->code()->tree();
        const QRect rect = tree->row_rect(id);
        // A row inside a folded folder has no rectangle, so this catches a test that forgot to
        // unfold its parent first.
        ASSERT_FALSE(rect.isEmpty()) << id;
        click(tree->viewport(), rect.center() + QPoint(40, 0));
    }

    std::unique_ptr<kit::Root> root_;
    GithubRepoPageWidget* widget_ = nullptr;
};

// Walks the Overview from an empty page through loading to the loaded details, then uses its
// controls. The clicks settle, so the count read after the star click is the one the server
// confirmed.
TEST_F(RepoPageWidgetTest, TheOverviewShowsTheRepositoryAndItsStarTogglesAtOnce) {
    EXPECT_EQ(label(QStringLiteral("github-repo-title")), "Repository");
    page_->set_repository("octo", "hello", {});
    executor_.run_one_turn(); // the page's change reaches the view; the request waits
    EXPECT_EQ(label(QStringLiteral("github-repo-overview-message-text")), "Loading repository details...");
    settle();
    EXPECT_EQ(label(QStringLiteral("github-repo-title")), "octo/hello");
    EXPECT_EQ(label(QStringLiteral("repo-full-name")), "octo/hello");
    EXPECT_EQ(label(QStringLiteral("repo-forks")), "Forks 1.5k");
    EXPECT_EQ(label(QStringLiteral("repo-star-count")), "41");
    EXPECT_NE(find(QStringLiteral("contributor-ada")), nullptr);
    EXPECT_EQ(label(QStringLiteral("repo-contributors-more")), "+37");
    // Each recent commit is the shared commit row; one without an author reads "unknown".
    const auto commit_row = [this](int i) {
        // The named widget is a wrapper; the commit row sits somewhere below it. A null from
        // either step is caught by the assertion that follows.
        auto* row = find(QStringLiteral("repo-overview-recent-commit-") + QString::number(i));
        return row ? row->findChild<ui::github_rows::CommitRow*>() : nullptr;
    };
    ASSERT_TRUE(commit_row(0) && commit_row(1));
    EXPECT_EQ(commit_row(0)->summary()->text(), "Add the greeting");
    EXPECT_EQ(commit_row(0)->author()->text(), "octo");
    EXPECT_EQ(commit_row(0)->short_sha()->text(), "aaaaaaa");
    EXPECT_EQ(commit_row(1)->author()->text(), "unknown");
    // The initial comes from the fallback name "unknown", so a commit without an author still gets
    // an avatar.
    EXPECT_EQ(commit_row(1)->avatar()->initials(), "U");

    click(find(QStringLiteral("repo-toggle-star")));
    EXPECT_EQ(label(QStringLiteral("repo-star-count")), "42");
    click(find(QStringLiteral("repo-info-homepage-link")));
    click(find(QStringLiteral("repo-overview-recent-commit-1")));
    EXPECT_EQ(platform_.opened_urls(),
              (Strings{"https://example.com", "https://github.com/octo/hello/commit/" + std::string(40, 'b')}));
    // The copy control copies the whole sha and opens nothing.
    const QString sha = QString(40, QLatin1Char('a'));
    auto* copy = find<kit::Button>(QStringLiteral("copy-commit-sha-") + sha);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tooltip_text(), "Copy sha");
    EXPECT_EQ(copy->parentWidget()->objectName(), QStringLiteral("copy-commit-sha-tooltip-") + sha);
    // The copy button lies inside a row that itself opens the commit on a click. The count of
    // opened addresses staying at two shows the click did not reach the row too.
    click(copy);
    EXPECT_EQ(platform_.clipboard(), std::string(40, 'a'));
    EXPECT_EQ(platform_.opened_urls().size(), 2u);
}

// With the details failing, the page has no branch and so no ref for the README or the tree. Those
// tabs repeat the repository's failure, because "no README" or "no files" would be untrue.
TEST_F(RepoPageWidgetTest, AnOutageSaysSoWhereEachPartWouldShowAndARefreshBringsEveryPartBack) {
    fail_every_route(500);
    page_->set_repository("octo", "hello", {});
    settle();
    const QString failure = QStringLiteral("Couldn't load the repository. The server ran into a problem.");
    EXPECT_EQ(label(QStringLiteral("github-repo-overview-message-text")), failure);
    // The headline is in plain words, and the HTTP status goes on a line of its own below it.
    EXPECT_EQ(label(QStringLiteral("github-repo-overview-message-detail")), QStringLiteral("HTTP 500 Internal Server Error"));
    // No count where none could be loaded.
    auto* tabs = find<kit::TabBar>(QStringLiteral("github-repo-tabs"));
    ASSERT_NE(tabs, nullptr);
    // Tabs 3 and 4 are the pull requests and the issues. A "!" takes the place of the count, since
    // a zero would read as a real answer.
    EXPECT_EQ(tabs->tab(3)->trailing_tag(), QStringLiteral("!"));
    EXPECT_EQ(tabs->tab(4)->trailing_tag(), QStringLiteral("!"));
    // The README and the tree could not even be asked for: they say why, not that there is none.
    page_->select_tab(RepoPageTab::Readme);
    settle();
    EXPECT_EQ(label(QStringLiteral("github-repo-readme-message-text")), failure);
    page_->select_tab(RepoPageTab::Code);
    settle();
    EXPECT_EQ(label(QStringLiteral("github-repo-tree-message-text")), failure);

    // The backend is back: a refresh on the Code tab brings the details, the branches and the
    // tree; the README follows on its tab.
    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
    // One refresh has to restart the whole chain: the details first, then the branches and the
    // tree that depend on them.
    page_->refresh_repository();
    settle();
    EXPECT_EQ(page_->details_error(), std::nullopt);
    EXPECT_EQ(page_->branches_failure(), std::nullopt);
    EXPECT_FALSE(page_->file_tree()->empty());
    EXPECT_EQ(page_->file_tree_failure(), std::nullopt);
    page_->select_tab(RepoPageTab::Readme);
    settle();
    EXPECT_TRUE(page_->readme_content());
}

// Errors are kept separately for the details, branches, tree, README, star and lists, so a success
// in one does not clear another by itself. This test fills as many as it can and checks that a
// good refresh leaves none behind.
TEST_F(RepoPageWidgetTest, ARefreshThatSucceedsLeavesNoFailureOfTheOutageOnAnyTab) {
    page_->set_repository("octo", "hello", {});
    settle();
    fail_every_route(500);
    // A write and every load fail: the star, then a refresh on each tab.
    click(find(QStringLiteral("repo-toggle-star")));
    ASSERT_TRUE(page_->star_error());
    // Each tab loads something different, so refreshing on every one of them makes each kind of
    // load fail at least once. Overview comes last and is therefore the tab in front for the
    // successful refresh later on.
    for (const RepoPageTab tab : {RepoPageTab::Readme, RepoPageTab::Code, RepoPageTab::PullRequests,
                                  RepoPageTab::Issues, RepoPageTab::Overview}) {
        page_->select_tab(tab);
        page_->refresh_repository();
        settle();
    }
    ASSERT_TRUE(page_->details_error());

    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
    // The lists answer with no rows and a total of zero. That is a valid answer, so the tab tags
    // have a number to show in place of the "!".
    for (const char* state : {"open", "closed"})
        backend_.on("GET", std::string("/github/repos/octo/hello/issues?state=") + state,
                    test::FakeReply(200, test::issues_page({}, 0, 1)));
    for (const char* state : {"open", "merged", "closed"})
        backend_.on("GET", std::string("/github/repos/octo/hello/pr?state=") + state,
                    test::FakeReply(200, test::prs_page({}, 0, 1)));
    backend_.on("POST", "/github/pr/filter-options", test::FakeReply(200, R"({"options":{"labels":[],"authors":[],"assignees":[]}})"));
    page_->refresh_repository();
    settle();
    // Whatever tab is shown, no failure line, no "!" and no failing tooltip stays.
    auto* tabs = find<kit::TabBar>(QStringLiteral("github-repo-tabs"));
    ASSERT_NE(tabs, nullptr);
    for (const RepoPageTab tab : {RepoPageTab::Overview, RepoPageTab::Readme, RepoPageTab::Code,
                                  RepoPageTab::PullRequests, RepoPageTab::Issues}) {
        // Going to the tab matters: it starts the loads the tab had put off, and its widgets
        // become visible and so take part in the search below.
        page_->select_tab(tab);
        settle();
        SCOPED_TRACE(static_cast<int>(tab));
        for (const QLabel* shown : root_->findChildren<QLabel*>()) {
            // Labels of the other tabs stay in the window while hidden and may hold old text, so
            // only visible ones count.
            if (!shown->isVisible()) continue;
            EXPECT_FALSE(shown->text().startsWith(QStringLiteral("Couldn't"))) << shown->text().toStdString();
        }
        // Eliding labels are looked up as a class of their own, as in label(); the loop above does
        // not stand in for this one.
        for (const kit::ElidedLabel* shown : root_->findChildren<kit::ElidedLabel*>()) {
            if (!shown->isVisible()) continue;
            EXPECT_FALSE(shown->text().startsWith(QStringLiteral("Couldn't"))) << shown->text().toStdString();
        }
        for (int i = 0; i < tabs->count(); ++i) EXPECT_NE(tabs->tab(i)->trailing_tag(), QStringLiteral("!"));
    }
    EXPECT_EQ(page_->star_error(), std::nullopt);
    // The branch select reports a failed branch load in its tooltip too, and no label search would
    // notice that one.
    EXPECT_EQ(widget_->code()->branch_select()->toolTip(), QString());
}

// The reverse of the test before: after a failed refresh no tab may go on showing what it loaded
// earlier. Every tab takes a turn as the one the refresh is pressed on, because the refresh loads
// at once only what that tab needs and has to invalidate the rest.
TEST_F(RepoPageWidgetTest, AnOutageRefreshOnAnyTabLeavesEveryTabShowingTheFailureNotTheLoadBefore) {
    // Both lists answer with the same total for each state, so the tab counts are simple
    // multiples: three pull request states of 5000 make the 15000 asserted below.
    const auto serve_lists = [this] {
        for (const char* state : {"open", "closed"})
            backend_.on("GET", std::string("/github/repos/octo/hello/issues?state=") + state,
                        test::FakeReply(200, test::issues_page({test::issue_json(1, "open", "", "octo", "hello")}, 900, 30)));
        for (const char* state : {"open", "merged", "closed"})
            backend_.on("GET", std::string("/github/repos/octo/hello/pr?state=") + state,
                        test::FakeReply(200, test::prs_page({test::pr_json(2, "open", false, "octo", "hello")}, 5000, 167)));
    };
    auto* tabs = find<kit::TabBar>(QStringLiteral("github-repo-tabs"));
    ASSERT_NE(tabs, nullptr);
    auto* branch = widget_->code()->branch_select();
    const RepoPageTab all[] = {RepoPageTab::Overview, RepoPageTab::Readme, RepoPageTab::Code,
                               RepoPageTab::PullRequests, RepoPageTab::Issues};
    for (const RepoPageTab refreshed_on : all) {
        SCOPED_TRACE(static_cast<int>(refreshed_on));
        // Every round starts from a working backend and a newly opened repository, because the
        // round before ended in the outage.
        ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
        serve_lists();
        page_->set_repository("octo", "hello", {});
        settle();
        // Every tab has shown what it loads; the pull requests are on a later page.
        for (const RepoPageTab tab : all) {
            page_->select_tab(tab);
            settle();
        }
        // Page five makes the list hold a position as well as rows. A failed refresh has to forget
        // both, or the page selector would offer pages of a list that is gone.
        page_->lists().go_to_pr_page(5);
        settle();
        // These make sure there really is old data to get rid of; without them the checks after
        // the outage could pass on a page that had loaded nothing.
        ASSERT_TRUE(page_->readme_content());
        ASSERT_FALSE(page_->file_tree()->empty());
        ASSERT_EQ(page_->lists().pull_request_count(), 15000u);
        page_->select_tab(refreshed_on);
        settle();

        fail_every_route(500);
        page_->refresh_repository();
        settle();
        EXPECT_EQ(tabs->tab(3)->trailing_tag(), QStringLiteral("!"));
        EXPECT_EQ(tabs->tab(4)->trailing_tag(), QStringLiteral("!"));
        for (const RepoPageTab tab : all) {
            SCOPED_TRACE(static_cast<int>(tab));
            backend_.clear_requests();
            page_->select_tab(tab);
            settle();
            // Becomes true when any visible label of either class starts with "Couldn't". The
            // wording differs from tab to tab, so only the shared opening is looked for.
            bool failure_shown = false;
            for (const QLabel* shown : widget_->findChildren<QLabel*>())
                failure_shown |= shown->isVisible() && shown->text().startsWith(QStringLiteral("Couldn't"));
            for (const kit::ElidedLabel* shown : widget_->findChildren<kit::ElidedLabel*>())
                failure_shown |= shown->isVisible() && shown->text().startsWith(QStringLiteral("Couldn't"));
            EXPECT_TRUE(failure_shown);
        }
        // The view could hide old data behind a message, so the page's own state is checked too:
        // README, tree, page position and rows are all empty.
        EXPECT_EQ(page_->readme_content(), std::nullopt);
        EXPECT_TRUE(page_->file_tree()->empty());
        EXPECT_EQ(page_->lists().pr_pagination(), std::nullopt);
        EXPECT_EQ(page_->lists().issue_delegate(IssueStateTab::Open).items_count(), 0u);
        // The branch select names no branch of the earlier answer and opens on the reason.
        page_->select_tab(RepoPageTab::Code);
        settle();
        // A fixed text stands where a branch name would be, since even the default branch came
        // from the answer that is no longer valid.
        EXPECT_EQ(branch->value_text(), QStringLiteral("Branches unavailable"));
        click(branch->trigger());
        ASSERT_NE(branch->popover(), nullptr);
        EXPECT_TRUE(branch->popover()->is_open());
        auto* notice = branch->popover()->findChild<QLabel*>(QStringLiteral("dropdown-select-notice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Couldn't load"))) << notice->text().toStdString();
        // The key goes to whatever has the focus, which is inside the popover while it is open.
        // Closing it keeps it from covering the next round's clicks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }
}

// Runs the requests through an executor that starts them early, so replies can come in an order
// the plain fake executor would not produce. The refresh must neither reuse the data from before
// the outage nor ask twice once the backend is back.
TEST_F(RepoPageWidgetTest, ARefreshAfterAnOutageAsksAgainAndShowsOnlyWhatItsRepliesBrought) {
    // Requests go out as the pool starts them; a refresh is pressed as the title bar does,
    // only while the page is not loading.
    test::StartingExecutor starting(executor_);
    // Puts the starting executor in charge for the rest of this scope. It is declared after the
    // executor it points to and is therefore undone before that one is destroyed.
    fw::ScopedExecutor at_once(starting);
    const auto press_refresh = [this] {
        if (!page_->is_refreshing()) page_->refresh();
        settle();
    };
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    ASSERT_FALSE(page_->file_tree()->empty());

    fail_every_route(500);
    backend_.clear_requests();
    press_refresh();
    EXPECT_FALSE(requests().empty());
    EXPECT_TRUE(page_->details_error());
    EXPECT_TRUE(page_->branches_failure());
    EXPECT_TRUE(page_->file_tree()->empty());
    // The tree gives a reason of its own here. Its ref was known from the earlier load, so its
    // request was sent and failed, unlike a first opening in an outage, where the tree repeats the
    // repository's failure.
    EXPECT_EQ(label(QStringLiteral("github-repo-tree-message-text")),
              QStringLiteral("Couldn't load the files. The server ran into a problem."));
    // A second refresh during the outage asks again and shows nothing it was not given.
    backend_.clear_requests();
    press_refresh();
    // At least one, because only the asking matters during the outage. The exact counts are
    // checked after the recovery.
    EXPECT_GE(count_requests("GET /github/repos/octo/hello"), 1u);
    EXPECT_TRUE(page_->details_error());
    EXPECT_TRUE(page_->file_tree()->empty());

    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
    backend_.clear_requests();
    press_refresh();
    // Exactly one of each. Both the refresh and the arriving details have a reason to load the
    // branches and the tree, and they must not each send a request.
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello"), 1u);
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/branches"), 1u);
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/trees/main"), 1u);
    EXPECT_EQ(page_->details_error(), std::nullopt);
    EXPECT_FALSE(page_->file_tree()->empty());
}

// The branches and the tree hang on the details reply. When a refresh replaces that request, its
// reply has to take over the follow-up loads, or the page would end up with details and an empty
// tree.
TEST_F(RepoPageWidgetTest, ARefreshWhileTheRepositoryOpensStillBringsTheTreeAndTheReadme) {
    page_->set_repository("octo", "hello", {});
    // The details are on their way: the refresh replaces that request with its own.
    page_->refresh_repository();
    settle();
    EXPECT_TRUE(page_->details());
    EXPECT_FALSE(page_->file_tree()->empty());
    page_->select_tab(RepoPageTab::Readme);
    settle();
    EXPECT_TRUE(page_->readme_content());
}

// The message is longer than one line may hold. The label has to wrap and be given the height for
// all of its lines, or the end of the sentence would be cut off.
TEST_F(RepoPageWidgetTest, AFailedLoadShowsItsWholeMessage) {
    backend_.on("GET", "/github/repos/octo/gone", test::FakeReply(404, "{}"));
    page_->set_repository("octo", "gone", {});
    settle();
    ASSERT_TRUE(page_->details_error());
    auto* text = find<QLabel>(QStringLiteral("github-repo-overview-message-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), page_->details_error()->text);
    ASSERT_TRUE(text->isVisible());
    // heightForWidth gives the height the wrapped text needs at the label's present width;
    // anything less would hide a line.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())); // every line shows
}

// A click on the tab bar and the page actions have to end in the same state: the page's tab, the
// route and the bar's highlight all agree.
TEST_F(RepoPageWidgetTest, TabsFollowClicksAndThePageActions) {
    page_->set_repository("octo", "hello", {});
    settle();
    click(widget_->tabs()->tab(1));
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Readme);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/readme");
    auto* view = widget_->readme()->view();
    ASSERT_TRUE(view->isVisible());
    EXPECT_GT(view->block_count(), 0u);
    act(NextPageTab{});
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    EXPECT_TRUE(widget_->code()->isVisible());
    // Three steps back from Code: to Readme, to Overview, and then round to Issues, which is index
    // 4 in the bar.
    act(PreviousPageTab{});
    act(PreviousPageTab{});
    act(PreviousPageTab{});
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
    EXPECT_EQ(widget_->tabs()->selected_index(), 4);
}

// Follows a file from the tree to the header and the viewer, first by mouse and then by keys.
// Selecting and opening are separate: a folder can be selected while the file opened before stays
// on show.
TEST_F(RepoPageWidgetTest, TheCodeTabBrowsesTheTreeAndShowsFilesWithTheirHeader) {
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    EXPECT_EQ(label(QStringLiteral("github-repo-file-message-text")), "Select a file to view code");
    kit::TreeView* tree = widget_->code()->tree();
    EXPECT_EQ(tree->rows().size(), 9u); // docs and src folded, then the top files
    // A click on a folder unfolds it; its files have no row to click until then.
    click_row("docs");
    EXPECT_TRUE(tree->row_rect("docs/a.md").isValid());
    click_row("docs/a.md");
    EXPECT_EQ(page_->selected_file_path(), "docs/a.md");
    EXPECT_EQ(label(QStringLiteral("github-repo-file-name")), "a.md");
    // The header splits the path "docs/a.md" into the name and the folder it is in.
    EXPECT_EQ(label(QStringLiteral("github-repo-file-folder")), "- docs");
    EXPECT_EQ(label(QStringLiteral("repo-code-commit-message")), "Fix the build");
    auto* preview = find<kit::Button>(QStringLiteral("repo-code-markdown-preview"));
    ASSERT_TRUE(preview->isVisible());
    click(preview);
    EXPECT_TRUE(page_->file_preview_on());
    EXPECT_TRUE(find(QStringLiteral("github-repo-code-markdown-preview-text"))->isVisible());

    // Keys move the selection, and a file the selection lands on opens; a folder opens nothing.
    tree->setFocus();
    // a.md is the last row under docs, so one step down leaves the folder and lands on src.
    // Nothing opens there, and the file on show stays.
    QTest::keyClick(tree, Qt::Key_Down);
    settle();
    EXPECT_EQ(tree->selected_id(), "src");
    EXPECT_EQ(page_->selected_file_path(), "docs/a.md");
    // Right unfolds src, and Down then reaches its first file, which opens because the selection
    // landed on it.
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Down);
    settle();
    EXPECT_EQ(page_->selected_file_path(), "src/main.c");
    // The preview belongs to the Markdown file it was switched on for. Another file starts in the
    // plain view, and one that is not Markdown has its preview button hidden.
    EXPECT_FALSE(page_->file_preview_on());
    EXPECT_TRUE(find(QStringLiteral("repo-code-markdown-preview"))->isHidden());
}

// Choosing a row goes through the list's delegate to the page, which loads the other tree; the
// select's own text then follows the page.
TEST_F(RepoPageWidgetTest, TheBranchSelectListsTheBranchesAndSwitchesTheTree) {
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    auto* select = widget_->code()->branch_select();
    EXPECT_EQ(select->value_text(), "main");
    auto* notice = find(QStringLiteral("github-repo-tree-truncated"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isHidden());
    click(select->trigger());
    // Opening the select gives it a list, so the trigger has to be clicked before the delegate can
    // be used.
    ASSERT_NE(select->list_delegate(), nullptr);
    // Three of the fixture's five entries: the blank one and the second spelling of "main" are not
    // offered.
    EXPECT_EQ(select->list_delegate()->items_count(), 3);
    select->list_delegate()->confirm(1, false); // "dev", after the default branch
    settle();
    EXPECT_EQ(page_->selected_branch(), "dev");
    EXPECT_EQ(select->value_text(), "dev");
    EXPECT_EQ(page_->file_tree()->files(), (std::vector<std::string_view>{"dev.txt", "src/main.c"}));
    // The server listed only part of this branch's tree: the panel says so above it.
    EXPECT_TRUE(notice->isVisible());
}

// Every picker of a name on the page (the branch selects, the filters' suggestions and chosen
// values) cuts a long name in the middle, so that names sharing a long start stay apart, and
// names it whole in its tooltip; the branch selects list the default branch first, and a
// tooltip goes with the row it named when typing narrows the list.
TEST_F(RepoPageWidgetTest, EveryPickerOfANameCutsItInTheMiddleAndNamesItWhole) {
    // A fixed window size keeps the pickers narrower than the long names, so that the names really
    // have to be cut.
    root_->resize(1000, 700);
    // Names that differ only at the end of a long name.
    const std::string stem = "a-very-long-login-name-at-work/feature-with-a-long-description-";
    // Builds the reply by hand. The string starts as "[", so a length above one means an entry is
    // already there and a comma is due; the closing bracket is added where the reply is
    // registered.
    std::string branches = "[";
    for (const std::string& name : {stem + "one", stem + "two", std::string("main"), std::string("dev")})
        branches += (branches.size() > 1 ? "," : "") + std::string("{\"name\":\"") + name +
                    "\",\"commit\":{\"sha\":\"" + std::string(40, 'c') + "\",\"url\":\"u\"},\"protected\":false}";
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(200, branches + "]"));
    // Two logins with the same problem: a shared start of many words and a difference at the very
    // end.
    const std::string login = "a-very-long-login-name-at-the-company-of-a-very-long-name-";
    std::string users = "[";
    for (const std::string& name : {login + "one", login + "two"})
        users += (users.size() > 1 ? "," : "") + std::string("{\"login\":\"") + name +
                 "\",\"avatar_url\":null}";
    users += "]";
    // One answer feeds the filter sections of both tabs, so the same two logins turn up as
    // authors, assignees and requested reviewers.
    backend_.on("POST", "/github/pr/filter-options",
                test::FakeReply(200, "{\"options\":{\"labels\":[{\"name\":\"" + stem +
                                         "label\"}],\"authors\":" + users +
                                         ",\"assignees\":" + users + "}}"));
    page_->set_repository("octo", "hello", {});
    settle();
    // Sends the tooltip event straight to the widget, since an offscreen window has no resting
    // pointer to trigger one. The result is the text on show, or empty when no tooltip came up.
    const auto tooltip_of = [](QWidget* widget, QPoint at) {
        QHelpEvent tip(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A middle cut keeps both ends: the text differs from the whole name, has the ellipsis
    // character in it, starts with the name's first six characters and ends with its last three.
    // Those three are "one" or "two", the part that must survive.
    const auto cut_in_the_middle = [](const QString& shown, const std::string& whole) {
        const QString full = QString::fromStdString(whole);
        return shown != full && shown.contains(QChar(0x2026)) && shown.startsWith(full.left(6)) &&
               shown.endsWith(full.right(3));
    };

    // One row for each branch select. The functions are called after the tab is shown, so the
    // widget is looked up when it is needed and may be reported as missing.
    struct Select {
        const char* name;
        RepoPageTab tab;
        std::function<ui::DropdownSelect*()> select;
        std::function<void(const std::string&)> choose;
        // The rows expected at the top, in order. The last of them is short and also serves as the
        // example of a row that needs no tooltip.
        std::vector<QString> first_rows;
    };
    const Select selects[] = {
        {"the Code tab's branch select",
         RepoPageTab::Code,
         [this] { return widget_->code()->branch_select(); },
         [this](const std::string& name) { page_->select_branch(name); },
         {QStringLiteral("main")}},
        {"the pull requests' base branch select",
         RepoPageTab::PullRequests,
         [this] {
             // The name sits on the trigger button, and the select is the button's parent.
             auto* trigger = find(QStringLiteral("github-repo-pr-base"));
             return trigger ? qobject_cast<ui::DropdownSelect*>(trigger->parentWidget()) : nullptr;
         },
         [this](const std::string& name) { page_->lists().set_pr_base_branch(name); },
         {QStringLiteral("Any base branch"), QStringLiteral("main")}},
    };
    for (const auto& c : selects) {
        SCOPED_TRACE(c.name);
        page_->select_tab(c.tab);
        settle();
        auto* select = c.select();
        ASSERT_NE(select, nullptr);
        c.choose(stem + "two");
        settle();
        const QString full = QString::fromStdString(stem + "two");
        // value_text gives the whole name whatever the width. The label inside the select holds
        // what is painted, and that is the one that must be cut.
        EXPECT_EQ(select->value_text(), full);
        auto* value = select->findChild<QLabel*>(QStringLiteral("dropdown-select-value"));
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(cut_in_the_middle(value->text(), stem + "two")) << value->text().toStdString();
        // Measured with the label's own font: a text wider than the label would be clipped again
        // at the end and lose the part that matters.
        EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->width());
        EXPECT_EQ(select->trigger()->tooltip_text(), full);

        click(select->trigger());
        ASSERT_NE(select->list(), nullptr);
        auto* rows = select->list()->list_view();
        EXPECT_EQ(rows->textElideMode(), Qt::ElideMiddle);
        for (std::size_t i = 0; i < c.first_rows.size(); ++i)
            EXPECT_EQ(select->list_delegate()->item_text(static_cast<int>(i)), c.first_rows[i]);
        // The row is searched for by its text, because its index differs: the pull request select
        // has one more row in front.
        int one = -1;
        for (int i = 0; i < select->list_delegate()->items_count(); ++i)
            if (select->list_delegate()->item_text(i) == QString::fromStdString(stem + "one"))
                one = i;
        ASSERT_GE(one, 0);
        // A cut row names its branch whole when pointed at; a short one needs no tooltip.
        EXPECT_EQ(select->list()->cut_row_text(one), QString::fromStdString(stem + "one"));
        EXPECT_EQ(select->list()->cut_row_text(static_cast<int>(c.first_rows.size()) - 1),
                  QString());
        const QPoint at = rows->visualRect(rows->model()->index(one, 0)).center();
        EXPECT_EQ(tooltip_of(rows->viewport(), at), QString::fromStdString(stem + "one"));
        // Typing leaves only the other long name: the tooltip of the row that went goes too.
        QTest::keyClicks(select->list()->search_input()->editor(), QStringLiteral("two"));
        settle();
        // One match remains: no other branch, nor the "Any base branch" row, contains "two".
        ASSERT_EQ(select->list_delegate()->items_count(), 1);
        // A tooltip fades out over a moment once told to go.
        for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 50)
            QTest::qWait(50);
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }

    // The filter sections of both tabs: the suggestions and, once chosen, the chips.
    struct Section {
        // The tab a section is on and the start of its suggestion buttons' names; the login
        // completes the name.
        RepoPageTab tab;
        const char* suggestion;
    };
    const Section sections[] = {
        {RepoPageTab::Issues, "github-repo-issue-filter-suggestion-Authors-"},
        {RepoPageTab::Issues, "github-repo-issue-filter-suggestion-Assignees-"},
        {RepoPageTab::PullRequests, "github-repo-pr-filter-suggestion-Authors-"},
        {RepoPageTab::PullRequests, "github-repo-pr-filter-suggestion-Requested reviewers-"},
    };
    for (const auto& c : sections) {
        SCOPED_TRACE(c.suggestion);
        page_->select_tab(c.tab);
        settle();
        auto* suggestion = find<kit::Button>(QString::fromLatin1(c.suggestion) +
                                             QString::fromStdString(login + "one"));
        ASSERT_NE(suggestion, nullptr);
        ASSERT_TRUE(suggestion->isVisible());
        (void)suggestion->grab();
        // Checks the label as painted, after grab() has made the button draw itself at its real
        // width.
        EXPECT_TRUE(cut_in_the_middle(suggestion->shown_label(), login + "one"))
            << suggestion->shown_label().toStdString();
        EXPECT_EQ(tooltip_of(suggestion, suggestion->rect().center()),
                  QString::fromStdString(login + "one"));
        // The section two levels up is taken before the click, so the search for the chip does not
        // depend on the suggestion still being there afterwards.
        QWidget* section = suggestion->parentWidget()->parentWidget();
        click(suggestion);
        kit::ElidedLabel* chip = nullptr;
        // Matches on the whole text. The shown text is the cut one and is checked separately
        // below; hidden chips are passed over.
        for (auto* label : section->findChildren<kit::ElidedLabel*>())
            if (label->isVisible() && label->text() == QString::fromStdString(login + "one"))
                chip = label;
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(cut_in_the_middle(chip->shown_text(), login + "one"))
            << chip->shown_text().toStdString();
        EXPECT_EQ(tooltip_of(chip, chip->rect().center()), QString::fromStdString(login + "one"));
    }
}

// Each picker carries the reason inside its popover, where the missing branches would be looked
// for. The notice has to go once a later load succeeds, without the select being rebuilt.
TEST_F(RepoPageWidgetTest, BothBranchPickersSayTheBranchesCouldNotBeLoadedUntilTheyAre) {
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(503, "{}"));
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    auto* branch = widget_->code()->branch_select();
    auto* base_trigger = find(QStringLiteral("github-repo-pr-base"));
    ASSERT_NE(base_trigger, nullptr);
    // The trigger's parent is the select itself. It exists before the pull request tab has been
    // shown, so it can be fetched here for both halves of the test.
    auto* base = qobject_cast<ui::DropdownSelect*>(base_trigger->parentWidget());
    ASSERT_NE(base, nullptr);
    const QString failure = QStringLiteral("Couldn't load the branches. The server ran into a problem.");
    // The branch select has the default branch to offer, and says the others are missing.
    click(branch->trigger());
    ASSERT_NE(branch->list_delegate(), nullptr);
    // The one row is the default branch, known from the details, which did load.
    EXPECT_EQ(branch->list_delegate()->items_count(), 1);
    auto* notice = branch->popover()->findChild<QLabel*>(QStringLiteral("dropdown-select-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), failure) << notice->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    page_->select_tab(RepoPageTab::PullRequests);
    settle();
    click(base->trigger());
    ASSERT_NE(base->popover(), nullptr);
    auto* base_notice = base->popover()->findChild<QLabel*>(QStringLiteral("dropdown-select-notice"));
    ASSERT_NE(base_notice, nullptr);
    EXPECT_TRUE(base_notice->isVisible());
    EXPECT_EQ(base_notice->text(), failure);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();

    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
    page_->refresh_repository();
    settle();
    click(base->trigger());
    // The label found during the failure is looked at again. It stays alive across the refresh and
    // is hidden, so this pointer remains valid.
    EXPECT_FALSE(base_notice->isVisible());
    EXPECT_GT(base->list_delegate()->items_count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    click(branch->trigger());
    EXPECT_FALSE(notice->isVisible());
    // More than one row means the server's list has replaced the lone default branch.
    EXPECT_GT(branch->list_delegate()->items_count(), 1);
}

// Both selects are given the same typed texts and must show the same branches. They sit on
// different tabs with different rows, so a filter changed in one of them alone would show up here.
TEST_F(RepoPageWidgetTest, TheBranchSelectAndTheBaseSelectNarrowTheirBranchesByOneRule) {
    std::string branches = "[";
    // Besides two plain names there is a Greek word in capitals, one with accented letters and one
    // with a long s. Each of them behaves differently under lower-casing, case folding and plain
    // ASCII comparison.
    for (const char* name : {"main", "dev", "\u039f\u0394\u039f\u03a3", "\u00c9t\u00e9", "ma\u017fter"})
        branches += (branches.size() > 1 ? "," : "") + std::string("{\"name\":\"") + name +
                    "\",\"commit\":{\"sha\":\"" + std::string(40, 'c') + "\",\"url\":\"u\"},\"protected\":false}";
    backend_.on("GET", "/github/repos/octo/hello/branches", test::FakeReply(200, branches + "]"));
    page_->set_repository("octo", "hello", {});
    settle();
    // The rows a select shows for `typed`, typed into its search as a person would.
    const auto shown = [this](ui::DropdownSelect* select, const QString& typed) {
        std::vector<QString> rows;
        if (!select) return rows;
        click(select->trigger());
        if (!select->list()) return rows;
        kit::TextInput* search = select->list()->search_input();
        // Empties the search first, so that text left from an earlier case cannot narrow this one.
        search->set_text(QString());
        // One key per character, text outside ASCII included.
        for (const QChar ch : typed) QTest::sendKeyEvent(QTest::Click, search->editor(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        settle();
        for (int i = 0; i < select->list_delegate()->items_count(); ++i) rows.push_back(select->list_delegate()->item_text(i));
        // The order of the rows, with the default branch first, is not the point here. Sorting
        // both sides leaves only the question of which rows match.
        std::sort(rows.begin(), rows.end());
        QTest::keyClick(search->editor(), Qt::Key_Escape);
        settle();
        return rows;
    };
    // The same names as in the reply, written as QStrings for the comparison.
    const QString odos = QStringLiteral("\u039f\u0394\u039f\u03a3");
    const QString ete = QStringLiteral("\u00c9t\u00e9");
    const QString master = QStringLiteral("ma\u017fter");
    struct Case {
        QString typed;
        std::vector<QString> branches;
    };
    // The branches expected for each text. The base select adds its own first row where that
    // matches too.
    const Case cases[] = {
        // Spaces around the text do not count; a blank text shows every branch.
        {QStringLiteral("  MA "), {QStringLiteral("main"), master}},
        {QStringLiteral("   "), {QStringLiteral("dev"), QStringLiteral("main"), master, odos, ete}},
        // Unicode lower case on both sides: accents, and a capital sigma at a word's end.
        {QStringLiteral("\u00e9T"), {ete}},
        {QStringLiteral("\u03bf\u03b4\u03bf\u03c2"), {odos}},
        // Lower case, not case folding: a long s is no "s".
        {QStringLiteral("st"), {}},
    };
    page_->select_tab(RepoPageTab::Code);
    settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto expected = c.branches;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown(widget_->code()->branch_select(), c.typed), expected);
    }
    page_->select_tab(RepoPageTab::PullRequests);
    settle();
    auto* base_trigger = find(QStringLiteral("github-repo-pr-base"));
    ASSERT_NE(base_trigger, nullptr);
    auto* base = qobject_cast<ui::DropdownSelect*>(base_trigger->parentWidget());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Of these texts the blank one matches "Any base branch", so the base select then shows
        // six rows where the branch select shows five.
        auto expected = c.branches;
        // The base select's first row, "Any base branch", is narrowed by the same rule.
        if (searchable_item_matches("Any base branch", c.typed.toStdString())) expected.push_back(QStringLiteral("Any base branch"));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown(base, c.typed), expected);
    }
}

// A commit message may be of any length. The row has to shorten it, because a row that grew with
// its text would push the sha and the copy button out of the column.
TEST_F(RepoPageWidgetTest, ALongCommitMessageInRecentActivityEndsInAnEllipsis) {
    root_->resize(1000, 700);
    std::ifstream file(std::string(NUBEX_GITHUB_REPO_FIXTURES) + "/details.json");
    std::stringstream json;
    json << file.rdbuf();
    std::string details = json.str();
    // The two hundred letters without a space cannot be wrapped, so the text is far wider than the
    // row.
    const std::string message = "Rework the greeting so that every long commit message " + std::string(200, 'x');
    // Changes just the message and keeps the rest of the fixture. If the fixture lost this text,
    // find would give npos and replace would throw, so the test cannot pass unnoticed on an
    // unchanged message.
    details.replace(details.find("Add the greeting"), std::string("Add the greeting").size(), message);
    backend_.on("GET", "/github/repos/octo/hello", test::FakeReply(200, details));
    page_->set_repository("octo", "hello", {});
    settle();
    auto* row = find(QStringLiteral("repo-overview-recent-commit-0"));
    auto* text = row ? row->findChild<kit::ElidedLabel*>(QStringLiteral("commit-row-summary")) : nullptr;
    ASSERT_NE(text, nullptr);
    // The label keeps the whole message as its text; only what it paints is shortened.
    EXPECT_EQ(text->text(), QString::fromStdString(message));
    EXPECT_TRUE(text->shown_text().endsWith(QChar(0x2026)));
    // The row keeps its sha and copy button inside the column.
    QWidget* main = find(QStringLiteral("repo-overview-main"));
    auto* copy = find(QStringLiteral("copy-commit-sha-") + QString(40, QLatin1Char('a')));
    ASSERT_TRUE(main && copy);
    // Compares the button's right edge, mapped into the column, with the column's width. The line
    // after does the same for the column within the window, since a column that was itself too
    // wide would make the first check worthless.
    EXPECT_LE(copy->mapTo(main, QPoint(copy->width(), 0)).x(), main->width());
    EXPECT_LE(main->mapTo(root_.get(), QPoint(main->width(), 0)).x(), root_->width());
}

// Large totals make wide tab tags and a wide page selector at once. When they do not fit beside
// each other the selector has to move, and the tabs may neither shrink nor start to scroll.
TEST_F(RepoPageWidgetTest, ThePullRequestStateTabsShowWholeBesideOrAboveManyPages) {
    using test::pr_json;
    using test::prs_page;
    const std::string base = "/github/repos/octo/hello/pr?state=";
    // The last two arguments are the total and the number of pages, at thirty to a page: 5000
    // needs 167, 1234 needs 42 and 999 needs 34.
    backend_.on("GET", base + "open", test::FakeReply(200, prs_page({pr_json(1, "open", false, "octo", "hello")}, 5000, 167)));
    backend_.on("GET", base + "merged", test::FakeReply(200, prs_page({}, 1234, 42)));
    backend_.on("GET", base + "closed", test::FakeReply(200, prs_page({}, 999, 34)));
    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::PullRequests, std::nullopt, std::nullopt});
    settle();
    auto* states = find<kit::TabBar>(QStringLiteral("github-repo-pull-request-list-tabs"));
    auto* pages = find<kit::Pagination>(QStringLiteral("pr-pagination"));
    ASSERT_TRUE(states && pages);
    // Goes from wide to narrow on the same window, so the layout has to adapt to each resize and
    // not just to its first size.
    for (const QSize size : {QSize(1200, 800), QSize(1000, 700), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        root_->resize(size);
        settle();
        ASSERT_TRUE(pages->isVisible());
        EXPECT_FALSE(states->is_scrollable());
        EXPECT_GE(states->width(), states->sizeHint().width());
        // Each tab has exactly the width it asks for, so none is squeezed to make room for the
        // others.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(states->tab(i)->width(), states->tab(i)->sizeHint().width());
        // The page selector never overlaps the tabs.
        const QRect tabs_rect(states->mapTo(root_.get(), QPoint(0, 0)), states->size());
        const QRect pages_rect(pages->mapTo(root_.get(), QPoint(0, 0)), pages->size());
        // The two have different parents, so both rectangles were first mapped into the root's
        // coordinates; compared in their own they would overlap by accident.
        EXPECT_FALSE(tabs_rect.intersects(pages_rect));
        EXPECT_LE(pages_rect.right(), root_->width());
    }
}

// A count no reply has brought yet shows no number: the page's tabs and every state tab stay
// without a count while the lists load, and show the server's totals once they are in.
TEST_F(RepoPageWidgetTest, ACountNoReplyBroughtYetShowsNoNumber) {
    using test::pr_json;
    using test::prs_page;
    // Both repositories get the same totals. A number seen early in the second round can therefore
    // only be left over from the first.
    for (const std::string repo : {"hello", "other"}) {
        const std::string pulls = "/github/repos/octo/" + repo + "/pr?state=";
        backend_.on(
            "GET", pulls + "open",
            test::FakeReply(200, prs_page({pr_json(1, "open", false, "octo", repo)}, 5000, 167)));
        backend_.on("GET", pulls + "merged", test::FakeReply(200, prs_page({}, 1234, 42)));
        backend_.on("GET", pulls + "closed", test::FakeReply(200, prs_page({}, 999, 34)));
        const std::string issues = "/github/repos/octo/" + repo + "/issues?state=";
        backend_.on(
            "GET", issues + "open",
            test::FakeReply(
                200, test::issues_page({test::issue_json(2, "open", "", "octo", repo)}, 40, 2)));
        backend_.on("GET", issues + "closed", test::FakeReply(200, test::issues_page({}, 70, 3)));
    }
    // A tab bar, the index of a tab in it and the text its tag must have once everything is
    // loaded. The same table serves for the check before the replies, where each tag has to be
    // empty.
    struct Tag {
        const char* bar;
        int tab;
        const char* known; // the tag once the replies are in
    };
    // The page's own tabs show sums over the states: 5000 + 1234 + 999 gives 7233 pull requests,
    // and 40 + 70 gives 110 issues. The bars inside the lists show each state alone.
    const Tag tags[] = {
        {"github-repo-tabs", 3, "7233"},
        {"github-repo-tabs", 4, "110"},
        {"github-repo-pull-request-list-tabs", 0, "5000"},
        {"github-repo-pull-request-list-tabs", 1, "1234"},
        {"github-repo-pull-request-list-tabs", 2, "999"},
        {"github-repo-issue-list-tabs", 0, "40"},
        {"github-repo-issue-list-tabs", 1, "70"},
        // Not Planned comes with the closed issues and has no total of its own.
        {"github-repo-issue-list-tabs", 2, ""},
    };
    const auto tag = [this](const Tag& t) {
        auto* bar = find<kit::TabBar>(QString::fromLatin1(t.bar));
        return bar ? bar->tab(t.tab)->trailing_tag() : QStringLiteral("<missing>");
    };
    // The second round is the harder one: the tags hold the first repository's numbers and have to
    // be emptied as soon as the page moves on.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first repository" : "the next repository");
        page_->set_repository("octo", first ? "hello" : "other",
                              {RepoPageTarget::Kind::PullRequests, std::nullopt, std::nullopt});
        // The views follow the page; the replies wait.
        for (int i = 0; i < 3; ++i) {
            // A frame brings the view up to date with the page without delivering replies, which
            // settle() would do. Qt's own events are processed as well, so that queued updates of
            // the widgets are done.
            executor_.run_frame();
            QCoreApplication::processEvents();
        }
        // Proves that the lists are still waiting. If the replies had slipped in, empty tags would
        // be wrong and the check would mean something else.
        ASSERT_TRUE(page_->lists().pull_requests_loading());
        for (const auto& t : tags) {
            SCOPED_TRACE(std::string(t.bar) + " " + std::to_string(t.tab));
            EXPECT_EQ(tag(t), QString()) << "a count shown before any reply";
        }
        settle();
        for (const auto& t : tags) {
            SCOPED_TRACE(std::string(t.bar) + " " + std::to_string(t.tab));
            EXPECT_EQ(tag(t), QString::fromLatin1(t.known));
        }
    }
}

// The whole way through the file search: the action opens it, typing narrows it, and a click on
// the row shows the file, selects it in the tree and closes the dialog.
TEST_F(RepoPageWidgetTest, TheFileSearchOpensOnTheCodeTabAndItsChoiceShowsTheFile) {
    page_->set_repository("octo", "hello", {});
    settle();
    EXPECT_EQ(widget_->show_file_search(), nullptr); // not on the Code tab
    page_->select_tab(RepoPageTab::Code);
    settle();
    act(ShowFileSearch{});
    auto* palette = find<ui::SearchFilePalette>(QStringLiteral("search-file-palette"));
    ASSERT_NE(palette, nullptr);
    // One row for each file in the tree, with no rows for folders.
    EXPECT_EQ(palette->delegate().items_count(), 12);
    QTest::keyClicks(palette->list()->search_input()->editor(), QStringLiteral("setup"));
    settle();
    ASSERT_EQ(palette->delegate().items_count(), 1);
    auto* rows = palette->list()->list_view();
    click(rows->viewport(), rows->visualRect(rows->model()->index(0, 0)).center());
    EXPECT_EQ(page_->selected_file_path(), "docs/guide/setup.md");
    // The file lies two folders deep. The tree selects it although nobody unfolded those folders
    // by hand.
    EXPECT_EQ(widget_->code()->tree()->selected_id(), "docs/guide/setup.md");
    EXPECT_EQ(root_->dialog_count(), 0);
}

// When the search has no match, Return hands the typed text to the page, which treats it as a link
// or a path. The dialog closes either way, and a missing file is reported on the page rather than
// in the dialog.
TEST_F(RepoPageWidgetTest, TypedTextThatMatchesNoFileOpensWhatItNamesOrSaysTheFileIsNotThere) {
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    // What is typed, the file error expected afterwards and the location. The cases build on each
    // other: the second expects the location the first one left, because a missing file navigates
    // nowhere.
    struct Case {
        QString typed;
        std::optional<std::string> error;
        std::string location;
    };
    // A link goes where it points; a file the tree does not have is said so, where the page is.
    const Case cases[] = {
        {QStringLiteral("https://github.com/octo/other/pull/7"), std::nullopt, "/github/octo/other/pull/7"},
        {QStringLiteral(" nope.md "), "File not found: nope.md", "/github/octo/other/pull/7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        act(ShowFileSearch{});
        // The palette of the case before may wait for its deletion.
        ui::SearchFilePalette* palette = nullptr;
        // An earlier palette may still be among the root's children, so the visible one is taken
        // instead of the first found.
        for (auto* open : root_->findChildren<ui::SearchFilePalette*>())
            if (open->isVisible()) palette = open;
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->list()->search_input()->editor(), c.typed);
        settle();
        // Return on a list with rows would choose the selected row. With none left, the typed text
        // itself is what counts.
        ASSERT_EQ(palette->delegate().items_count(), 0);
        QTest::keyClick(palette->list()->search_input()->editor(), Qt::Key_Return);
        settle();
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_EQ(page_->file_error(), c.error);
        EXPECT_EQ(navigation::current_location(stores_), c.location);
    }
    // A folder typed whole opens its README, as a link to it does.
    EXPECT_TRUE(page_->open_typed_path(" docs/guide "));
    EXPECT_EQ(page_->selected_file_path(), "docs/guide/README.md");
}

// The keys have to work wherever the focus is: on the page right after a tab switch, or in the
// text once it was clicked, where the text view would otherwise keep them to itself.
TEST_F(RepoPageWidgetTest, TheReadmeAndTheOverviewScrollWithHomeEndAndThePageKeys) {
    // The doubled backslash puts the two characters of a JSON line break into the reply; a real
    // line break inside a JSON string would not be valid.
    std::string content = "# Hello\\n\\n";
    for (int i = 0; i < 120; ++i) content += "Paragraph " + std::to_string(i) + ".\\n\\n";
    backend_.on("GET", "/github/repos/octo/hello/readme",
                test::FakeReply(200, "{\"content\": \"" + content + "\", \"path\": \"README.md\"}"));
    root_->resize(1000, 700);
    page_->set_repository("octo", "hello", {});
    settle();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* at; // "start", "end", or "page" (one page from the start)
    };
    // The cases run in order and each moves away from where the one before stopped: End, Home, the
    // same two with Control, then a page down from the start and a page up back to it. A key that
    // did nothing would leave the bar at the wrong place.
    const Case cases[] = {{Qt::Key_End, Qt::NoModifier, "end"},        {Qt::Key_Home, Qt::NoModifier, "start"},
                          {Qt::Key_End, Qt::ControlModifier, "end"},   {Qt::Key_Home, Qt::ControlModifier, "start"},
                          {Qt::Key_PageDown, Qt::NoModifier, "page"}, {Qt::Key_PageUp, Qt::NoModifier, "start"}};
    // Right after the tab switch the page has the keys; after a click the text has them.
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "clicked into the text" : "after the switch");
        // Leaves the README and comes back, so that the focus is the one a tab switch gives, even
        // in the second round after a click into the text.
        page_->select_tab(RepoPageTab::Overview);
        settle();
        page_->select_tab(RepoPageTab::Readme);
        settle();
        auto* scroll = find<QScrollArea>(QStringLiteral("github-repo-readme-scroll"));
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        // With more than two pages to scroll, one page down lies clearly between start and end, so
        // the three expected positions cannot be mistaken for each other.
        ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
        if (clicked) click(widget_->readme()->view(), QPoint(5, 5));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.at) + " " + std::to_string(c.key));
            QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
            settle();
            // "page" is one page step from the top, as the case before it ended at the start.
            const int expected = std::string_view(c.at) == "end" ? bar->maximum()
                               : std::string_view(c.at) == "page" ? bar->pageStep() : 0;
            EXPECT_EQ(bar->value(), expected);
        }
    }
    // The Overview takes them too, at a size where it scrolls.
    root_->resize(1000, 300);
    page_->select_tab(RepoPageTab::Overview);
    settle();
    auto* overview = find<QScrollArea>(QStringLiteral("github-repo-overview-scroll"));
    ASSERT_NE(overview, nullptr);
    ASSERT_GT(overview->verticalScrollBar()->maximum(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(overview->verticalScrollBar()->value(), overview->verticalScrollBar()->maximum());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    settle();
    EXPECT_EQ(overview->verticalScrollBar()->value(), 0);
}

// Another repository opened from the README or the overview, and Back: the page shows the
// first one where it was read.
TEST_F(RepoPageWidgetTest, BackFromAnotherRepositoryReturnsToWhereThePageWasRead) {
    std::string content = "# Hello\\n\\n";
    for (int i = 0; i < 120; ++i) content += "Paragraph " + std::to_string(i) + ".\\n\\n";
    backend_.on("GET", "/github/repos/octo/hello/readme",
                test::FakeReply(200, "{\"content\": \"" + content + "\", \"path\": \"README.md\"}"));
    // Another repository with a short README: octo/hello's details under its name.
    std::ifstream file(NUBEX_GITHUB_REPO_FIXTURES "/details.json");
    // Reads the whole file. The additional parentheses round the first iterator keep the line from
    // being parsed as a function declaration.
    std::string other((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Renames every "hello" in the details. The loop ends because "other" does not itself contain
    // the text being searched for.
    for (std::size_t at = other.find("hello"); at != std::string::npos; at = other.find("hello"))
        other.replace(at, 5, "other");
    backend_.on("GET", "/github/repos/octo/other", test::FakeReply(200, other));
    backend_.on("GET", "/github/repos/octo/other/readme",
                test::FakeReply(200, R"({"content": "# Other", "path": "README.md"})"));
    root_->resize(1000, 300);
    struct Case {
        const char* route;
        const char* other;
        const char* scroll;
    };
    // The README and the Overview scroll in separate areas, so each has to be remembered on its
    // own.
    const Case cases[] = {
        {"/github/octo/hello/readme", "/github/octo/other/readme", "github-repo-readme-scroll"},
        {"/github/octo/hello", "/github/octo/other", "github-repo-overview-scroll"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Goes by routes, as Back does, so that both steps are in the history and the page is
        // pointed at the repository by its address.
        navigation::navigate(stores_, c.route);
        settle();
        auto* scroll = find<QScrollArea>(QString::fromLatin1(c.scroll));
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 100);
        // A place somewhat past the middle, which neither a reset to the top nor a jump to the end
        // could hit by chance.
        bar->setValue(bar->maximum() / 2 + 7);
        settle();
        // Read back from the bar, so the comparison uses the position the view actually took.
        const int read = bar->value();
        navigation::navigate(stores_, c.other);
        settle();
        // Makes sure the other repository was really shown in between; otherwise an unmoved scroll
        // bar would pass.
        ASSERT_EQ(page_->repo(), "other");
        ASSERT_TRUE(page_->details());
        navigation::navigate_back(stores_);
        settle();
        ASSERT_EQ(page_->repo(), "hello");
        EXPECT_EQ(bar->value(), read);
    }
}

// A link that starts with "#" stays within the document. It must scroll the README, and neither
// the browser nor another tab may open.
TEST_F(RepoPageWidgetTest, AContentsLinkScrollsTheReadmeToItsHeadingAndOpensNothing) {
    // The first link names a heading near the end, the second one that does not exist. The heading
    // is there twice, which also tests how repeated names are told apart.
    std::string content = "# Hello\\n\\n- [Testing](#testing-at-last)\\n- [Other](#no-such-heading)\\n\\n";
    for (int i = 0; i < 120; ++i) content += "Paragraph " + std::to_string(i) + ".\\n\\n";
    content += "## Testing, at last!\\n\\nThe end.\\n\\n## Testing, at last!\\n\\nAgain.\\n";
    backend_.on("GET", "/github/repos/octo/hello/readme",
                test::FakeReply(200, "{\"content\": \"" + content + "\", \"path\": \"README.md\"}"));
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Readme);
    settle();
    // Parsed with the reply, on the pool: the view shows the model it was handed.
    ASSERT_TRUE(page_->readme_parsed());
    // The content is missing from the shared parse cache, which shows that the view took the
    // parsed model from the page and did not have the text parsed once more for itself.
    EXPECT_FALSE(markdown::MarkdownParseCache::global().contains(*page_->readme_content()));
    auto* view = widget_->readme()->view();
    auto* scroll = find<QScrollArea>(QStringLiteral("github-repo-readme-scroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    std::optional<QRect> link;
    // Finds the painted piece of text whose only link is the wanted one; its rectangle says where
    // to click.
    for (const auto& item : view->items()) {
        if (item.kind == markdown::MarkdownItem::Kind::Text && item.links == Strings{"#testing-at-last"}) link = item.rect;
    }
    ASSERT_TRUE(link);
    click(view, link->center());
    settle();
    // The anchor is the heading in lower case with its punctuation dropped and its spaces turned
    // into hyphens: "Testing, at last!" becomes "testing-at-last".
    const auto heading = view->anchor_top("testing-at-last");
    ASSERT_TRUE(heading);
    // The heading is far below the first screen, so reaching it takes a real scroll.
    EXPECT_GT(*heading, 1000);
    // The heading should come to the top of the view. It is near the end of the text, where the
    // bar may run out first, so the smaller of the heading's position and the bar's maximum is
    // expected.
    EXPECT_EQ(scroll->verticalScrollBar()->value(),
              std::min(view->mapTo(scroll->widget(), QPoint(0, *heading)).y(), scroll->verticalScrollBar()->maximum()));
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(platform_.opened_urls().empty());
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Readme);
    EXPECT_FALSE(view->anchor_top("no-such-heading"));
    // A repeated heading is told apart by a number, as links to it are written.
    const auto repeat = view->anchor_top("testing-at-last-1");
    ASSERT_TRUE(repeat);
    EXPECT_GT(*repeat, *heading);
}

// The preview resolves links against the folder of the file it shows, and a click goes the same
// way as one in the README. Without that, relative links would have nothing to be relative to.
TEST_F(RepoPageWidgetTest, TheCodeTabsMarkdownPreviewFollowsLinksAsTheReadmeDoes) {
    // The path is encoded in the query, so its slashes appear as %2F. The reply replaces the
    // fixture's content for this one file.
    backend_.on("GET", "/github/file?path=docs%2Fguide%2FREADME.md",
                test::FakeReply(200, R"({"content": "# Guide\n\n[Setup](setup.md) and [up](../a.md)\n"})"));
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    ASSERT_TRUE(page_->open_file_path("docs/guide/README.md"));
    settle();
    page_->toggle_file_preview();
    settle();
    auto* preview = find<markdown::MarkdownView>(QStringLiteral("github-repo-code-markdown-preview-text"));
    ASSERT_NE(preview, nullptr);
    Strings links;
    for (const auto& item : preview->items()) {
        for (const auto& target : item.links) links.push_back(target);
    }
    const std::string raw = "https://raw.githubusercontent.com/octo/hello/main/";
    // Both are resolved from docs/guide: "setup.md" stays in that folder, and "../a.md" goes up
    // one to docs.
    EXPECT_EQ(links, (Strings{raw + "docs/guide/setup.md", raw + "docs/a.md"}));
    ASSERT_TRUE(preview->options().on_link_click);
    // Calls the view's link handler directly instead of clicking. True means the page took the
    // link, so the view must not pass it on to the browser.
    EXPECT_TRUE(preview->options().on_link_click(links[1]));
    settle();
    EXPECT_EQ(page_->selected_file_path(), "docs/a.md");
    EXPECT_TRUE(platform_.opened_urls().empty());
}

// A picture arrives in two steps, the bytes and then the decoding on the pool. In between there is
// nothing to paint yet, and the page says so instead of showing an empty area.
TEST_F(RepoPageWidgetTest, APictureSaysItIsRenderingWhileItDecodesThenShows) {
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Code);
    settle();
    page_->load_file("docs/img/a.png");
    // The bytes are in; the picture is not decoded yet (its job waits on the pool).
    executor_.run_blocking_jobs();
    executor_.run_one_turn();
    // The turn above delivered the bytes and queued the decoding, which is the single job left.
    // Calling settle() here would run it and skip the state under test.
    ASSERT_EQ(executor_.pending_blocking(), 1u);
    // This turn brings the page's change to the view without running the waiting job.
    executor_.run_one_turn();
    QCoreApplication::processEvents();
    auto* status = find<QLabel>(QStringLiteral("github-repo-image-status-text"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Rendering image preview..."));
    EXPECT_FALSE(find(QStringLiteral("github-repo-image"))->isVisible());
    settle();
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(find(QStringLiteral("github-repo-image"))->isVisible());
    // The preview is absent while no picture is shown, and it may also hold nothing when there is
    // one, so both levels are checked before the image is read.
    ASSERT_TRUE(page_->file_image_preview() && *page_->file_image_preview());
    EXPECT_EQ((*page_->file_image_preview())->image.size(), QSize(3, 2));
}

// A real click on a relative link, from the painted text through the view to the page. The other
// link tests call the page or the handler directly and would miss a view that does not pass its
// clicks on.
TEST_F(RepoPageWidgetTest, TheReadmesRelativeLinksOpenTheirFilesInTheCodeTab) {
    page_->set_repository("octo", "hello", {});
    settle();
    page_->select_tab(RepoPageTab::Readme);
    settle();
    auto* view = widget_->readme()->view();
    std::optional<QRect> link;
    // Keeps the last piece of text with a link in it; the fixture's README has just the one.
    for (const auto& item : view->items()) {
        if (item.kind == markdown::MarkdownItem::Kind::Text && !item.links.empty()) link = item.rect;
    }
    ASSERT_TRUE(link);
    // The link sits at the end of its line; click along the line until the page moves on.
    for (int x = link->left(); x < link->right() && page_->active_tab() == RepoPageTab::Readme; x += 8)
        click(view, QPoint(x, link->center().y()));
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    EXPECT_EQ(page_->selected_file_path(), "docs/guide/setup.md");
    EXPECT_TRUE(platform_.opened_urls().empty());
}

// A tree row whose name the panel cuts short, nineteen folders deep, shows the whole name as its
// tooltip; a name that fits has none.
TEST_F(RepoPageWidgetTest, ATreeRowsCutNameShowsWholeAsItsTooltip) {
    std::vector<std::string> folders;
    std::string folder;
    for (int depth = 1; depth <= 19; ++depth) {
        // Each round adds one part, giving "level1", then "level1/level2" and so on. All of them
        // are kept, because each folder has to be unfolded by its full path, the outermost first.
        folder += (folder.empty() ? "" : "/") + std::string("level") + std::to_string(depth);
        folders.push_back(folder);
    }
    const std::string name = "a_file_whose_name_is_much_longer_than_the_tree_can_show.txt";
    const std::string deep = folder + "/" + name;
    backend_.on("GET", "/github/repos/octo/hello/trees/main",
                test::FakeReply(200, "{\"sha\":\"t\",\"truncated\":false,\"tree\":["
                                     "{\"path\":\"" + deep + "\",\"mode\":\"100644\",\"type\":\"blob\",\"sha\":\"s\"},"
                                     "{\"path\":\"short.txt\",\"mode\":\"100644\",\"type\":\"blob\",\"sha\":\"s\"}]}"));
    open_hello(RepoPageTab::Code);
    kit::TreeView* tree = widget_->code()->tree();
    for (const auto& f : folders)
        ASSERT_TRUE(tree->set_item_expanded(f, true)) << f;
    settle();
    // Hides any tooltip still on show before asking, so that the text read afterwards belongs to
    // this request and not to the one before.
    const auto tooltip_at = [](QWidget* w, QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QRect short_row = tree->row_rect("short.txt");
    ASSERT_FALSE(short_row.isEmpty());
    // Points a little way into the row, over its name. The short name fits, so no tooltip comes
    // up.
    EXPECT_EQ(tooltip_at(tree->viewport(), QPoint(short_row.left() + 60, short_row.center().y())), QString());
    const QRect row = tree->row_rect(deep);
    ASSERT_FALSE(row.isEmpty());
    // Points near the right edge, because the indentation has pushed the name there. The tooltip
    // holds the file's name alone, without its nineteen folders.
    EXPECT_EQ(tooltip_at(tree->viewport(), QPoint(row.right() - 20, row.center().y())), QString::fromStdString(name));
    // Tooltips are shared by the whole application, so one left open could be read by a later
    // test.
    QToolTip::hideText();
}

// A link in the README or in the Code tab's Markdown preview: a click opens what it names inside
// the program; a Ctrl+click leaves the page where it is and opens the link in the browser.
TEST_F(RepoPageWidgetTest, ACtrlClickOnAReadmeOrPreviewLinkOpensItInTheBrowser) {
    const std::string link = "https://github.com/octo/hello/issues/5";
    const std::string markdown = "See [five](" + link + ")";
    backend_.on("GET", "/github/repos/octo/hello/readme",
                test::FakeReply(200, "{\"content\":\"" + markdown + "\",\"path\":\"README.md\"}"));
    backend_.on("GET", "/github/file?path=docs%2Fa.md", test::FakeReply(200, "{\"content\":\"" + markdown + "\"}"));
    // A label for the trace, the tab to click on, the keys held down and whether the browser
    // should open.
    struct Case {
        const char* name;
        RepoPageTab tab;
        Qt::KeyboardModifiers modifiers;
        bool browser;
    };
    const Case cases[] = {
        {"the README, Ctrl+click", RepoPageTab::Readme, Qt::ControlModifier, true},
        {"the preview, Ctrl+click", RepoPageTab::Code, Qt::ControlModifier, true},
        {"the README, click", RepoPageTab::Readme, Qt::NoModifier, false},
        {"the preview, click", RepoPageTab::Code, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the repository anew for each case, since a plain click ends on the Issues tab.
        open_hello(c.tab);
        markdown::MarkdownView* view = widget_->readme()->view();
        if (c.tab == RepoPageTab::Code) {
            ASSERT_TRUE(page_->open_file_path("docs/a.md"));
            settle();
            // Switched on only when it is off; toggling blindly would turn off a preview that was
            // already showing.
            if (!page_->file_preview_on()) page_->toggle_file_preview();
            settle();
            view = find<markdown::MarkdownView>(QStringLiteral("github-repo-code-markdown-preview-text"));
        }
        ASSERT_NE(view, nullptr);
        std::optional<QRect> rect;
        for (const auto& item : view->items())
            if (item.links == Strings{link}) rect = item.rect;
        ASSERT_TRUE(rect);
        // The list of opened addresses grows over all the cases, so the check compares with the
        // length before this click.
        const std::size_t opened_before = platform_.opened_urls().size();
        // Goes past the click helper, which holds no keys down. The link ends its line, so a point
        // just inside the right edge lies on it and not on the "See" before it.
        QTest::mouseClick(view, Qt::LeftButton, c.modifiers, QPoint(rect->right() - 4, rect->center().y()));
        settle();
        if (c.browser) {
            ASSERT_EQ(platform_.opened_urls().size(), opened_before + 1);
            EXPECT_EQ(platform_.opened_urls().back(), link);
            EXPECT_EQ(page_->active_tab(), c.tab);
        } else {
            EXPECT_EQ(platform_.opened_urls().size(), opened_before);
            // The link names an issue of this same repository, so the page itself moves to its
            // Issues tab and nothing is sent to the browser.
            EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
        }
    }
}

} // namespace
} // namespace nubex::workspace::github_repo_page
