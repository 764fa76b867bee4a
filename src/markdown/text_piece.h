#pragma once

// Building the viewer's text elements: a flattened text with its runs becomes a laid-out
// QTextLayout with fonts, colours, links, inline-code backgrounds and indentation marks.

#include "markdown/block_layout.h"
#include "markdown/style_runs.h"

#include <QColor>
#include <QFont>

namespace nubex::markdown {

struct TextStyle {
    QFont font;
    QColor color;
    qreal line_height = 0; // at least the font's own height
    bool wrap = true;      // false: one line per "\n", however long
    Qt::Alignment align = Qt::AlignLeft;
    bool code_backgrounds = false;   // rounded boxes behind inline code
    bool indentation_guides = false; // dots on leading spaces
    bool tab_arrows = false;         // with the dots, arrows on leading tabs (code previews)
    bool interactive = true;
    bool selectable = true;
};

// `font` at `px` pixels (rounded) and `weight`.
QFont sized_font(QFont font, qreal px, int weight = QFont::Normal);

// The colour of links in the current theme.
QColor link_color(bool dark);

// Lays `text` out at `width` (the wrap width; with `wrap` off the lines are as long as they
// are). The piece's size is its widest line by its height; its origin is left at 0, 0.
TextPiece make_text_piece(const InlineText& text, const TextStyle& style, qreal width,
                          const LayoutEnv& env);

// The same for a text without runs.
TextPiece make_plain_piece(const std::string& text, const TextStyle& style, qreal width,
                           const LayoutEnv& env);

} // namespace nubex::markdown
