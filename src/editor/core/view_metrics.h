#pragma once

// The vertical scroll model of the editor: the scroll position counts display rows from the top
// (fractional), and the last row may be scrolled up to 3 rows (never more than the view holds
// minus one) above the bottom edge.

#include <cstdint>

namespace nubex::editor {

inline constexpr float DEFAULT_LINE_HEIGHT = 20.0f;
inline constexpr float DEFAULT_CHAR_WIDTH = 7.8f;

// A measurement not reported yet (not above 0) counts as the default.
inline float effective_line_height(float h) {
    return h > 0 ? h : DEFAULT_LINE_HEIGHT;
}
inline float effective_char_width(float w) {
    return w > 0 ? w : DEFAULT_CHAR_WIDTH;
}

// Rows the viewport holds, at least 1.
float rows_in_view(float viewport_height, float line_height);
// The overscroll and autoscroll margin: min(max(rows - 1, 0), 3).
float scroll_margin(float rows_in_view);
// The largest scroll position for `row_count` rows.
float max_scroll_row(std::uint64_t row_count, float rows_in_view);
// `scroll_row` clamped to [0, max]; 0 without rows.
float clamp_scroll_row(float scroll_row, std::uint64_t row_count, float rows_in_view);

// The rows a frame draws: [first, end).
struct RowRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    bool operator==(const RowRange&) const = default;
};
RowRange visible_rows(std::uint64_t row_count, float line_height, float viewport_height,
                      float scroll_row);

// The scroll position that shows `row` `margin` rows below the top edge, within the limits.
float scroll_row_showing(std::uint64_t row, std::uint64_t row_count, float rows_in_view);
// The scroll position that centres `row`, within the limits.
float scroll_row_centring(std::uint64_t row, std::uint64_t row_count, float rows_in_view);

} // namespace nubex::editor
