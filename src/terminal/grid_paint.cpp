/*
 * Draws one frame of the terminal in layers, back to front: the palette's background over the
 * whole area, then row by row the cell backgrounds, the selection and the text, and last the
 * cursor. Horizontal positions come from RowLayout::x, so the rectangles follow the shaped text;
 * vertical ones are the row number times the cell height. Nothing is kept between frames:
 * snapshot, layouts and palette come in by reference and must outlive the call.
 */
#include "terminal/grid_paint.h"

#include <algorithm>

#include <QPainter>
#include <QRectF>

namespace nubex::terminal {

namespace {

// Uses the same coordinates as the rows. A cursor line beyond the laid-out rows draws nothing; a
// column past the end is held to the row's end by RowLayout::x.
void paint_cursor(QPainter& painter, const QRectF& bounds, const GridPaint& grid) {
    const TerminalSnapshot& s = grid.snapshot;
    if (s.cursor_shape == CursorShape::None || s.cursor_shape == CursorShape::Hidden) return;
    if (s.cursor_line >= grid.rows.size()) return;
    const RowLayout& r = *grid.rows[s.cursor_line];
    const SnapshotCell* under = find_cell(s, s.cursor_line, s.cursor_column);
    const std::size_t width = under && (under->flags & flags::WIDE_CHAR) ? 2 : 1;
    const double left = bounds.left() + r.x(s.cursor_column);
    const double right = bounds.left() + r.x(s.cursor_column + width);
    const double top = bounds.top() + static_cast<double>(s.cursor_line) * grid.cell_height;
    const QRectF box(left, top, right - left, grid.cell_height);
    QColor color = to_qcolor(grid.palette.cursor);
    const auto hollow = [&] {
        painter.fillRect(QRectF(box.left(), box.top(), box.width(), 1), color);
        painter.fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 1), color);
        painter.fillRect(QRectF(box.left(), box.top(), 1, box.height()), color);
        painter.fillRect(QRectF(box.right() - 1, box.top(), 1, box.height()), color);
    };
    if (!grid.focused) return hollow();
    switch (s.cursor_shape) {
    case CursorShape::Block:
        // The block lies over text already drawn, so it has to be translucent for the character to
        // stay readable.
        color.setAlphaF(color.alphaF() * 0.35f);
        painter.fillRect(box, color);
        break;
    case CursorShape::Underline:
        painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), color);
        break;
    case CursorShape::Beam:
        painter.fillRect(QRectF(box.left(), box.top(), std::min(2.0, box.width()), box.height()), color);
        break;
    default:
        hollow();
        break;
    }
}

} // namespace

void paint_grid(QPainter& painter, const QRectF& bounds, const GridPaint& grid) {
    painter.fillRect(bounds, to_qcolor(grid.palette.background));
    const TerminalSnapshot& snapshot = grid.snapshot;
    if (snapshot.rows == 0 || snapshot.columns == 0 || grid.rows.empty()) return;
    const QColor selection_color = to_qcolor(grid.palette.selection);
    const int h = grid.cell_height;
    const double left = bounds.left();
    for (std::uint32_t line = 0; line < grid.rows.size(); ++line) {
        const RowLayout& r = *grid.rows[line];
        const double top = bounds.top() + static_cast<double>(line) * h;
        for (const auto& bg : r.backgrounds) {
            const double x0 = r.x(static_cast<std::size_t>(bg.first));
            // `last` is inclusive, so the right edge is the start of the next cell: cells 3 to 5
            // span x(3) to x(6).
            const double x1 = r.x(static_cast<std::size_t>(bg.last) + 1);
            painter.fillRect(QRectF(left + x0, top, x1 - x0, h), bg.color);
        }
        if (grid.selection) {
            const SelectionRange& sel = *grid.selection;
            GridPoint start{sel.start_line, sel.start_column};
            GridPoint end{sel.end_line, sel.end_column};
            if (end < start) std::swap(start, end);
            if (start.line <= line && line <= end.line) {
                const std::uint32_t c0 = line == start.line ? start.column : 0;
                const std::uint32_t c1 = line == end.line ? end.column : snapshot.columns - 1;
                if (c0 <= c1 && c1 < snapshot.columns) {
                    painter.fillRect(QRectF(left + r.x(c0), top, r.x(c1 + 1) - r.x(c0), h), selection_color);
                }
            }
        }
        r.text.draw(&painter, QPointF(left, top));
    }
    paint_cursor(painter, bounds, grid);
}

} // namespace nubex::terminal
