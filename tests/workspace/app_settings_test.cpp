#include <QDBusVariant>
#include <QMetaObject>

#include <gtest/gtest.h>

#include "config_test_support.h"
#include "framework/stores.h"
#include "kit/theme.h"
#include "workspace/settings/app_settings.h"

namespace nubex::workspace::config {
namespace {

TEST(SystemAppearance, ColorSchemeValues) {
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(1), true);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(2), false);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(0), std::nullopt);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(7), std::nullopt);
}

using AppSettingsChanges = testing::ConfigFolder;

TEST_F(AppSettingsChanges, AChangeReplacesTheGlobalAndWritesTheWholeRow) {
    fw::GlobalStores stores;
    AppSettings start;
    start.font_size = 13;
    stores.set(start);
    int notified = 0;
    QObject context;
    stores.observe<AppSettings>(&context, [&] { ++notified; });

    update_app_settings(stores, [](AppSettings& s) { s.split_diff_view = true; });
    AppSettings expected = start;
    expected.split_diff_view = true;
    EXPECT_EQ(stores.get<AppSettings>(), expected);
    EXPECT_EQ(load_settings(), expected);
    EXPECT_EQ(notified, 1);
}

TEST_F(AppSettingsChanges, TheThemeFollowsTheDesktopOnlyWhileAutomaticSwitchingIsOn) {
    fw::GlobalStores stores;
    AppSettings manual;
    manual.auto_switch_theme = false;
    stores.set(manual);
    kit::Theme theme;
    theme.set_mode(kit::ThemeMode::Light);
    SystemAppearance appearance;
    follow_system_appearance(appearance, theme, stores);

    const auto portal_says = [&](unsigned scheme) {
        QMetaObject::invokeMethod(&appearance, "on_portal_setting_changed",
                                  Q_ARG(QString, QStringLiteral("org.freedesktop.appearance")),
                                  Q_ARG(QString, QStringLiteral("color-scheme")),
                                  Q_ARG(QDBusVariant, QDBusVariant(QVariant(scheme))));
    };
    const bool started_dark = appearance.is_dark();
    portal_says(started_dark ? 2 : 1);
    EXPECT_FALSE(theme.is_dark()); // switching off: nothing follows
    EXPECT_FALSE(load_settings().dark_mode);

    update_app_settings(stores, [](AppSettings& s) { s.auto_switch_theme = true; });
    portal_says(started_dark ? 1 : 2);
    portal_says(1);
    EXPECT_TRUE(theme.is_dark());
    EXPECT_TRUE(stores.get<AppSettings>()->dark_mode);
    EXPECT_TRUE(load_settings().dark_mode);
}

TEST(AppearanceAtStart, FontSizeAlwaysAppliesAndTheModeFollowsTheDesktopWhileAutoSwitchIsOn) {
    struct Case {
        bool auto_switch;
        bool dark_mode;
        bool system_dark;
        bool dark;
    };
    const Case cases[] = {{true, false, true, true},
                          {true, true, false, false},
                          {false, true, false, true},
                          {false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.auto_switch << c.dark_mode << c.system_dark);
        AppSettings settings;
        settings.auto_switch_theme = c.auto_switch;
        settings.dark_mode = c.dark_mode;
        settings.font_size = 20;
        kit::Theme theme;
        apply_settings_to_theme(settings, c.system_dark, theme);
        EXPECT_EQ(theme.is_dark(), c.dark);
        EXPECT_EQ(theme.font_size(), 20.0f);
    }
}

} // namespace
} // namespace nubex::workspace::config
