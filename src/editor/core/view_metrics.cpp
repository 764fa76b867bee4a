/*
 * Turns viewport size, line height and row count into scroll limits, scroll targets and the range
 * of rows to draw. Clamping, showing and centring share the upper limit from max_scroll_row, so
 * they agree on the bottom position. The functions keep no state.
 */
#include "editor/core/view_metrics.h"

#include <algorithm>
#include <cmath>

namespace nubex::editor {

float rows_in_view(float viewport_height, float line_height) {
    // The negated test also catches a NaN height, which a plain "<= 0" would let through.
    if (!(line_height > 0)) return 1.0f;
    return std::max(viewport_height / line_height, 1.0f);
}

float scroll_margin(float rows) {
    return std::min(std::max(rows - 1.0f, 0.0f), 3.0f);
}

float max_scroll_row(std::uint64_t row_count, float rows) {
    // With 100 rows and 20 in view the limit is 100 - 20 + 3 = 83; 10 rows give -7, raised to 0.
    return std::max(static_cast<float>(row_count) - rows + scroll_margin(rows), 0.0f);
}

float clamp_scroll_row(float scroll_row, std::uint64_t row_count, float rows) {
    if (row_count == 0) return 0.0f;
    return std::min(std::max(scroll_row, 0.0f), max_scroll_row(row_count, rows));
}

RowRange visible_rows(std::uint64_t row_count, float line_height, float viewport_height,
                      float scroll_row) {
    if (row_count == 0) return {};
    const float r = line_height > 0 ? viewport_height / line_height : 1.0f;
    const float v = line_height > 0 ? std::max(r, 1.0f) : 1.0f;
    const float s = std::min(std::max(scroll_row, 0.0f), max_scroll_row(row_count, v));
    const auto first =
        std::min<std::uint64_t>(row_count - 1, static_cast<std::uint64_t>(std::floor(s)));
    // A fractional position cuts a row at both edges: with 600 / 20 = 30 rows at position 10.5,
    // rows [10, 41) are drawn, one more than fit.
    const std::uint64_t extra = s - std::floor(s) > 0.001f ? 1 : 0;
    const auto shown = static_cast<std::uint64_t>(std::max(std::ceil(r), 1.0f));
    return {first, std::min(row_count, first + shown + extra)};
}

float scroll_row_showing(std::uint64_t row, std::uint64_t row_count, float rows) {
    const float margin = scroll_margin(rows);
    return std::min(std::max(static_cast<float>(row) - margin, 0.0f),
                    max_scroll_row(row_count, rows));
}

float scroll_row_centring(std::uint64_t row, std::uint64_t row_count, float rows) {
    if (row_count == 0) return 0.0f;
    // Row 50 in a view of 21 rows gives 50 - 10 = 40, leaving ten rows on either side.
    const float half = std::max((rows - 1.0f) / 2.0f, 0.0f);
    return std::min(std::max(static_cast<float>(row) - half, 0.0f),
                    max_scroll_row(row_count, rows));
}

} // namespace nubex::editor
