/*
 * Keeps the stored settings, the theme and the desktop's light or dark preference in step.
 * SystemAppearance reads the preference once while it is constructed, then takes it from the
 * portal's change signal and emits changed only when the value flips. follow_system_appearance
 * turns that signal into a theme mode and a stored setting while automatic switching is on.
 * update_app_settings publishes the changed copy before it saves it, whereas
 * apply_settings_to_theme only sets the theme and writes nothing.
 */
#include "workspace/settings/app_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include "framework/stores.h"
#include "kit/theme.h"
#include "workspace/services/own_state.h"

namespace nubex::workspace::config {

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PORTAL_SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
std::optional<unsigned> unwrap_scheme(QVariant value) {
    // A variant holding a variant holding 1 takes two rounds and yields 1. The bound ends the loop
    // on deeper nesting, and a value that is no number gives nullopt.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    return ok ? std::optional<unsigned>(scheme) : std::nullopt;
}

std::optional<bool> read_portal(QDBusConnection& bus) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, PORTAL_SETTINGS,
                                       QStringLiteral("Read"));
    call << APPEARANCE << COLOR_SCHEME;
    // A missing portal answers at once with an error; a hung one must not stall start-up.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // An error, a timeout and an empty reply all count as no answer, which the constructor turns
    // into light.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto scheme = unwrap_scheme(reply.arguments().first());
    if (!scheme) return std::nullopt;
    return SystemAppearance::dark_from_color_scheme(*scheme);
}

} // namespace

void update_app_settings(fw::GlobalStores& stores,
                         const std::function<void(AppSettings&)>& change) {
    // The edit runs on a copy, and the save captures its own copy again, so a later change cannot
    // alter what this write stores.
    AppSettings settings = stores.get_or_default<AppSettings>();
    change(settings);
    stores.set(settings);
    // The whole row: a later write that gets through saves every change made before it.
    save_own_state(stores, "settings", [settings] { return save_settings(settings); });
}

std::optional<bool> SystemAppearance::dark_from_color_scheme(unsigned value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

SystemAppearance::SystemAppearance(QObject* parent)
    : SystemAppearance(QDBusConnection::sessionBus(), parent) {}

SystemAppearance::SystemAppearance(QDBusConnection bus, QObject* parent) : QObject(parent) {
    // Assigned directly, not through set_dark(), so no signal is emitted during construction; the
    // starting value is read with is_dark().
    dark_ = read_portal(bus).value_or(false);
    // The slot is given as text, so its name and parameter types must match the declaration; a
    // mismatch shows only at run time.
    bus.connect(PORTAL_SERVICE, PORTAL_PATH, PORTAL_SETTINGS, QStringLiteral("SettingChanged"),
                this, SLOT(on_portal_setting_changed(QString, QString, QDBusVariant)));
}

void SystemAppearance::on_portal_setting_changed(const QString& name_space, const QString& key,
                                                 const QDBusVariant& value) {
    if (name_space != APPEARANCE || key != COLOR_SCHEME) return;
    const auto scheme = unwrap_scheme(value.variant());
    if (!scheme) return;
    // A change from 1 (dark) to 0 (no preference) therefore ends as light and emits
    // changed(false).
    set_dark(dark_from_color_scheme(*scheme).value_or(false));
}

void SystemAppearance::set_dark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT changed(dark);
}

void follow_system_appearance(SystemAppearance& appearance, kit::Theme& theme,
                              fw::GlobalStores& stores) {
    // The theme is the context object, so the connection ends with the theme or the appearance,
    // whichever goes first. The stores must outlive both.
    QObject::connect(&appearance, &SystemAppearance::changed, &theme, [&theme, &stores](bool dark) {
        if (!stores.get_or_default<AppSettings>().auto_switch_theme) return;
        theme.set_mode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
        update_app_settings(stores, [&theme](AppSettings& s) { s.dark_mode = theme.is_dark(); });
    });
}

void apply_settings_to_theme(const AppSettings& settings, bool system_dark, kit::Theme& theme) {
    theme.set_font_size(settings.font_size);
    // With automatic switching on, a light desktop gives a light theme even if the stored dark
    // mode is true.
    const bool dark = settings.auto_switch_theme ? system_dark : settings.dark_mode;
    theme.set_mode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
}

} // namespace nubex::workspace::config
