// The home page as a person uses it: the sign-in card, the tabs, the three lists with their
// keys and buttons, the palette, and screenshots of both faces.

#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolTip>

#include "common/starting_executor.h"
#include "framework/app_actions.h"
#include "home_widget_support.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/github_rows.h"
#include "ui/status.h"
#include "ui/variable_list.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_page/manage_tabs_view.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"
#include "workspace/github_page/repository_list.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;

// Drives the home page in a shown window with clicks and key presses, then reads the outcome from
// the widgets, the page's delegates, the current location and the requests the fake backend
// recorded. A test picks its auth state with sign_in() or sign_out() and calls settle() before
// reading anything, because page work waits in the manual executor until it is drained. Replies
// come from the fixtures unless a test registers its own, which it does ahead of the sign-in that
// triggers the load. The finders search by object name on each call and give null when nothing
// matches.
class HomeWidgetTest : public HomeWidgetFixture {
protected:
    kit::TabBar* tabs() const { return find<kit::TabBar>(QStringLiteral("github-home-pr-tabs")); }
    kit::Tag* tag(const char* id) const { return find<kit::Tag>(QString::fromLatin1(id)); }
    ui::StatusTag* unread_badge() const { return find<ui::StatusTag>(QStringLiteral("github-home-unread-badge")); }
};

