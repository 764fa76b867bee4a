#pragma once

#include <QWidget>

#include "workspace/shortcuts/shortcut_table.h"

namespace nubex::kit {
class Button;
class KeyCaps;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::settings_page {

class SettingsPage;

// One shortcut's recorder: its current keystroke as key caps (and its second key), "Edit" (or
// "Recording..." while it records, which cancels), "Reset" while an override is stored and the row
// is not recording, the hint while recording and the refusal of the last keystroke recorded here.
class ShortcutRecorderRow final : public QWidget {
    Q_OBJECT
  public:
    ShortcutRecorderRow(SettingsPage& page, shortcuts::ShortcutId id, QWidget* parent = nullptr);

    // Mirrors the page's recorder.
    void sync();
    shortcuts::ShortcutId id() const { return id_; }
    // Gives the keyboard to "Edit", the control that starts this row's recording.
    void focus_edit();

  private:
    SettingsPage& page_;
    shortcuts::ShortcutId id_;
    kit::KeyCaps* caps_;
    // The shortcut's fixed second key, after "or"; hidden for a shortcut without one.
    kit::Label* or_;
    kit::KeyCaps* second_caps_;
    kit::Button* edit_;
    kit::Button* reset_;
    kit::Label* hint_;
    kit::Label* error_;
};

} // namespace nubex::workspace::settings_page
