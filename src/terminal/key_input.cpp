/*
 * Translates Qt key events into terminal keystrokes and decides which keys the terminal keeps from
 * the workspace. A keystroke is built from the key's name, its modifiers and, when printable, its
 * typed text. The claim test is separate: it looks only at the event and the bindings that match
 * it, and sends nothing itself.
 */
#include "terminal/key_input.h"

#include <QKeyEvent>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "framework/strings.h"

namespace nubex::terminal {

namespace {

// Tries the sources in order: a fixed name, a letter from the key code, another visible ASCII
// character, then the typed text. Taking the key code first names Ctrl+R "r", where the typed text
// would be a control character.
std::optional<std::string> key_name(const QKeyEvent& event) {
    const int key = event.key();
    if (auto named = fw::named_key(key)) return named;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key > 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
    // Other characters are named by what they type.
    const QString text = event.text();
    // Empty text or a leading control character gives no name, and so no keystroke.
    if (!text.isEmpty() && text.at(0) >= QChar(0x20) && text.at(0) != QChar(0x7f)) {
        return fw::to_std(text.toLower());
    }
    return std::nullopt;
}

} // namespace

Modifiers modifiers_of(Qt::KeyboardModifiers modifiers) {
    Modifiers out;
    out.control = modifiers.testFlag(Qt::ControlModifier);
    out.alt = modifiers.testFlag(Qt::AltModifier);
    out.shift = modifiers.testFlag(Qt::ShiftModifier);
    out.platform = modifiers.testFlag(Qt::MetaModifier);
    return out;
}

std::optional<Keystroke> keystroke_from_key_event(const QKeyEvent& event) {
    auto name = key_name(event);
    if (!name) return std::nullopt;
    Keystroke k;
    k.key = std::move(*name);
    k.modifiers = modifiers_of(event.modifiers());
    // Shift+Tab arrives as Backtab, not always with Shift held.
    if (event.key() == Qt::Key_Backtab) k.modifiers.shift = true;
    const QString text = event.text();
    bool printable = !text.isEmpty();
    // One control character rejects the whole text: Ctrl+C types 0x03, so it keeps the name "c"
    // but gets no key_char.
    for (const QChar c : text) printable = printable && c >= QChar(0x20) && c != QChar(0x7f);
    if (printable) k.key_char = fw::to_std(text);
    return k;
}

bool terminal_claims_key(const QKeyEvent& event, std::span<const fw::KeyBinding* const> bindings) {
    // Tested before the claims below, so the toggle wins even on a key the terminal would
    // otherwise take.
    for (const fw::KeyBinding* binding : bindings)
        if (binding->action().equals(workspace::ToggleTerminalSidebar{})) return false;
    // Drops flags such as the keypad's, which would defeat the exact comparisons below.
    const Qt::KeyboardModifiers m =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const int key = event.key();
    if ((key == Qt::Key_Tab && m == Qt::NoModifier) || (key == Qt::Key_Backtab && (m & ~Qt::ShiftModifier) == 0)) {
        return true;
    }
    if (m == (Qt::ControlModifier | Qt::ShiftModifier) && (key == Qt::Key_C || key == Qt::Key_V)) return true;
    // Shift+PageUp and Shift+PageDown scroll the scroll-back (or reach a full-screen program).
    if (m == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) return true;
    // Alt+Left and Alt+Right move the shell's cursor by word; outside the terminal Alt+Left is
    // also Back.
    if (m == Qt::AltModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) return true;
    if (!m.testFlag(Qt::ControlModifier) || m.testFlag(Qt::AltModifier) || m.testFlag(Qt::MetaModifier)) {
        return false;
    }
    // ^ and _ take Shift on most layouts; they are still the shell's.
    if (key == Qt::Key_AsciiCircum || key == Qt::Key_Underscore) return true;
    // Has to follow the test for ^ and _, which may need Shift. Ctrl+R passes here; Ctrl+Shift+R
    // stays with the workspace.
    if (m.testFlag(Qt::ShiftModifier)) return false;
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_BracketLeft ||
           key == Qt::Key_Backslash || key == Qt::Key_BracketRight;
}

void register_key_bindings(fw::Keymap& keymap) {
    auto binding = fw::KeyBinding::make("cmd-shift-j", workspace::ToggleTerminalSidebar{}, KEY_CONTEXT);
    if (binding) keymap.add_binding(std::move(*binding));
}

void init() { register_key_bindings(fw::Keymap::global()); }

} // namespace nubex::terminal
