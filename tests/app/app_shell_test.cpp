/*
 * Builds a whole AppShell on a fake platform and a temporary config folder, then drives it through
 * its menus, its shortcuts, a stored token and the quit action. The tests read the outcome from
 * the shell's window and from the fixture's stores, which the shell shares. The credential read
 * comes back through the event loop, so a test lets events run before it looks at the sign-in
 * state. Credentials and API_BASE_URL have to be in place before the shell is made. The window
 * centring is checked apart from this, as plain rectangle arithmetic.
 */
#include "app/app_shell.h"

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/app_menus.h"
#include "crash/client_setup.h"
#include "crash/dsn.h"
#include "crash/sentry.h"
#include "framework/executor.h"
#include "support/fake_backend.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/root/workspace_view.h"

#include <gtest/gtest.h>

namespace nubex::app {
namespace {

namespace auth_state = workspace::auth_state;
namespace navigation = workspace::navigation;

class AppShellTest : public ::testing::Test {
  protected:
    // Members are constructed before this body runs, so config_ already has its folder here.
    // Shells are made later, in the test bodies, and so find the variable set.
    AppShellTest() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }
    // The body runs before the members are destroyed, so the variable is gone before the folder it
    // names is removed.
    ~AppShellTest() override { qunsetenv("XDG_CONFIG_HOME"); }

    // A test keeps the result in a local variable, so the shell is destroyed before the stores,
    // keymap and platform it was built from.
    std::unique_ptr<AppShell> make_shell() {
        return std::make_unique<AppShell>(stores_, keymap_, api::ApiClient(), platform_,
                                          std::make_shared<main::DeepLinkQueue>(), false);
    }

