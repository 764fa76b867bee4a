/*
 * Drives the workspace view and its widget by actions, navigation, store changes and clicks, and
 * checks which page, title bar items and side sheet show. The fixture owns the stores, builds the
 * view over them and the widget over the view. A test changes something, calls settle() so that
 * the widget catches up, and only then looks at it. Tests with a side sheet move the widget into a
 * kit::Root of their own. The last two tests need no widget: they cover the unread count and the
 * stored appearance.
 */
#include <QApplication>
#include <QStackedWidget>
#include <QTest>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config_test_support.h"
#include "editor/core/document.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "git/runner.h"
#include "kit/button.h"
#include "kit/popup_menu.h"
#include "kit/root.h"
#include "kit/tab_bar.h"
#include "kit/theme.h"
#include "support/fake_backend.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/root/workspace_view_widget.h"
#include "workspace/services/stores.h"

namespace nubex::workspace {
namespace {

using navigation::current_location;

class WorkspaceViewTest : public config::testing::ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        // The backend is a local one: the Git page's session requests never leave the machine.
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        view_ = std::make_unique<WorkspaceView>(stores_, keymap_, api::ApiClient(options), platform_);
        widget_ = std::make_unique<WorkspaceViewWidget>(*view_);
        widget_->resize(1200, 800);
        widget_->show();
    }
    void TearDown() override {
        // The widget holds a reference to the view, so it has to go first.
        widget_.reset();
        view_.reset();
        ConfigFolder::TearDown();
    }
    // Model changes reach the widget after the current update.
    void settle() { QCoreApplication::processEvents(); }
    // Searches below widget_ by object name and gives null when nothing matches. It cannot be used
    // after show_github_page_in, which leaves widget_ empty.
    template <typename T> T* find(const char* id) {
        return widget_->findChild<T*>(QString::fromLatin1(id));
    }
    // Asks whether the item would show if widget_ did, so hidden parents in between count but the
    // state of the window itself does not.
    bool shown(const char* id) { return find<QWidget>(id)->isVisibleTo(widget_.get()); }
    // The Git page's check of the stored session (none here) lands first. The user has no name
    // unless one is given.
    void sign_in(const std::string& name = "  ", std::optional<std::string> image = {}) {
        settle();
        api::User user;
        user.name = name;
        user.email = "mona@example.com";
        user.image = std::move(image);
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        settle();
    }
    // The view moved into `root` of `size`, shown, signed in and on the GitHub page.
    WorkspaceViewWidget* show_github_page_in(kit::Root& root, QSize size) {
        root.resize(size);
        // The root takes the widget over, and widget_ stays empty, so TearDown has nothing left to
        // delete there. The root is a local of the test and goes before TearDown destroys the
        // view, which keeps the order of widget first, view second.
        WorkspaceViewWidget* widget = widget_.release();
        root.set_view(widget);
        root.show();
        sign_in();
        fw::dispatch_action(widget->page_widget(WorkspaceView::Git), OpenGithubPage{});
        settle();
        return widget;
    }
    void sign_out() {
        // As in sign_in, the answer of the session check has to land first, or it could overwrite
        // the state set here.
        settle();
        auth_state::set_auth_state(stores_, auth_state::Unauthenticated{});
        settle();
    }

    // The view is built from the stores, the keymap and the platform, so they are declared before
    // it and outlive it.
    test::FakeBackend backend_;
    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<WorkspaceView> view_;
    std::unique_ptr<WorkspaceViewWidget> widget_;
};

TEST_F(WorkspaceViewTest, WhileTheSignInStateIsUnknownOnlyTheLoadingViewShows) {
    // No settle() before these checks: handling events could let the session check answer and end
    // the unknown state.
    EXPECT_TRUE(shown("workspace-loading"));
    EXPECT_FALSE(find<QWidget>("workspace-title-bar")->isVisible());
    EXPECT_EQ(view_->last_page_kind(), std::nullopt);
    EXPECT_EQ(ActiveLocalRepoStore::get(stores_), std::nullopt);
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);

    sign_out();
    EXPECT_FALSE(shown("workspace-loading"));
    EXPECT_EQ(view_->last_page_kind(), WorkspaceRoute::Git);
    EXPECT_TRUE(widget_->page_widget(WorkspaceView::Git)->hasFocus());
}

