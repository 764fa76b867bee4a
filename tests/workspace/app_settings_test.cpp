/*
 * Checks how the desktop's colour scheme reaches the theme and the saved settings, and how a
 * change of settings is stored. One test starts a message bus of its own with a fake portal in a
 * second thread, and sends real signals to SystemAppearance. The theme test skips the bus and
 * calls the handler directly, then follows the value through the theme, the global store and the
 * database. The last test covers the choice made at start, before any signal has come.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include "config_test_support.h"
#include "framework/stores.h"
#include "kit/theme.h"
#include "workspace/settings/app_settings.h"

namespace nubex::workspace::config {
namespace {

// Only 1 and 2 state a preference. For 0 and for an unknown number such as 7 the result is empty,
// so a caller has to pick its own default.
TEST(SystemAppearance, ColorSchemeValues) {
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(1), true);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(2), false);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(0), std::nullopt);
    EXPECT_EQ(SystemAppearance::dark_from_color_scheme(7), std::nullopt);
}

// A session bus of the test's own: no desktop's portal answers on it unless the test adds one.
struct PrivateBus {
    // With --nofork the daemon stays the direct child of the QProcess, so the kill in the
    // destructor reaches it. The address goes to standard output, where it can be read as a line.
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        // Waits up to 30 seconds. If nothing is printed by then the address stays empty, which is
        // what the test checks before it connects.
        if (daemon.waitForReadyRead(30000)) address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // Waiting after the kill lets the process end before its QProcess is destroyed.
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished();
    }
    QProcess daemon;
    QString address;
};

// The appearance part of the desktop portal: answers Read with its colour scheme.
class FakePortal final : public QDBusVirtualObject {
  public:
    // Read in the portal's thread, hence atomic. The signals the test sends carry their own values
    // and do not change it, so a Read still answers 1, dark.
    std::atomic<unsigned> scheme{1};
    QString introspect(const QString&) const override { return {}; }
    // Returning false tells Qt that the call was not handled here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Read")) return false;
        // The portal wraps the value twice.
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant(scheme.load())));
        QDBusConnection(connection).send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

TEST(SystemAppearance, FollowsThePortalsColorSchemeAndItsSignalAndIsLightWithoutAPortal) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection app = QDBusConnection::connectToBus(bus.address, QStringLiteral("appearance-app"));
    ASSERT_TRUE(app.isConnected());
    EXPECT_FALSE(SystemAppearance(app).is_dark()) << "no portal answers: light";

    // The portal answers from a thread of its own while the reader waits for it.
    QThread portal_thread;
    portal_thread.start();
    FakePortal portal;
    // Moved before it is registered, so no call is delivered to it in the test's own thread. That
    // thread is busy waiting for the answer while SystemAppearance reads.
    portal.moveToThread(&portal_thread);
    QDBusConnection portal_bus =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("appearance-portal"));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    // The object is in place before the service name is taken, so a caller that finds the name
    // also finds something to answer it.
    ASSERT_TRUE(portal_bus.registerVirtualObject(path, &portal));
    ASSERT_TRUE(portal_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // A second reader is needed, because the first was made when there was no portal to ask.
    SystemAppearance appearance(app);
    EXPECT_TRUE(appearance.is_dark());
    // Sends what the portal sends on a change. The value is wrapped in one variant here, not in
    // two as in the reply to Read.
    const auto portal_says = [&](const QString& name_space, const QString& key, unsigned value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << name_space << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        portal_bus.send(signal);
    };
    const QString appearance_ns = QStringLiteral("org.freedesktop.appearance");
    QSignalSpy changes(&appearance, &SystemAppearance::changed);
    // Other settings say nothing about the colour scheme; signals arrive in order.
    portal_says(QStringLiteral("org.other"), QStringLiteral("color-scheme"), 2);
    portal_says(appearance_ns, QStringLiteral("contrast"), 2);
    portal_says(appearance_ns, QStringLiteral("color-scheme"), 1);
    portal_says(appearance_ns, QStringLiteral("color-scheme"), 0); // no preference: light
    EXPECT_TRUE(QTest::qWaitFor([&] { return !appearance.is_dark(); }, 30000));
    // The signal with 0 was sent last, so once it has taken effect the three before it have been
    // handled as well. A count of 1 then shows that the foreign namespace, the other key and the
    // repeated 1 caused no change.
    EXPECT_EQ(changes.count(), 1);
    portal_says(appearance_ns, QStringLiteral("color-scheme"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appearance.is_dark(); }, 30000));

    // The object is taken off the bus before its thread stops. The thread must have finished
    // before portal_thread goes out of scope, since destroying a running QThread aborts the
    // program.
    portal_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(QStringLiteral("appearance-portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("appearance-app"));
    portal_thread.quit();
    portal_thread.wait();
}

using AppSettingsChanges = testing::ConfigFolder;

TEST_F(AppSettingsChanges, AChangeReplacesTheGlobalAndWritesTheWholeRow) {
    fw::GlobalStores stores;
    AppSettings start;
    start.font_size = 13;
    // Set before the observer is added, so the count below holds only the update.
    stores.set(start);
    int notified = 0;
    QObject context;
    stores.observe<AppSettings>(&context, [&] { ++notified; });

    update_app_settings(stores, [](AppSettings& s) { s.split_diff_view = true; });
    AppSettings expected = start;
    expected.split_diff_view = true;
    EXPECT_EQ(stores.get<AppSettings>(), expected);
    // Nothing was saved before the update. Finding font size 13 in the file therefore shows that
    // the unchanged fields were written along with split_diff_view.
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
        // The handler is looked up by name at run time, so renaming it or changing its argument
        // types breaks this call without a compile error.
        QMetaObject::invokeMethod(&appearance, "on_portal_setting_changed",
                                  Q_ARG(QString, QStringLiteral("org.freedesktop.appearance")),
                                  Q_ARG(QString, QStringLiteral("color-scheme")),
                                  Q_ARG(QDBusVariant, QDBusVariant(QVariant(scheme))));
    };
    // The desktop running the test may be dark or light. The first value sent is the opposite of
    // what was found, so it is a real change either way.
    const bool started_dark = appearance.is_dark();
    portal_says(started_dark ? 2 : 1);
    EXPECT_FALSE(theme.is_dark()); // switching off: nothing follows
    EXPECT_FALSE(load_settings().dark_mode);

    update_app_settings(stores, [](AppSettings& s) { s.auto_switch_theme = true; });
    // Goes back to the starting scheme and then to dark. From a light start that is 2, then 1;
    // from a dark start 1, then 1 again. Both end dark with at least one change while switching is
    // on.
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
    // The first two rows have switching on, and the desktop's value wins over the stored
    // dark_mode. The last two have it off, and the stored value wins. In each row the two inputs
    // disagree, so taking the wrong one fails.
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
