/*
 * Runs the recording of a new shortcut, from the edit press to the stored override and the renewed
 * key bindings. `recording_` and `error_` are the whole state; a change to them ends in notify(),
 * either directly or through rebind(). Key presses enter through apply_recorded_shortcut(), while
 * the row builders only read the table, stores and keymap for display.
 */
#include "workspace/shortcuts/shortcut_recorder.h"

#include "framework/stores.h"

namespace nubex::workspace::shortcuts {

ShortcutRecorder::ShortcutRecorder(fw::GlobalStores& stores, fw::Keymap& keymap, QObject* parent)
    : fw::Model(parent), stores_(stores), keymap_(keymap) {}

void ShortcutRecorder::edit_pressed(ShortcutId id) {
    if (recording_ == id) {
        stop_recording();
    } else {
        // Also taken while another row records: the recording moves to `id` without a stop in
        // between.
        start_recording(id);
    }
}

void ShortcutRecorder::start_recording(ShortcutId id) {
    recording_ = id;
    error_.reset();
    // Emitted after the state is set, so a directly connected slot already sees the new recording.
    Q_EMIT focus_requested();
    notify();
}

void ShortcutRecorder::stop_recording() {
    recording_.reset();
    error_.reset();
    notify();
}

bool ShortcutRecorder::apply_recorded_shortcut(const fw::Keystroke& pressed,
                                               bool recorder_has_focus) {
    // The press is left to others unless a recording is active and has the focus.
    if (!recording_ || !recorder_has_focus) return false;
    const std::string& key = pressed.key;
    if (key == "alt" || key == "shift" || key == "control" || key == "platform" ||
        key == "function") {
        return true; // a modifier alone: keep waiting for the key
    }
    // Only the key is compared, so Escape with modifiers cancels too and Escape can't be recorded.
    if (key == "escape") {
        stop_recording();
        return true;
    }
    const ShortcutId id = *recording_;
    const auto overrides = stores_.get_or_default<ShortcutOverrides>().map;
    // On a conflict nothing is stored and `recording_` stays set, so the user can try another key
    // at once.
    if (auto valid = find_shortcut_conflict(id, pressed, overrides); !valid) {
        error_ = ShortcutError{validation_message(valid.error()), id};
        notify();
        return true;
    }
    set_shortcut_override(stores_, id, pressed);
    // Cleared before rebind(), so that listeners to its signals find the recorder idle.
    recording_.reset();
    error_.reset();
    rebind();
    return true;
}

void ShortcutRecorder::reset_shortcut(ShortcutId id) {
    clear_shortcut_override(stores_, id);
    // Resetting one row leaves another row's recording running, though its error is cleared as
    // well.
    if (recording_ == id) recording_.reset();
    error_.reset();
    rebind();
}

void ShortcutRecorder::rebind() {
    // Comes after the store is written and before the signals, so listeners read the new bindings.
    register_key_bindings(stores_, keymap_);
    Q_EMIT bindings_changed();
    notify();
}

ShortcutRow ShortcutRecorder::shortcut_row(const ShortcutDefinition& row,
                                           const QWidget* window) const {
    const std::string id(id_string(row.id));
    ShortcutRow out;
    out.id = row.id;
    out.title = row.title;
    out.edit_id = "settings-shortcut-edit-" + id;
    out.cancel_id = "settings-shortcut-cancel-" + id;
    out.reset_id = "settings-shortcut-reset-" + id;
    out.keystroke = keybinding_for_shortcut(stores_, keymap_, window, row.id, row.sample_context);
    out.keystroke_text = keystroke_text(out.keystroke);
    std::string key = out.keystroke.display_text();
    if (!row.second_keystroke.empty()) {
        // A second key that doesn't parse is left out of both the label and the row.
        if (auto second = fw::Keystroke::parse(row.second_keystroke)) {
            key += " or " + second->display_text();
            out.second_keystroke = std::move(*second);
        }
    }
    // A key that is a period ("Ctrl+.") ends the sentence itself: no second one after it.
    out.label = std::string(row.description) + " Shortcut: " + key + (key.ends_with('.') ? " " : ". ") +
                "Available on " + std::string(row.scope) + ".";
    return out;
}

std::vector<ShortcutRow> ShortcutRecorder::settings_shortcut_rows(ShortcutCategory category,
                                                                  bool include_terminal,
                                                                  const QWidget* window) const {
    std::vector<ShortcutRow> rows;
    for (const auto& row : shortcut_table()) {
        if (row.category != category) continue;
        // The terminal row belongs to the Local Git category, so the flag makes no difference for
        // the others.
        if (row.id == ShortcutId::ToggleTerminalSidebar && !include_terminal) continue;
        rows.push_back(shortcut_row(row, window));
    }
    return rows;
}

} // namespace nubex::workspace::shortcuts
