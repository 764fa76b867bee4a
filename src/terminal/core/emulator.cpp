/*
 * Turns a terminal program's byte stream into grid cells, cursor movement and events for a
 * listener. feed hands the bytes to the parser with the emulator as receiver; text ends in the
 * print functions, while control bytes and escape sequences move the cursor, scroll or change
 * modes. The primary and alternate grids share one live cursor but have separate saved-cursor
 * slots. Lines count from 0, and the scroll region runs from scroll_top_ up to, but not including,
 * scroll_bottom_. Filling the last column only sets pending_wrap: the next printed character
 * wraps, unless a move such as carriage_return cancels it first.
 */
#include "terminal/core/emulator.h"

#include "terminal/core/char_width.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nubex::terminal {

namespace {

// The DEC special graphics set, for the characters from '_' to '~'.
constexpr char32_t DEC_GRAPHICS[] = {
    U'\u00a0', U'\u25c6', U'\u2592', U'\u2409', U'\u240c', U'\u240d', U'\u240a', U'\u00b0',
    U'\u00b1', U'\u2424', U'\u240b', U'\u2518', U'\u2510', U'\u250c', U'\u2514', U'\u253c',
    U'\u23ba', U'\u23bb', U'\u2500', U'\u23bc', U'\u23bd', U'\u251c', U'\u2524', U'\u2534',
    U'\u252c', U'\u2502', U'\u2264', U'\u2265', U'\u03c0', U'\u2260', U'\u00a3', U'\u00b7',
};

// The cursor arithmetic needs at least one cell: with zero columns, move_to would clamp against an
// upper bound of -1.
std::uint16_t at_least_one(std::uint16_t n) { return n == 0 ? 1 : n; }

} // namespace

// The alternate screen gets a history of 0 lines, so scrollback belongs to the primary one alone.
Emulator::Emulator(std::uint16_t columns, std::uint16_t lines, std::size_t scrollback,
                   EventListener listener)
    : primary_(at_least_one(columns), at_least_one(lines), scrollback),
      alternate_(at_least_one(columns), at_least_one(lines), 0),
      scroll_bottom_(at_least_one(lines)), tab_stops_(at_least_one(columns)),
      listener_(std::move(listener)) {
    set_tab_stops(0);
}

void Emulator::feed(std::string_view bytes) { parser_.advance(*this, bytes); }

void Emulator::resize(std::uint16_t columns, std::uint16_t lines) {
    columns = at_least_one(columns);
    lines = at_least_one(lines);
    // An unchanged size returns before the scroll region is reset below, so a repeated resize does
    // not disturb a running program.
    if (columns == this->columns() && lines == this->lines()) return;
    // Each screen keeps its own cursor on screen, the inactive one its saved cursor; the saved
    // cursors move with the text too. The primary screen's text wraps again at the new width,
    // so a shell's long lines keep every character; full-screen programs on the alternate one
    // draw theirs again.
    const auto resize_screen = [&](Grid& grid, CursorState* cursor, std::optional<CursorState>& saved,
                                   bool reflow) {
        std::vector<GridPosition> positions;
        const auto position = [](const CursorState& c) { return GridPosition{c.line, c.column, c.pending_wrap}; };
        // The order is relied on after the resize: the first entry is the live cursor if this
        // screen has one, and the last is the saved cursor if there is one. With only a saved
        // cursor, both are the same entry.
        positions.push_back(cursor ? position(*cursor) : saved ? position(*saved) : GridPosition{});
        if (cursor && saved) positions.push_back(position(*saved));
        grid.resize(columns, lines, positions, reflow);
        const auto apply = [](CursorState& c, const GridPosition& p) {
            c.line = p.line;
            c.column = p.column;
            c.pending_wrap = p.pending_wrap;
        };
        if (cursor) apply(*cursor, positions[0]);
        if (saved) apply(*saved, positions.back());
    };
    resize_screen(primary_, alt_screen_ ? nullptr : &cursor_, saved_[0], true);
    resize_screen(alternate_, alt_screen_ ? &cursor_ : nullptr, saved_[1], false);

    // Surviving columns keep the stops the program set; only added columns get the default ones.
    const auto old_columns = static_cast<std::uint16_t>(tab_stops_.size());
    tab_stops_.resize(columns);
    if (columns > old_columns) set_tab_stops(old_columns);
    // The old margins may not fit the new height, so the region becomes the whole screen again.
    scroll_top_ = 0;
    scroll_bottom_ = lines;
    // The cached row dates from before the grids were resized, so its index must not be reused.
    pen_row_ = nullptr;
}

