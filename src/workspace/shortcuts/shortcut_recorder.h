#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/keystroke.h"
#include "framework/model.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::shortcuts {

// What the settings page shows for one shortcut row.
struct ShortcutRow {
    ShortcutId id;
    std::string title;
    std::string edit_id;
    std::string cancel_id;
    std::string reset_id;
    fw::Keystroke keystroke;
    std::string keystroke_text;
    // The row's fixed second key, shown beside the first.
    std::optional<fw::Keystroke> second_keystroke;
    std::string label;
};

struct ShortcutError {
    std::string message;
    ShortcutId shortcut;
};

// The settings page's shortcut recorder: idle, or recording one shortcut. While it records,
// the page puts "WorkspaceShortcutRecording" on the recorder's widget, which turns every
// workspace shortcut off so the keys reach the recorder.
class ShortcutRecorder final : public fw::Model {
    Q_OBJECT
public:
    ShortcutRecorder(fw::GlobalStores& stores, fw::Keymap& keymap, QObject* parent = nullptr);

    std::optional<ShortcutId> recording_shortcut() const { return recording_; }
    const std::optional<ShortcutError>& shortcut_error() const { return error_; }

    // The edit button: starts recording `id`, or ends the recording when `id` is the row
    // being recorded.
    void edit_pressed(ShortcutId id);
    void start_recording(ShortcutId id);
    void stop_recording();

    // A key press while recording. Returns true when the press was consumed (it must then not
    // reach anything else); false when the recorder is idle or lacks the focus.
    bool apply_recorded_shortcut(const fw::Keystroke& pressed, bool recorder_has_focus);

    void reset_shortcut(ShortcutId id);

    ShortcutRow shortcut_row(const ShortcutDefinition& row, const QWidget* window) const;

    // The rows of one settings group in table order; the terminal shortcut only when
    // `include_terminal` is set.
    std::vector<ShortcutRow> settings_shortcut_rows(ShortcutCategory category, bool include_terminal,
                                                    const QWidget* window) const;

Q_SIGNALS:
    // The recorder's widget should take the focus.
    void focus_requested();
    // Bindings were registered again: the application menus are rebuilt.
    void bindings_changed();

private:
    void rebind();

    fw::GlobalStores& stores_;
    fw::Keymap& keymap_;
    std::optional<ShortcutId> recording_;
    std::optional<ShortcutError> error_;
};

} // namespace nubex::workspace::shortcuts
