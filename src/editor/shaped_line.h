#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QPointF;

namespace nubex::editor {

// A byte range of a row's text painted in one colour.
struct ColorRun {
    std::size_t start = 0;
    std::size_t end = 0;
    QColor color;
};

// One row's text shaped once and kept between frames: the layout, its width, and the map between
// the UTF-8 byte offsets the editor counts in and the UTF-16 positions of the layout. Code is laid
// out left to right in the order it is stored: each bidirectional control shows as its mark
// (\u{202E}) in `marks`, and no control reorders what follows it.
class ShapedLine {
  public:
    // `runs` are sorted, disjoint and within the text; gaps take `base`. A line cut where it is
    // drawn passes the number of its characters left out: a note saying so follows the text in
    // `note` (byte offsets past the text stand for the text's end).
    ShapedLine(std::string text, const QFont& font, const QColor& base,
               const std::vector<ColorRun>& runs, const QColor& marks = QColor(),
               std::uint64_t hidden_chars = 0, const QColor& note = QColor());

    const std::string& text() const { return text_; }
    float width() const { return width_; }
    // x of the character boundary at `byte` (moved back to a boundary, clamped to the text).
    float x_at_byte(std::size_t byte) const;
    // The byte offset of the character boundary closest to `x`.
    std::size_t byte_at_x(float x) const;
    // Draws the text with its top-left corner at `origin`; `line_height` centres it vertically.
    // Only glyphs between `left` and `right` (in the line's own x) are drawn.
    // With a `backdrop`, each colour is first made to read on it (changed words on their
    // emphasis).
    void draw(QPainter& painter, const QPointF& origin, float line_height, float left, float right,
              const QColor* backdrop = nullptr) const;

  private:
    std::string text_;
    QTextLayout layout_;
    // Between the bytes of the text and the UTF-16 units of the laid-out text, where each
    // control's mark takes the place of its bytes.
    std::vector<int> utf16_of_byte_; // per byte; continuation bytes take their character's start
    std::vector<std::size_t> byte_of_utf16_; // per UTF-16 unit; a mark's units give its control
    // The shaped glyphs by colour in pieces of a few dozen, each with its x extent, kept so a
    // repaint draws only the pieces in view.
    struct Piece {
        QColor color;
        QGlyphRun run;
        float left = 0;
        float right = 0;
    };
    std::vector<Piece> glyphs_;
    float width_ = 0;
    float height_ = 0;
};

} // namespace nubex::editor