CursorShape Emulator::cursor_shape() const {
    // The chosen shape stays in cursor_shape_ while hidden and returns once the mode is set again.
    return has_mode(mode::SHOW_CURSOR) ? cursor_shape_ : CursorShape::Hidden;
}

void Emulator::emit(TerminalEvent event) {
    if (listener_) listener_(std::move(event));
}

// Answers to the program leave as a PtyWrite event, so without a listener they are dropped.
void Emulator::reply(std::string bytes) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::PtyWrite;
    e.text = std::move(bytes);
    emit(std::move(e));
}

// Returns the pen's index in the row's own style table, valid for that row only. The last result
// is cached, so a run of characters in one style does not intern it each time. A matching row
// address is not enough, because the pen may have changed since; the style at the cached index is
// compared too.
std::uint16_t Emulator::pen_index(Row& row) {
    static const Style default_style;
    if (cursor_.pen == default_style) return 0;
    if (&row == pen_row_ && row.style(pen_index_) == cursor_.pen) return pen_index_;
    pen_row_ = &row;
    pen_index_ = row.intern(cursor_.pen);
    return pen_index_;
}

std::uint16_t Emulator::blank_style_index(Row& row) {
    // Erased cells keep only the pen's background.
    if (cursor_.pen.bg == DEFAULT_BACKGROUND) return 0;
    Style blank;
    blank.bg = cursor_.pen.bg;
    return row.intern(blank);
}

// Readies cells for overwriting without leaving half a wide character behind. With one in columns
// 4 and 5, writing only column 5 blanks column 4, and writing only column 4 blanks column 5. The
// returned pointer is indexed from column 0 of the row, not from the given column. count must be
// at least 1, or last would fall before column.
Cell* Emulator::prepare_cells(Row& row, std::size_t column, std::size_t count) {
    // Taken before the row is readied, so that only neighbours which already existed are examined.
    const std::size_t stored = row.size();
    Cell* cells = row.cells_to_overwrite(column, count, columns());
    if (column > 0 && column < stored && (cells[column].flags & flags::WIDE_CHAR_SPACER)) {
        cells[column - 1] = Cell{U' ', cells[column - 1].style, 0};
    }
    const std::size_t last = column + count - 1;
    if (last + 1 < stored && (cells[last].flags & flags::WIDE_CHAR)) {
        cells[last + 1] = Cell{U' ', cells[last + 1].style, 0};
    }
    return cells;
}

// Writes a run a row segment at a time, taking each byte as one column without filtering, so the
// run must be printable ASCII. With 80 columns and the cursor at 78, five characters put two on
// this line and set pending_wrap; the next pass wraps, writes three and leaves the cursor at
// column 3.
void Emulator::print_ascii(std::string_view run) {
    // Insert mode shifts cells and the graphics set changes characters, so both need the
    // one-by-one path.
    if (cursor_.charsets[cursor_.active_charset] != Charset::Ascii || has_mode(mode::INSERT)) {
        for (const char c : run) print(static_cast<unsigned char>(c));
        return;
    }
    Grid& grid = active();
    const std::size_t columns = grid.columns();
    while (!run.empty()) {
        if (cursor_.pending_wrap) wrap_line();
        Row& row = grid.row(cursor_.line);
        const std::size_t column = cursor_.column;
        const std::size_t n = std::min(columns - column, run.size());
        const std::uint16_t style = pen_index(row);
        Cell* cells = prepare_cells(row, column, n);
        for (std::size_t i = 0; i < n; ++i) {
            cells[column + i] = Cell{static_cast<unsigned char>(run[i]), style, 0};
        }
        if (column + n < columns) {
            cursor_.column = static_cast<std::uint16_t>(column + n);
            last_char_ = static_cast<unsigned char>(run[n - 1]);
            run.remove_prefix(n);
            continue;
        }
        cursor_.column = static_cast<std::uint16_t>(columns - 1);
        if (has_mode(mode::LINE_WRAP)) {
            cursor_.pending_wrap = true;
            last_char_ = static_cast<unsigned char>(run[n - 1]);
            run.remove_prefix(n);
        } else {
            // Without wrapping, everything past the edge lands on the last column.
            cells[columns - 1].ch = static_cast<unsigned char>(run.back());
            last_char_ = cells[columns - 1].ch;
            run = {};
        }
    }
}

