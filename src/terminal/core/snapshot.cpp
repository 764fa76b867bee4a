/*
 * Copies the visible rows of the emulator's grid, with its colours, mode and cursor, into a
 * TerminalSnapshot, and looks up single cells in such a copy. take_snapshot does not lock, so a
 * caller that shares the emulator must hold its lock for the whole call.
 */
#include "terminal/core/snapshot.h"

#include "terminal/core/emulator.h"

namespace nubex::terminal {

TerminalSnapshot take_snapshot(const Emulator& emulator) {
    TerminalSnapshot s;
    const Grid& grid = emulator.grid();
    s.rows = grid.lines();
    s.columns = grid.columns();
    s.display_offset = grid.display_offset();
    s.history_size = grid.history_size();
    s.colors = emulator.colors();
    s.mode = emulator.mode();
    const auto offset = static_cast<long long>(s.display_offset);
    s.cells.reserve(static_cast<std::size_t>(s.rows) * s.columns);
    for (std::uint32_t line = 0; line < s.rows; ++line) {
        const Row& row = grid.row(static_cast<int>(static_cast<long long>(line) - offset));
        for (std::uint32_t column = 0; column < s.columns; ++column) {
            const Cell& cell = row.cell(column);
            // A wide character thus appears once, at its left column. The list can be shorter than
            // rows times columns, so cells must be found by their line and column, not by index.
            if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) continue;
            const Style& style = row.style(cell.style);
            SnapshotCell& out = s.cells.emplace_back();
            out.hyperlink = style.hyperlink;
            out.line = line;
            out.column = column;
            out.underline_color = style.underline_color;
            out.fg = style.fg;
            out.bg = style.bg;
            out.ch = cell.ch == U'\t' ? U' ' : cell.ch;
            out.flags = static_cast<std::uint16_t>(style.flags | cell.flags);
        }
    }
    // Scrolling back moves the cursor down in the view: row 20 with offset 10 gives 30. That is
    // not capped, so in a 24-row view readers must compare it with rows.
    const long long cursor_line = emulator.cursor_line() + offset;
    s.cursor_line = static_cast<std::uint32_t>(cursor_line < 0 ? 0 : cursor_line);
    s.cursor_column = emulator.cursor_column();
    s.cursor_shape = cursor_line < 0 ? CursorShape::None : emulator.cursor_shape();
    return s;
}

// Searches cell by cell and gives null for the right half of a wide character. The pointer refers
// into the snapshot and is valid only while its cells stay unchanged.
const SnapshotCell* find_cell(const TerminalSnapshot& snapshot, std::uint32_t line,
                              std::uint32_t column) {
    for (const SnapshotCell& c : snapshot.cells) {
        if (c.line == line && c.column == column) return &c;
    }
    return nullptr;
}

} // namespace nubex::terminal
