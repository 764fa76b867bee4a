#include "terminal/core/grid.h"

#include <algorithm>
#include <span>

namespace nubex::terminal {

namespace {

const Style DEFAULT_STYLE{};

// How many of the latest styles a lookup compares before adding a new entry. Duplicates are
// harmless; compaction folds them.
constexpr std::size_t STYLE_SEARCH_DEPTH = 16;

} // namespace

void Row::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto cells = std::make_unique_for_overwrite<Cell[]>(capacity);
    std::copy(cells_.get(), cells_.get() + size_, cells.get());
    cells_ = std::move(cells);
    capacity_ = static_cast<std::uint32_t>(capacity);
}

Cell* Row::cells_up_to(std::size_t end, std::size_t columns) {
    if (end > size_) {
        reserve(std::max(end, columns));
        std::fill(cells_.get() + size_, cells_.get() + end, BLANK_CELL);
        size_ = static_cast<std::uint32_t>(end);
    }
    return cells_.get();
}

Cell* Row::cells_to_overwrite(std::size_t column, std::size_t count, std::size_t columns) {
    const std::size_t end = column + count;
    if (end > size_) {
        reserve(std::max(end, columns));
        if (column > size_) std::fill(cells_.get() + size_, cells_.get() + column, BLANK_CELL);
        size_ = static_cast<std::uint32_t>(end);
    }
    return cells_.get();
}

const Style& Row::style(std::uint16_t index) const {
    if (index == 0 || index > styles_.size()) return DEFAULT_STYLE;
    return styles_[index - 1];
}

std::uint16_t Row::intern(const Style& style) {
    if (style == DEFAULT_STYLE) return 0;
    const std::size_t n = styles_.size();
    for (std::size_t k = 0; k < std::min(n, STYLE_SEARCH_DEPTH); ++k) {
        if (styles_[n - 1 - k] == style) return static_cast<std::uint16_t>(n - k);
    }
    // A row rewritten in ever new colours would grow its table without end: fold it from time
    // to time into the styles its cells still use.
    if (n >= 2 * size_ + 32 || n >= 0xfffe) compact_styles();
    if (styles_.capacity() == 0) styles_.reserve(8);
    styles_.push_back(style);
    return static_cast<std::uint16_t>(styles_.size());
}

void Row::compact_styles() {
    std::vector<std::uint16_t> remap(styles_.size() + 1, 0);
    std::vector<Style> kept;
    for (Cell& c : std::span(cells_.get(), size_)) {
        if (c.style == 0) continue;
        std::uint16_t& to = remap[c.style];
        if (to == 0) {
            const Style& s = styles_[c.style - 1];
            const auto found = std::find(kept.begin(), kept.end(), s);
            if (found != kept.end()) {
                to = static_cast<std::uint16_t>(found - kept.begin() + 1);
            } else {
                kept.push_back(s);
                to = static_cast<std::uint16_t>(kept.size());
            }
        }
        c.style = to;
    }
    styles_ = std::move(kept);
}

void Row::erase(std::size_t from, std::size_t to, std::uint16_t style_index) {
    if (from >= to) return;
    if (style_index == 0 && to >= size_) {
        size_ = std::min(size_, static_cast<std::uint32_t>(from));
        return;
    }
    Cell* cells = cells_up_to(to, to);
    std::fill(cells + from, cells + to, Cell{U' ', style_index, 0});
}

void Row::truncate(std::size_t columns) {
    if (size_ <= columns) return;
    size_ = static_cast<std::uint32_t>(columns);
    if (columns > 0 && (cells_[columns - 1].flags & flags::WIDE_CHAR)) {
        cells_[columns - 1] = Cell{U' ', cells_[columns - 1].style, 0};
    }
}

void Row::insert_blanks(std::size_t at, std::size_t count, std::size_t columns,
                        std::uint16_t style_index) {
    if (at >= columns) return;
    count = std::min(count, columns - at);
    Cell* cells = cells_up_to(columns, columns);
    std::move_backward(cells + at, cells + columns - count, cells + columns);
    std::fill(cells + at, cells + at + count, Cell{U' ', style_index, 0});
    // A wide character pushed over the right edge loses its spacer.
    if (cells[columns - 1].flags & flags::WIDE_CHAR) cells[columns - 1] = Cell{U' ', cells[columns - 1].style, 0};
}

