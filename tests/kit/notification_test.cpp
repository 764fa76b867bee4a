/*
 * Pushes notifications into a real Root and checks which stay listed, when they hide, where their
 * column sits and who has the keyboard focus. A card is looked up by its id and its parts by
 * object name. Most tests run on a fake clock that moves when executor.advance is called, while
 * one waits in real time. Cards leave the list before their widgets are destroyed, so tests settle
 * deferred deletes before they count widgets, and they process events before they read geometry.
 */
#include "../common/theme_colours.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/notification.h"
#include "kit/popup_menu.h"
#include "kit/root.h"
#include "kit/theme.h"

#include "framework/executor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace nubex::kit;
using namespace std::chrono_literals;

namespace {

// A shown root; time runs on the manual executor's fake clock.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Root>();
        root->resize(800, 600);
        root->show();
    }

    // Carries out pending deleteLater calls now. processEvents leaves those alone, so without this
    // a replaced or closed card could still turn up among the root's children.
    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // An unknown id gives a null string, so a missing card fails the caller's comparison instead
    // of crashing on a null view.
    QString title_of(const QString& id) const {
        QFrame* view = root->notifications().find(id);
        if (!view) return {};
        return view->findChild<QLabel*>(QStringLiteral("notification-title"))->text();
    }

    // The order of these three members matters. Members are destroyed in reverse, so the root and
    // its notifications go first, while the scoped executor is still in place, and the executor it
    // refers to goes last.
    nubex::fw::ManualExecutor executor;
    nubex::fw::ScopedExecutor scoped{executor};
    std::unique_ptr<Root> root;
};

// Without a hide time the notification stays until something removes it. An empty id is allowed
// too: the list then finds one of its own.
Notification make(QString id, QString title,
                  std::optional<std::chrono::milliseconds> hide = std::nullopt) {
    Notification n;
    n.id = std::move(id);
    n.kind = NotificationKind::Error;
    n.title = std::move(title);
    n.message = QStringLiteral("message");
    n.auto_hide = hide;
    return n;
}

} // namespace

TEST_F(NotificationTest, ANewerNotificationReplacesTheOneWithItsIdentity) {
    root->push_notification(make(QStringLiteral("git-op-failed"), QStringLiteral("Push failed")));
    root->push_notification(make(QStringLiteral("update"), QStringLiteral("New version")));
    root->push_notification(make(QStringLiteral("git-op-failed"), QStringLiteral("Pull failed")));
    settle();
    auto& list = root->notifications();
    // The replacement goes to the end and does not take over the old place: git-op-failed was
    // pushed first, yet it now stands after update.
    EXPECT_EQ(list.ids(), (QStringList{QStringLiteral("update"), QStringLiteral("git-op-failed")}));
    EXPECT_EQ(title_of(QStringLiteral("git-op-failed")), QStringLiteral("Pull failed"));
    // Counts widgets in the tree and not entries in the list, so it also shows that the replaced
    // card was destroyed. Three were pushed and two remain.
    EXPECT_EQ(root->findChildren<QFrame*>(QStringLiteral("notification")).size(), 2);
    EXPECT_TRUE(list.isVisible());

    EXPECT_TRUE(root->remove_notification(QStringLiteral("update")));
    // A second removal of the same id finds nothing and says so with false.
    EXPECT_FALSE(root->remove_notification(QStringLiteral("update")));
    EXPECT_EQ(list.ids(), QStringList{QStringLiteral("git-op-failed")});
}

TEST_F(NotificationTest, NotificationsWithoutIdentityNeverReplaceEachOther) {
    // push_notification returns the id the card is kept under, which is the way to reach a card
    // that was pushed without one.
    const QString a = root->push_notification(make({}, QStringLiteral("a")));
    const QString b = root->push_notification(make({}, QStringLiteral("b")));
    EXPECT_NE(a, b);
    EXPECT_EQ(root->notifications().count(), 2);
}

