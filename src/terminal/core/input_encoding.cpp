/*
 * Turns keys, mouse events, wheel movement and pastes into the bytes an application on the
 * terminal reads. Nothing is kept between calls; the mode word chooses between rival encodings. A
 * key goes through the fixed tables first and falls back to the text it types, so the order of
 * tests in keystroke_to_bytes matters. The wheel reuses the mouse encoder while mouse reporting is
 * on. An empty optional means there is nothing to send.
 */
#include "terminal/core/input_encoding.h"

#include "terminal/core/mode.h"

#include <algorithm>
#include <cstdlib>

namespace nubex::terminal {

namespace {

constexpr char ESC = '\x1b';
constexpr std::string_view PASTE_START = "\x1b[200~";
constexpr std::string_view PASTE_END = "\x1b[201~";

bool has_modifier(const Modifiers& m) { return m.shift || m.alt || m.control; }

// The bits sit on a base of 1, so shift with control gives 1 + 1 + 4 = 6 and Up becomes ESC [ 1 ;
// 6 A. Platform and function have no bit; keystroke_to_bytes returns before they would need one.
int modifier_parameter(const Modifiers& m) {
    return 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.control ? 4 : 0);
}

// Cursor keys with a final letter: ESC O x in application cursor mode, ESC [ x otherwise,
// ESC [ 1 ; m x with modifiers.
std::optional<char> cursor_letter(std::string_view key) {
    if (key == "up") return 'A';
    if (key == "down") return 'B';
    if (key == "right") return 'C';
    if (key == "left") return 'D';
    if (key == "home") return 'H';
    if (key == "end") return 'F';
    return std::nullopt;
}

std::optional<std::uint8_t> tilde_number(std::string_view key) {
    if (key == "insert") return 2;
    if (key == "delete") return 3;
    if (key == "pageup") return 5;
    if (key == "pagedown") return 6;
    return std::nullopt;
}

// Alt is sent as an ESC prefix: Alt with the text "a" gives ESC a. Empty text counts as no text,
// or Alt would send a bare ESC.
std::optional<std::string> typed_text(const Keystroke& k) {
    if (!k.key_char || k.key_char->empty()) return std::nullopt;
    return k.modifiers.alt ? std::string(1, ESC) + *k.key_char : *k.key_char;
}

// The optional keeps NUL, the byte for Ctrl+Space, apart from a key that has no control byte.
std::optional<char> control_byte(std::string_view key) {
    if (key == "space") return '\x00';
    if (key.size() != 1) return std::nullopt;
    switch (key[0]) {
    case '[':
        return '\x1b';
    case '\\':
        return '\x1c';
    case ']':
        return '\x1d';
    case '^':
        return '\x1e';
    case '_':
    case '/':
        return '\x1f';
    case '?':
        return '\x7f';
    default:
        break;
    }
    // The low five bits serve both cases: 'c' is 0x63 and 'C' is 0x43, and both yield 0x03.
    const char c = key[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<char>(c & 0x1f);
    return std::nullopt;
}

} // namespace

std::string tilde_key_sequence(std::uint8_t number, const Modifiers& modifiers) {
    std::string out = "\x1b[" + std::to_string(number);
    if (has_modifier(modifiers)) out += ";" + std::to_string(modifier_parameter(modifiers));
    return out + "~";
}

std::optional<std::string> keystroke_to_bytes(const Keystroke& keystroke, std::uint32_t mode) {
    const Modifiers& m = keystroke.modifiers;
    const std::string_view key = keystroke.key;
    if (m.function) return std::nullopt;
    // Every platform combination ends here, even one with text, so a shortcut types nothing.
    // Backspace is the one key mapped, to 0x15, which is Ctrl+U.
    if (m.platform) {
        if (key == "backspace" && !m.control && !m.alt) return std::string("\x15");
        return std::nullopt;
    }
    if (const auto letter = cursor_letter(key)) {
        if (has_modifier(m)) return "\x1b[1;" + std::to_string(modifier_parameter(m)) + *letter;
        return std::string((mode & mode::APP_CURSOR) ? "\x1bO" : "\x1b[") + *letter;
    }
    if (const auto number = tilde_number(key)) return tilde_key_sequence(*number, m);

    if (key == "tab" && !m.control && !m.alt) return std::string(m.shift ? "\x1b[Z" : "\t");
    if (key == "escape" && !has_modifier(m)) return std::string(1, ESC);
    if (key == "enter") {
        if (m.shift) return std::string("\n");
        return std::string(m.alt ? "\x1b\r" : "\r");
    }
    if (key == "backspace") {
        if (m.control) return std::string(!m.alt && !m.shift ? "\x08" : "\x7f");
        return std::string(m.alt ? "\x1b\x7f" : "\x7f");
    }
    if (m.control) {
        if (const auto byte = control_byte(key)) {
            std::string out = m.alt ? std::string(1, ESC) : std::string();
            out.push_back(*byte);
            return out;
        }
    }
    return typed_text(keystroke);
}

std::optional<std::string> mouse_report(std::uint8_t button, bool pressed, std::uint32_t line,
                                        std::uint32_t column, const Modifiers& modifiers,
                                        std::uint32_t mode) {
    if (!(mode & mode::MOUSE_MODE)) return std::nullopt;
    // 2014 + 33 = 2047 is the largest value that fits two UTF-8 bytes. The clamp comes before the
    // choice of encoding, so SGR reports stop at that edge too.
    line = std::min<std::uint32_t>(line, 2014);
    column = std::min<std::uint32_t>(column, 2014);
    const unsigned mods = (modifiers.shift ? 4u : 0u) + (modifiers.alt ? 8u : 0u) +
                          (modifiers.control ? 16u : 0u);
    // SGR wins when both extended modes are set. Its positions are decimals counted from 1, and a
    // release keeps its button number, marked by the final m.
    if (mode & mode::SGR_MOUSE) {
        return "\x1b[<" + std::to_string(button + mods) + ";" + std::to_string(column + 1) + ";" +
               std::to_string(line + 1) + (pressed ? "M" : "m");
    }
    const bool utf8 = (mode & mode::UTF8_MOUSE) != 0;
    // One classic byte holds at most 222 + 33 = 255, so a position from 223 on has no report at
    // all.
    const std::uint32_t limit = utf8 ? 2015 : 223;
    if (line >= limit || column >= limit) return std::nullopt;
    std::string out = "\x1b[M";
    // A release can't name its button here and sends 3 instead. Button 0 pressed with control
    // gives 32 + 16 = 48.
    out.push_back(static_cast<char>(32 + (pressed ? button + mods : mods + 3)));
    for (const std::uint32_t coordinate : {column, line}) {
        const std::uint32_t value = coordinate + 33;
        // Position 94 gives 127, the last one-byte value in UTF-8; 95 gives 128, sent as 0xc2
        // 0x80.
        if (utf8 && coordinate > 94) {
            // The two-byte UTF-8 form of the value.
            out.push_back(static_cast<char>(0xc0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3f)));
        } else {
            // Classic encoding: one byte, above 0x7f for coordinates from 95 on.
            out.push_back(static_cast<char>(value));
        }
    }
    return out;
}

