/*
 * Checks the user menu at two levels: the rows worked out as plain data from a UserMenuInput, and
 * the button that opens those rows as a popup in a shown window. One helper fills the input with
 * every callback set to a single counter, so a test can take callbacks away to see rows go, or
 * click a row and count the call. The button fixture keeps its input beside the button: a test
 * edits the fields and hands the input over again with set_input(). An open menu keeps its
 * figures, and the next opening takes the new ones.
 */
#include "ui/user_menu.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/popup_menu.h"
#include "kit/root.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// The callback holds a reference to n, so the counter must outlive every holder of the returned
// pointer.
UserMenuCallback counter(int& n) { return std::make_shared<std::function<void()>>([&n] { ++n; }); }

// Writes separators as "--", so one comparison covers the captions, their order and the grouping.
std::vector<QString> captions(const std::vector<UserMenuRow>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(r.kind == UserMenuRow::Kind::Separator ? QString("--") : r.caption);
    return out;
}

UserMenuInput full_input(int& calls, UserMenuPage page) {
    UserMenuInput input;
    input.button_id = "user-menu";
    input.trigger = UserMenuTrigger::SignedIn;
    input.user_label = "Ada & Co";
    input.current_page = page;
    input.github_count = 7;
    // All six pointers share one function object, so the counter tells how many rows ran but not
    // which.
    input.git = input.github = input.git_config = input.settings = input.about = input.sign_out =
        counter(calls);
    return input;
}

TEST(UserMenu, RowsFollowPageAndCallbacks) {
    int calls = 0;
    using V = std::vector<QString>;
    // The row of the current page is left out: Git is missing here and Settings in the next case,
    // while the name still heads the menu.
    EXPECT_EQ(captions(user_menu_rows(full_input(calls, UserMenuPage::Git))),
              (V{"Ada & Co", "--", "GitHub", "Git Config", "Settings", "About", "--", "Sign out"}));
    EXPECT_EQ(captions(user_menu_rows(full_input(calls, UserMenuPage::Settings))),
              (V{"Ada & Co", "--", "Git", "GitHub", "Git Config", "About", "--", "Sign out"}));
    auto input = full_input(calls, UserMenuPage::Other);
    // A null callback takes its row away. Without sign out the separator above it goes too, so the
    // menu does not end in a line.
    input.sign_out = nullptr;
    input.github = nullptr;
    EXPECT_EQ(captions(user_menu_rows(input)), (V{"Ada & Co", "--", "Git", "Git Config", "Settings", "About"}));
    input = full_input(calls, UserMenuPage::Other);
    // The short menu drops the name, Git, GitHub and sign out even though this input has callbacks
    // for them.
    EXPECT_EQ(captions(short_menu_rows(input)), (V{"Git Config", "Settings", "About"}));
    const auto rows = user_menu_rows(input);
    // On the Other page no row is left out, so the indexes are 0 name, 1 separator, 2 Git, 3
    // GitHub and 4 Git Config. The badge carries the GitHub count from the input.
    EXPECT_EQ(rows[3].badge, std::optional<std::uint64_t>(7));
    EXPECT_EQ(rows[4].icon, "file-icons/git.svg");
    EXPECT_EQ(rows[2].icon, "icons/git-branch.svg");
}

// The signed-in button of `full_input` on the Git page, shown in a root.
struct ButtonFixture {
    ButtonFixture() : input(full_input(calls, UserMenuPage::Git)) {
        root.resize(600, 400);
        page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        button = user_menu_button(input, page);
        layout->addWidget(button);
        layout->addStretch(1);
        root.set_view(page);
        show_window(root);
    }
    // Clicks the button and returns the menu it opened.
    kit::PopupMenu* open() {
        QTest::mouseClick(button, Qt::LeftButton);
        pump();
        // The menu's name is the button id followed by "-menu". The result is null if the click
        // opened nothing, so callers check it first.
        return root.findChild<kit::PopupMenu*>("user-menu-menu");
    }
    // Declared before the input and the root, so it is destroyed after them and the callbacks they
    // hold never refer to a dead counter.
    int calls = 0;
    UserMenuInput input;
    kit::Root root;
    QWidget* page = nullptr;
    UserMenuButton* button = nullptr;
};

TEST(UserMenu, ButtonOpensMenuWithInertHeaderAndRunsRows) {
    ButtonFixture f;
    EXPECT_EQ(f.button->objectName(), "user-menu");
    auto* menu = f.open();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->is_open());
    ASSERT_GE(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[0]->label(), "Ada & Co");
    EXPECT_FALSE(menu->items()[0]->isEnabled());
    // items() does not count separators: GitHub is item 1 here although it is row 2 of the plain
    // row list.
    QTest::mouseClick(menu->items()[1], Qt::LeftButton); // GitHub
    pump();
    EXPECT_EQ(f.calls, 1);

    // An input left at its defaults gives no button at all, so callers must expect null.
    UserMenuInput nothing;
    EXPECT_EQ(user_menu_button(nothing, f.page), nullptr);
}

TEST(UserMenu, NewFiguresReachTheButtonWhileTheOpenMenuStaysOpenWithTheOldOnes) {
    ButtonFixture f;
    auto& input = f.input;
    auto* button = f.button;
    auto* menu = f.open();
    ASSERT_NE(menu, nullptr);
    // Gives -1 for a menu without a badge, which cannot be mistaken for a count of 0.
    const auto badge_count = [](kit::PopupMenu* m) {
        auto* badge = m->findChild<kit::CountBadge*>();
        return badge ? badge->count() : -1;
    };
    EXPECT_EQ(badge_count(menu), 7);

    // A new unread count, name and picture while the menu is open.
    input.github_count = 12;
    input.user_label = "Grace";
    input.avatar_url = "https://avatars.example/grace.png";
    // Editing the fixture's input changes nothing by itself; the figures reach the button with
    // this call.
    button->set_input(input);
    pump();
    EXPECT_TRUE(menu->is_open());
    // The same pointer shows that the menu was left alone, and not closed and replaced by another
    // under the same name.
    EXPECT_EQ(f.root.findChild<kit::PopupMenu*>("user-menu-menu"), menu);
    EXPECT_EQ(badge_count(menu), 7);
    EXPECT_EQ(menu->items()[0]->label(), "Ada & Co");
    auto* avatar = button->findChild<kit::Avatar*>();
    ASSERT_NE(avatar, nullptr);
    // The initials come from the new name: "Grace" gives "G".
    EXPECT_EQ(avatar->initials(), "G");
    EXPECT_EQ(avatar->url(), "https://avatars.example/grace.png");

    // The next opening shows the new figures.
    menu->close_popover();
    pump();
    auto* next = f.open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(badge_count(next), 12);
    EXPECT_EQ(next->items()[0]->label(), "Grace");

    // Signed out, the same button shows the short menu's ellipsis.
    input.trigger = UserMenuTrigger::SignedOut;
    // The menu is closed before the trigger changes, so this step is about the button alone.
    next->close_popover();
    button->set_input(input);
    pump();
    EXPECT_EQ(button->findChild<kit::Avatar*>(), nullptr);
    EXPECT_EQ(button->icon_path(), "icons/ellipsis-vertical.svg");
}

} // namespace
} // namespace nubex::ui
