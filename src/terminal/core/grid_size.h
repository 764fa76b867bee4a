#pragma once

#include <cstdint>

namespace nubex::terminal {

// The terminal's size as the view measures it: columns, lines and one cell in whole pixels.
struct GridSize {
    std::uint16_t columns = 0;
    std::uint16_t lines = 0;
    std::uint16_t cell_width = 0;
    std::uint16_t cell_height = 0;
    bool operator==(const GridSize&) const = default;
};

// The same four numbers in the order the pseudo terminal takes them.
struct WindowSize {
    std::uint16_t lines = 0;
    std::uint16_t columns = 0;
    std::uint16_t cell_width = 0;
    std::uint16_t cell_height = 0;
    bool operator==(const WindowSize&) const = default;
};

inline WindowSize window_size(GridSize g) {
    return WindowSize{g.lines, g.columns, g.cell_width, g.cell_height};
}

} // namespace nubex::terminal
