// Tooltips lie whole inside their screen, near every edge and whatever their text.

#include <QApplication>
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

QWidget* shown_tip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}

// As a button near the window's (here the screen's) right edge shows its tooltip: the
// program's style sheet, with its padding and border, is on.
TEST(TooltipPlacement, AButtonsTooltipAtTheScreensEdgeShowsWhole) {
    Theme::global().apply(*qApp);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Button button(QStringLiteral("✓"));
    button.set_tooltip(QStringLiteral("Mark as done and remove it from the inbox"), QStringLiteral("Ctrl+Shift+D"));
    button.resize(28, 28);
    button.move(area.right() - 30, area.top() + 40);
    button.show();
    (void)QTest::qWaitForWindowExposed(&button);
    struct Case {
        const char* name;
        QString text;
        QPoint at;
    };
    const Case cases[] = {
        {"the button's own", button.toolTip(), QPoint(area.right() - 2, area.top() + 50)},
        {"at the bottom corner", button.toolTip(), area.bottomRight() - QPoint(1, 1)},
        {"wider than the screen", QString(QStringLiteral("word ")).repeated(area.width() / 10), area.topLeft() + QPoint(5, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QToolTip::showText(c.at, c.text, &button);
        QApplication::processEvents();
        QWidget* tip = shown_tip();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(area.contains(tip->geometry())) << tip->geometry().x() << "," << tip->geometry().y() << " "
                                                    << tip->width() << "x" << tip->height();
        QToolTip::hideText();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace nubex::kit
