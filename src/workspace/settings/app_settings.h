#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include "workspace/config/config.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Theme;
}

namespace nubex::workspace::config {

// Every settings change: copy the app-global settings, change the copy, replace the global
// (its observers redraw) and write the whole row through the program's own-state writes (a
// write that fails is said in the window and tried again with the next one).
void update_app_settings(fw::GlobalStores& stores, const std::function<void(AppSettings&)>& change);

// The desktop's light or dark preference: the freedesktop appearance portal's "color-scheme",
// read over D-Bus at start and followed through the portal's change signal. Light when no
// portal answers or the desktop states no preference.
class SystemAppearance final : public QObject {
    Q_OBJECT
public:
    // `bus` is the session bus unless a test hands in its own.
    explicit SystemAppearance(QObject* parent = nullptr);
    explicit SystemAppearance(QDBusConnection bus, QObject* parent = nullptr);

    bool is_dark() const { return dark_; }

    // Decodes the portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything
    // else states no preference.
    static std::optional<bool> dark_from_color_scheme(unsigned value);

Q_SIGNALS:
    void changed(bool dark);

private Q_SLOTS:
    void on_portal_setting_changed(const QString& name_space, const QString& key,
                                   const QDBusVariant& value);

private:
    void set_dark(bool dark);

    bool dark_ = false;
};

// While automatic switching is on (read from the app-global settings at each change), the
// theme follows the desktop and the dark-mode setting is written with it.
void follow_system_appearance(SystemAppearance& appearance, kit::Theme& theme,
                              fw::GlobalStores& stores);

// The stored appearance, applied at start: the font size, and the mode, which is the
// desktop's while automatic switching is on and the stored dark mode otherwise.
void apply_settings_to_theme(const AppSettings& settings, bool system_dark, kit::Theme& theme);

} // namespace nubex::workspace::config