// The sign-in state comes from the credential store, which can be slow to answer: the Git page
// reads its repository's changes behind the loading view, which stays until the store answers,
// also once the changes are read. Then the changes show at once.
TEST_F(WorkspaceViewTest, TheLoadingViewStaysUntilTheSignInStateIsKnownAndTheChangesAreReadBehindIt) {
    // The fixture's view was built before there was a repository to open. It is replaced by one
    // that finds the recorded repository when it starts.
    widget_.reset();
    view_.reset();
    const std::filesystem::path repo = root_ / "repo";
    std::filesystem::create_directories(repo);
    ASSERT_EQ(git::run_git(repo.string(), {"init", "-q"}).value().exit_code, 0);
    std::ofstream(repo / "new.txt") << "text\n";
    EXPECT_TRUE(config::record_recent_repository(repo.string()));
    view_ = std::make_unique<WorkspaceView>(stores_, keymap_, api::ApiClient(), platform_);
    widget_ = std::make_unique<WorkspaceViewWidget>(*view_);
    widget_->resize(1200, 800);
    widget_->show();
    auto& git = static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
    // Read before any event is handled. If the status were already there, the test would not show
    // that it is read behind the loading view.
    ASSERT_TRUE(git.first_status_pending());
    EXPECT_TRUE(shown("workspace-loading"));

    // Waits up to 500 times 10 ms, about five seconds, and stops as soon as the status is in.
    for (int i = 0; i < 500 && git.first_status_pending(); ++i) {
        QTest::qWait(10);
        settle();
    }
    ASSERT_FALSE(git.first_status_pending());
    // The credential store has not answered yet: still only the loading view.
    auth_state::set_auth_state(stores_, auth_state::Unknown{});
    settle();
    EXPECT_TRUE(shown("workspace-loading"));
    EXPECT_FALSE(find<QWidget>("workspace-title-bar")->isVisible());
    // The one entry is new.txt, untracked in the fresh repository.
    EXPECT_EQ(git.status_entries().size(), 1u);

    auth_state::set_auth_state(stores_, auth_state::Unauthenticated{});
    settle();
    EXPECT_FALSE(shown("workspace-loading"));
    EXPECT_TRUE(shown("workspace-global-sign-in"));
    // One settle() after the answer is enough for the list, since its content was read before.
    EXPECT_TRUE(shown("git-file-list"));
    EXPECT_EQ(view_->last_page_kind(), WorkspaceRoute::Git);
}

TEST_F(WorkspaceViewTest, ActionsSwitchPagesAndTheTitleBarFollows) {
    sign_in();
    auto* tabs = find<kit::TabBar>("workspace-primary-navigation");
    EXPECT_EQ(tabs->selected_index(), 0);
    EXPECT_TRUE(shown("workspace-global-refresh"));
    EXPECT_TRUE(shown("workspace-global-file-search"));
    EXPECT_FALSE(shown("workspace-global-sign-in"));

    fw::dispatch_action(widget_->page_widget(WorkspaceView::Git), OpenSettingsPage{});
    settle();
    EXPECT_EQ(current_location(stores_), "/settings");
    // -1 means that no tab is selected: the settings page is not one of the tabs.
    EXPECT_EQ(tabs->selected_index(), -1);
    EXPECT_FALSE(shown("workspace-global-refresh"));
    EXPECT_TRUE(widget_->page_widget(WorkspaceView::Settings)->hasFocus());

    fw::dispatch_action(widget_->page_widget(WorkspaceView::Settings), OpenGithubPage{});
    settle();
    EXPECT_EQ(current_location(stores_), "/github");
    EXPECT_EQ(tabs->selected_index(), 1);
    EXPECT_TRUE(widget_->page_widget(WorkspaceView::GithubHome)->isVisible());

    // The history is now Git, /settings, /github, so one step back gives /settings and not the Git
    // page.
    fw::dispatch_action(widget_->page_widget(WorkspaceView::GithubHome), NavigateBack{});
    settle();
    EXPECT_EQ(current_location(stores_), "/settings");
}