    // Processes events until the credential read has come back.
    static void settle() {
        // Handling one event can post another, so a single pass may leave work behind. Five passes
        // are a fixed bound, and none of them waits for time to go by.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Declared first and therefore destroyed last, after the stores and the platform.
    QTemporaryDir config_;
    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    fw::FakePlatformServices platform_;
};

// Flattens the menu bar into one list: a title gets a colon, a separator becomes "-", and an item
// loses the keystroke after its tab, so "Back\tCtrl+[" gives "Back". Every entry of the bar must
// have a menu, because its pointer is used unchecked.
std::vector<std::string> menu_texts(const QMenuBar& bar) {
    std::vector<std::string> texts;
    for (QAction* top : bar.actions()) {
        texts.push_back(top->text().toStdString() + ":");
        for (QAction* item : top->menu()->actions())
            texts.push_back(item->isSeparator() ? "-"
                                                : item->text().section('\t', 0, 0).toStdString());
    }
    return texts;
}

// Compares the title exactly and the item without its keystroke, so a lookup still works after a
// shortcut changes. Returns null when the menu or the item is absent.
QAction* menu_item(const QMenuBar& bar, const QString& menu, const QString& item) {
    for (QAction* top : bar.actions()) {
        if (top->text() != menu) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text().section('\t', 0, 0) == item) return a;
    }
    return nullptr;
}

TEST_F(AppShellTest, TheWindowCarriesTheApplicationMenus) {
    auto shell = make_shell();
    // The rows are packed without regard to the menus, so "Edit:" starts in the middle of one.
    // Order and number both count: an item added or moved fails the comparison.
    const std::vector<std::string> expected = {
        "Nubex:",     "About Nubex", "-",    "Settings...", "-",      "Quit Nubex",
        "Navigate:",  "Back",        "-",    "Git",         "GitHub", "-",
        "Git Config", "Edit:",       "Undo", "Redo",        "-",      "Cut",
        "Copy",       "Paste",       "-",    "Select All",
    };
    EXPECT_EQ(menu_texts(*shell->window().menuBar()), expected);
}

TEST_F(AppShellTest, WithoutAStoredTokenTheUserIsSignedOutAndMenusNavigate) {
    auto shell = make_shell();
    // Nothing was written to the fake platform, so the read finds no token; only after these
    // events is the state Unauthenticated.
    settle();
    EXPECT_TRUE(std::holds_alternative<auth_state::Unauthenticated>(
        auth_state::current_auth_state(stores_)));
    QAction* git_config = menu_item(*shell->window().menuBar(), "Navigate", "Git Config");
    ASSERT_NE(git_config, nullptr);
    git_config->trigger();
    EXPECT_EQ(navigation::current_location(stores_), "/git-config");
    // Back returns to the location that was current before Git Config was triggered, which shows
    // that the menu item added a step to the history.
    menu_item(*shell->window().menuBar(), "Navigate", "Back")->trigger();
    EXPECT_EQ(navigation::current_location(stores_), "/git");
}

TEST_F(AppShellTest, MenuItemsShowTheirKeystrokesAndFollowARecordedShortcut) {
    auto shell = make_shell();
    settle();
    // Looks the item up afresh on each call, since recording a shortcut replaces the menu bar and
    // an old pointer would belong to the former one. Emitting aboutToShow by hand stands for
    // opening the menu, so the text is read as a user would see it.
    const auto back_text = [&] {
        QAction* back = menu_item(*shell->window().menuBar(), "Navigate", "Back");
        Q_EMIT qobject_cast<QMenu*>(back->parent())->aboutToShow();
        return back->text();
    };
    EXPECT_EQ(back_text(), QStringLiteral("Back\tCtrl+["));
    EXPECT_EQ(menu_item(*shell->window().menuBar(), "Nubex", "Quit Nubex")->text(),
              QStringLiteral("Quit Nubex\tCtrl+Q"));

    auto* settings = qobject_cast<workspace::settings_page::SettingsPage*>(
        &shell->workspace().page(workspace::WorkspaceView::Settings));
    ASSERT_NE(settings, nullptr);
    // Used only to compare addresses later; it must not be dereferenced once the bar has been
    // rebuilt.
    QMenuBar* before = shell->window().menuBar();
    settings->recorder().start_recording(workspace::shortcuts::ShortcutId::NavigateBack);
    EXPECT_TRUE(
        settings->recorder().apply_recorded_shortcut(*fw::Keystroke::parse("alt-shift-b"), true));
    EXPECT_NE(shell->window().menuBar(), before); // built again
    settle(); // the root view takes the new bindings' generation
    EXPECT_EQ(back_text(), QStringLiteral("Back\tAlt+Shift+B"));
}

TEST_F(AppShellTest, AMenuClosedWithEscapeGivesTheKeysBackToThePage) {
    auto shell = make_shell();
    shell->show();
    settle();
    // Qt reports a focus widget only for the active window, so the window is activated before the
    // page is given the focus.
    QApplication::setActiveWindow(&shell->window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->window()));
    auto* page = shell->root().findChild<QWidget*>(QStringLiteral("git-page"));
    ASSERT_NE(page, nullptr);
    page->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), page);

    QMenuBar* bar = shell->window().menuBar();
    // Index 1 is Navigate, as the bar's order is Nubex, Navigate, Edit.
    QAction* navigate = bar->actions().at(1);
    bar->setActiveAction(navigate); // opens the menu as a click on its title does
    settle();
    // Without this check, a menu that never opened would pass the test for being closed after
    // Escape.
    ASSERT_TRUE(navigate->menu()->isVisible());
    QTest::keyClick(navigate->menu(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(navigate->menu()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), page);

    // The page's shortcuts work at once: Ctrl+K opens its palette.
    const int dialogs = shell->root().dialog_count();
    // The key goes to whichever widget holds the focus now, so the shortcut is tried from where
    // the closed menu left the user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shell->root().dialog_count(), dialogs + 1);
}

TEST(CentredWindowFrame, TheWindowFitsTheScreensFreeAreaAndIsCentredInIt) {
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
    const QSize preferred(1200, 800);
    // Each side is the smaller of the preferred and the free length, and the rest is split evenly.
    // On the large screen x is (1920 - 1200) / 2 = 360; on the tall one y is 30 + (1370 - 800) / 2
    // = 315. The left screen gives -1239 rather than -1240: the centre of -1280 and -1 is cut
    // toward zero to -640, and half of 1199, cut to 599, is taken off.
    const Case cases[] = {
        {"a large screen", QRect(0, 0, 1920, 1080), QRect(360, 140, 1200, 800)},
        {"a screen exactly as large", QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 800)},
        {"a small screen", QRect(0, 0, 1000, 700), QRect(0, 0, 1000, 700)},
        {"narrow but tall, below a top bar", QRect(0, 30, 1024, 1370), QRect(0, 315, 1024, 800)},
        {"a second screen to the left", QRect(-1280, 0, 1280, 720), QRect(-1239, 0, 1200, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centred_window_frame(preferred, c.available), c.expected);
    }
}

