#pragma once

#include <functional>

#include "workspace/config/config.h"
#include "workspace/shortcuts/shortcut_recorder.h"
#include "workspace/services/page.h"

namespace nubex::fw {
class GlobalStores;
class Keymap;
} // namespace nubex::fw
namespace nubex::kit {
class Theme;
}

namespace nubex::workspace::settings_page {

// The settings page: the app settings and the shortcut recorder. Every value shown is read
// when it is shown (the theme for dark mode and font size, the app-global settings for the
// rest), so a change made elsewhere, such as the diff view toggled on the Git page, shows at
// once. Every change takes effect and is stored at once, and writes only its own field over
// the current settings.
class SettingsPage final : public Page {
    Q_OBJECT
  public:
    // `system_dark` answers whether the desktop currently prefers a dark appearance.
    SettingsPage(fw::GlobalStores& stores, fw::Keymap& keymap, kit::Theme& theme,
                 std::function<bool()> system_dark, QObject* parent = nullptr);

    fw::GlobalStores& stores() const { return stores_; }
    shortcuts::ShortcutRecorder& recorder() const { return *recorder_; }

    // What the controls show.
    bool dark_mode() const;
    float font_size() const;
    config::AppSettings settings() const;

    // "Dark Mode": the theme's mode and the stored dark mode; "Auto Switch Theme" stays as it is.
    void set_dark_mode(bool on);
    // "Auto Switch Theme": turning it on switches the theme to the desktop's appearance at once.
    void set_auto_switch_theme(bool on);
    // "Font Size": the theme's base size and the stored size.
    void set_font_size(float px);
    void set_split_diff_view(bool on);
    void set_hide_whitespace(bool on);
    // Also the editor's flag for coloured indentation guides.
    void set_indent_rainbow(bool on);
    void set_git_unified_file_view(bool on);

  Q_SIGNALS:
    // A recorded or reset shortcut registered the key bindings again: menus follow.
    void bindings_changed();

  private:
    void change(const std::function<void(config::AppSettings&)>& edit);

    fw::GlobalStores& stores_;
    kit::Theme& theme_;
    std::function<bool()> system_dark_;
    shortcuts::ShortcutRecorder* recorder_;
};

} // namespace nubex::workspace::settings_page
