/*
 * Exercises the controls of a settings page, first alone and then inside a SettingsView. The
 * switch and number field tests separate user input, which is reported by a signal, from values
 * set in code, which are not. The view test supplies callbacks that read local variables, changes
 * those variables, and checks that refreshing updates the reset button and the search result.
 */
#include "kit/button.h"
#include "kit/key_caps.h"
#include "kit/label.h"
#include "kit/number_field.h"
#include "kit/settings_view.h"
#include "kit/switch.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::kit;

TEST(Switch, AClickOrSpaceTogglesAndReportsWhileCodeSetsItSilently) {
    Switch sw;
    sw.show();
    QSignalSpy toggled(&sw, &Switch::toggled);
    sw.set_on(true);
    EXPECT_TRUE(sw.is_on());
    EXPECT_EQ(toggled.count(), 0);
    // The switch is on by now, so the click turns it off and Space turns it on again. The two
    // reports carry false, then true.
    QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
    EXPECT_FALSE(sw.is_on());
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_TRUE(sw.is_on());
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(toggled.at(1).at(0).toBool());
}

TEST(NumberField, KeepsTheValueInItsRangeOnItsStepsAndReportsOnlyUserChanges) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new NumberField(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    field->set_range(12, 24);
    field->set_step(1);
    field->set_value(16);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Attached after the setup, so the total checked at the end covers only what follows.
    QSignalSpy changed(field, &NumberField::value_changed);
    auto* plus = field->findChild<Button*>("number-field-increment");
    auto* minus = field->findChild<Button*>("number-field-decrement");

    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(field->value(), 17);
    QTest::mouseClick(minus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_EQ(field->value(), 15);

    struct Case {
        const char* typed;
        double value;
    };
    // The range is 12 to 24 in steps of 1: 30 is cut to 24, 3 is raised to 12, and 18.6 goes to
    // the nearest step, 19. "big" is no number and keeps the value before it, so its 19 depends on
    // the order of the cases. Spaces around a number are ignored.
    const Case cases[] = {{"30", 24}, {"3", 12}, {"18.6", 19}, {"big", 19}, {" 20 ", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->input()->setFocus();
        field->input()->selectAll();
        QTest::keyClicks(field->input(), QString::fromLatin1(c.typed));
        QTest::keyClick(field->input(), Qt::Key_Return);
        EXPECT_EQ(field->value(), c.value);
        // The text is rewritten to the value in force, so rejected or adjusted input does not stay
        // in the field.
        EXPECT_EQ(field->input()->text(), QString::number(c.value));
    }
    QTest::keyClick(field->input(), Qt::Key_Up);
    EXPECT_EQ(field->value(), 21);

    field->set_value(24);
    // At the maximum there is no further step up.
    EXPECT_FALSE(plus->isEnabled());
    const int reported = changed.count();
    EXPECT_EQ(reported, 8); // three clicks, four accepted texts ("big" changes nothing), Up
    // The last report is Up's 21, not 24, because set_value is silent.
    EXPECT_EQ(changed.last().at(0).toDouble(), 21);
}

TEST(KeyCaps, ShowsOneCapPerKeyWithControlForThePlatformKey) {
    KeyCaps caps;
    caps.set_keystroke(*fw::Keystroke::parse("shift-cmd-k"));
    // The caps follow a fixed order, not the order written: "shift-cmd-k" puts shift first, yet
    // Ctrl leads.
    EXPECT_EQ(caps.caps(), (QStringList{"Ctrl", "Shift", "K"}));
    const int wide = caps.sizeHint().width();
    caps.set_keystroke(*fw::Keystroke::parse("f5"));
    EXPECT_EQ(caps.caps(), (QStringList{"F5"}));
    EXPECT_LT(caps.sizeHint().width(), wide);
}

TEST(SettingsView, SearchFiltersTheShownPageByTitleAndCurrentDescription) {
    SettingsView view;
    // The callbacks below capture this and `key` by reference, so assigning to them changes what
    // the view reads next.
    bool on = false;
    QString key = QStringLiteral("ctrl-k");
    SettingPage general{QStringLiteral("General"), {}, {}};
    // An item gives its id, title, description callback, control, the check for its default value
    // and the reset action. "font" leaves the description, check and reset empty.
    general.groups.push_back(
        {QStringLiteral("Appearance"),
         {{QStringLiteral("dark"), QStringLiteral("Dark Mode"),
           [] { return QStringLiteral("Switch between light and dark themes."); }, new Switch,
           [&] { return !on; }, [&] { on = false; }, {}},
          {QStringLiteral("font"), QStringLiteral("Font Size"), {}, new NumberField, {}, {}, {}}}});
    SettingPage keys{QStringLiteral("Keyboard Shortcuts"), QStringLiteral("Edit shortcuts."), {}};
    keys.groups.push_back({QStringLiteral("Core"),
                           {{QStringLiteral("palette"),
                             QStringLiteral("Command Palette"),
                             [&] { return QStringLiteral("Shortcut: ") + key + "."; },
                             new QWidget,
                             {},
                             {},
                             {}}}});
    view.add_page(std::move(general));
    view.add_page(std::move(keys));
    view.resize(800, 600);
    view.show();

    EXPECT_EQ(view.current_page(), 0);
    EXPECT_TRUE(view.is_item_shown("dark"));
    EXPECT_TRUE(view.is_item_shown("font"));
    // The default marker: a changed value offers its reset, which sets it back.
    auto* reset = view.findChild<QWidget*>("dark")->findChild<Button*>("settings-view-reset");
    EXPECT_FALSE(reset->isVisibleTo(&view));
    on = true;
    view.refresh();
    EXPECT_TRUE(reset->isVisibleTo(&view));
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_FALSE(on);
    // The click alone hides the button again; no refresh() call is needed after a reset.
    EXPECT_FALSE(reset->isVisibleTo(&view));

    // Surrounding spaces and case are ignored. "light" occurs only in the description of "dark",
    // so this match shows that descriptions are searched as well as titles.
    view.set_query(QStringLiteral("  LIGHT "));
    EXPECT_TRUE(view.is_item_shown("dark"));
    EXPECT_FALSE(view.is_item_shown("font"));
    view.set_query(QStringLiteral("nothing like it"));
    EXPECT_TRUE(view.findChild<QWidget*>("settings-view-content-0")
                    ->findChild<Label*>("settings-view-empty")
                    ->isVisibleTo(&view));

    QTest::mouseClick(view.findChild<Button*>("settings-view-page-1"), Qt::LeftButton);
    EXPECT_EQ(view.current_page(), 1);
    view.set_query(QStringLiteral("ctrl-j"));
    EXPECT_FALSE(view.is_item_shown("palette"));
    key = QStringLiteral("ctrl-j"); // the description names the current key
    // The query is still "ctrl-j". Refreshing calls the description again, which now contains it,
    // and filters anew.
    view.refresh();
    EXPECT_TRUE(view.is_item_shown("palette"));
}
