#pragma once

// The terminal's keys: its own keystroke for a key event (Control is the Control key, Super the
// platform key, unlike the workspace's shortcuts), the keys it takes before any shortcut, and the
// bindings it adds to the keymap.
#include <optional>
#include <string_view>

#include <QtCore/qnamespace.h>

#include "terminal/core/input_encoding.h"

class QKeyEvent;

namespace nubex::fw {
class Keymap;
}

namespace nubex::terminal {

// The key context of the terminal widget.
inline constexpr std::string_view KEY_CONTEXT = "Terminal";

// Qt's Control, Alt, Shift and Meta as the terminal's Control, Alt, Shift and Super.
Modifiers modifiers_of(Qt::KeyboardModifiers modifiers);

// The keystroke the shell is sent for a key event: the key's own character as its name ("{"
// stays "{"), and its typed text unless that is a control character. Nothing for a lone modifier.
std::optional<Keystroke> keystroke_from_key_event(const QKeyEvent& event);

// Keys the terminal takes before the workspace's shortcuts see them: Control with a letter or one
// of [ \ ] ^ _ and neither Shift nor Alt (the shell's own keys: Ctrl+R, Ctrl+U, Ctrl+W, ...), Tab
// and Shift+Tab, and the terminal's copy and paste keys. Shortcuts with Shift, Alt or a function
// key stay active.
bool terminal_claims_key(const QKeyEvent& event);

// Ctrl+Shift+J toggles the terminal from inside it, as Ctrl+J there goes to the shell.
void register_key_bindings(fw::Keymap& keymap);

// Registers the terminal's key bindings in the program's keymap.
void init();

} // namespace nubex::terminal