void Emulator::print(char32_t c) {
    // C0 controls, DEL and C1 controls never occupy a cell.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return;
    if (c >= 0x5f && c <= 0x7e && cursor_.charsets[cursor_.active_charset] == Charset::DecSpecialGraphics) {
        c = DEC_GRAPHICS[c - 0x5f];
    }
    // Combining and other zero-width characters are not kept.
    const int width = char_width(c);
    if (width == 0) return;
    Grid& grid = active();
    const std::size_t columns = grid.columns();
    // A one-column grid can never hold both halves, and wrapping would not help.
    if (width == 2 && columns < 2) return;
    // The wrap has to happen before the cursor's column is read, since it moves the cursor to the
    // start of a line.
    if (cursor_.pending_wrap) wrap_line();
    // With 80 columns and the cursor at 79, the blank goes to column 79 and the character to
    // columns 0 and 1 below. Without line wrapping the character is dropped.
    if (width == 2 && cursor_.column + 1u >= columns) {
        if (!has_mode(mode::LINE_WRAP)) return;
        // No room for both halves: leave a marked blank and continue on the next line.
        Row& row = grid.row(cursor_.line);
        Cell* cells = prepare_cells(row, columns - 1, 1);
        cells[columns - 1] = Cell{U' ', pen_index(row), flags::LEADING_WIDE_CHAR_SPACER};
        wrap_line();
    }
    Row& row = grid.row(cursor_.line);
    const std::size_t column = cursor_.column;
    if (has_mode(mode::INSERT)) row.insert_blanks(column, static_cast<std::size_t>(width), columns, 0);
    const std::uint16_t style = pen_index(row);
    Cell* cells = prepare_cells(row, column, static_cast<std::size_t>(width));
    if (width == 2) {
        cells[column] = Cell{c, style, flags::WIDE_CHAR};
        cells[column + 1] = Cell{U' ', style, flags::WIDE_CHAR_SPACER};
    } else {
        cells[column] = Cell{c, style, 0};
    }
    last_char_ = c;
    const std::size_t next = column + static_cast<std::size_t>(width);
    if (next < columns) {
        cursor_.column = static_cast<std::uint16_t>(next);
    } else {
        cursor_.column = static_cast<std::uint16_t>(columns - 1);
        // The cursor rests on the last column, so a line of exactly 80 characters on an 80-column
        // grid does not open an empty line below.
        cursor_.pending_wrap = has_mode(mode::LINE_WRAP);
    }
}

void Emulator::wrap_line() {
    cursor_.pending_wrap = false;
    if (!has_mode(mode::LINE_WRAP)) return;
    // The mark must be set before line_feed, which moves the cursor off this line or scrolls the
    // rows under it.
    active().row(cursor_.line).wrapped = true;
    cursor_.column = 0;
    line_feed();
}

void Emulator::line_feed() {
    cursor_.pending_wrap = false;
    if (cursor_.line == scroll_bottom_ - 1) {
        scroll_region_up(1);
    } else if (cursor_.line < lines() - 1) {
        ++cursor_.line;
    }
}

void Emulator::reverse_index() {
    cursor_.pending_wrap = false;
    if (cursor_.line == scroll_top_) {
        scroll_region_down(1);
    } else if (cursor_.line > 0) {
        --cursor_.line;
    }
}

void Emulator::carriage_return() {
    cursor_.column = 0;
    cursor_.pending_wrap = false;
}

void Emulator::scroll_region_up(std::size_t count) {
    active().scroll_up(scroll_top_, scroll_bottom_, count, cursor_.pen.bg, true);
}

void Emulator::scroll_region_down(std::size_t count) {
    active().scroll_down(scroll_top_, scroll_bottom_, count, cursor_.pen.bg);
}

void Emulator::insert_lines(std::size_t count) {
    // Outside the region the request is ignored. Inside it, the cursor's line serves as the top of
    // the scroll, so the lines above it stay in place.
    if (cursor_.line < scroll_top_ || cursor_.line >= scroll_bottom_) return;
    active().scroll_down(static_cast<std::uint16_t>(cursor_.line), scroll_bottom_, count,
                         cursor_.pen.bg);
    carriage_return();
}