TEST_F(AppShellTest, TheGitPageChecksAStoredTokenWithTheBackend) {
    auto written = platform_.write_credentials("nubex_auth", {"bearer", "token"});
    settle();
    // The token has to be stored before the shell is made, or the checks below would only see a
    // user without one.
    ASSERT_TRUE(platform_.credentials().contains("nubex_auth"));
    // A backend that is not there: nothing leaves this machine.
    qputenv("API_BASE_URL", "http://127.0.0.1:9");
    auto shell = make_shell();
    // Set only while the shell is built, so that shells of later tests do not inherit the address.
    qunsetenv("API_BASE_URL");
    settle();
    // The token is in the client; the state follows the backend's answer about it.
    const auto api = stores_.get<workspace::WorkspaceApi>();
    ASSERT_TRUE(api);
    EXPECT_TRUE(api->client.has_token());
    // Holding a token is not the same as being signed in: with nobody answering, the token stays
    // unconfirmed.
    EXPECT_FALSE(auth_state::is_signed_in(stores_));
}

TEST_F(AppShellTest, AnUnauthorizedReplyIsRecordedInTheCrashContextThroughTheProgramsOwnClient) {
    // Crash reporting as the program starts it; the service's address takes nothing, and
    // breadcrumbs are kept without sending.
    auto dsn = crash::parse_dsn("http://key@127.0.0.1:9/1");
    ASSERT_TRUE(dsn);
    const auto reporting = crash::sentry::init(crash::program_client_options(std::move(*dsn)));
    test::FakeBackend backend;
    backend.on("GET", "/users/me", test::FakeReply(401, "{}"));
    fw::ManualExecutor executor;
    // Declared after the executor and before the shell, so on leaving the test the shell goes
    // first, then the installation, then the executor.
    const fw::ScopedExecutor installed(executor);
    auto written = platform_.write_credentials("nubex_auth", {"bearer", "stale"});
    qputenv("API_BASE_URL", backend.base_url().c_str());
    auto shell = make_shell();
    qunsetenv("API_BASE_URL");
    // Queued work runs only when the manual executor is told to, and its results may need Qt's
    // events, which may in turn queue more work. The two therefore take turns.
    for (int i = 0; i < 5; ++i) {
        executor.run_until_idle();
        QCoreApplication::processEvents();
    }
    const auto asked = backend.requests();
    // Makes sure the request was really sent; otherwise a missing breadcrumb below could simply
    // mean that nothing was asked.
    ASSERT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& r) { return r.path == "/users/me"; }));

    std::vector<crash::Breadcrumb> expected;
    // Other breadcrumbs may be in the scope, so only those of the HTTP operation are copied out.
    // The key is looked for before at() is called, since a breadcrumb need not carry it.
    crash::sentry::configure_scope([&](crash::Scope& scope) {
        for (const auto& b : scope.breadcrumbs())
            if (b.category == "app.expected_error" &&
                b.data.contains("operation") && b.data.at("operation") == crash::JsonValue(std::string("api.http")))
                expected.push_back(b);
    });
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].message, "api.http: unauthorized");
    EXPECT_EQ(expected[0].data.at("route"), crash::JsonValue(std::string("/users/me")));
    EXPECT_EQ(expected[0].data.at("status"), crash::JsonValue(std::uint64_t{401}));
}

TEST_F(AppShellTest, QuitEndsTheRunLoop) {
    auto shell = make_shell();
    // A zero timer fires once the loop is running. Quitting before exec() would have no effect on
    // the loop started afterwards.
    QTimer::singleShot(0, shell.get(),
                       [&] { fw::dispatch_action(&shell->window(), editor::Quit{}); });
    // Should the quit handler fail, the loop still ends, with another status.
    QTimer::singleShot(3000, shell.get(), [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
} // namespace nubex::app
