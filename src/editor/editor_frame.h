#pragma once

// One frame of one pane, computed before painting: the visible rows with their shaped text and
// every decoration (backgrounds, borders, emphasis, guides, selections, caret) as rectangles in
// the pane's pixels. Only visible rows are shaped; shaped rows are kept in the editor's caches.

#include "editor/core/emphasis.h"
#include "editor/core/view_metrics.h"
#include "editor/editor_types.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::editor {

class Editor;
class ShapedLine;
using ShapedLinePtr = std::shared_ptr<const ShapedLine>;

struct Quad {
    QRectF rect;
    QColor color;
};

struct FrameRow {
    std::uint64_t row = 0;
    DisplayRow display;
    std::string text;     // the row's plain text in this pane (empty for blank rows)
    ShapedLinePtr shaped; // none for rows without text
    bool blank = false;   // nothing to show in this pane of a split view
    // The changed words of the row and what they lie on: their text is drawn to read there.
    std::vector<QRectF> emphasis;
    QColor emphasis_backdrop;
    // The line's ending, drawn after its text, when the ending alone changed ("CRLF").
    std::string line_break;
};

// The changed parts of a row and their colour.
struct RowEmphasis {
    ByteRanges ranges;
    QColor color;
};

struct PaneFrame {
    EditorPane pane = EditorPane::Inline;
    float width = 0;
    float height = 0;
    float line_height = DEFAULT_LINE_HEIGHT;
    float scroll_row = 0;
    float x_offset = 0; // the horizontal scroll, 0 or negative
    RowRange rows;
    std::vector<FrameRow> visible;
    std::vector<Quad> backgrounds;
    std::vector<Quad> separators;
    std::vector<Quad> emphasis;
    std::vector<Quad> conflict_borders;
    std::vector<Quad> hunk_borders;
    std::vector<Quad> indent_guides;
    std::vector<Quad> selections;
    std::vector<Quad> change_bars;                   // the inline gutter only
    std::vector<std::pair<float, float>> hatch_runs; // top and bottom of runs of blank rows
    std::vector<std::pair<std::uint64_t, std::string>> numbers; // gutters only
    std::optional<QRectF> caret;
    float widest = 0;

    float row_top(std::uint64_t row) const {
        return line_height * (static_cast<float>(row) - scroll_row);
    }
    const FrameRow* find(std::uint64_t row) const;
};

struct FrameStyle {
    QFont font;
    QColor text;
    QColor muted;
    QColor marks; // the marks that bidirectional controls show as
    bool dark = false;
};

// The height of one row for the editor's font: about 1.43 times the font size.
float row_height_for(const QFont& font);

// The text element's frame: shapes what is missing, fills the caches, reports the metrics.
// `passive` is the old side of a split view: no caret, no selection, no viewport of its own.
PaneFrame build_text_frame(Editor& editor, EditorPane pane, float width, float height,
                           const FrameStyle& style, bool passive);

// The gutter's frame for the same rows: numbers, backgrounds, borders and change bars.
PaneFrame build_gutter_frame(Editor& editor, EditorPane pane, float width, float height,
                             const FrameStyle& style);

// The changed parts of a row: split panes pair a removed line with its added line; the inline
// view pairs the n-th removed and the n-th added row of a change block.
// The ending a changed row's line has ("LF", "CRLF", ...) when a change of the ending is all that
// tells it from the line it replaced or that replaced it; none otherwise.
std::optional<std::string> row_line_break_change(const Editor& editor, std::uint64_t row, EditorPane pane);
std::optional<RowEmphasis> row_emphasis(const Editor& editor, std::uint64_t row, EditorPane pane,
                                        bool dark);

// Where a point of the pane lies: row, column on the laid-out row and document position.
PointerHit hit_test(const PaneFrame& frame, const Editor& editor, float x, float y);
// A point left of the pane's text (x < 0), over its gutter: the row beside it, no position.
PointerHit gutter_hit(const PaneFrame& frame, const Editor& editor, float x, float y);

// The text of a row as a pane draws it, line breaks stripped: a long line only as far as it is
// drawn (drawn_line::MAX_CHARS characters).
std::string row_text_in_pane(const Editor& editor, const DisplayRow& row, EditorPane pane);
// How many characters of the row's line are left out of what the pane draws.
std::uint64_t row_hidden_chars(const Editor& editor, const DisplayRow& row, EditorPane pane);
std::string strip_line_breaks(std::string_view text);

} // namespace nubex::editor