void Emulator::delete_lines(std::size_t count) {
    if (cursor_.line < scroll_top_ || cursor_.line >= scroll_bottom_) return;
    active().scroll_up(static_cast<std::uint16_t>(cursor_.line), scroll_bottom_, count,
                       cursor_.pen.bg, false);
    carriage_return();
}

void Emulator::move_to(int line, int column) {
    cursor_.line = std::clamp(line, 0, lines() - 1);
    cursor_.column = static_cast<std::uint16_t>(std::clamp(column, 0, columns() - 1));
    cursor_.pending_wrap = false;
}

void Emulator::move_to_origin_relative(int line, int column) {
    if (has_mode(mode::ORIGIN)) {
        move_to(std::clamp(line + scroll_top_, static_cast<int>(scroll_top_), scroll_bottom_ - 1),
                column);
    } else {
        move_to(line, column);
    }
}

void Emulator::save_cursor() {
    // Origin mode lives in mode_, so it is copied into the cursor state to be saved along with it.
    cursor_.origin = has_mode(mode::ORIGIN);
    saved_[alt_screen_ ? 1 : 0] = cursor_;
}

void Emulator::restore_cursor() {
    const auto& saved = saved_[alt_screen_ ? 1 : 0];
    // move_to clears pending_wrap, so the saved flag is kept aside and put back afterwards,
    // provided line wrapping is still on. With nothing saved, the cursor goes home with default
    // state and origin mode off.
    const bool pending = saved ? saved->pending_wrap : false;
    cursor_ = saved ? *saved : CursorState{};
    mode_ = cursor_.origin ? (mode_ | mode::ORIGIN) : (mode_ & ~mode::ORIGIN);
    move_to(cursor_.line, cursor_.column);
    cursor_.pending_wrap = pending && has_mode(mode::LINE_WRAP);
}

// Stops fall on multiples of 8 counted from column 0, whatever from is: starting at 75, the first
// is 80. Stops before from are left alone.
void Emulator::set_tab_stops(std::uint16_t from) {
    for (std::size_t i = from; i < tab_stops_.size(); ++i) tab_stops_[i] = i % 8 == 0;
}

// The last column ends the move even without a stop there: on 80 columns with default stops, 3
// goes to 8 and 75 goes to 79. No cells are written.
void Emulator::tab_forward(std::size_t count) {
    const int last = columns() - 1;
    int column = cursor_.column;
    while (count-- > 0 && column < last) {
        do ++column;
        while (column < last && !tab_stops_[static_cast<std::size_t>(column)]);
    }
    cursor_.column = static_cast<std::uint16_t>(column);
    cursor_.pending_wrap = false;
}

void Emulator::tab_backward(std::size_t count) {
    int column = cursor_.column;
    while (count-- > 0 && column > 0) {
        do --column;
        while (column > 0 && !tab_stops_[static_cast<std::size_t>(column)]);
    }
    cursor_.column = static_cast<std::uint16_t>(column);
    cursor_.pending_wrap = false;
}

// Clears the half-open range from..to. prepare_cells is called for its repair of wide characters
// cut by either edge; its result is not needed.
void Emulator::erase_in_line(int line, std::size_t from, std::size_t to) {
    to = std::min<std::size_t>(to, columns());
    if (from >= to) return;
    Row& row = active().row(line);
    prepare_cells(row, from, to - from);
    row.erase(from, to, blank_style_index(row));
}

// The alternate screen is cleared on entry, so it starts blank each time. The live cursor stays
// where it is. Since the saved slot follows alt_screen_, a caller that wants the primary cursor
// back must save before entering and restore after leaving.
void Emulator::switch_screen(bool to_alternate) {
    if (to_alternate == alt_screen_) return;
    if (to_alternate) {
        for (int line = 0; line < alternate_.lines(); ++line) {
            alternate_.clear_line(line, DEFAULT_BACKGROUND);
        }
    }
    alt_screen_ = to_alternate;
    mode_ = to_alternate ? (mode_ | mode::ALT_SCREEN) : (mode_ & ~mode::ALT_SCREEN);
    pen_row_ = nullptr;
}

