#pragma once

// Test helpers: an emulator that records its events, and its screen as text.
#include "terminal/core/emulator.h"
#include "terminal/core/selection.h"

#include <string>
#include <string_view>
#include <vector>

namespace nubex::terminal::testing {

struct RecordingEmulator {
    explicit RecordingEmulator(std::uint16_t columns = 20, std::uint16_t lines = 5,
                               std::size_t scrollback = 100)
        : emulator(columns, lines, scrollback, [this](TerminalEvent e) { events.push_back(std::move(e)); }) {}

    RecordingEmulator& feed(std::string_view bytes) {
        emulator.feed(bytes);
        return *this;
    }
    // The bytes the emulator asked to write back to the application, in order.
    std::string replies() const {
        std::string out;
        for (const auto& e : events) {
            if (e.kind == TerminalEvent::Kind::PtyWrite) out += e.text;
        }
        return out;
    }

    std::vector<TerminalEvent> events;
    Emulator emulator;
};

// One grid line as text: wide characters once, trailing blanks dropped.
std::string line_text(const Emulator& emulator, int line);

// The visible screen, one string per line, trailing blanks dropped.
std::vector<std::string> screen(const Emulator& emulator);

// Everything: history lines first, then the screen; with '>' after a wrapped line.
std::string dump(const Emulator& emulator);

} // namespace nubex::terminal::testing

namespace nubex::terminal::testing {

// Everything a test can observe of the emulator, as text: every line with its cells' styles, the
// cursor, the modes, the colour overrides and the events so far.
std::string state(const RecordingEmulator& t);

} // namespace nubex::terminal::testing
