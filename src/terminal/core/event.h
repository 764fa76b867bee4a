#pragma once

#include "terminal/core/cell.h"
#include "terminal/core/grid_size.h"

#include <cstddef>
#include <functional>
#include <string>

namespace nubex::terminal {

enum class ClipboardKind : std::uint8_t { Clipboard, Selection };

// What the emulator and its reader loop report, on the reader thread.
struct TerminalEvent {
    enum class Kind : std::uint8_t {
        Title,                // text
        TitleReset,
        ClipboardStore,       // clipboard, text
        ColorRequest,         // color_index, color_reply
        PtyWrite,             // text: bytes to write back to the application
        TextAreaSizeRequest,  // size_reply
        CursorBlinkingChange,
        Wakeup,               // the grid changed
        Bell,
        Exit,                 // the terminal ended without a known exit status
        ChildExit,            // exit_code
    };

    Kind kind = Kind::Wakeup;
    std::string text;
    ClipboardKind clipboard = ClipboardKind::Clipboard;
    std::size_t color_index = 0;
    int exit_code = 0;
    // Turn a value into the reply the application asked for.
    std::function<std::string(Rgb)> color_reply;
    std::function<std::string(WindowSize)> size_reply;

    static TerminalEvent of(Kind kind) {
        TerminalEvent e;
        e.kind = kind;
        return e;
    }
};

using EventListener = std::function<void(TerminalEvent)>;

} // namespace nubex::terminal
