/*
 * Turns a row of UTF-8 text into coloured glyph runs and answers questions about its x positions.
 * The constructor does the expensive work in order: build the displayed text and both offset maps,
 * lay it out without colours, then cut the glyphs into coloured pieces. Drawing replays those
 * pieces, while the two position lookups go through the maps and the kept layout. Offsets given to
 * or returned from the lookups are bytes of the original text, even where the displayed text is
 * longer.
 */
#include "editor/shaped_line.h"

#include "core/bidi.h"
#include "core/drawn_line.h"
#include "core/utf8.h"
#include "editor/editor_colors.h"
#include "framework/strings.h"
#include "kit/code_shaping.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <tuple>

namespace nubex::editor {

namespace {

// Smaller pieces cull more tightly at the edges of the view but cost more draw calls.
constexpr qsizetype GLYPHS_PER_PIECE = 48;

} // namespace

ShapedLine::ShapedLine(std::string text, const QFont& font, const QColor& base,
                       const std::vector<ColorRun>& runs, const QColor& marks,
                       std::uint64_t hidden_chars, const QColor& note)
    : text_(std::move(text)) {
    // The laid-out text and both maps in one pass over the UTF-8 bytes.
    QString shown;
    std::vector<std::pair<int, int>> mark_units; // [start, end) of each mark
    // For "aé😀" (7 bytes) this map becomes 0,1,1,2,2,2,2,4 and the reverse one 0,1,3,3,7. Both end
    // with an extra entry, so the end of the text is a valid position.
    utf16_of_byte_.assign(text_.size() + 1, 0);
    byte_of_utf16_.reserve(text_.size() + 1);
    const std::string_view bytes(text_);
    std::size_t copied = 0; // bytes before this were added to `shown`
    int u = 0;
    for (std::size_t i = 0; i < text_.size();) {
        const auto lead = static_cast<unsigned char>(text_[i]);
        // The length comes from the lead byte alone, so the text is expected to be valid UTF-8.
        // Four-byte characters take a surrogate pair, hence two units.
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        int units = n == 4 ? 2 : 1;
        std::size_t len = 0;
        // Bidirectional controls encode with one of these two lead bytes, so other characters skip
        // the decoding.
        const char32_t c = lead == 0xD8 || lead == 0xE2 ? utf8::decode(bytes, i, len) : 0;
        if (utf8::is_bidi_control(c)) {
            shown += fw::to_qstring(bytes.substr(copied, i - copied));
            const QString mark = fw::to_qstring(utf8::code_point_mark(c));
            shown += mark;
            copied = i + n;
            units = static_cast<int>(mark.size());
            mark_units.emplace_back(u, u + units);
        }
        for (std::size_t k = 0; k < n && i + k < text_.size(); ++k)
            utf16_of_byte_[i + k] = u;
        for (int k = 0; k < units; ++k)
            byte_of_utf16_.push_back(i);
        u += units;
        i += n;
    }
    // The clamp matters because substr throws when its start lies past the end.
    shown += fw::to_qstring(bytes.substr(std::min(copied, bytes.size())));
    utf16_of_byte_[text_.size()] = u;
    byte_of_utf16_.push_back(text_.size());
    // The note of a cut line: every unit of it stands for the end of the text.
    if (hidden_chars > 0) {
        const QString note = fw::to_qstring(drawn_line::cut_note(hidden_chars));
        shown += note;
        byte_of_utf16_.insert(byte_of_utf16_.end(), static_cast<std::size_t>(note.size()),
                              text_.size());
    }

    layout_.setText(shown);
    layout_.setFont(font);
    // The code font shapes nothing; writing that is only read shaped is shaped all the same.
    layout_.setFormats(kit::shaped_script_formats(shown));
    // The line is queried after endLayout, which would otherwise discard the layout data.
    layout_.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
    layout_.setTextOption(option);
    // Colours in UTF-16 ranges; the layout itself is shaped once without them.
    std::vector<std::tuple<int, int, QColor>> colored;
    std::size_t at = 0;
    // Splits a byte range around the marks inside it: units 0 to 12 with a mark at 1 to 9 give 0-1
    // in the colour, 1-9 in `marks`, 9-12 in the colour. Since `a` only moves forward,
    // `mark_units` must stay ascending.
    auto add = [&](std::size_t from, std::size_t to, const QColor& color) {
        if (to <= from) return;
        int a = utf16_of_byte_[std::min(from, text_.size())];
        const int b = utf16_of_byte_[std::min(to, text_.size())];
        // Marks take their own colour.
        for (const auto& [m0, m1] : mark_units) {
            if (m1 <= a || m0 >= b || !marks.isValid()) continue;
            if (m0 > a) colored.emplace_back(a, m0 - a, color);
            colored.emplace_back(m0, m1 - m0, marks);
            a = m1;
        }
        if (b > a) colored.emplace_back(a, b - a, color);
    };
    for (const auto& r : runs) {
        add(at, r.start, base);
        add(r.start, r.end, r.color);
        at = std::max(at, r.end);
    }
    add(at, text_.size(), base);
    if (hidden_chars > 0)
        colored.emplace_back(u, static_cast<int>(shown.size()) - u, note.isValid() ? note : base);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) line.setLineWidth(1e7);
    layout_.endLayout();
    const QFontMetricsF metrics(font);
    // Glyph positions are origins, not ink edges, so extents are widened by the widest character
    // to avoid culling a partly visible glyph.
    const float slack = static_cast<float>(metrics.maxWidth());
    for (const auto& [from, length, color] : colored) {
        for (const QGlyphRun& run : layout_.glyphRuns(from, length)) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            // A run of 100 glyphs becomes pieces of 48, 48 and 4.
            for (qsizetype at = 0; at < indexes.size(); at += GLYPHS_PER_PIECE) {
                const qsizetype n = std::min<qsizetype>(GLYPHS_PER_PIECE, indexes.size() - at);
                Piece piece{color, run, static_cast<float>(positions[at].x()) - slack,
                            static_cast<float>(positions[at + n - 1].x()) + slack};
                piece.run.setGlyphIndexes(indexes.mid(at, n));
                piece.run.setPositions(positions.mid(at, n));
                glyphs_.push_back(std::move(piece));
            }
        }
    }
    height_ = static_cast<float>(metrics.height());
    width_ = line.isValid() ? static_cast<float>(line.naturalTextWidth()) : 0.0f;
}

float ShapedLine::x_at_byte(std::size_t byte) const {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid()) return 0;
    return static_cast<float>(line.cursorToX(utf16_of_byte_[std::min(byte, text_.size())]));
}

std::size_t ShapedLine::byte_at_x(float x) const {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid()) return 0;
    // Positions within the cut note map to the end of the text, and those inside a mark to the
    // start of its control.
    const int u = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    return byte_of_utf16_[static_cast<std::size_t>(
        std::clamp(u, 0, static_cast<int>(byte_of_utf16_.size()) - 1))];
}

void ShapedLine::draw(QPainter& painter, const QPointF& origin, float line_height, float left,
                      float right, const QColor* backdrop) const {
    // A row 24 high with text 18 high starts 3 lower.
    const QPointF at(origin.x(), origin.y() + (line_height - height_) / 2.0f);
    for (const Piece& p : glyphs_) {
        if (p.right < left || p.left > right) continue;
        painter.setPen(backdrop ? readable_on(p.color, *backdrop) : p.color);
        painter.drawGlyphRun(at, p.run);
    }
}

} // namespace nubex::editor