TEST_F(NotificationTest, AutoHideRemovesOnlyWhatIsDue) {
    auto& list = root->notifications();
    list.push(make(QStringLiteral("short"), QStringLiteral("s"), 1000ms));
    list.push(make(QStringLiteral("long"), QStringLiteral("l"), 5000ms));
    list.push(make(QStringLiteral("sticky"), QStringLiteral("k")));
    // One millisecond short of the first hide time nothing may go; the next step lands on 1000 ms
    // exactly, and that already counts as due.
    executor.advance(999ms);
    EXPECT_EQ(list.count(), 3);
    executor.advance(1ms);
    EXPECT_EQ(list.ids(), (QStringList{QStringLiteral("long"), QStringLiteral("sticky")}));

    // A replacement starts its own time; the hide of the one it replaced does not touch it.
    executor.advance(3000ms);
    // The clock stands at 4000 ms here. The first "long" was due at 5000, its replacement is due
    // at 9000. The next step goes to 6000, past the old time, and both cards must still be there;
    // the one after reaches 9000 and leaves "sticky" alone.
    list.push(make(QStringLiteral("long"), QStringLiteral("l2"), 5000ms));
    executor.advance(2000ms);
    EXPECT_EQ(list.count(), 2);
    settle();
    executor.advance(3000ms);
    EXPECT_EQ(list.ids(), QStringList{QStringLiteral("sticky")});
    executor.advance(std::chrono::hours(100));
    EXPECT_EQ(list.count(), 1);
}

// A plain TEST without the fixture, so no manual executor is installed and the 10 ms pass in real
// time. The wait ends as soon as the list is empty and gives up after 2000 ms.
TEST(NotificationTimers, HideOnTheProductionExecutor) {
    Root root;
    root.resize(400, 300);
    root.show();
    Notification n;
    n.id = QStringLiteral("quick");
    n.title = QStringLiteral("q");
    n.auto_hide = 10ms;
    root.push_notification(std::move(n));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.notifications().count() == 0; }, 2000));
    // The list widget hides itself when its last card goes, so an empty column does not lie over
    // the page.
    EXPECT_FALSE(root.notifications().isVisible());
}

