#pragma once

#include "terminal/core/cell.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nubex::terminal {

// One line of the grid. Cells past the stored ones are blank in the default style, so a fresh
// or erased row costs nothing. Each row keeps the styles its cells use in a small table.
class Row {
public:
    Row() = default;
    Row(Row&&) noexcept = default;
    Row& operator=(Row&&) noexcept = default;

    std::size_t size() const { return size_; }
    const Cell& cell(std::size_t column) const { return column < size_ ? cells_[column] : BLANK_CELL; }
    // The cells from 0 to `end` exist afterwards; new ones are blank. A row that grows takes
    // room for `columns` cells at once, so it never grows again.
    Cell* cells_up_to(std::size_t end, std::size_t columns);
    // The same for cells the caller is about to overwrite: those from `column` on that did not
    // exist are left unset (the ones before them are blank).
    Cell* cells_to_overwrite(std::size_t column, std::size_t count, std::size_t columns);
    const Style& style(std::uint16_t index) const;
    const Style& style_of(std::size_t column) const { return style(cell(column).style); }

    // The index of `style` in this row's table, adding it when it is not among the latest.
    std::uint16_t intern(const Style& style);

    // Blank cells from `from` to `to` (exclusive) in `style_index`; a default-style erase that
    // reaches the stored end just forgets the cells.
    void erase(std::size_t from, std::size_t to, std::uint16_t style_index);
    void clear() {
        size_ = 0;
        if (!styles_.empty()) styles_.clear();
        wrapped = false;
    }
    // Drops the cells from `columns` on and any wide character cut in two by that edge.
    void truncate(std::size_t columns);
    // Moves the cells from `at` on by `count` to the right (insert) or left (delete), within
    // `columns`; the opened cells are blank in `style_index`.
    void insert_blanks(std::size_t at, std::size_t count, std::size_t columns, std::uint16_t style_index);
    void delete_cells(std::size_t at, std::size_t count, std::size_t columns, std::uint16_t style_index);
    bool is_blank() const;

    // The text continues on the next row (the line wrapped there).
    bool wrapped = false;

private:
    void reserve(std::size_t capacity);
    void compact_styles();

    // Plain storage rather than a vector: cells about to be overwritten are never blanked first.
    std::unique_ptr<Cell[]> cells_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    std::vector<Style> styles_; // styles_[i] is style index i + 1; index 0 is the default style
};

// A place on the screen that a resize carries along with the text at it: the cursor, a saved
// cursor. `pending_wrap`: the last column was written, the next character goes to the next line.
struct GridPosition {
    int line = 0;
    std::uint16_t column = 0;
    bool pending_wrap = false;
    bool operator==(const GridPosition&) const = default;
};

// The visible lines plus, on the primary screen, the scroll-back above them, kept in a ring so a
// scroll of the whole screen moves no rows. Lines are numbered from 0 at the top of the visible
// screen; history lines have negative numbers down to -history_size().
class Grid {
public:
    Grid(std::uint16_t columns, std::uint16_t lines, std::size_t max_history);

    std::uint16_t columns() const { return columns_; }
    std::uint16_t lines() const { return lines_; }
    std::size_t history_size() const { return ring_.size() - lines_; }
    std::size_t max_history() const { return max_history_; }
    std::size_t display_offset() const { return display_offset_; }

    Row& row(int line) { return ring_[physical(line)]; }
    const Row& row(int line) const { return ring_[physical(line)]; }

    // Scrolls the lines from `top` to `bottom` (exclusive) up by `count`; the opened lines at the
    // bottom are blank with background `bg`. With `into_history`, a scroll of the whole screen
    // moves the top lines into the history.
    void scroll_up(std::uint16_t top, std::uint16_t bottom, std::size_t count, Color bg,
                   bool into_history);
    void scroll_down(std::uint16_t top, std::uint16_t bottom, std::size_t count, Color bg);
    void clear_line(int line, Color bg) {
        Row& r = row(line);
        r.clear();
        if (bg != DEFAULT_BACKGROUND) fill_background(r, bg);
    }

    // Moves the view back into the history by `delta` lines (negative: towards the bottom).
    void scroll_display(long long delta);
    void clear_history();

    // Resizes, keeping the line of `positions[0]` on the screen and moving every position along
    // with the text it is at. With `reflow` the text wrapped at the old width wraps again at the
    // new one, so no character is lost (the history keeps its limit); without it rows are cut
    // at a narrower width, as full-screen programs redraw theirs anyway.
    void resize(std::uint16_t columns, std::uint16_t lines, std::span<GridPosition> positions,
                bool reflow);

private:
    std::size_t physical(int line) const {
        std::size_t p = start_ + history_size() + static_cast<std::size_t>(static_cast<long long>(line));
        if (p >= ring_.size()) p -= ring_.size();
        return p;
    }
    void fill_background(Row& row, Color bg) const;
    // Resizes without reflow; returns how far the visible content moved down (negative: up).
    int resize_rows(std::uint16_t columns, std::uint16_t lines, int keep_line);
    void reflow(std::uint16_t columns, std::uint16_t lines, std::span<GridPosition> positions);
    void normalize();
    void trim_history();

    std::vector<Row> ring_; // oldest history row at start_, visible rows last
    std::size_t start_ = 0; // stays 0 until the ring is full
    std::size_t max_history_;
    std::size_t display_offset_ = 0;
    std::uint16_t columns_;
    std::uint16_t lines_;
};

} // namespace nubex::terminal