TEST_F(WorkspaceViewTest, TheGitHubButtonReturnsToThePullRequestLeftForTheGitPage) {
    sign_in();
    const std::string pull_request = "/github/acme/web/pull/42";
    navigation::navigate(stores_, pull_request);
    settle();
    // "Resolve conflicts" shows the Git page; GitHub returns to the pull request.
    navigation::navigate(stores_, "/git");
    settle();
    // The same action has two outcomes, depending on the page shown when it is sent: from the Git
    // page it returns to the GitHub location left last, from a GitHub page it goes to /github.
    fw::dispatch_action(widget_->page_widget(WorkspaceView::Git), OpenGithubPage{});
    settle();
    EXPECT_EQ(current_location(stores_), pull_request);
    // On a GitHub page, GitHub goes home.
    fw::dispatch_action(widget_->page_widget(WorkspaceView::GithubPr), OpenGithubPage{});
    settle();
    EXPECT_EQ(current_location(stores_), "/github");
}

TEST_F(WorkspaceViewTest, ASideSheetStaysWithThePageItWasOpenedOn) {
    kit::Root root;
    WorkspaceViewWidget* widget = show_github_page_in(root, {1200, 800});
    // The sheet is opened while /github is the current location, and that is the page it stays
    // tied to.
    root.open_sheet(new QWidget(), 400);
    ASSERT_TRUE(root.sheet_shown());

    // Another page: the sheet waits hidden, and Escape there does not close it.
    fw::dispatch_action(widget->page_widget(WorkspaceView::GithubHome), OpenSettingsPage{});
    settle();
    EXPECT_EQ(current_location(stores_), "/settings");
    EXPECT_TRUE(root.has_sheet());
    EXPECT_FALSE(root.sheet_shown());
    // False means that Escape found nothing to close. A hidden sheet must not use up the key, nor
    // be closed without the user seeing it.
    EXPECT_FALSE(root.handle_escape());
    EXPECT_TRUE(root.has_sheet());

    // Back on its page it shows again.
    fw::dispatch_action(widget->page_widget(WorkspaceView::Settings), NavigateBack{});
    settle();
    EXPECT_EQ(current_location(stores_), "/github");
    EXPECT_TRUE(root.sheet_shown());
    EXPECT_TRUE(root.handle_escape());
    EXPECT_FALSE(root.has_sheet());
}

TEST_F(WorkspaceViewTest, BackFromTheHomePageReturnsToTheSheetLeftOnTheRepositoryPage) {
    kit::Root root;
    WorkspaceViewWidget* widget = show_github_page_in(root, {1200, 800});
    navigation::navigate(stores_, "/github/octo/hello");
    settle();
    // The sheet takes the focus as it opens.
    auto* content = new QWidget();
    auto* draft = new QLineEdit(content);
    root.open_sheet(content, 400);
    settle();
    // The steps below are about a sheet that had the focus before it was hidden, so without this
    // they would prove nothing.
    ASSERT_TRUE(draft->hasFocus());

    // The title bar's GitHub tab: the focus stays where it was, in the sheet.
    fw::dispatch_action(widget->page_widget(WorkspaceView::GithubRepo), OpenGithubPage{});
    settle();
    EXPECT_EQ(current_location(stores_), "/github");
    EXPECT_FALSE(root.sheet_shown());
    // Nothing in the hidden sheet takes the focus back (a list there restoring its row's).
    draft->setFocus();
    EXPECT_FALSE(draft->hasFocus());
    // Back from wherever the window's focus is, as the menu and the keys send it.
    QWidget* focus = root.window()->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(root.sheet()->isAncestorOf(focus));
    fw::dispatch_action(focus, NavigateBack{});
    settle();
    EXPECT_EQ(current_location(stores_), "/github/octo/hello");
    EXPECT_TRUE(root.sheet_shown());
    // The same line edit as before, not a new one: the sheet is hidden and shown again, not
    // rebuilt, so text typed into it would survive.
    EXPECT_EQ(root.sheet()->findChild<QLineEdit*>(), draft);
}

