// The grid element's measuring, row layouts and painting, on crafted snapshots.
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "terminal/grid_paint.h"
#include "terminal/row_layout.h"

namespace nubex::terminal {
namespace {

TerminalSnapshot blank(std::uint32_t rows, std::uint32_t columns) {
    TerminalSnapshot s;
    s.rows = rows;
    s.columns = columns;
    s.cursor_shape = CursorShape::None;
    return s;
}

SnapshotCell& put(TerminalSnapshot& s, std::uint32_t line, std::uint32_t column, char32_t ch,
                  std::uint16_t f = 0) {
    SnapshotCell c;
    c.line = line;
    c.column = column;
    c.ch = ch;
    c.flags = f;
    s.cells.push_back(c);
    return s.cells.back();
}

// A palette with plain, easily told apart special colours.
TerminalPalette test_palette() {
    TerminalPalette p = terminal_palette();
    p.background = rgb_to_hsla({0, 0, 0});
    p.foreground = rgb_to_hsla({255, 255, 255});
    p.cursor = rgb_to_hsla({0, 0, 255});
    p.selection = rgb_to_hsla({0, 255, 0});
    return p;
}

TEST(GridSize, FitsWholeCellsWithAMinimumOfTwelveByFour) {
    const CellMetrics cell{8, 16};
    EXPECT_EQ(grid_size_for(800, 400, cell), (GridSize{100, 25, 8, 16}));
    EXPECT_EQ(grid_size_for(50, 400, cell), (GridSize{12, 25, 8, 16}));
    EXPECT_EQ(grid_size_for(800, 0, cell), (GridSize{100, 4, 8, 16}));
    EXPECT_EQ(grid_size_for(-5, 17, cell), (GridSize{12, 4, 8, 16}));
    // A width of exactly n cells gives n, also where division rounds below.
    EXPECT_EQ(grid_size_for(7 * 9.1, 16 * 33, CellMetrics{9, 16}).columns, 12);
    EXPECT_EQ(grid_size_for(0.7 * 1000, 400, CellMetrics{7, 16}).columns, 100);
}

TEST(CellMetrics, RoundTheLineHeightAndTakeTheWidthOfM) {
    const QFont font = grid_font();
    EXPECT_EQ(measure_cells(font, 16.5).cell_height, 17);
    EXPECT_EQ(measure_cells(font, 16.4).cell_height, 16);
    EXPECT_EQ(measure_cells(font, 0.2).cell_height, 1);
    const CellMetrics m = measure_cells(font, 18);
    EXPECT_GE(m.cell_width, 1);
    EXPECT_LE(m.cell_width, font.pixelSize());
}

struct FormatRun {
    int start;
    int length;
    QTextCharFormat format;
};

std::vector<FormatRun> runs_of(const RowLayout& row) {
    std::vector<FormatRun> out;
    for (const auto& r : row.text.formats()) out.push_back({r.start, r.length, r.format});
    return out;
}

TEST(RowLayouts, ResolveInverseDimLinksAndUnderlinesIntoRuns) {
    const TerminalPalette palette = test_palette();
    TerminalSnapshot s = blank(1, 8);
    put(s, 0, 0, U'a', flags::INVERSE);                            // default colours swapped
    put(s, 0, 1, U'b', flags::INVERSE).fg = DEFAULT_BACKGROUND;   // swapped back onto the background
    put(s, 0, 2, U'c', flags::INVERSE | flags::DIM).bg = Color::rgb({200, 0, 0});
    put(s, 0, 3, U'd').hyperlink = std::make_shared<const std::string>("https://x");
    SnapshotCell& colored = put(s, 0, 4, U'e', flags::UNDERLINE);
    colored.underline_color = Color::rgb({0, 0, 200});
    put(s, 0, 5, U'f', flags::UNDERCURL);
    put(s, 0, 6, U'g', flags::HIDDEN | flags::STRIKEOUT).fg = Color::rgb({0, 200, 0});
    put(s, 0, 7, U'h', flags::UNDERCURL | flags::WIDE_CHAR);

    RowLayoutCache cache;
    const RowLayouts rows = cache.layout(s, palette, grid_font(), 18);
    ASSERT_EQ(rows.size(), 1u);
    const RowLayout& row = *rows[0];
    EXPECT_EQ(row.text.text(), QStringLiteral("abcdef h"));

    // Backgrounds: the inverse default cell shows the foreground; the swapped-back one nothing.
    ASSERT_EQ(row.backgrounds.size(), 2u);
    EXPECT_EQ(row.backgrounds[0].first, 0);
    EXPECT_EQ(row.backgrounds[0].last, 0);
    EXPECT_EQ(row.backgrounds[0].color, QColor(255, 255, 255));
    EXPECT_EQ(row.backgrounds[1].first, 2);
    EXPECT_EQ(row.backgrounds[1].color, QColor(255, 255, 255));

    const std::vector<FormatRun> runs = runs_of(row);
    // a | b | c | d | e | f | g | h: h differs from f only in the wide flag, so they would share
    // a run were they neighbours; g breaks it.
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[0].format.foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(runs[1].format.foreground().color(), QColor(0, 0, 0));
    // Inverse and dim: the former background at 72 % of its alpha.
    EXPECT_EQ(runs[2].format.foreground().color().rgb(), QColor(200, 0, 0).rgb());
    EXPECT_NEAR(runs[2].format.foreground().color().alphaF(), 0.72, 0.01);
    // A link is underlined in its text colour; an underline colour wins; undercurl is wavy.
    EXPECT_EQ(runs[3].format.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(runs[3].format.underlineColor(), QColor(255, 255, 255));
    EXPECT_EQ(runs[4].format.underlineColor(), QColor(0, 0, 200));
    EXPECT_EQ(runs[5].format.underlineStyle(), QTextCharFormat::WaveUnderline);
    // A hidden cell is a space that keeps its colour and strike-through.
    EXPECT_EQ(runs[6].format.foreground().color(), QColor(0, 200, 0));
    EXPECT_TRUE(runs[6].format.fontStrikeOut());
}

TEST(RowLayouts, NeighboursThatDifferOnlyInWidthOrHidingShareARunButNotInWaviness) {
    const TerminalPalette palette = test_palette();
    TerminalSnapshot s = blank(2, 4);
    put(s, 0, 0, U'a', flags::UNDERLINE);
    put(s, 0, 1, U'b', flags::UNDERCURL);
    put(s, 1, 0, U'a');
    put(s, 1, 1, U'b', flags::HIDDEN);
    put(s, 1, 2, U'c', flags::WIDE_CHAR);
    RowLayoutCache cache;
    const RowLayouts rows = cache.layout(s, palette, grid_font(), 18);
    EXPECT_EQ(runs_of(*rows[0]).size(), 3u); // single, wavy, then the plain rest
    EXPECT_EQ(runs_of(*rows[1]).size(), 1u);
}

TEST(RowLayouts, UnchangedRowsAreReusedAcrossFramesWhereverTheyMove) {
    const TerminalPalette palette = test_palette();
    TerminalSnapshot s = blank(3, 5);
    put(s, 0, 0, U'x');
    put(s, 1, 0, U'y');
    RowLayoutCache cache;
    const RowLayouts first = cache.layout(s, palette, grid_font(), 18);
    for (auto& c : s.cells) ++c.line; // everything scrolled down one row
    const RowLayouts second = cache.layout(s, palette, grid_font(), 18);
    EXPECT_EQ(second[1].get(), first[0].get());
    EXPECT_EQ(second[2].get(), first[1].get());
    EXPECT_NE(second[0].get(), first[0].get());
}

TEST(RowLayouts, MapPositionsToTheCellWhoseTextIsNearest) {
    TerminalSnapshot s = blank(1, 6);
    for (std::uint32_t c = 0; c < 6; ++c) put(s, 0, c, U'a' + c);
    RowLayoutCache cache;
    const RowLayouts rows = cache.layout(s, test_palette(), grid_font(), 18);
    const RowLayout& r = *rows[0];
    EXPECT_EQ(r.column_at(-10), 0u);
    EXPECT_EQ(r.column_at(r.x(3) + 1), 3u);
    EXPECT_EQ(r.column_at(r.x(6) + 500), 5u);
    EXPECT_LT(r.x(0), r.x(1));
}

// Paints and reports the colour at the middle of a cell.
class PaintedGrid {
public:
    PaintedGrid(const TerminalSnapshot& s, std::optional<SelectionRange> selection, bool focused)
        : palette_(test_palette()), rows_(cache_.layout(s, palette_, grid_font(), 18)),
          image_(static_cast<int>(rows_[0]->x(s.columns)) + 10, static_cast<int>(s.rows) * 18,
                 QImage::Format_ARGB32) {
        QPainter painter(&image_);
        paint_grid(painter, QRectF(image_.rect()), GridPaint{s, rows_, selection, palette_, 18, focused});
    }
    QColor at(std::uint32_t line, std::uint32_t column, double dy = 9) const {
        const RowLayout& r = *rows_[line];
        const double x = (r.x(column) + r.x(column + 1)) / 2;
        return image_.pixelColor(static_cast<int>(x), static_cast<int>(line * 18 + dy));
    }
    const QImage& image() const { return image_; }

private:
    TerminalPalette palette_;
    RowLayoutCache cache_;
    RowLayouts rows_;
    QImage image_;
};

TEST(GridPaint, HighlightsASelectionGivenBackwardsFromItsStartToItsEnd) {
    const TerminalSnapshot s = blank(3, 8);
    const PaintedGrid grid(s, SelectionRange{2, 5, 0, 3}, true);
    const QColor selected(0, 255, 0);
    const QColor none(0, 0, 0);
    EXPECT_EQ(grid.at(0, 2), none);
    EXPECT_EQ(grid.at(0, 3), selected);
    EXPECT_EQ(grid.at(0, 7), selected);
    EXPECT_EQ(grid.at(1, 0), selected);
    EXPECT_EQ(grid.at(2, 5), selected);
    EXPECT_EQ(grid.at(2, 6), none);

    // An end column past the grid highlights nothing on the end line.
    const PaintedGrid past(s, SelectionRange{0, 0, 1, 8}, true);
    EXPECT_EQ(past.at(0, 4), selected);
    EXPECT_EQ(past.at(1, 0), none);
}

TEST(GridPaint, DrawsTheCursorByShapeAndHollowWhenUnfocused) {
    TerminalSnapshot s = blank(2, 6);
    put(s, 0, 2, U'\u65e5', flags::WIDE_CHAR);
    s.cursor_line = 0;
    s.cursor_column = 2;
    s.cursor_shape = CursorShape::Block;
    const QColor none(0, 0, 0);
    {
        const PaintedGrid focused(s, std::nullopt, true);
        // A block over a wide character covers both its cells, in the cursor colour at 35 %.
        EXPECT_NEAR(focused.at(0, 3).blueF(), 0.35, 0.02);
        EXPECT_EQ(focused.at(0, 4), none);
    }
    {
        const PaintedGrid unfocused(s, std::nullopt, false);
        EXPECT_EQ(unfocused.at(0, 3), none);                 // hollow inside
        EXPECT_EQ(unfocused.at(0, 3, 0), QColor(0, 0, 255)); // its top edge
    }
    s.cursor_shape = CursorShape::Hidden;
    const PaintedGrid hidden(s, std::nullopt, false);
    EXPECT_EQ(hidden.at(0, 3, 0), none);
}

} // namespace
} // namespace nubex::terminal
