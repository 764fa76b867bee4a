/*
 * Holds the model behind the settings controls: getters read the theme or the global settings on
 * each call, and setters pass a one-field edit to update_app_settings, with a direct call where
 * the theme or the editor must change as well. No setting is cached here. The constructor gathers
 * the change notices of the recorder, the stores and the theme into notify(), so a view has one
 * signal to follow.
 */
#include "workspace/settings_page/settings_page.h"

#include "editor/core/document.h"
#include "framework/stores.h"
#include "kit/theme.h"
#include "workspace/settings/app_settings.h"

namespace nubex::workspace::settings_page {

// The stores and the theme are kept by reference and must outlive the page. The recorder is a
// child of the page, so Qt deletes it along with the page.
SettingsPage::SettingsPage(fw::GlobalStores& stores, fw::Keymap& keymap, kit::Theme& theme,
                           std::function<bool()> system_dark, QObject* parent)
    : Page("settings", parent), stores_(stores), theme_(theme),
      system_dark_(std::move(system_dark)),
      recorder_(new shortcuts::ShortcutRecorder(stores, keymap, this)) {
    connect(recorder_, &shortcuts::ShortcutRecorder::changed, this, [this] { notify(); });
    connect(recorder_, &shortcuts::ShortcutRecorder::bindings_changed, this,
            &SettingsPage::bindings_changed);
    // Values changed elsewhere (the Git page's diff toggles, the desktop's appearance) show at
    // the next redraw.
    stores_.observe<config::AppSettings>(this, [this] { notify(); });
    stores_.observe<shortcuts::ShortcutOverrides>(this, [this] { notify(); });
    connect(&theme_, &kit::Theme::changed, this, [this] { notify(); });
}

bool SettingsPage::dark_mode() const {
    return theme_.is_dark();
}

float SettingsPage::font_size() const {
    return theme_.font_size();
}

config::AppSettings SettingsPage::settings() const {
    return stores_.get_or_default<config::AppSettings>();
}

// The edit gets the settings as they are now, so two edits in a row both survive.
void SettingsPage::change(const std::function<void(config::AppSettings&)>& edit) {
    config::update_app_settings(stores_, edit);
}

void SettingsPage::set_dark_mode(bool on) {
    // "Auto Switch Theme" is its own setting: choosing a mode by hand leaves it as it is.
    change([on](config::AppSettings& s) { s.dark_mode = on; });
    theme_.set_mode(on ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
}

void SettingsPage::set_auto_switch_theme(bool on) {
    if (on) {
        // A missing system_dark_ counts as light. Turning the switch off skips this step, so the
        // theme keeps the mode it has.
        theme_.set_mode(system_dark_ && system_dark_() ? kit::ThemeMode::Dark
                                                       : kit::ThemeMode::Light);
    }
    change([on](config::AppSettings& s) { s.auto_switch_theme = on; });
}

void SettingsPage::set_font_size(float px) {
    // The theme goes first because font_size() reads it: an observer run by the settings change
    // then finds the new size.
    theme_.set_font_size(px);
    change([px](config::AppSettings& s) { s.font_size = px; });
}

void SettingsPage::set_split_diff_view(bool on) {
    change([on](config::AppSettings& s) { s.split_diff_view = on; });
}

void SettingsPage::set_hide_whitespace(bool on) {
    change([on](config::AppSettings& s) { s.hide_whitespace = on; });
}

void SettingsPage::set_indent_rainbow(bool on) {
    // The editor keeps a flag of its own, which storing the setting alone would leave unchanged.
    editor::set_indent_rainbow(on);
    change([on](config::AppSettings& s) { s.indent_rainbow = on; });
}

void SettingsPage::set_git_unified_file_view(bool on) {
    change([on](config::AppSettings& s) { s.git_unified_file_view = on; });
}

} // namespace nubex::workspace::settings_page
