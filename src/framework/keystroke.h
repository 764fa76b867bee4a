#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace nubex::fw {

// Modifier keys of a keystroke. `platform` is the "cmd" word of keystroke texts; on Linux and
// Windows it is the Control key, since the desktop reserves the Super key.
struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
    bool function = false;

    bool any() const { return control || alt || shift || platform || function; }
    bool operator==(const Modifiers&) const = default;
};

// One key press: modifiers and a key name. Key names are lower case: a single character
// ("k", "[", "1", "/"), or one of "enter", "escape", "tab", "backspace", "delete", "insert",
// "space", "up", "down", "left", "right", "home", "end", "pageup", "pagedown", "f1".."f24".
// Pressing a modifier alone gives the key "control", "alt", "shift", "platform" or "function".
struct Keystroke {
    Modifiers modifiers;
    std::string key;

    // Parses "ctrl-shift-k": modifier words ("ctrl", "alt", "shift", "cmd", "fn", and
    // "secondary", which is "ctrl" here) in any order, joined by "-", the key last.
    [[nodiscard]] static Result<Keystroke> parse(std::string_view text);

    // Canonical text: the modifiers present in the order "ctrl", "alt", "shift", "cmd", "fn",
    // then the key ("shift-cmd-left").
    std::string text() const;

    // What the user reads: "Ctrl+Shift+K", "Ctrl+Enter", "F5". "cmd" shows as Ctrl.
    std::string display_text() const;
    // The same, one entry per key to press: {"Ctrl", "Shift", "K"}.
    std::vector<std::string> display_parts() const;

    // True when a physical key press (`pressed`, as `keystroke_from_key_event` gives it)
    // triggers this keystroke. "ctrl" and "cmd" both mean the Control key here, so a keystroke
    // holding both can never be pressed and matches nothing.
    bool matches(const Keystroke& pressed) const;
    // False for a keystroke that names "ctrl" and "cmd" together: on this desktop both are the
    // one Control key, so no key press can ever trigger it.
    bool can_be_pressed() const { return !(modifiers.control && modifiers.platform); }

    // True for "f1" to "f24".
    bool is_function_key() const;

    bool operator==(const Keystroke&) const = default;
};

} // namespace nubex::fw
