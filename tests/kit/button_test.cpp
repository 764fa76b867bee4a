#include "kit/button.h"
#include "kit/keys.h"

#include "framework/action.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nubex;
using kit::Button;

namespace {

struct ToggleThing : fw::ActionBase<ToggleThing> {
    static constexpr std::string_view NAME = "kit_test::ToggleThing";
};

} // namespace

TEST(Button, LoadingAndDisabledButtonsIgnoreClicksAndKeys) {
    QWidget window;
    auto* button = new Button(QStringLiteral("Push"), &window);
    button->setObjectName(QStringLiteral("git-push"));
    window.show();
    QSignalSpy clicked(button, &Button::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    button->set_loading(true);
    EXPECT_TRUE(button->is_loading());
    auto* spinner = button->findChild<QWidget*>(QStringLiteral("spinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);

    button->set_loading(false);
    EXPECT_FALSE(spinner->isVisible());
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button->setEnabled(true);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(Button, SelectionIconAndLabelAreKept) {
    Button button(QStringLiteral("Save & close"));
    button.set_icon_path(QStringLiteral("icons/check.svg"));
    button.set_selected(true);
    EXPECT_TRUE(button.is_selected());
    EXPECT_EQ(button.label(), QStringLiteral("Save & close"));
    EXPECT_EQ(button.icon_path(), QStringLiteral("icons/check.svg"));
    // The label is drawn as it is, never as a mnemonic: no shortcut is registered for it.
    EXPECT_TRUE(button.shortcut().isEmpty());
    // An icon makes the button wider than the label alone.
    Button plain(QStringLiteral("Save & close"));
    EXPECT_GT(button.sizeHint().width(), plain.sizeHint().width());
    Button icon_only;
    icon_only.set_icon_path(QStringLiteral("icons/x.svg"));
    EXPECT_EQ(icon_only.sizeHint().width(), icon_only.sizeHint().height());
}

TEST(Button, TooltipShowsTheKeystrokeBoundInItsContext) {
    auto binding = fw::KeyBinding::make("cmd-shift-t", ToggleThing{}, "KitButtonTest");
    ASSERT_TRUE(binding.has_value());
    fw::Keymap::global().add_binding(std::move(*binding));

    QWidget window;
    auto* inside = new QWidget(&window);
    fw::set_key_context(inside, "KitButtonTest");
    auto* bound = new Button({}, inside);
    auto* unbound = new Button({}, &window);
    bound->set_tooltip_action(QStringLiteral("Toggle <thing>"), ToggleThing{});
    unbound->set_tooltip_action(QStringLiteral("Toggle"), ToggleThing{});

    EXPECT_EQ(bound->tooltip_text(), QStringLiteral("Toggle <thing>"));
    EXPECT_EQ(bound->tooltip_keystroke(), QStringLiteral("Ctrl+Shift+T"));
    EXPECT_TRUE(bound->toolTip().contains(QStringLiteral("Ctrl+Shift+T")));
    // The description is escaped, never read as markup.
    EXPECT_TRUE(bound->toolTip().contains(QStringLiteral("Toggle &lt;thing&gt;")));
    EXPECT_EQ(unbound->tooltip_keystroke(), QString());

    Button fixed;
    fixed.set_tooltip(QStringLiteral("Close"), QStringLiteral("Ctrl+W"));
    EXPECT_EQ(fixed.tooltip_keystroke(), QStringLiteral("Ctrl+W"));
}