TEST_F(WorkspaceViewTest, TheTitleBarStaysInReachWhileASideSheetIsOpen) {
    kit::Root root;
    show_github_page_in(root, {1000, 700});
    // 900 of the 1000 pixels leave a strip of 100 beside the sheet, while its width reaches under
    // most of the title bar.
    root.open_sheet(new QWidget(), 900);
    ASSERT_TRUE(root.sheet_shown());
    // The sheet starts below the title bar: a press on the refresh button is the button's, and
    // refreshes the page instead of only closing the sheet.
    auto* refresh = root.findChild<kit::Button*>(QStringLiteral("workspace-global-refresh"));
    ASSERT_NE(refresh, nullptr);
    const QPoint centre = refresh->mapTo(&root, refresh->rect().center());
    // childAt finds the widget on top at that point, the one a real press would reach. That can be
    // a child of the button, so both are accepted.
    QWidget* hit = root.childAt(centre);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == refresh || refresh->isAncestorOf(hit));
    EXPECT_GE(root.sheet()->mapTo(&root, QPoint(0, 0)).y(), refresh->mapTo(&root, QPoint(0, refresh->height())).y());
    // The click goes to the widget found, with the point converted to its own coordinates, and not
    // straight to the button, which would work even if the sheet covered it.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&root, centre));
    settle();
    EXPECT_TRUE(root.has_sheet());
    // Beside the sheet, below the title bar, a press still closes it.
    const QPoint beside(40, 400);
    QTest::mouseClick(root.childAt(beside), Qt::LeftButton, {}, root.childAt(beside)->mapFrom(&root, beside));
    EXPECT_FALSE(root.has_sheet());
}

TEST_F(WorkspaceViewTest, LocationsWithoutAPageLeaveThePageAreaEmptyOnTheGitTab) {
    sign_in();
    // An owner without a repository has no page. The route falls back to Git for the tab and the
    // tooltip, yet the Git page itself stays hidden too.
    navigation::navigate(stores_, "/github/octo");
    settle();
    EXPECT_EQ(navigation::current_route(stores_), WorkspaceRoute::Git);
    for (std::size_t i = 0; i < WorkspaceView::PAGE_COUNT; ++i)
        EXPECT_FALSE(widget_->page_widget(static_cast<WorkspaceView::PageIndex>(i))->isVisible());
    EXPECT_EQ(find<kit::TabBar>("workspace-primary-navigation")->selected_index(), 0);
    EXPECT_EQ(view_->title_bar_state().refresh_tooltip, "Refresh Git");

    navigation::navigate(stores_, "/github/octo/repo/pull/12/changes");
    settle();
    EXPECT_TRUE(widget_->page_widget(WorkspaceView::GithubPr)->isVisible());
    EXPECT_TRUE(shown("workspace-global-file-search"));
    // Here "pull" is the last part of a path within the code, not a pull request. The location has
    // to be read from its start, or the file search would stay and the tooltip would be wrong.
    navigation::navigate(stores_, "/github/octo/repo/code/src/pull");
    settle();
    EXPECT_FALSE(shown("workspace-global-file-search"));
    EXPECT_EQ(view_->title_bar_state().refresh_tooltip, "Refresh Repo");
}

TEST_F(WorkspaceViewTest, TheUnreadBadgeAndTheAccountReflectTheSignInState) {
    sign_in();
    NotificationCountStore::set(stores_, 123);
    settle();
    EXPECT_TRUE(shown("workspace-unread-badge"));
    const auto state = view_->title_bar_state();
    EXPECT_EQ(state.account_name, "mona@example.com"); // a blank name falls back to the email
    EXPECT_EQ(state.unread_badge, 123u);

    // The account menu's sign-out ends the Git page's session, which turns the state signed out.
    view_->sign_out();
    // The count is cleared within the call, while the sign-in state changes only once the session
    // has ended, hence the wait on the next line.
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !auth_state::is_signed_in(stores_); }));
    settle();
    // A count above zero while signed out shows that the badge is hidden by the sign-in state and
    // not just because the count is 0.
    NotificationCountStore::set(stores_, 5);
    settle();
    EXPECT_FALSE(shown("workspace-unread-badge"));
    EXPECT_TRUE(shown("workspace-global-sign-in"));
}