bool wheel_reaches_application(const Modifiers& modifiers, std::uint32_t mode) {
    return (mode & mode::MOUSE_MODE) ||
           ((mode & mode::ALT_SCREEN) && (mode & mode::ALTERNATE_SCROLL) && !modifiers.shift);
}

std::optional<std::string> wheel_to_bytes(std::int32_t lines, std::uint32_t line,
                                          std::uint32_t column, const Modifiers& modifiers,
                                          std::uint32_t mode) {
    if (lines == 0 || !wheel_reaches_application(modifiers, mode)) return std::nullopt;
    // Negating as unsigned is defined even for the lowest int32 value, whose magnitude has no
    // int32 form.
    const std::uint32_t magnitude = lines < 0 ? 0u - static_cast<std::uint32_t>(lines)
                                              : static_cast<std::uint32_t>(lines);
    if (mode & mode::MOUSE_MODE) {
        const std::uint8_t button = lines > 0 ? 64 : 65;
        std::string out;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(magnitude, 10); ++i) {
            const auto report = mouse_report(button, true, line, column, modifiers, mode);
            if (!report) return std::nullopt;
            out += *report;
        }
        return out;
    }
    // On the alternate screen, as arrow keys.
    const std::string press =
        std::string((mode & mode::APP_CURSOR) ? "\x1bO" : "\x1b[") + (lines > 0 ? 'A' : 'B');
    std::string out;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(magnitude, 5); ++i)
        out += press;
    return out;
}

std::string paste_bytes(std::string_view text, std::uint32_t mode) {
    if (!(mode & mode::BRACKETED_PASTE)) return std::string(text);
    std::string out(PASTE_START);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An end marker goes whole and any other ESC goes alone. Since no ESC gets through, the
        // pieces on both sides of a removed marker can't join into a new one.
        if (text[i] != ESC) {
            out.push_back(text[i]);
        } else if (text.substr(i).starts_with(PASTE_END)) {
            i += PASTE_END.size() - 1;
        }
    }
    return out += PASTE_END;
}

} // namespace nubex::terminal
