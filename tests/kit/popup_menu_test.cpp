/*
 * A popup menu hangs from a button near the top of a real window, and its rows are chosen by mouse
 * and keyboard. Each test builds its own fixture, whose row callbacks append to a shared list, so
 * the list shows both what ran and in which state the menu was. Rows are found by object name or
 * by index, and disabled rows take part in the index but not in choosing. The badge that can stand
 * on a row is tested alone.
 */
#include "kit/button.h"
#include "kit/popup_menu.h"
#include "kit/root.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nubex::kit;

namespace {

// The root is shown and activated before the menu is made, since the key tests send their keys to
// the application's focus widget.
struct MenuFixture {
    MenuFixture() {
        auto* view = new QWidget();
        trigger = new Button(QStringLiteral("menu"), view);
        trigger->setGeometry(600, 10, 40, 30);
        root.set_view(view);
        root.resize(800, 600);
        root.show();
        root.activateWindow();
        (void)QTest::qWaitForWindowActive(&root);
        menu = new PopupMenu(trigger, Corner::TopRight);
        // A row given an empty callback is disabled and serves as a header. It takes index 0 in
        // items(), and the separator takes none, so "Git" is index 1 and "GitHub" index 2.
        menu->add_item(QStringLiteral("octocat"), QStringLiteral("icons/user.svg"), {},
                       QStringLiteral("user-menu-header"));
        menu->add_separator();
        menu->add_item(QStringLiteral("Git"), QStringLiteral("icons/git-branch.svg"),
                       [this] { chosen.push_back(QStringLiteral("git")); });
        menu->add_item(QStringLiteral("GitHub"), QStringLiteral("icons/github.svg"),
                       [this] {
                           // The menu is already closed when a row's callback runs.
                           chosen.push_back(menu->is_open() ? QStringLiteral("open!")
                                                            : QStringLiteral("github"));
                       },
                       QStringLiteral("user-menu-github"), new CountBadge(120));
    }
    Root root;
    Button* trigger = nullptr;
    PopupMenu* menu = nullptr;
    std::vector<QString> chosen;
};

} // namespace

TEST(PopupMenu, ChoosingARowClosesTheMenuAndRunsItsCallback) {
    MenuFixture f;
    f.menu->open();
    auto* header = f.menu->findChild<Button*>(QStringLiteral("user-menu-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->isEnabled());
    // Clicking the disabled header neither chooses anything nor counts as a reason to close.
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(f.chosen.empty());
    EXPECT_TRUE(f.menu->is_open());

    QTest::mouseClick(f.menu->findChild<Button*>(QStringLiteral("user-menu-github")), Qt::LeftButton);
    // The value also proves the order of steps: had the callback run before the menu closed, the
    // list would hold "open!".
    EXPECT_EQ(f.chosen, std::vector<QString>{QStringLiteral("github")});
    EXPECT_FALSE(f.menu->is_open());
    // Anchored at its top-right corner under the trigger.
    EXPECT_EQ(f.menu->geometry().right(), f.trigger->geometry().right());
}

TEST(PopupMenu, KeysMoveBetweenEnabledRowsAndChoose) {
    MenuFixture f;
    f.menu->open();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.menu->items()[1]);
    // From "Git" at 1 this goes to "GitHub" at 2. The next press wraps, passes the disabled header
    // at 0 and lands on 1 again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // wraps past the end
    EXPECT_EQ(QApplication::focusWidget(), f.menu->items()[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.chosen, std::vector<QString>{QStringLiteral("git")});
    EXPECT_FALSE(f.menu->is_open());

    // The same menu can be opened again after a choice, and leaving it with Escape adds nothing to
    // the list.
    f.menu->open();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(f.menu->is_open());
    EXPECT_EQ(f.chosen.size(), 1u);
}

TEST(CountBadge, ShowsCountsUpToItsMaximum) {
    struct Case {
        int count;
        const char* text;
    };
    // Zero and negative counts give no text. The default maximum is 99, so 99 is still written out
    // and 100 becomes "99+".
    for (const Case c : {Case{0, ""}, Case{-3, ""}, Case{1, "1"}, Case{99, "99"}, Case{100, "99+"}}) {
        CountBadge badge(c.count);
        EXPECT_EQ(badge.text(), QString::fromUtf8(c.text)) << c.count;
    }
    CountBadge badge(12);
    // Lowering the maximum changes the text of a count set earlier: 12 is above 9.
    badge.set_max(9);
    EXPECT_EQ(badge.text(), QStringLiteral("9+"));
}
