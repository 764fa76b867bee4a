#pragma once

#include "terminal/core/cell.h"
#include "terminal/core/mode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nubex::terminal {

class Emulator;

struct SnapshotCell {
    std::shared_ptr<const std::string> hyperlink; // the link's URI
    std::uint32_t line = 0;                        // visible-grid coordinates, 0 at the top-left
    std::uint32_t column = 0;
    std::optional<Color> underline_color;
    Color fg = DEFAULT_FOREGROUND;
    Color bg = DEFAULT_BACKGROUND;
    char32_t ch = U' ';
    std::uint16_t flags = 0;
};

// A copy of what is visible, taken under the emulator lock, so drawing never needs the lock.
// Value-initialised it is the empty snapshot.
struct TerminalSnapshot {
    std::vector<SnapshotCell> cells; // row by row; no cell for the right half of a wide character
    std::optional<std::string> title;
    std::optional<std::string> exit_message;
    std::uint32_t cursor_line = 0;
    std::uint32_t cursor_column = 0;
    CursorShape cursor_shape = CursorShape::None;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::size_t display_offset = 0;
    std::size_t history_size = 0; // lines of scroll-back above the screen
    ColorOverrides colors{};
    std::uint32_t mode = mode::DEFAULT;
};

// The visible rows (moved back by the display offset), cursor, colours and modes. Title and exit
// message are the session's to fill in.
TerminalSnapshot take_snapshot(const Emulator& emulator);

// The snapshot's cell at `line`, `column`, or null where it has none (outside the grid, or the
// right half of a wide character).
const SnapshotCell* find_cell(const TerminalSnapshot& snapshot, std::uint32_t line,
                              std::uint32_t column);

} // namespace nubex::terminal
