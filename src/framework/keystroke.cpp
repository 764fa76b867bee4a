/*
 * Converts keystrokes between their text form, what the user reads, and the test against a pressed
 * key. Parsing lowers the case of every word and admits only known key names, so the later steps
 * compare and look up keys by exact lower-case spelling. Control and platform stay separate in the
 * stored modifiers, which keeps the canonical text faithful to "ctrl" or "cmd"; display and
 * matching then treat them as one key.
 */
#include "framework/keystroke.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace nubex::fw {
namespace {

constexpr std::array<std::string_view, 14> NAMED_KEYS = {
    "enter", "escape", "tab",  "backspace", "delete", "insert",   "space",
    "up",    "down",   "left", "right",     "home",   "end",      "pageup"};
constexpr std::string_view PAGE_DOWN = "pagedown";

// Keys that stand for a modifier pressed alone (what a key event of a modifier reports).
constexpr std::array<std::string_view, 5> MODIFIER_KEYS = {"control", "alt", "shift", "platform",
                                                          "function"};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts "f1" to "f24" only. "f0" and "f05" fail on the leading zero, "f25" on the range and
// "f1x" because digits must reach the end of the text. A lone "f" is too short and remains an
// ordinary letter key.
bool function_key_number(std::string_view key, int& number) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
    const auto digits = key.substr(1);
    if (digits[0] == '0') return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc() && end == digits.data() + digits.size() && number >= 1 &&
           number <= 24;
}

bool is_known_key(std::string_view key) {
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        // isgraph leaves out the blank and control characters, so the space bar has to be written
        // "space".
        return std::isgraph(c) != 0;
    }
    for (auto name : NAMED_KEYS) {
        if (key == name) return true;
    }
    for (auto name : MODIFIER_KEYS) {
        if (key == name) return true;
    }
    int n = 0;
    return key == PAGE_DOWN || function_key_number(key, n);
}

std::string display_key(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
        {"enter", "Enter"},     {"escape", "Esc"},     {"tab", "Tab"},
        {"backspace", "Backspace"}, {"delete", "Del"}, {"insert", "Ins"},
        {"space", "Space"},     {"up", "Up"},          {"down", "Down"},
        {"left", "Left"},       {"right", "Right"},    {"home", "Home"},
        {"end", "End"},         {"pageup", "PgUp"},    {"pagedown", "PgDown"},
        {"control", "Ctrl"},    {"alt", "Alt"},        {"shift", "Shift"},
        {"platform", "Ctrl"},   {"function", "Fn"}};
    for (const auto& [name, shown] : NAMES) {
        if (key == name) return std::string(shown);
    }
    // Keys outside the table only get a capital: "k" shows as "K" and "f5" as "F5", while "[" is
    // unchanged.
    std::string out(key);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

} // namespace

// Takes modifier words off the front until one component is left. "Ctrl-Shift-K" sets control,
// then shift, and leaves the key "k"; a capital letter alone does not imply shift. Repeating a
// modifier has no further effect.
Result<Keystroke> Keystroke::parse(std::string_view text) {
    auto refuse = [&] { return fail("invalid keystroke \"" + std::string(text) + "\""); };
    if (text.empty()) return refuse();
    Keystroke out;
    std::string_view rest = text;
    while (true) {
        const auto dash = rest.find('-');
        // The last component is the key; a trailing "-" after a separator is the minus key
        // itself ("cmd--").
        if (dash == std::string_view::npos || dash + 1 == rest.size()) {
            if (dash != std::string_view::npos) {
                // Leaving here keeps the key empty, which the check after the loop refuses. In
                // "cmd--" the first pass removes "cmd-", so the remaining "-" has its dash at 0
                // and becomes the key.
                if (dash != 0) break;  // "ctrl-" without a key
                out.key = "-";
                rest = {};
            } else {
                out.key = lower(rest);
                rest = {};
            }
            break;
        }
        if (dash == 0) {
            // "-" followed by more text: a minus key that is not last.
            return refuse();
        }
        const std::string word = lower(rest.substr(0, dash));
        rest = rest.substr(dash + 1);
        if (word == "ctrl" || word == "secondary") out.modifiers.control = true;
        else if (word == "alt") out.modifiers.alt = true;
        else if (word == "shift") out.modifiers.shift = true;
        else if (word == "cmd") out.modifiers.platform = true;
        else if (word == "fn") out.modifiers.function = true;
        else return refuse();
    }
    if (out.key.empty() || !is_known_key(out.key)) return refuse();
    return out;
}

// For a parsed keystroke, parsing this text again gives an equal one. Word order, case and aliases
// are normalised: "Shift-secondary-K" comes out as "ctrl-shift-k".
std::string Keystroke::text() const {
    std::string out;
    if (modifiers.control) out += "ctrl-";
    if (modifiers.alt) out += "alt-";
    if (modifiers.shift) out += "shift-";
    if (modifiers.platform) out += "cmd-";
    if (modifiers.function) out += "fn-";
    out += key;
    return out;
}

std::vector<std::string> Keystroke::display_parts() const {
    std::vector<std::string> parts;
    // One entry for both, since they name the same physical key.
    if (modifiers.control || modifiers.platform) parts.emplace_back("Ctrl");
    if (modifiers.alt) parts.emplace_back("Alt");
    if (modifiers.shift) parts.emplace_back("Shift");
    if (modifiers.function) parts.emplace_back("Fn");
    parts.push_back(display_key(key));
    return parts;
}

std::string Keystroke::display_text() const {
    std::string out;
    for (const auto& part : display_parts()) {
        if (!out.empty()) out += '+';
        out += part;
    }
    return out;
}

// Control and platform are folded together on both sides, so "cmd-k" is triggered by a press
// reported as control and "k". The other modifiers must agree exactly: "ctrl-k" does not match
// when shift is also held. Keys are compared as they stand, so `pressed` must use the same
// lower-case names that parse produces.
bool Keystroke::matches(const Keystroke& pressed) const {
    if (!can_be_pressed()) return false;
    const bool wants_control = modifiers.control || modifiers.platform;
    const bool has_control = pressed.modifiers.control || pressed.modifiers.platform;
    return wants_control == has_control && modifiers.alt == pressed.modifiers.alt &&
           modifiers.shift == pressed.modifiers.shift &&
           modifiers.function == pressed.modifiers.function && key == pressed.key;
}

bool Keystroke::is_function_key() const {
    int n = 0;
    return function_key_number(key, n);
}

} // namespace nubex::fw
