// The title bar as a person uses it: the search button and Ctrl+K open the palette of the page
// on screen wherever the focus is, the account button shows who is signed in and offers the
// pages not on screen, and an address no browser could open is named in the window.

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/popup_menu.h"
#include "workspace/services/notices.h"
#include "workspace_window.h"

namespace nubex::workspace {
namespace {

class TitleBarTest : public testing::WorkspaceWindow {
protected:
    void sign_in() {
        api::User user;
        user.id = "usr_ada";
        user.name = "Ada Lovelace";
        user.email = "ada@example.test";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        settle();
    }
    kit::Button* button(const char* id) const { return find<kit::Button>(QString::fromLatin1(id)); }
    bool palette_open() const {
        kit::Dialog* dialog = root_->top_dialog();
        return dialog && dialog->findChild<QWidget*>(QStringLiteral("command-palette"));
    }
    void close_dialogs() {
        while (root_->top_dialog()) root_->close_top_dialog();
        settle();
    }
    // Opens the account menu and gives its rows' captions, "--" for a separator.
    QStringList open_account_menu() {
        click(button("workspace-auth-menu"));
        auto* menu = find<kit::PopupMenu>(QStringLiteral("workspace-auth-menu-menu"));
        EXPECT_NE(menu, nullptr);
        QStringList rows;
        if (!menu) return rows;
        EXPECT_TRUE(menu->is_open());
        // The rows and separators in the order the menu shows them.
        std::vector<QWidget*> parts;
        for (auto* w : menu->findChildren<QWidget*>())
            if (qobject_cast<kit::Button*>(w) && w->parentWidget() == menu->items().front()->parentWidget())
                parts.push_back(w);
            else if (w->objectName() == QStringLiteral("popup-menu-separator"))
                parts.push_back(w);
        std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        for (QWidget* w : parts) {
            auto* row = qobject_cast<kit::Button*>(w);
            rows << (row ? row->label() : QStringLiteral("--"));
        }
        return rows;
    }
};

TEST_F(TitleBarTest, TheSearchButtonAndCtrlKOpenThePalettesOfThePageOnScreenWhateverHasTheFocus) {
    sign_in();
    for (const char* path : {"/git", "/github", "/settings"}) {
        SCOPED_TRACE(path);
        go_to(path);
        // The keyboard is on a title-bar control, away from the page.
        button("workspace-global-command-palette")->setFocus();
        settle();
        click(button("workspace-global-command-palette"));
        EXPECT_TRUE(palette_open());
        close_dialogs();
        button("workspace-global-command-palette")->setFocus();
        press(Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(palette_open());
        close_dialogs();
    }
}

TEST_F(TitleBarTest, TheAccountButtonShowsWhoIsSignedInAndOffersThePagesNotOnScreen) {
    // Signed out: a vertical ellipsis and the short menu.
    kit::Button* trigger = button("workspace-auth-menu");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->icon_path(), "icons/ellipsis-vertical.svg");
    EXPECT_EQ(trigger->findChild<kit::Avatar*>(), nullptr);
    EXPECT_EQ(open_account_menu(), (QStringList{"Git Config", "Settings", "About"}));
    press(Qt::Key_Escape);

    sign_in();
    trigger = button("workspace-auth-menu");
    ASSERT_NE(trigger, nullptr);
    auto* avatar = trigger->findChild<kit::Avatar*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->initials(), "AL");
    // On the Git page every page but Git; the header names the user and cannot be chosen.
    EXPECT_EQ(open_account_menu(), (QStringList{"Ada Lovelace", "--", "GitHub", "Git Config", "Settings",
                                                "About", "--", "Sign out"}));
    auto* menu = find<kit::PopupMenu>(QStringLiteral("workspace-auth-menu-menu"));
    EXPECT_FALSE(menu->items().front()->isEnabled());
    EXPECT_EQ(menu->items().front()->icon_path(), "icons/user.svg");
    press(Qt::Key_Escape);

    go_to("/settings");
    EXPECT_EQ(open_account_menu(), (QStringList{"Ada Lovelace", "--", "Git", "GitHub", "Git Config", "About",
                                                "--", "Sign out"}));
    menu = find<kit::PopupMenu>(QStringLiteral("workspace-auth-menu-menu"));
    kit::Button* git = nullptr;
    for (kit::Button* row : menu->items())
        if (row->label() == "Git") git = row;
    click(git);
    EXPECT_EQ(navigation::current_location(stores_), "/git");
}

TEST_F(TitleBarTest, WhenNoBrowserOpensTheWindowNamesTheAddressToCopy) {
    platform_.fail_open_urls(true);
    click(button("workspace-global-sign-in"));
    const QString url = QString::fromStdString(backend_.base_url() + "/auth/desktop/start");
    ASSERT_TRUE(root_->notifications().ids().contains(QString::fromLatin1(BROWSER_NOTICE_ID)));
    EXPECT_EQ(notification_messages(), (QStringList{"Open this address in your browser: " + url}));
    auto* shown = root_->notifications().find(QString::fromLatin1(BROWSER_NOTICE_ID));
    click(shown->findChild<kit::Button*>(QStringLiteral("notice-copy")));
    EXPECT_EQ(platform_.clipboard(), url.toStdString());
    // It stays until closed: the address is there to be copied.
    executor_.advance(std::chrono::minutes(5));
    settle();
    EXPECT_TRUE(root_->notifications().ids().contains(QString::fromLatin1(BROWSER_NOTICE_ID)));
}

TEST_F(TitleBarTest, ThePullRequestPagesRefreshShowsInTheRefreshButtonUntilItsLoadsEnd) {
    ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
    sign_in();
    go_to("/github/acme/web/pull/42");
    auto* refresh = button("workspace-global-refresh");
    ASSERT_NE(refresh, nullptr);
    ASSERT_FALSE(view_->title_bar_state().refresh_loading);
    for (const char* tab : {"/github/acme/web/pull/42", "/github/acme/web/pull/42/changes"}) {
        SCOPED_TRACE(tab);
        go_to(tab);
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The requests wait; the views take the page's state.
        while (executor_.run_one_turn() > 0) {
        }
        EXPECT_TRUE(view_->title_bar_state().refresh_loading);
        EXPECT_TRUE(refresh->is_loading());
        settle();
        EXPECT_FALSE(view_->title_bar_state().refresh_loading);
        EXPECT_FALSE(refresh->is_loading());
    }
}

} // namespace
} // namespace nubex::workspace
