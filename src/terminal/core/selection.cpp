/*
 * Turns pairs of points on the visible grid into selection ranges, and ranges into UTF-8 text.
 * Text comes either from a snapshot, whose cells are first laid out in a plain array, or from the
 * live emulator grid, where wrapped lines and wide characters can be told apart. The emulator
 * functions subtract the display offset from visible lines, work in emulator lines so that they
 * can walk into history, and add the offset back for a range they return. No state is kept between
 * calls, and no lock is taken here.
 */
#include "terminal/core/selection.h"

#include "core/utf8.h"
#include "terminal/core/emulator.h"
#include "terminal/core/snapshot.h"

#include <algorithm>
#include <vector>

namespace nubex::terminal {

namespace {

// A point of the emulator's grid: negative lines are history.
struct EmuPoint {
    int line;
    int column;
    // Compares line before column because the members are declared in that order. This gives
    // reading order, which the swaps of reversed ends below rely on.
    auto operator<=>(const EmuPoint&) const = default;
};

// The set holds the space, so blanks end a word just as brackets do. Slash, dot and hyphen are not
// in it: a double click in "src/a-b.c:12" takes "src/a-b.c" and stops at the colon.
bool is_separator(const Row& row, int column) {
    const Cell& cell = row.cell(static_cast<std::size_t>(column));
    return WORD_SEPARATORS.find(cell.ch) != std::u32string_view::npos;
}

// Finds word and line bounds around a point, between the oldest history line and the last screen
// line. It keeps a reference to the grid and limits read once, so it must not outlive the grid or
// be used across a resize or new history.
class GridWalker {
public:
    // With 100 lines of history and 24 screen lines, valid lines run from -100 to 23. The history
    // size becomes an int before it is negated, so the result is negative even if the size is
    // unsigned.
    explicit GridWalker(const Grid& grid)
        : grid_(grid), first_(-static_cast<int>(grid.history_size())), last_(grid.lines() - 1),
          columns_(grid.columns()) {}

    // Looks one cell to the left and moves there only if that cell belongs to the word. In "ab
    // cd", starting on d at column 4, it accepts column 3, meets the space at column 2 and returns
    // 3. Starting on a separator returns that separator alone.
    EmuPoint word_start(EmuPoint p) const {
        p = whole_character(p);
        if (is_separator(grid_.row(p.line), p.column)) return p;
        for (;;) {
            EmuPoint prev = p;
            if (prev.column > 0) {
                --prev.column;
            } else if (prev.line > first_ && grid_.row(prev.line - 1).wrapped) {
                // The wrapped flag sits on the upper row of a joined pair, so going up tests the
                // row above, while word_end tests the row it is leaving.
                --prev.line;
                prev.column = columns_ - 1;
            } else {
                return p;
            }
            const Row& row = grid_.row(prev.line);
            const Cell& cell = row.cell(static_cast<std::size_t>(prev.column));
            // Spacers only pad wide characters, so they are stepped over before the separator test
            // and whatever they hold cannot end the word.
            if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) {
                p = prev;
                continue;
            }
            if (is_separator(row, prev.column)) return p;
            p = prev;
        }
    }

    // Mirror of word_start. After a wide character at the end of a word it stops on the right-hand
    // spacer, so the range covers both halves.
    EmuPoint word_end(EmuPoint p) const {
        p = whole_character(p);
        if (is_separator(grid_.row(p.line), p.column)) return p;
        for (;;) {
            EmuPoint next = p;
            if (next.column + 1 < columns_) {
                ++next.column;
            } else if (next.line < last_ && grid_.row(next.line).wrapped) {
                ++next.line;
                next.column = 0;
            } else {
                return p;
            }
            const Row& row = grid_.row(next.line);
            const Cell& cell = row.cell(static_cast<std::size_t>(next.column));
            if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) {
                p = next;
                continue;
            }
            if (is_separator(row, next.column)) return p;
            p = next;
        }
    }

    // With rows 3 and 4 flagged as wrapped, a point on row 5 climbs to row 3; line_end takes a
    // point on row 3 down to row 5.
    EmuPoint line_start(EmuPoint p) const {
        while (p.line > first_ && grid_.row(p.line - 1).wrapped) --p.line;
        return {p.line, 0};
    }

    EmuPoint line_end(EmuPoint p) const {
        while (p.line < last_ && grid_.row(p.line).wrapped) ++p.line;
        return {p.line, columns_ - 1};
    }

private:
    // The right half of a wide character stands for the character.
    EmuPoint whole_character(EmuPoint p) const {
        const Cell& cell = grid_.row(p.line).cell(static_cast<std::size_t>(p.column));
        if (p.column > 0 && (cell.flags & flags::WIDE_CHAR_SPACER)) --p.column;
        return p;
    }

    const Grid& grid_;
    int first_;
    int last_;
    int columns_;
};

// Caps a visible-grid point to the grid and turns it into an emulator point.
EmuPoint to_emulator(const Grid& grid, std::uint32_t line, std::uint32_t column) {
    const auto l = std::min<std::uint32_t>(line, grid.lines() - 1u);
    const auto c = std::min<std::uint32_t>(column, grid.columns() - 1u);
    return {static_cast<int>(l) - static_cast<int>(grid.display_offset()), static_cast<int>(c)};
}

} // namespace

std::optional<SelectionRange> simple_selection(GridPoint anchor, GridPoint head) {
    if (anchor == head) return std::nullopt;
    const auto [start, end] = std::minmax(anchor, head);
    return SelectionRange{start.line, start.column, end.line, end.column};
}

