// Tooltips lie whole inside their window and their screen, near every edge and whatever their
// text.

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "kit/button.h"
#include "kit/theme.h"
#include "kit/tooltip_placement.h"

namespace nubex::kit {
namespace {

TEST(TooltipPlacement, ATipPastAnEdgeMovesBackInAsLittleAsNeeded) {
    const QRect area(0, 0, 800, 600);
    struct Case {
        const char* name;
        QRect tip;
        QRect placed;
    };
    const Case cases[] = {
        {"inside", {100, 100, 200, 30}, {100, 100, 200, 30}},
        {"past the right edge", {700, 100, 200, 30}, {600, 100, 200, 30}},
        {"past the bottom", {100, 590, 200, 30}, {100, 570, 200, 30}},
        {"past the corner", {790, 590, 200, 30}, {600, 570, 200, 30}},
        {"before the left edge", {-50, 100, 200, 30}, {0, 100, 200, 30}},
        {"wider than the area", {300, 100, 900, 30}, {0, 100, 900, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltip_rect_inside(c.tip, area), c.placed);
    }
}

TEST(TooltipPlacement, TheRoomIsTheWindowsPartOfTheScreen) {
    const QRect screen(0, 0, 1400, 1000);
    struct Case {
        const char* name;
        QRect window;
        QRect area;
    };
    const Case cases[] = {
        {"a window on the screen", {0, 0, 1000, 700}, {0, 0, 1000, 700}},
        {"a window past the right edge", {1200, 100, 600, 400}, {1200, 100, 200, 400}},
        {"a window off the screen", {1500, 0, 300, 300}, screen},
        {"no window", {}, screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltip_area(screen, c.window), c.area);
    }
}

QWidget* shown_tip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}

QString rect_text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A window smaller than its screen, with buttons at its right edge and in its bottom corner, as
// the description's edit pencil and the inbox's done button sit at the window's right edge: each
// tooltip lies whole inside the window (the program's style sheet, with its padding and border,
// is on), and none covers the pointer. So does one of a window that reaches past the screen.
TEST(TooltipPlacement, TooltipsAtAWindowsEdgesShowWholeInsideTheWindow) {
    Theme::global().apply(*qApp);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(std::min(500, screen.width() / 2), std::min(360, screen.height() / 2));
    auto* edge = new Button(QStringLiteral("✓"), &window);
    edge->set_tooltip(QStringLiteral("Mark as done"));
    edge->setGeometry(window.width() - 30, 40, 28, 28);
    auto* keyed = new Button(QStringLiteral("E"), &window);
    keyed->set_tooltip(QStringLiteral("Edit description"), QStringLiteral("Ctrl+Shift+E"));
    keyed->setGeometry(window.width() - 30, window.height() - 30, 28, 28);
    window.move(screen.topLeft() + QPoint(20, 20));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char* name;
        QRect window; // where the window is, on the screen
        QWidget* owner;
        QString text;
        QPoint at; // in the owner
    };
    const QRect inside(screen.topLeft() + QPoint(20, 20), window.size());
    const QRect past(QPoint(screen.right() - window.width() / 2, screen.top() + 20), window.size());
    const Case cases[] = {
        {"a button at the right edge", inside, edge, edge->toolTip(), QPoint(26, 14)},
        {"a tooltip with its key, in the bottom corner", inside, keyed, keyed->toolTip(), QPoint(26, 26)},
        {"plain text from a row", inside, &window, QStringLiteral("Mark as done"),
         QPoint(window.width() - 2, window.height() / 2)},
        {"wider than the window", inside, edge,
         QString(QStringLiteral("word ")).repeated(window.width() / 10), QPoint(14, 14)},
        {"a window past the screen's edge", past, edge, edge->toolTip(), QPoint(14, 14)},
    };
    // The height of a tooltip of one line.
    QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), QStringLiteral("Close"), &window);
    QApplication::processEvents();
    ASSERT_NE(shown_tip(), nullptr);
    const int one_line = shown_tip()->height();
    QToolTip::hideText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.setGeometry(c.window);
        QApplication::processEvents();
        const QPoint at = c.owner->mapToGlobal(c.at);
        QCursor::setPos(at);
        QToolTip::showText(at, c.text, c.owner);
        QApplication::processEvents();
        QWidget* tip = shown_tip();
        ASSERT_NE(tip, nullptr);
        const QRect room = c.window.intersected(screen);
        // Its outer edges: the frame, where the platform draws one.
        const QRect drawn = tip->frameGeometry();
        EXPECT_TRUE(room.contains(drawn))
            << rect_text(drawn).toStdString() << " in " << rect_text(room).toStdString();
        EXPECT_FALSE(drawn.contains(at)) << rect_text(drawn).toStdString();
        // A tooltip that fits keeps one line, its key beside its text.
        if (c.text.size() < 200) {
            EXPECT_EQ(tip->height(), one_line);
        }
        QToolTip::hideText();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace nubex::kit
