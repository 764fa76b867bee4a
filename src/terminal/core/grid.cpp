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

void Grid::resize(std::uint16_t columns, std::uint16_t lines, std::span<GridPosition> positions,
                  bool reflow) {
    if (reflow && columns != columns_) return this->reflow(columns, lines, positions);
    const int shift = resize_rows(columns, lines, positions.empty() ? 0 : positions[0].line);
    for (GridPosition& p : positions) {
        p.line = std::clamp(p.line + shift, 0, lines - 1);
        p.column = std::min<std::uint16_t>(p.column, columns - 1);
        p.pending_wrap = false;
    }
}

int Grid::resize_rows(std::uint16_t columns, std::uint16_t lines, int keep_line) {
    normalize();
    if (columns < columns_) {
        for (Row& r : ring_) r.truncate(columns);
    }
    columns_ = columns;
    int shift = 0;
    if (lines < lines_) {
        // Keep the line `keep_line` on screen by moving lines above it into the history, then
        // drop the lines left below the new bottom.
        const int required = std::max(0, keep_line + 1 - lines);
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

namespace {

bool is_plain_blank(const Cell& c) { return c.ch == U' ' && c.style == 0 && c.flags == 0; }

// A cell of a line of text with the style it had in its row.
struct TextCell {
    Cell cell;
    Style style;
};

} // namespace

void Grid::reflow(std::uint16_t columns, std::uint16_t lines, std::span<GridPosition> positions) {
    normalize();
    const std::size_t old_columns = columns_;
    const std::size_t width = columns;
    const std::size_t visible_top = ring_.size() - lines_;

    // The text ends at the last row that holds something or a position; the blank rows below it
    // are the screen's unused bottom, made again for the new size.
    std::size_t end = 0;
    for (std::size_t r = ring_.size(); r > 0 && end == 0; --r)
        if (!ring_[r - 1].is_blank()) end = r;
    std::vector<std::size_t> old_rows(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        old_rows[k] = visible_top + static_cast<std::size_t>(std::clamp(positions[k].line, 0, lines_ - 1));
        end = std::max(end, old_rows[k] + 1);
    }

    std::vector<Row> rows;
    std::vector<GridPosition> placed(positions.size());
    std::size_t new_top = 0; // the new row of the old screen's first line
    for (std::size_t first = 0; first < end;) {
        // One line of text: the rows it wrapped over at the old width, as one run of cells.
        std::size_t last = first;
        while (last + 1 < end && ring_[last].wrapped) ++last;
        std::vector<TextCell> text;
        std::vector<std::size_t> row_start;
        for (std::size_t r = first; r <= last; ++r) {
            const Row& row = ring_[r];
            row_start.push_back(text.size());
            std::size_t count = r < last ? old_columns : row.size();
            // A blank left at the edge for a wide character that went on is no text, nor are
            // the blanks after the end of the line.
            if (r < last && count > 0 && (row.cell(count - 1).flags & flags::LEADING_WIDE_CHAR_SPACER))
                --count;
            if (r == last)
                while (count > 0 && is_plain_blank(row.cell(count - 1))) --count;
            for (std::size_t c = 0; c < count; ++c) text.push_back({row.cell(c), row.style_of(c)});
        }

        // The same cells at the new width; `at[i]` is where text cell i went.
        const std::size_t line_first = rows.size();
        rows.emplace_back();
        std::size_t x = 0;
        const auto here = [&](std::size_t column, bool pending = false) {
            return GridPosition{static_cast<int>(rows.size() - 1), static_cast<std::uint16_t>(column), pending};
        };
        const auto next_row = [&] {
            rows.back().wrapped = true;
            rows.emplace_back();
            x = 0;
        };
        std::vector<GridPosition> at(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Cell& cell = text[i].cell;
            if (cell.flags & flags::WIDE_CHAR_SPACER) {
                at[i] = here(x - 1);
                continue;
            }
            // A wide character on a screen one cell wide (which prints none) stays a blank.
            const bool wide = (cell.flags & flags::WIDE_CHAR) && width >= 2;
            const std::size_t cells = wide ? 2 : 1;
            if (x + cells > width) {
                if (wide && x < width) {
                    // No room for both halves: a marked blank, and the character goes on.
                    Row& row = rows.back();
                    row.cells_up_to(x + 1, width)[x] =
                        Cell{U' ', row.intern(text[i].style), flags::LEADING_WIDE_CHAR_SPACER};
                }
                next_row();
            }
            Row& row = rows.back();
            at[i] = here(x);
            const std::uint16_t style = row.intern(text[i].style);
            Cell* out = row.cells_up_to(x + cells, width);
            if (wide) {
                out[x] = Cell{cell.ch, style, flags::WIDE_CHAR};
                out[x + 1] = Cell{U' ', style, flags::WIDE_CHAR_SPACER};
            } else {
                out[x] = Cell{(cell.flags & flags::WIDE_CHAR) ? U' ' : cell.ch, style, 0};
            }
            x += cells;
        }

        // Positions go with the cell they were at, or as far past the end of the text as they
        // were (the blank after a prompt).
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if (old_rows[k] < first || old_rows[k] > last) continue;
            const std::size_t offset = row_start[old_rows[k] - first] + positions[k].column +
                                       (positions[k].pending_wrap ? 1 : 0);
            if (offset < text.size()) {
                placed[k] = at[offset];
                continue;
            }
            std::size_t column = x + (offset - text.size());
            while (column > width) {
                next_row();
                column -= width;
            }
            placed[k] = column == width ? here(width - 1, true) : here(column);
        }
        if (first <= visible_top && visible_top <= last) {
            const std::size_t start = row_start[visible_top - first];
            new_top = start < text.size() ? static_cast<std::size_t>(at[start].line)
                      : visible_top == first ? line_first
                                             : rows.size() - 1;
        }
        first = last + 1;
    }
    if (end <= visible_top) new_top = rows.size();

    // A screen whose text reached its bottom keeps the text's end at the bottom, taking lines
    // from the history or giving them to it; one with blank lines below the text starts where it
    // did. Either way the first position stays on it, and text below that is shown first.
    const bool full = end == ring_.size();
    std::size_t top = full ? (rows.size() > lines ? rows.size() - lines : 0) : new_top;
    if (!positions.empty()) {
        const std::size_t keep = static_cast<std::size_t>(placed[0].line);
        if (keep >= top + lines) top = keep + 1 - lines;
        if (keep < top) top = keep;
        if (rows.size() > top + lines) top = std::min(keep, rows.size() - lines);
    }
    rows.resize(top + lines);
    ring_ = std::move(rows);
    start_ = 0;
    columns_ = columns;
    lines_ = lines;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const int line = placed[k].line - static_cast<int>(top);
        positions[k].line = std::clamp(line, 0, lines - 1);
        positions[k].column = std::min<std::uint16_t>(placed[k].column, columns - 1);
        positions[k].pending_wrap = line == positions[k].line && placed[k].pending_wrap;
    }
    trim_history();
}

} // namespace nubex::terminal
