#pragma once

// The terminal's keys: its own keystroke for a key event (Control is the Control key, Super the
// platform key, unlike the workspace's shortcuts), the keys it takes before any shortcut, and the
// bindings it adds to the keymap.
#include <optional>
#include <span>
#include <string_view>

#include <QtCore/qnamespace.h>

#include "terminal/core/input_encoding.h"

class QKeyEvent;

namespace nubex::fw {
class KeyBinding;
class Keymap;
} // namespace nubex::fw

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
// and Shift+Tab, the terminal's copy and paste keys, Shift+PageUp and Shift+PageDown, and
// Alt+Left and Alt+Right. Other shortcuts with Shift, Alt or a function key stay active.
// A key that `bindings` (what the press triggers where the terminal is) bind to showing or
// hiding the terminal is never claimed: it toggles the terminal and the shell gets nothing.
bool terminal_claims_key(const QKeyEvent& event, std::span<const fw::KeyBinding* const> bindings);

// Ctrl+Shift+J also toggles the terminal from inside it.
void register_key_bindings(fw::Keymap& keymap);

// Registers the terminal's key bindings in the program's keymap.
void init();

} // namespace nubex::terminal