void Row::delete_cells(std::size_t at, std::size_t count, std::size_t columns,
                       std::uint16_t style_index) {
    if (at >= columns) return;
    count = std::min(count, columns - at);
    Cell* cells = cells_up_to(columns, columns);
    std::move(cells + at + count, cells + columns, cells + at);
    std::fill(cells + columns - count, cells + columns, Cell{U' ', style_index, 0});
}

bool Row::is_blank() const {
    return std::all_of(cells_.get(), cells_.get() + size_, [](const Cell& c) {
        return c.ch == U' ' && c.style == 0 && c.flags == 0;
    });
}

Grid::Grid(std::uint16_t columns, std::uint16_t lines, std::size_t max_history)
    : ring_(lines), max_history_(max_history), columns_(columns), lines_(lines) {}

void Grid::fill_background(Row& row, Color bg) const {
    Style s;
    s.bg = bg;
    row.erase(0, columns_, row.intern(s));
}

void Grid::scroll_up(std::uint16_t top, std::uint16_t bottom, std::size_t count, Color bg,
                     bool into_history) {
    bottom = std::min(bottom, lines_);
    if (top >= bottom || count == 0) return;
    count = std::min<std::size_t>(count, bottom - top);
    if (into_history && top == 0 && bottom == lines_) {
        // The whole screen: the top lines become history, or are recycled when it is full.
        for (std::size_t k = 0; k < count; ++k) {
            if (ring_.size() < max_history_ + lines_) {
                ring_.emplace_back();
                if (display_offset_ > 0) ++display_offset_;
            } else {
                start_ = start_ + 1 == ring_.size() ? 0 : start_ + 1;
            }
            clear_line(lines_ - 1, bg);
        }
        return;
    }
    for (int line = top; line + static_cast<int>(count) < bottom; ++line) {
        std::swap(row(line), row(line + static_cast<int>(count)));
    }
    for (int line = bottom - static_cast<int>(count); line < bottom; ++line) clear_line(line, bg);
}

void Grid::scroll_down(std::uint16_t top, std::uint16_t bottom, std::size_t count, Color bg) {
    bottom = std::min(bottom, lines_);
    if (top >= bottom || count == 0) return;
    count = std::min<std::size_t>(count, bottom - top);
    for (int line = bottom - 1; line - static_cast<int>(count) >= top; --line) {
        std::swap(row(line), row(line - static_cast<int>(count)));
    }
    for (int line = top; line < top + static_cast<int>(count); ++line) clear_line(line, bg);
}

void Grid::scroll_display(long long delta) {
    const long long next = static_cast<long long>(display_offset_) + delta;
    display_offset_ = static_cast<std::size_t>(
        std::clamp<long long>(next, 0, static_cast<long long>(history_size())));
}

void Grid::normalize() {
    std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(start_), ring_.end());
    start_ = 0;
}

void Grid::trim_history() {
    if (history_size() > max_history_) {
        ring_.erase(ring_.begin(),
                    ring_.begin() + static_cast<std::ptrdiff_t>(history_size() - max_history_));
    }
    display_offset_ = std::min(display_offset_, history_size());
}

void Grid::clear_history() {
    normalize();
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(history_size()));
    display_offset_ = 0;
}

int Grid::resize(std::uint16_t columns, std::uint16_t lines, int cursor_line) {
    normalize();
    if (columns < columns_) {
        for (Row& r : ring_) r.truncate(columns);
    }
    columns_ = columns;
    int shift = 0;
    if (lines < lines_) {
        // Keep the cursor's line on screen by moving lines above it into the history, then drop
        // the lines left below the new bottom.
        const int required = std::max(0, cursor_line + 1 - lines);
        const std::size_t drop = static_cast<std::size_t>(lines_ - lines - required);
        ring_.erase(ring_.end() - static_cast<std::ptrdiff_t>(drop), ring_.end());
        shift = -required;
    } else if (lines > lines_) {
        // Pull lines back from the history first, then add blank lines at the bottom.
        const std::size_t added = static_cast<std::size_t>(lines - lines_);
        const std::size_t from_history = std::min(history_size(), added);
        ring_.resize(ring_.size() + (added - from_history));
        shift = static_cast<int>(from_history);
        display_offset_ = display_offset_ > added ? display_offset_ - added : 0;
    }
    lines_ = lines;
    trim_history();
    return shift;
}

} // namespace nubex::terminal
