/*
 * Radio groups are driven by clicks and keys, with a spy counting the choices they report. A
 * user's choice changes the checked item and emits its index, while set_checked changes it without
 * a signal, which lets an owner overrule a choice without hearing its own answer. The tests share
 * a list of three items with a disabled one in the middle, so both clicking and arrow movement
 * have something to refuse or skip.
 */
#include "kit/radio_group.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nubex::kit;

namespace {

// Index 1 is disabled and carries the reason that its button shows as a tooltip. Indices 0 and 2
// can be chosen.
std::vector<RadioItem> decisions() {
    return {{QStringLiteral("decision-comment"), QStringLiteral("Comment"), false, {}},
            {QStringLiteral("decision-approve"), QStringLiteral("Approve"), true,
             QStringLiteral("Authors cannot approve their own work.")},
            {QStringLiteral("decision-request"), QStringLiteral("Request changes"), false, {}}};
}

// Clicks near the left edge at half height, a point that does not depend on the width of the
// label.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2)); }

} // namespace

TEST(RadioGroup, ReportsOnlyAPersonsChoiceOfAnEnabledItemAndLetsTheOwnerKeepItsValue) {
    RadioGroup group;
    group.set_items(decisions());
    group.set_checked(0);
    group.show();
    QSignalSpy chosen(&group, &RadioGroup::chosen);

    ASSERT_EQ(group.button(1)->objectName(), QStringLiteral("decision-approve"));
    EXPECT_FALSE(group.button(1)->isEnabled());
    EXPECT_EQ(group.button(1)->toolTip(), QStringLiteral("Authors cannot approve their own work."));

    click(group.button(1));  // disabled: no choice
    click(group.button(0));  // already checked: nothing new
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(group.button(0)->is_checked());

    click(group.button(2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    // The group has already switched to the new item when the owner hears of it, so an owner that
    // refuses has to set its value back.
    EXPECT_EQ(group.checked(), 2);

    // The owner refuses the choice: the group shows the owner's value again, silently.
    group.set_checked(0);
    EXPECT_TRUE(group.button(0)->is_checked());
    EXPECT_FALSE(group.button(2)->is_checked());
    EXPECT_EQ(chosen.count(), 1);

    // Out of range and none check nothing.
    group.set_checked(7);
    // With three items, index 7 clears the choice. It is not clamped to the last item.
    EXPECT_EQ(group.checked(), std::nullopt);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group.button(i)->is_checked());
}

TEST(RadioGroup, ArrowKeysMoveToTheNextEnabledItemAndWrap) {
    RadioGroup group;
    group.set_items(decisions());
    group.set_checked(0);
    group.show();
    // hasFocus is true only in the active window, so the group is made active before focus is
    // checked.
    QApplication::setActiveWindow(&group);
    QSignalSpy chosen(&group, &RadioGroup::chosen);
    group.button(0)->setFocus();

    QTest::keyClick(group.button(0), Qt::Key_Down);  // skips the disabled "Approve"
    EXPECT_EQ(group.checked(), 2);
    EXPECT_TRUE(group.button(2)->hasFocus());
    QTest::keyClick(group.button(2), Qt::Key_Down);  // wraps to the first
    EXPECT_EQ(group.checked(), 0);
    // Up from the first item wraps backwards to index 2, the third choice reported.
    QTest::keyClick(group.button(0), Qt::Key_Up);
    EXPECT_EQ(group.checked(), 2);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 2);

    // Space on an unchecked item chooses it.
    group.set_checked(std::nullopt);
    QTest::keyClick(group.button(2), Qt::Key_Space);
    EXPECT_EQ(group.checked(), 2);
}

TEST(RadioGroup, SettingTheSameItemsAgainKeepsTheButtonsAndTheirFocus) {
    RadioGroup group;
    group.set_items(decisions());
    group.show();
    QApplication::setActiveWindow(&group);
    // Keeps the address to compare with later. Rebuilding the buttons for an equal list would take
    // the focus away from someone using the keyboard.
    RadioButton* first = group.button(0);
    first->setFocus();
    group.set_items(decisions());
    EXPECT_EQ(group.button(0), first);
    EXPECT_TRUE(first->hasFocus());

    auto fewer = decisions();
    fewer.pop_back();
    group.set_checked(2);
    // Index 2 is checked when the list shrinks to two items. The choice is dropped and does not
    // pass to a neighbour.
    group.set_items(fewer);
    EXPECT_EQ(group.button(2), nullptr);
    EXPECT_EQ(group.checked(), std::nullopt);  // the checked item went away
}