TEST_F(NotificationTest, CloseButtonRemovesItAndTextIsPlain) {
    Notification n = make(QStringLiteral("x"), QStringLiteral("<i>Fix & ship</i>"));
    // The content is a function, not a widget: it is called with the parent the new widget is to
    // have, and the button it returns must then be found inside the card.
    n.content = [](QWidget* parent) {
        auto* button = new Button(QStringLiteral("Download"), parent);
        button->setObjectName(QStringLiteral("workspace-update-download"));
        return button;
    };
    root->push_notification(std::move(n));
    QFrame* view = root->notifications().find(QStringLiteral("x"));
    ASSERT_NE(view, nullptr);
    auto* title = view->findChild<QLabel*>(QStringLiteral("notification-title"));
    // Titles can carry text from elsewhere, such as branch names. As plain text the tags and the
    // ampersand appear as typed instead of being read as markup.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<i>Fix & ship</i>"));
    EXPECT_NE(view->findChild<Button*>(QStringLiteral("workspace-update-download")), nullptr);

    QTest::mouseClick(view->findChild<Button*>(QStringLiteral("notification-close")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(root->notifications().count(), 0);
    EXPECT_TRUE(root->findChildren<QFrame*>(QStringLiteral("notification")).isEmpty());
}

namespace {

// A page with a focusable field at the top, where pages keep their controls.
class NotificationOverPageTest : public NotificationTest {
protected:
    // The base SetUp has to run first, since it makes the root that the page goes into. The window
    // is activated and exposed before the field takes the focus, because QApplication::focusWidget
    // reports a widget only in the active window.
    void SetUp() override {
        NotificationTest::SetUp();
        page = new QWidget;
        field = new QLineEdit(page);
        field->setGeometry(10, 10, 200, 30);
        root->set_view(page);
        QApplication::setActiveWindow(root.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        field->setFocus();
        QApplication::processEvents();
    }

    // The message is too long for one line of a card, so its label must wrap. The tests of height
    // and fit depend on that.
    Notification wordy(QString id) {
        Notification n = make(std::move(id), QStringLiteral("Branch deleted"));
        n.kind = NotificationKind::Success;
        n.message = QStringLiteral("Deleted remote branch origin/feature/a-rather-long-branch-name-that-wraps "
                                   "(was 8f459f4). Its commits stay reachable from that id for a while.");
        return n;
    }

    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
};

} // namespace

TEST_F(NotificationOverPageTest, StackedNotificationsShowTheirWholeTextInTheBottomRightCorner) {
    for (const char* id : {"a", "b", "c"}) root->push_notification(wordy(QString::fromLatin1(id)));
    QApplication::processEvents();
    const QRect list = root->notifications().geometry();
    for (const char* id : {"a", "b", "c"}) {
        SCOPED_TRACE(id);
        QFrame* view = root->notifications().find(QString::fromLatin1(id));
        ASSERT_TRUE(view && view->isVisible());
        // Every label gets the height its wrapped text needs: nothing is squeezed to one line.
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->wordWrap()) continue;
            // heightForWidth gives the height the wrapped text needs at the width the label really
            // got; a smaller height would cut lines off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        // A card's geometry is relative to the list, so it is moved by the list's corner to
        // compare it with the root's size. On this 600 px high root a card's top must lie below
        // 200.
        const QRect at = view->geometry().translated(list.topLeft());
        EXPECT_GT(at.top(), root->height() / 3); // clear of the headers at the top
        EXPECT_LE(at.right(), root->width());
    }
    EXPECT_GE(list.bottom(), root->height() - 40);
    EXPECT_FALSE(list.intersects(field->geometry()));
}

TEST_F(NotificationOverPageTest, AButtonUnderTheTextLeavesTheTextTheWidthOfTheCard) {
    // Both rounds use the id "copy", so the second card replaces the first and find returns the
    // one with the button. The same limits apply to both, which shows that the button takes no
    // width from the text.
    for (const bool with_button : {false, true}) {
        SCOPED_TRACE(with_button);
        Notification n = wordy(QStringLiteral("copy"));
        if (with_button) {
            n.content = [](QWidget* parent) { return new Button(QStringLiteral("Copy address"), parent); };
        }
        root->push_notification(std::move(n));
        QApplication::processEvents();
        QFrame* view = root->notifications().find(QStringLiteral("copy"));
        ASSERT_TRUE(view && view->isVisible());
        const auto* icon = view->findChild<QWidget*>(QStringLiteral("notification-icon"));
        const auto* message = view->findChild<QLabel*>(QStringLiteral("notification-message"));
        const auto* close = view->findChild<QWidget*>(QStringLiteral("notification-close"));
        // The icon at the card's left padding, the text from beside it to the close button.
        EXPECT_LE(icon->geometry().left(), Theme::global().rem_px(1));
        EXPECT_LE(message->geometry().left() - icon->geometry().right(), Theme::global().rem_px(1));
        // A button set beside the text instead of under it would push the message away from the
        // close button and widen this gap.
        EXPECT_LE(close->geometry().left() - message->geometry().right(), Theme::global().rem_px(1));
    }
}

TEST_F(NotificationOverPageTest, WhatDoesNotFitWaitsHiddenWhileTheNewestShowsWhole) {
    // Four wrapped cards are too tall for 300 px. The last one pushed, "d", has to show; the
    // first, "a", is hidden but still listed, since find returns it.
    root->resize(800, 300);
    for (const char* id : {"a", "b", "c", "d"}) root->push_notification(wordy(QString::fromLatin1(id)));
    QApplication::processEvents();
    QFrame* newest = root->notifications().find(QStringLiteral("d"));
    QFrame* oldest = root->notifications().find(QStringLiteral("a"));
    ASSERT_TRUE(newest && oldest);
    EXPECT_TRUE(newest->isVisible());
    EXPECT_FALSE(oldest->isVisible());
    // Showing the newest is not enough: it must keep the height its text needs, and the column may
    // not make room by running past the top of the window.
    EXPECT_GE(newest->height(), newest->heightForWidth(newest->width()));
    EXPECT_GE(root->notifications().geometry().top(), 0);
    // Room again once the newer ones go.
    for (const char* id : {"b", "c", "d"}) root->remove_notification(QString::fromLatin1(id));
    settle();
    EXPECT_TRUE(oldest->isVisible());
}

TEST_F(NotificationOverPageTest, NotificationsMakeWayForAControlInTheCorner) {
    // A settings page's switch at the right edge near the bottom, and a button at the bottom
    // left: the column goes where it covers neither, as near the corner as it can.
    auto* toggle = new Button(QStringLiteral("On"), page);
    // On the 800 by 600 root the switch covers x 720 to 779 and the left button x 10 to 209, so
    // the column has x 210 to 719 to itself along the bottom edge.
    toggle->setGeometry(root->width() - 80, root->height() - 60, 60, 30);
    auto* left = new Button(QStringLiteral("Commit"), page);
    left->setGeometry(10, root->height() - 50, 200, 40);
    toggle->show();
    left->show();
    root->push_notification(wordy(QStringLiteral("a")));
    QApplication::processEvents();
    const QRect list = root->notifications().geometry();
    EXPECT_FALSE(list.intersects(toggle->geometry()));
    EXPECT_FALSE(list.intersects(left->geometry()));
    EXPECT_GE(list.bottom(), root->height() - 40); // still along the bottom edge

    // Once the switch goes (another page shown, say), the column takes the corner again on its
    // next placement.
    toggle->hide();
    field->setFocus();
    // This push brings about the new placement. The right edge must then reach at least 780, which
    // is past the place where the switch was.
    root->push_notification(wordy(QStringLiteral("b")));
    QApplication::processEvents();
    EXPECT_GE(root->notifications().geometry().right(), root->width() - 20);
}

TEST_F(NotificationOverPageTest, AColumnFollowsTheCornerWhenTheWindowGrowsOrShrinks) {
    // From 800 by 500 the window grows, shrinks and grows again, so a column that follows in one
    // direction alone would fail.
    const QSize sizes[] = {{1200, 800}, {1000, 700}, {1400, 900}};
    root->resize(800, 500);
    root->push_notification(wordy(QStringLiteral("a")));
    QApplication::processEvents();
    const QRect first = root->notifications().geometry();
    // QRect::right and bottom give the last pixel inside, one less than left plus width or top
    // plus height. Both sides of the later comparison are measured the same way, so that one pixel
    // cancels out.
    const int right_gap = root->width() - first.right();
    const int bottom_gap = root->height() - first.bottom();
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        root->resize(size);
        QApplication::processEvents();
        const QRect list = root->notifications().geometry();
        EXPECT_EQ(root->width() - list.right(), right_gap);
        EXPECT_EQ(root->height() - list.bottom(), bottom_gap);
    }
}

// Beside an open sheet where there is room for them; over it where the sheet leaves too little
// room (a wide sheet in a narrow window), so that they show whole inside the window instead of
// being cut at its left edge.
TEST_F(NotificationOverPageTest, NotificationsKeepClearOfAnOpenSheetWhereTheyFitBesideIt) {
    // The root is 800 px wide. A 300 px sheet leaves 500 beside it, enough for a column of 22 rem
    // (352 px at 16 px to the rem); a 650 px sheet leaves 150, which is not, so that case asks
    // just for full width inside the window.
    const struct {
        int sheet_width;
        bool beside;
    } cases[] = {{300, true}, {650, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet_width);
        root->open_sheet(new QWidget, c.sheet_width);
        root->push_notification(wordy(QStringLiteral("a")));
        QApplication::processEvents();
        const QRect list = root->notifications().geometry();
        EXPECT_GE(list.left(), 0);
        EXPECT_LE(list.right(), root->width() - 1);
        EXPECT_EQ(list.width(), Theme::global().rem_px(22)); // whole, not squeezed
        if (c.beside) {
            EXPECT_LE(list.right(), root->width() - c.sheet_width);
        }
        // Both the card and the sheet go before the next round, so the second case does not start
        // with the first one's overlays in place.
        root->notifications().clear();
        root->dismiss_sheet();
        QApplication::processEvents();
    }
}

TEST_F(NotificationOverPageTest, ClosingANotificationLeavesTheKeyboardFocusInThePage) {
    root->push_notification(wordy(QStringLiteral("a")));
    // Two cards, because the test closes one with the mouse and the other with the keyboard.
    root->push_notification(wordy(QStringLiteral("b")));
    QApplication::processEvents();
    // A click on the close button never takes the focus from the page.
    auto* close_a = root->notifications().find(QStringLiteral("a"))->findChild<Button*>(QStringLiteral("notification-close"));
    QTest::mouseClick(close_a, Qt::LeftButton);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Reached with the keyboard instead, the focus comes back to the page when it goes.
    auto* close_b = root->notifications().find(QStringLiteral("b"))->findChild<Button*>(QStringLiteral("notification-close"));
    close_b->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), close_b);
    // Space presses the focused close button, which takes away the card that holds the focus. The
    // field had it before, so it has to get it back and not leave the window without a focused
    // widget.
    QTest::keyClick(close_b, Qt::Key_Space);
    settle();
    EXPECT_EQ(root->notifications().count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// Every overlay of the kit may be on screen while the theme switches between light and dark:
// none keeps a colour of the theme it was made in (a notification's card stayed white, its
// title and close button white on it).
TEST_F(NotificationTest, OverlaysTakeTheColoursOfATheThemeSwitchedToWhileTheyShow) {
    struct Case {
        const char* name;
        // Builds the overlay in the given root and returns the widget whose colours are checked
        // afterwards.
        std::function<QWidget*(Root&)> open;
    };
    const Case cases[] = {
        {"a notification of each kind",
         [](Root& r) -> QWidget* {
             for (const auto kind : {NotificationKind::Info, NotificationKind::Success, NotificationKind::Warning,
                                     NotificationKind::Error}) {
                 // The id comes from the kind's number, so the four cards have different ids and
                 // none replaces another before the theme changes.
                 Notification n = make(QString::number(static_cast<int>(kind)), QStringLiteral("Rebase finished"));
                 n.kind = kind;
                 r.push_notification(std::move(n));
             }
             return &r.notifications();
         }},
        {"a dialog",
         [](Root& r) -> QWidget* {
             return r.open_dialog([](Dialog& d) {
                 d.set_title(QStringLiteral("Title"));
                 d.set_body(new Label(QStringLiteral("Body")));
             });
         }},
        {"a popup menu with a separator",
         [](Root& r) -> QWidget* {
             auto* trigger = new Button(QStringLiteral("Menu"), &r);
             auto* menu = new PopupMenu(trigger);
             menu->add_item(QStringLiteral("One"), {}, [] {});
             menu->add_separator();
             menu->add_item(QStringLiteral("Two"), {}, [] {});
             menu->open();
             return menu;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a root of its own, so an overlay left open by one case cannot affect the
        // next.
        Root r;
        r.resize(800, 600);
        r.show();
        QWidget* overlay = c.open(r);
        ASSERT_NE(overlay, nullptr);
        QApplication::processEvents();
        // The switch has to come after the overlay is built and its events have run. Made under
        // the dark theme from the start, it would have no light colours to lose and the check
        // would prove nothing.
        nubex::testing::DarkThemeScope dark;
        QApplication::processEvents();
        // Compared with an empty vector and not tested with empty(), so that a failure prints the
        // colours that were left.
        EXPECT_EQ(nubex::testing::light_colours_left(*overlay), std::vector<std::string>{});
    }
}
