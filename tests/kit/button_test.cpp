#include "kit/button.h"

#include "../common/contrast.h"
#include "../common/theme_colours.h"
#include "kit/keys.h"
#include "kit/theme.h"

#include "framework/action.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

// The keystroke in a tooltip is in the muted colour of the theme now, also after a switch made
// while the button shows; a tooltip set through Qt's own call stays as it was set.
TEST(KitButton, TheTooltipsKeystrokeTakesTheColoursOfAThemeSwitchedTo) {
    Button button;
    button.set_tooltip(QStringLiteral("Close"), QStringLiteral("Ctrl+W"));
    Button plain;
    plain.setToolTip(QStringLiteral("Plain"));
    const nubex::testing::LightColoursHeld before(button);
    const nubex::testing::DarkThemeScope dark;
    EXPECT_EQ(before.left(button), std::vector<std::string>{});
    EXPECT_TRUE(button.toolTip().contains(kit::theme().colors().muted_foreground.to_qcolor().name()));
    EXPECT_TRUE(button.toolTip().contains(QStringLiteral("Ctrl+W")));
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Plain"));
}

using nubex::testing::contrast;

namespace {

// A button of `variant` beside a Cancel button on the popover's background of the theme now, as
// behind the review form's "Submit review" or a question's answers; shown, so that it can have
// the keyboard.
struct ButtonOnAPopover {
    QWidget window;
    Button* button;
    Button* other;
    ButtonOnAPopover(const QString& label, kit::ButtonVariant variant)
        : button(new Button(label, &window)), other(new Button(QStringLiteral("Cancel"), &window)) {
        QPalette palette;
        palette.setColor(QPalette::Window, kit::theme().colors().popover.to_qcolor());
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        button->set_variant(variant);
        button->setGeometry(QRect(QPoint(10, 10), button->sizeHint()));
        other->setGeometry(200, 10, 80, 32);
        window.resize(300, 60);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QImage face() { return window.grab(button->geometry()).toImage(); }
};

} // namespace

TEST(Button, APrimaryButtonShowsItsFocusAndStaysReadableWhenDisabledInBothThemes) {
    for (const auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        SCOPED_TRACE(mode == kit::ThemeMode::Dark ? "dark" : "light");
        kit::theme().set_mode(mode);
        ButtonOnAPopover shown(QStringLiteral("Submit review"), kit::ButtonVariant::Primary);
        Button* button = shown.button;
        Button* other = shown.other;
        const auto face = [&] { return shown.face(); };
        // A point of the fill just inside the edge, left of the label.
        const QPoint inside(2, button->height() / 2);

        other->setFocus();
        const QImage plain = face();
        button->setFocus();
        const QImage focused = face();
        EXPECT_GE(contrast(focused.pixelColor(inside), plain.pixelColor(inside)), 3.0);

        other->setFocus();
        button->setEnabled(false);
        const QImage disabled = face();
        const QColor fill = disabled.pixelColor(inside);
        // The label's strongest pixel against the fill; the rounded corners, where the popover
        // shows, are left out.
        double best = 1;
        for (int y = 6; y < disabled.height() - 6; ++y)
            for (int x = 8; x < disabled.width() - 8; ++x)
                best = std::max(best, contrast(disabled.pixelColor(x, y), fill));
        EXPECT_GE(best, 4.5);
    }
    kit::theme().set_mode(kit::ThemeMode::Light);
}

// A button the keyboard reaches marks it so that it is seen at a glance, whatever its variant and
// theme (a red Delete, a white primary on the dark theme, a ghost icon on the page): the pixels
// that differ from the unfocused button by a contrast of 3:1 at least make a line of 2 px or
// more all round it.
TEST(Button, TheKeyboardsFocusIsSeenOnEveryVariantInBothThemes) {
    struct Case {
        const char* name;
        kit::ButtonVariant variant;
    };
    const Case cases[] = {{"primary", kit::ButtonVariant::Primary},
                          {"secondary", kit::ButtonVariant::Secondary},
                          {"outline", kit::ButtonVariant::Outline},
                          {"ghost", kit::ButtonVariant::Ghost},
                          {"danger", kit::ButtonVariant::Danger}};
    for (const auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        kit::theme().set_mode(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode == kit::ThemeMode::Dark ? "dark " : "light ") + c.name);
            ButtonOnAPopover shown(QStringLiteral("Force push"), c.variant);
            shown.other->setFocus(Qt::TabFocusReason);
            const QImage plain = shown.face();
            shown.button->setFocus(Qt::TabFocusReason);
            const QImage focused = shown.face();
            ASSERT_EQ(plain.size(), focused.size());

            const int w = plain.width(), h = plain.height();
            int marked = 0;
            bool top = false, bottom = false, left = false, right = false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (contrast(focused.pixelColor(x, y), plain.pixelColor(x, y)) < 3.0) continue;
                    ++marked;
                    top |= y < h / 4;
                    bottom |= y >= h - h / 4;
                    left |= x < h / 4;
                    right |= x >= w - h / 4;
                }
            EXPECT_TRUE(top && bottom && left && right) << "not all round";
            // A line of 2 px along the sides of the button, a few pixels in from its edge.
            EXPECT_GE(marked, 2 * 2 * ((w - 8) + (h - 8)));
        }
    }
    kit::theme().set_mode(kit::ThemeMode::Light);
}