std::optional<std::string> selected_text(const TerminalSnapshot& snapshot, SelectionRange range) {
    const std::uint32_t rows = snapshot.rows;
    const std::uint32_t columns = snapshot.columns;
    if (rows == 0 || columns == 0) return std::nullopt;
    GridPoint a{std::min(range.start_line, rows - 1), std::min(range.start_column, columns - 1)};
    GridPoint b{std::min(range.end_line, rows - 1), std::min(range.end_column, columns - 1)};
    // The swap comes after the capping, so the loops below run forwards and inside the array
    // whichever way round the range was given.
    if (b < a) std::swap(a, b);
    // Every position starts as a space because a snapshot may lack cells: take_snapshot leaves out
    // spacers, so the right half of a wide character reads as a space here.
    std::vector<char32_t> grid(static_cast<std::size_t>(rows) * columns, U' ');
    for (const SnapshotCell& cell : snapshot.cells) {
        // A column beyond the width would otherwise land in the next row of the flat array.
        if (cell.line >= rows || cell.column >= columns) continue;
        grid[static_cast<std::size_t>(cell.line) * columns + cell.column] =
            (cell.flags & flags::HIDDEN) ? U' ' : cell.ch;
    }
    std::string text;
    for (std::uint32_t line = a.line; line <= b.line; ++line) {
        const std::uint32_t from = line == a.line ? a.column : 0;
        const std::uint32_t to = line == b.line ? b.column : columns - 1;
        for (std::uint32_t column = from; column <= to; ++column) {
            utf8::append(text, grid[static_cast<std::size_t>(line) * columns + column]);
        }
        if (line != b.line) text.push_back('\n');
    }
    return text;
}

std::optional<std::string> emulator_selection_text(const Emulator& emulator, SelectionRange range) {
    const Grid& grid = emulator.grid();
    if (grid.lines() == 0 || grid.columns() == 0) return std::nullopt;
    EmuPoint a = to_emulator(grid, range.start_line, range.start_column);
    EmuPoint b = to_emulator(grid, range.end_line, range.end_column);
    if (b < a) std::swap(a, b);
    const int last_column = grid.columns() - 1;
    std::string text;
    for (int line = a.line; line <= b.line; ++line) {
        const Row& row = grid.row(line);
        int from = line == a.line ? a.column : 0;
        const int to = line == b.line ? b.column : last_column;
        // Starting on the right half of a wide character takes the whole character.
        if (from > 0 && (row.cell(static_cast<std::size_t>(from)).flags & flags::WIDE_CHAR_SPACER)) --from;
        std::string segment;
        for (int column = from; column <= to; ++column) {
            const Cell& cell = row.cell(static_cast<std::size_t>(column));
            if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) continue;
            utf8::append(segment, cell.ch);
        }
        const bool to_line_end = to == last_column;
        // The last selected line never joins, even if its row is wrapped, so its trailing spaces
        // are dropped when it reaches the last column.
        const bool joins_next = to_line_end && row.wrapped && line != b.line;
        // Spaces before a join are kept, as the text goes on in the next row, and so are those of
        // a range that stops short of the last column.
        if (to_line_end && !joins_next) {
            // For a segment that is empty or all spaces the search gives npos, and npos + 1 is 0,
            // so the whole segment is erased.
            segment.erase(segment.find_last_not_of(' ') + 1);
        }
        text += segment;
        if (line != b.line && !joins_next) text.push_back('\n');
    }
    return text;
}

std::optional<SelectionRange> expand_emulator_selection(const Emulator& emulator, GridPoint anchor,
                                                        GridPoint head, SelectionMode mode) {
    const Grid& grid = emulator.grid();
    if (grid.lines() == 0 || grid.columns() == 0) return std::nullopt;
    EmuPoint a = to_emulator(grid, anchor.line, anchor.column);
    EmuPoint b = to_emulator(grid, head.line, head.column);
    // The ends must be in order before they grow, since the start is only moved backwards and the
    // end only forwards.
    if (b < a) std::swap(a, b);
    const GridWalker walker(grid);
    EmuPoint start = a;
    EmuPoint end = b;
    if (mode == SelectionMode::Semantic) {
        start = walker.word_start(a);
        end = walker.word_end(b);
    } else if (mode == SelectionMode::Lines) {
        start = walker.line_start(a);
        end = walker.line_end(b);
    }
    const auto offset = static_cast<int>(grid.display_offset());
    // The walk may have gone into history above the top visible row. The unsigned lines of a range
    // cannot express that, so there is no range: with offset 0, a start on line -1 gives none.
    if (start.line + offset < 0 || end.line + offset < 0) return std::nullopt;
    const auto cap_line = [&](int line) {
        return std::min<std::uint32_t>(static_cast<std::uint32_t>(line + offset), grid.lines() - 1u);
    };
    const auto cap_column = [&](int column) {
        return std::min<std::uint32_t>(static_cast<std::uint32_t>(column), grid.columns() - 1u);
    };
    GridPoint s{cap_line(start.line), cap_column(start.column)};
    GridPoint e{cap_line(end.line), cap_column(end.column)};
    // Capping the line alone can move the end in front of the start, so the order that
    // SelectionRange demands is restored.
    if (e < s) std::swap(s, e);
    return SelectionRange{s.line, s.column, e.line, e.column};
}

} // namespace nubex::terminal