TEST_F(HomeWidgetTest, SignedOutTheCardAsksTheGitPageToStartTheSignIn) {
    git_page::GitPage git(stores_, platform_);
    // The handle carries a plain pointer to the local page, so git has to be alive for the click
    // further down.
    stores_.set(GitPageHandle{&git});
    int started = 0;
    // Connected ahead of the click so the signal is not missed. Counting, rather than setting a
    // flag, also catches a click that starts the sign-in twice.
    QObject::connect(&git, &git_page::GitPage::sign_in_started, [&] { ++started; });
    sign_out();
    settle();
    auto* card = find(QStringLiteral("github-access"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(find<kit::Label>(QStringLiteral("github-access-title"))->text(),
              "Sign in to bring GitHub work into the app.");
    click(button(QStringLiteral("github-access-sign-in")));
    EXPECT_EQ(started, 1);
    // The Git page opens the backend's sign-in page in the browser.
    EXPECT_EQ(platform_.opened_urls(), (std::vector<std::string>{backend_.base_url() + "/auth/desktop/start"}));
    (void)QImage(widget_->grab().toImage()).save(artifact(QStringLiteral("github_home_signed_out.png")));
}

TEST_F(HomeWidgetTest, SignedInTheSearchHasTheFocusAndKeysOpenAPullRequest) {
    sign_in();
    settle();
    EXPECT_TRUE(find(QStringLiteral("github-home"))->isVisible());
    EXPECT_TRUE(find<kit::Label>(QStringLiteral("github-home-greeting"))->text().endsWith(", Ada Lovelace"));
    ASSERT_EQ(tabs()->count(), 3);
    EXPECT_EQ(tabs()->tab(0)->label(), "My Open PRs");
    EXPECT_EQ(tabs()->tab(0)->trailing_tag(), "3");
    EXPECT_EQ(tabs()->tab(1)->trailing_tag(), ""); // never fetched: no count yet
    EXPECT_EQ(tabs()->tab(2)->label(), "Manage tabs");
    EXPECT_EQ(tabs()->selected_index(), 0);
    // The badge counts unread notifications while the tag beside the list counts all of them, so
    // the same fixtures give 3 here and 4 there.
    EXPECT_EQ(unread_badge()->text(), "3");
    // The unread count is the status pill in the danger colour, at its smallest step.
    EXPECT_EQ(unread_badge()->color(), kit::theme().danger_text());
    EXPECT_EQ(unread_badge()->size(), ui::StatusTagSize::XSmall);
    EXPECT_EQ(tag("github-home-notification-count")->text(), "4");
    EXPECT_EQ(tag("github-home-repository-count")->text(), "3");

    auto* search = widget_->pull_request_list()->search_input();
    EXPECT_TRUE(search->has_input_focus());
    // type() sends its keys to whichever widget has the focus, so this step relies on the search
    // having taken it without a click.
    type(QStringLiteral("bump"));
    EXPECT_EQ(page_->pull_request_delegate().rows().size(), 2u); // acme/web and #41
    // The search selected the first row, the header; Down goes to the pull request.
    EXPECT_EQ(page_->pull_request_list().selected_index(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The location is built from the selected row: repository acme/web and number 41.
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/pull/41");
}

TEST_F(HomeWidgetTest, ClickingAHeaderCollapsesItAndATabSwitchesTheList) {
    sign_in();
    settle();
    auto* list = widget_->pull_request_list();
    // Rows have no common height: a group header is 26 pixels, a pull request with labels 80.
    // Clicks therefore go through row_rect() and not through a multiple of the index.
    EXPECT_EQ(list->row_rect(0).height(), 26);
    EXPECT_EQ(list->row_rect(1).height(), 80); // #42 has labels
    click_row(list, 0);
    // Three pull requests in two groups make five rows. Collapsing the first group hides its two
    // and leaves 3: both headers and the other group's pull request.
    EXPECT_EQ(page_->pull_request_delegate().rows().size(), 3u);
    // Still the starting location: a click on a header must fold the group and not navigate.
    EXPECT_EQ(navigation::current_location(stores_), "/git");

    click(tabs()->tab(1));
    EXPECT_EQ(page_->active_pull_request_tab_id(), "github-home-need-review");
    EXPECT_EQ(list->search_input()->findChild<QLineEdit*>()->placeholderText(), "Search need review...");
    // The count appears because showing the tab fetched its list; until then the tag is empty.
    EXPECT_EQ(tabs()->tab(1)->trailing_tag(), "3");
    click(tabs()->tab(2));
    EXPECT_TRUE(widget_->manage_view()->isVisible());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(HomeWidgetTest, ASavedTabShowsACountOnlyOnceItsListIsKnown) {
    // Each step, then the two saved tabs' tags: "" is no tag, a count not known yet.
    sign_in();
    settle();
    // The tabs are looked up again on each call, so no tab pointer is kept across a save or a
    // sign-out.
    const auto counts = [this] {
        return std::pair{tabs()->tab(0)->trailing_tag(), tabs()->tab(1)->trailing_tag()};
    };
    using Counts = std::pair<QString, QString>;
    EXPECT_EQ(counts(), (Counts{"3", ""})); // the second list was never fetched
    click(tabs()->tab(1));
    EXPECT_EQ(counts(), (Counts{"3", "3"}));

    // Edited from the manage view: its old count belongs to other filters.
    click(tabs()->tab(2));
    // A copy of the second saved tab, so changing its filters does not touch the page until the
    // save.
    GithubHomePullRequestTab edited = page_->pull_request_tabs()[1].tab;
    edited.filters.labels = {"ui"};
    // Saving under the tab's own id edits it in place. It stays the second tab, which the
    // positions read by counts() depend on.
    page_->save_pull_request_tab(edited, edited.id);
    settle();
    EXPECT_EQ(counts(), (Counts{"3", ""}));
    // Its first fetch fails: still no count, the list says why.
    fail_every_route();
    // The routes have to be failing before this click, since showing the tab is what starts the
    // fetch.
    click(tabs()->tab(1));
    ASSERT_TRUE(page_->pull_requests_error().has_value());
    EXPECT_EQ(counts(), (Counts{"3", ""}));
    // The page's refresh fetches the tab on show; one not on show keeps the count it had.
    ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_HOME_FIXTURES), "");
    page_->refresh_all();
    settle();
    EXPECT_EQ(counts(), (Counts{"3", "3"}));
    click(tabs()->tab(0));
    page_->refresh_all();
    settle();
    EXPECT_EQ(counts(), (Counts{"3", "3"}));

    // Another sign-in knows none of the last one's counts but the list it shows.
    sign_out();
    settle();
    sign_in();
    settle();
    // The first tab was on show at sign-out, so it is fetched again and has its 3; the second is
    // back to having no count.
    EXPECT_EQ(counts(), (Counts{"3", ""}));
}

TEST_F(HomeWidgetTest, EveryTextARowCutsShortShowsWholeAsTheTooltipThere) {
    // The texts are long enough to be cut in any of the lists: the title has 160 characters, and
    // owner (78), slash and name (75) make 154 for the full name.
    const std::string long_title(160, 'T');
    const std::string owner = "an-organisation-with-a-very-long-name-" + std::string(40, 'o');
    const std::string name = "and-a-repository-name-that-goes-on-" + std::string(40, 'r');
    const std::string full = owner + "/" + name;
    // Two pull requests in two repositories give four rows: 0 the long header, 1 the long title, 2
    // the short header, 3 the short title. The table of cases below depends on this order.
    backend_.on(
        "POST", "/github/pr/search",
        test::FakeReply(
            200,
            R"({"pullRequests":[{"number":5,"title":")" + long_title +
                R"(","state":"open","created_at":"2026-03-01T10:00:00Z","closed_at":null,)"
                R"("merged_at":null,"draft":false,"updated_at":"2026-03-02T09:30:00Z",)"
                R"("comments_count":0,"author":{"login":"ada","avatar_url":null,"is_bot":false},)"
                R"("labels":[],"repository":{"owner":")" +
                owner + R"(","repo":")" + name +
                R"("}},{"number":6,"title":"Short","state":"open","created_at":"2026-03-01T10:00:00Z",)"
                R"("closed_at":null,"merged_at":null,"draft":false,"updated_at":"2026-03-02T09:30:00Z",)"
                R"("comments_count":0,"author":{"login":"ada","avatar_url":null,"is_bot":false},)"
                R"("labels":[],"repository":{"owner":"acme","repo":"web"}}]})"));
    // One notification gives two rows: its repository's header at 0 and its title at 1.
    backend_.on(
        "GET", "/github/notifications",
        test::FakeReply(
            200, R"({"notifications":[{"id":"1","repository":{"name":")" + name +
                     R"(","full_name":")" + full + R"(","owner":null},"subject":{"title":")" +
                     long_title + R"(","type":"Issue","url":"https://api.example.test/repos/)" +
                     full +
                     R"(/issues/7","latest_comment_url":null},"reason":"mention",)"
                     R"("unread":true,"updated_at":"2026-03-01T16:00:00Z","last_read_at":null,)"
                     R"("url":"u","subscription_url":"s"}]})"));
    // Repositories have no group headers, so the long name is row 0 and acme/web is row 1.
    backend_.on(
        "GET", "/github/repos/me",
        test::FakeReply(
            200,
            R"({"repositories":[{"owner":")" + owner + R"(","repo":")" + name +
                R"(","full_name":")" + full +
                R"(","description":null,"private":true,)"
                R"("owner_avatar_url":null,"updated_at":"2026-03-02T09:30:00Z"},)"
                R"({"owner":"acme","repo":"web","full_name":"acme/web","description":null,)"
                R"("private":false,"owner_avatar_url":null,"updated_at":"2026-03-02T09:30:00Z"}]})"));
    // Signing in starts the load, so the three replies have to be registered by now.
    sign_in();
    settle();
    const auto& theme = kit::theme();
    struct Case {
        const char* what;
        ui::VariableList* list;
        int row;
        int y;             // from the row's top
        double x;          // across the row's width
        std::string whole; // empty: no tooltip
    };
    const int header_y = ui::github_rows::GROUP_HEADER_HEIGHT / 2;
    // The middle of the title's line: the row's top padding plus half the line height. With 16
    // pixels to the rem that is 8 + 20 / 2 = 18.
    const int title_y = theme.rem_px(0.5) + theme.rem_px(1.25) / 2;
    // Notification titles and repository names have a taller line, 1.5 rem, so at 16 pixels to the
    // rem the middle is 8 + 24 / 2 = 20.
    const int note_title_y = theme.rem_px(0.5) + theme.rem_px(1.5) / 2;
    const int repo_name_y = theme.rem_px(0.5) + theme.rem_px(1.5) / 2;
    auto* pulls = widget_->pull_request_list();
    auto* notes = widget_->notification_list();
    auto* repos = widget_->repository_list();
    // The short texts are probed near the left, where the text itself is. An empty answer there
    // means that the text fits, not that the point missed it.
    const Case cases[] = {
        {"pull-request group header", pulls, 0, header_y, 0.5, full},
        {"pull-request title", pulls, 1, title_y, 0.5, long_title},
        {"short pull-request title", pulls, 3, title_y, 0.1, ""},
        {"short group header", pulls, 2, header_y, 0.2, ""},
        {"notification group header", notes, 0, header_y, 0.5, full},
        {"notification title", notes, 1, note_title_y, 0.4, long_title},
        {"repository name", repos, 0, repo_name_y, 0.5, full},
        {"short repository name", repos, 1, repo_name_y, 0.3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect rect = c.list->row_rect(c.row);
        // An empty rectangle would put the point outside the row and make the tooltip checks below
        // meaningless.
        ASSERT_FALSE(rect.isEmpty());
        const QPoint at(rect.left() + static_cast<int>(rect.width() * c.x), rect.top() + c.y);
        // Asks the delegate directly first; the event further down then checks that the view
        // really shows the same text.
        EXPECT_EQ(c.list->state()->delegate().item_tooltip(c.row, rect, at).toStdString(), c.whole);
        // QToolTip::text() is shared by the whole application and could still hold the previous
        // case's text, so a case without a tooltip stops at the delegate's answer.
        if (c.whole.empty()) continue;
        QWidget* viewport = c.list->list_view()->viewport();
        QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        // sendEvent() delivers at once, so the tooltip can be read straight after it.
        QCoreApplication::sendEvent(viewport, &tip);
        EXPECT_EQ(QToolTip::text().toStdString(), c.whole);
    }
    // The done button keeps its own tooltip.
    const QRect note = notes->row_rect(1);
    // The button lies inside the row whose title is cut short, so its own text has to win over the
    // title's at this point.
    EXPECT_EQ(notes->state()->delegate().item_tooltip(
                  1, note, GithubNotificationListDelegate::done_button_rect(note).center()),
              "Mark as done");
}