void Emulator::full_reset() {
    const std::uint16_t columns = this->columns();
    const std::uint16_t lines = this->lines();
    // The scrollback limit is carried over, but the history itself goes with the old grid.
    primary_ = Grid(columns, lines, primary_.max_history());
    alternate_ = Grid(columns, lines, 0);
    alt_screen_ = false;
    cursor_ = CursorState{};
    saved_ = {};
    scroll_top_ = 0;
    scroll_bottom_ = lines;
    set_tab_stops(0);
    // Read before mode_ is replaced, so the blinking event goes out only if blinking was on.
    const bool was_blinking = has_mode(mode::CURSOR_BLINK);
    mode_ = mode::DEFAULT;
    cursor_shape_ = CursorShape::Block;
    colors_ = {};
    last_char_ = 0;
    pen_row_ = nullptr;
    emit(TerminalEvent::of(TerminalEvent::Kind::TitleReset));
    if (was_blinking) emit(TerminalEvent::of(TerminalEvent::Kind::CursorBlinkingChange));
}

void Emulator::soft_reset() {
    // ALT_SCREEN must survive because alt_screen_ is not changed here and the two have to agree.
    // The text, cursor position, tab stops and colour overrides also stay.
    mode_ = mode::DEFAULT | (mode_ & (mode::ALT_SCREEN | mode::CURSOR_BLINK));
    cursor_.pen = Style{};
    cursor_.charsets = {};
    cursor_.active_charset = 0;
    cursor_.pending_wrap = false;
    scroll_top_ = 0;
    scroll_bottom_ = lines();
    saved_[alt_screen_ ? 1 : 0].reset();
}

void Emulator::execute(unsigned char control) {
    switch (control) {
    case 0x07:
        emit(TerminalEvent::of(TerminalEvent::Kind::Bell));
        break;
    case 0x08:
        // Backspace stops at column 0 and does not climb to the previous line.
        if (cursor_.column > 0) --cursor_.column;
        cursor_.pending_wrap = false;
        break;
    case 0x09:
        tab_forward(1);
        break;
    case 0x0a:
    case 0x0b:
    case 0x0c:
        line_feed();
        break;
    case 0x0d:
        carriage_return();
        break;
    case 0x0e:
        cursor_.active_charset = 1;
        break;
    case 0x0f:
        cursor_.active_charset = 0;
        break;
    default:
        break;
    }
}

void Emulator::esc_dispatch(std::string_view intermediates, char final) {
    if (intermediates.empty()) {
        switch (final) {
        case 'D':
            line_feed();
            break;
        case 'E':
            carriage_return();
            line_feed();
            break;
        case 'H':
            // In range because tab_stops_ has one entry per column and the cursor's column stays
            // below that.
            tab_stops_[cursor_.column] = true;
            break;
        case 'M':
            reverse_index();
            break;
        case '7':
            save_cursor();
            break;
        case '8':
            restore_cursor();
            break;
        case 'c':
            full_reset();
            break;
        case 'Z':
            device_attributes({});
            break;
        default:
            break;
        }
        return;
    }
    if (intermediates.size() != 1) return;
    switch (intermediates[0]) {
    case '#':
        if (final == '8') {
            // Screen alignment test: fill the screen with 'E'.
            Grid& grid = active();
            for (int line = 0; line < grid.lines(); ++line) {
                Row& row = grid.row(line);
                // The fill uses style 0, so the current pen does not colour the pattern.
                row.clear();
                Cell* cells = row.cells_up_to(grid.columns(), grid.columns());
                std::fill(cells, cells + grid.columns(), Cell{U'E', 0, 0});
            }
            scroll_top_ = 0;
            scroll_bottom_ = lines();
            move_to(0, 0);
        }
        break;
    case '(':
    case ')':
    case '*':
    case '+': {
        // The four characters are consecutive, giving slots 0 to 3; the control bytes 0x0f and
        // 0x0e switch between slots 0 and 1. A final other than '0' selects ASCII.
        const std::size_t slot = static_cast<std::size_t>(intermediates[0] - '(');
        cursor_.charsets[slot] = final == '0' ? Charset::DecSpecialGraphics : Charset::Ascii;
        break;
    }
    default:
        break;
    }
}

} // namespace nubex::terminal
