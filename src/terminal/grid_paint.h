#pragma once

// Painting the terminal grid: background, cell backgrounds, selection, text and cursor, from the
// snapshot and its row layouts. Pure drawing, so any paint device will do.
#include <optional>

#include "terminal/core/colors.h"
#include "terminal/core/selection.h"
#include "terminal/core/snapshot.h"
#include "terminal/row_layout.h"

class QPainter;
class QRectF;

namespace nubex::terminal {

struct GridPaint {
    const TerminalSnapshot& snapshot;
    const RowLayouts& rows;
    std::optional<SelectionRange> selection;
    const TerminalPalette& palette;
    int cell_height = 16;
    bool focused = false;
};

void paint_grid(QPainter& painter, const QRectF& bounds, const GridPaint& grid);

} // namespace nubex::terminal