TEST_F(WorkspaceViewTest, ANewUnreadCountOrPictureLeavesAnOpenAccountMenuOpenWithItsFigures) {
    sign_in();
    NotificationCountStore::set(stores_, 3);
    settle();
    auto* button = find<QWidget>("workspace-auth-menu");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    auto* menu = find<kit::PopupMenu>("workspace-auth-menu-menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->is_open());
    NotificationCountStore::set(stores_, 4);
    settle();
    sign_in("Mona", "https://avatars.example/mona.png");
    // The same pointers as before: the button and its menu are updated in place. Building them
    // anew would close the menu under the user's hand.
    EXPECT_EQ(find<QWidget>("workspace-auth-menu"), button);
    EXPECT_EQ(find<kit::PopupMenu>("workspace-auth-menu-menu"), menu);
    EXPECT_TRUE(menu->is_open());
    ASSERT_NE(menu->findChild<kit::CountBadge*>(), nullptr);
    // Still 3, though the store holds 4: an open menu keeps the figures it was opened with.
    EXPECT_EQ(menu->findChild<kit::CountBadge*>()->count(), 3);
}

TEST_F(WorkspaceViewTest, TheRootCarriesTheKeyContextOfTheCurrentPageAndGeneration) {
    sign_in();
    navigation::navigate(stores_, "/github/o/r/pull/1");
    settle();
    const auto context = fw::key_context(widget_.get());
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->contains("WorkspaceGithubPr"));
    // value() gives a pointer, null for a missing key, so it is checked before it is read. The
    // generation is held as text.
    ASSERT_NE(context->value("workspace_shortcuts_generation"), nullptr);
    EXPECT_EQ(*context->value("workspace_shortcuts_generation"), "1");
}

TEST(NotificationCount, UnreadEntriesOfAListSetTheCountAndAnErrorKeepsIt) {
    fw::GlobalStores stores;
    // Entries 0 and 2 are unread, which gives 2. The failed result must leave that 2 alone, while
    // an empty list is a real answer and sets 0: an error is not the same as no notifications.
    std::vector<api::GithubNotification> list(3);
    list[0].unread = true;
    list[2].unread = true;
    notification_count::apply_notifications_result(stores, list);
    EXPECT_EQ(NotificationCountStore::get(stores), 2u);
    notification_count::apply_notifications_result(stores, fail("unexpected status: 500"));
    EXPECT_EQ(NotificationCountStore::get(stores), 2u);
    notification_count::apply_notifications_result(stores, std::vector<api::GithubNotification>{});
    EXPECT_EQ(NotificationCountStore::get(stores), 0u);
}

using WorkspaceStart = config::testing::ConfigFolder;

TEST_F(WorkspaceStart, TheStoredAppearanceIsAppliedBeforeTheFirstDraw) {
    config::AppSettings stored;
    stored.auto_switch_theme = false;
    stored.dark_mode = true;
    stored.font_size = 20;
    stored.indent_rainbow = true;
    EXPECT_TRUE(config::save_settings(stored));
    fw::GlobalStores stores;
    fw::Keymap keymap;
    fw::FakePlatformServices platform;
    {
        // Building the view is enough to apply the stored settings. No widget exists in this test,
        // so nothing can have been drawn before the checks.
        WorkspaceView view(stores, keymap, api::ApiClient(), platform);
        EXPECT_TRUE(kit::theme().is_dark());
        EXPECT_EQ(kit::theme().font_size(), 20.0f);
        EXPECT_TRUE(editor::indent_rainbow());
    }
    // Theme and indent colours are shared by the whole process, so they are put back by hand once
    // the view is gone. Otherwise tests run later would start dark, with a font size of 20.
    kit::theme().set_mode(kit::ThemeMode::Light);
    kit::theme().set_font_size(kit::Theme::DEFAULT_FONT_SIZE);
    editor::set_indent_rainbow(false);
}

} // namespace
} // namespace nubex::workspace
