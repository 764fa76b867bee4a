/*
 * Checks the scroll arithmetic of a view of equally high rows: the furthest scroll position, the
 * range of rows to draw, and the positions that centre or show a row.
 */
#include "editor/core/view_metrics.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

TEST(ViewMetrics, TheLastRowMayScrollUpToThreeRowsAboveTheBottom) {
    // 200 / 20 gives 10 rows, so the last page starts at 90 and three more rows make 93.
    EXPECT_FLOAT_EQ(max_scroll_row(100, rows_in_view(200, 20)), 93.0f);
    EXPECT_FLOAT_EQ(max_scroll_row(100, rows_in_view(40, 20)), 99.0f); // 2 rows: 1 row over
    EXPECT_FLOAT_EQ(max_scroll_row(100, rows_in_view(20, 20)), 99.0f); // 1 row: none
    // A row height of zero gives one row instead of a division by zero.
    EXPECT_FLOAT_EQ(rows_in_view(100, 0), 1.0f);
}

TEST(ViewMetrics, VisibleRowsCoverTheViewportAndAPartialRow) {
    EXPECT_EQ(visible_rows(0, 20, 200, 5), (RowRange{0, 0}));
    EXPECT_EQ(visible_rows(100, 20, 200, 0), (RowRange{0, 10}));
    // The view spans 4.5 to 14.5, so both cut rows count and the end, which is exclusive, is 15.
    EXPECT_EQ(visible_rows(100, 20, 200, 4.5f), (RowRange{4, 15}));
    EXPECT_EQ(visible_rows(100, 20, 200, 500), (RowRange{93, 100})); // clamped for the frame
    EXPECT_EQ(visible_rows(100, 20, 200, -3), (RowRange{0, 10}));
}

TEST(ViewMetrics, CentringAndShowingStayWithinTheLimits) {
    const float v = rows_in_view(200, 20); // 10 rows
    // The row's middle, 50.5, less half the view gives 45.5. For row 199 the result 194.5 is cut
    // to the limit, 193.
    EXPECT_FLOAT_EQ(scroll_row_centring(50, 200, v), 45.5f);
    EXPECT_FLOAT_EQ(scroll_row_centring(2, 200, v), 0.0f);
    EXPECT_FLOAT_EQ(scroll_row_centring(199, 200, v), 193.0f);
    EXPECT_FLOAT_EQ(scroll_row_showing(50, 200, v), 47.0f);
    EXPECT_FLOAT_EQ(scroll_row_showing(1, 200, v), 0.0f);
}

} // namespace
} // namespace nubex::editor