TEST_F(HomeWidgetTest, TheDoneButtonRemovesANotificationWithoutOpeningIt) {
    sign_in();
    settle();
    auto* list = widget_->notification_list();
    const QRect row = list->row_rect(1); // 1001, unread, in acme/web
    // The button's rectangle is in the same coordinates as the row's, while click_row() wants an
    // offset from the row's top-left. With a row top at 26 and a button centre at 50, the offset
    // is 24, and click_row() adds the 26 back.
    const QRect done = GithubNotificationListDelegate::done_button_rect(row);
    // Drops the requests of the first load, so the list checked below holds what the click caused
    // and nothing else.
    backend_.clear_requests();
    click_row(list, 1, done.center() - row.topLeft());
    EXPECT_EQ(navigation::current_location(stores_), "/git");
    // Notification 1001 was unread, so both numbers fall by one: the total from 4 to 3, the unread
    // from 3 to 2.
    EXPECT_EQ(tag("github-home-notification-count")->text(), "3");
    EXPECT_EQ(unread_badge()->text(), "2");
    // Comparing the whole list also shows that removing the notification does not fetch the
    // sections again.
    EXPECT_EQ(requests(), (std::vector<std::string>{"DELETE /github/notifications/1001/done"}));
    // A click elsewhere on a row opens it: 1002 is an issue of acme/web.
    click_row(list, 1);
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web/issues/7");
    // Opening an unread notification takes it off the unread count, from 2 to 1.
    EXPECT_EQ(unread_badge()->text(), "1");
}

