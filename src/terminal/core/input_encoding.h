#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::terminal {

// Control is the Control key, platform the Super (Windows) key.
struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
    bool function = false;
};

// A key as the terminal sees it: a lower-case name ("up", "pagedown", "a", "["), the modifiers,
// and the text the key would type, if any.
struct Keystroke {
    std::string key;
    Modifiers modifiers;
    std::optional<std::string> key_char;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, Back, Forward };

// The bytes an xterm-compatible terminal sends for a key, given the emulator's mode flags;
// nothing when the key means nothing to the terminal.
std::optional<std::string> keystroke_to_bytes(const Keystroke& keystroke, std::uint32_t mode);

// ESC [ number ~, or ESC [ number ; m ~ with the modifier parameter.
std::string tilde_key_sequence(std::uint8_t number, const Modifiers& modifiers);

// Whether a wheel movement goes to the application (as mouse reports, or as arrow keys on the
// alternate screen) rather than scrolling the history.
bool wheel_reaches_application(const Modifiers& modifiers, std::uint32_t mode);

// Wheel movement of `lines` (positive: towards older output) over the cell at line, column:
// mouse reports, arrow keys on the alternate screen, or nothing (the view scrolls the history).
std::optional<std::string> wheel_to_bytes(std::int32_t lines, std::uint32_t line,
                                          std::uint32_t column, const Modifiers& modifiers,
                                          std::uint32_t mode);

// One xterm mouse report for a button code in xterm numbering.
std::optional<std::string> mouse_report(std::uint8_t button, bool pressed, std::uint32_t line,
                                        std::uint32_t column, const Modifiers& modifiers,
                                        std::uint32_t mode);

// What a paste sends. In bracketed-paste mode the text goes between the paste markers, with every
// ESC and end marker taken out of it first, so pasted text can never close the bracket early and
// have the rest run as typed commands.
std::string paste_bytes(std::string_view text, std::uint32_t mode);

} // namespace nubex::terminal