TEST_F(HomeWidgetTest, ThePinButtonPinsWithoutOpeningAndARowClickOpens) {
    sign_in();
    settle();
    auto* list = widget_->repository_list();
    const QRect row = list->row_rect(2); // ada/handbook
    const auto& repo = *page_->repository_delegate().rows()[2]->repository;
    // Worked out before the click, because pinning reorders the rows and index 2 then stands for
    // another repository. The button's place depends on the repository as well as on the row.
    const QRect pin = GithubRepositoryListDelegate::pin_button_rect(row, repo);
    click_row(list, 2, pin.center() - row.topLeft());
    EXPECT_EQ(navigation::current_location(stores_), "/git");
    // Pinning moves the repository from the last of the three rows to the first, so acme/web is
    // looked for at row 1 below.
    EXPECT_EQ(page_->repository_delegate().rows().front()->repository->full_name, "ada/handbook");
    click_row(list, 1);
    EXPECT_EQ(navigation::current_location(stores_), "/github/acme/web");
}

TEST_F(HomeWidgetTest, ThePalettesFrameHasNoCloseButtonItsEnterKeepsItOpenAndFeedbackOpens) {
    sign_in();
    settle();
    widget_->setFocus();
    fw::dispatch_action(widget_, ShowCommandPalette{});
    settle();
    kit::Dialog* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    // The close button exists but is hidden, so the check is on its visibility and not on its
    // absence.
    EXPECT_FALSE(dialog->findChild<kit::Button*>(QStringLiteral("dialog-close"))->isVisible());
    EXPECT_EQ(dialog->width(), kit::theme().rem_px(28));
    dialog->confirm();
    settle();
    // The same pointer as before, so the palette stayed open and was not closed and replaced by
    // another dialog.
    EXPECT_EQ(root_->top_dialog(), dialog);
    // A click beside it closes it.
    QTest::mouseClick(find(QStringLiteral("root-dialog-layer")), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
    settle();
    EXPECT_EQ(root_->dialog_count(), 0);

    // "Send Feedback" opens the feedback dialog once the palette is done.
    fw::dispatch_action(widget_, ShowCommandPalette{});
    settle();
    // The keys go to the focused widget, so the palette's input must have taken the focus when it
    // opened.
    type(QStringLiteral("Send Feedback"));
    press(Qt::Key_Return);
    // The feedback dialog opens after the palette has finished, so the event loop gets a turn
    // before the page's work is drained.
    QCoreApplication::processEvents();
    settle();
    ASSERT_NE(root_->top_dialog(), nullptr);
    EXPECT_EQ(root_->top_dialog()->objectName(), QStringLiteral("feedback-dialog"));
}

TEST_F(HomeWidgetTest, EachRefreshAsksForEverySectionOnce) {
    // Requests go out as the pool starts them: one dropped on its way still reaches the backend.
    test::StartingExecutor starting(executor_);
    // Declared after the executor it installs, so it is destroyed first and that executor outlives
    // its use.
    fw::ScopedExecutor at_once(starting);
    // `others` is the number of requests expected for notifications and for repositories; pull
    // requests are expected once at every step. The requests are cleared at the end, so each step
    // counts from zero.
    const auto expect_one_of_each = [this](const char* when, std::size_t others = 1) {
        SCOPED_TRACE(when);
        settle();
        EXPECT_EQ(count_requests("POST /github/pr/search"), 1u);
        EXPECT_EQ(count_requests("GET /github/notifications"), others);
        EXPECT_EQ(count_requests("GET /github/repos/me"), others);
        backend_.clear_requests();
    };
    sign_in();
    expect_one_of_each("the first load");
    page_->refresh();
    expect_one_of_each("a refresh");
    click(tabs()->tab(1));
    // Showing another tab fetches its pull requests and leaves the other two sections alone, hence
    // 0.
    expect_one_of_each("a list shown for the first time", 0);
    page_->refresh();
    expect_one_of_each("a refresh of another list");
    sign_out();
    settle();
    // Whatever signing out sent must not count towards the load that follows.
    backend_.clear_requests();
    sign_in();
    expect_one_of_each("the load after signing in again");
    page_->refresh();
    expect_one_of_each("a refresh after signing in again");
}

TEST_F(HomeWidgetTest, TheSignedInPageShowsTheGreetingTheTabsAndEveryListWithItsRowsInsideTheWindow) {
    sign_in();
    settle();
    // The screenshot is kept for people to look at; what it must show is checked here.
    const QString path = artifact(QStringLiteral("github_home.png"));
    EXPECT_TRUE(root_->grab().toImage().save(path));
    const QRect window = root_->rect();
    // A widget's own position is relative to its parent, so it is mapped to the root first. A list
    // of 480 by 700 at (900, 100) would end at (1380, 800), inside a window of 1400 by 900.
    const auto inside = [&](const QWidget* w) {
        return QRect(w->mapTo(root_.get(), QPoint(0, 0)), w->size());
    };
    auto* greeting = find<kit::Label>(QStringLiteral("github-home-greeting"));
    ASSERT_NE(greeting, nullptr);
    EXPECT_TRUE(greeting->isVisible());
    EXPECT_FALSE(greeting->text().isEmpty());
    ASSERT_NE(tabs(), nullptr);
    EXPECT_TRUE(tabs()->isVisible());
    EXPECT_GE(tabs()->count(), 2); // the saved list and "Manage tabs"
    for (const char* id : {"github-home-pull-request-list", "github-home-notification-list",
                           "github-home-repository-list"}) {
        SCOPED_TRACE(id);
        auto* list = find<ui::VariableList>(QString::fromLatin1(id));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(window.contains(inside(list))) << "cut at the window's edge";
        EXPECT_GT(list->list_view()->model()->rowCount(), 0) << "the fixture's rows are shown";
        // A model with rows could still show none of them; a first row with some height has been
        // laid out.
        EXPECT_GT(list->list_view()->visualRect(list->list_view()->model()->index(0, 0)).height(), 0);
    }
    for (const char* id : {"github-home-pull-requests-error", "github-home-notifications-error",
                           "github-home-repositories-error"}) {
        auto* failure = find(QString::fromLatin1(id));
        // An error widget may be missing or merely hidden; either way no failure is on show.
        EXPECT_TRUE(!failure || !failure->isVisible()) << id;
    }
}

} // namespace
} // namespace nubex::workspace::github_page
