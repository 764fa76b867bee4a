/*
 * Turns a snapshot into one shaped text layout per row and answers where cells lie in it.
 * RowLayoutCache::layout sorts the cells into a grid, resolves each one to a Look and hashes
 * characters and looks; a known hash reuses the earlier row, another goes to build_row. The
 * finished RowLayout then maps cell to x and x to cell from the shaped text. Font, cell size and
 * grid size are computed here too, so that layout and sizing agree on them.
 */
#include "terminal/row_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QTextLine>

#include "kit/theme.h"

namespace nubex::terminal {

namespace {

using detail::Look;
constexpr std::uint16_t UNDERLINES = flags::ALL_UNDERLINES;

// Folds one value into a running hash. The result depends on the order of the calls, so the same
// cells in other columns give another hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// Resolves a cell to the colours and styles it is drawn with. A null cell counts as a blank in the
// default colours.
Look look_of(const SnapshotCell* cell, const TerminalPalette& palette, const ColorOverrides& overrides,
             QRgb background) {
    Look look;
    Hsla fg = terminal_color_to_hsla(palette, cell ? cell->fg : DEFAULT_FOREGROUND, overrides);
    Hsla bg = terminal_color_to_hsla(palette, cell ? cell->bg : DEFAULT_BACKGROUND, overrides);
    const std::uint16_t f = cell ? cell->flags : 0;
    // The swap comes before dimming, so DIM fades the colour the text is really drawn in.
    if (f & flags::INVERSE) std::swap(fg, bg);
    if (f & flags::DIM) fg.a *= 0.72f;
    look.fg = to_qcolor(fg).rgba();
    const QRgb bg_rgba = to_qcolor(bg).rgba();
    // A background equal to the grid's own is dropped, since the painter has already filled the
    // area with it.
    look.has_bg = bg_rgba != background;
    look.bg = look.has_bg ? bg_rgba : 0;
    // A hyperlink is underlined even without an underline flag. Without a colour of its own the
    // line takes the text colour, after the swap and the dimming.
    look.has_underline = (f & UNDERLINES) != 0 || (cell && cell->hyperlink);
    if (look.has_underline) {
        look.underline = cell && cell->underline_color
                             ? to_qcolor(terminal_color_to_hsla(palette, *cell->underline_color, overrides)).rgba()
                             : look.fg;
        look.wavy = (f & flags::UNDERCURL) != 0;
    }
    look.strike = (f & flags::STRIKEOUT) != 0;
    look.bold = (f & flags::BOLD) != 0;
    look.italic = (f & flags::ITALIC) != 0;
    return look;
}

// The hash is what identifies a cached row, so whatever changes the drawing of a cell must go into
// it, including new fields of Look. The background flag sits below the style bits: underlined and
// bold is 9, shifted to 18, and 19 with a background.
std::uint64_t hash_look(std::uint64_t h, const Look& l, char32_t ch) {
    h = mix(h, (static_cast<std::uint64_t>(ch) << 32) | l.fg);
    h = mix(h, (static_cast<std::uint64_t>(l.bg) << 32) | l.underline);
    return mix(h, (l.style_bits() << 1) | (l.has_bg ? 1u : 0u));
}

QTextCharFormat make_format(const Look& l) {
    QTextCharFormat format;
    format.setForeground(QColor::fromRgba(l.fg));
    if (l.bold) format.setFontWeight(700);
    if (l.italic) format.setFontItalic(true);
    if (l.has_underline) {
        format.setUnderlineStyle(l.wavy ? QTextCharFormat::WaveUnderline : QTextCharFormat::SingleUnderline);
        format.setUnderlineColor(QColor::fromRgba(l.underline));
    }
    // Qt draws the strike-through in the text colour, which is the colour it should have.
    if (l.strike) format.setFontStrikeOut(true);
    return format;
}

} // namespace

// The key leaves out the background, which is painted as rectangles and not by the text format.
// The reference stays valid while the map grows, until clear().
const QTextCharFormat& RowLayoutCache::format_of(const Look& look) {
    const FormatKey key{look.fg, look.has_underline ? look.underline : 0, look.style_bits()};
    auto found = formats_.find(key);
    if (found == formats_.end()) found = formats_.emplace(key, make_format(look)).first;
    return found->second;
}

// Needs one more offset than looks: the entry after the last cell is the text length, which closes
// the final run.
std::shared_ptr<const RowLayout> RowLayoutCache::build_row(const QString& text, std::vector<int> offsets,
                                                           const std::vector<Look>& looks,
                                                           const QFont& font, int cell_height) {
    auto row = std::make_shared<RowLayout>();
    row->offsets = std::move(offsets);
    QList<QTextLayout::FormatRange> ranges;
    // Merges neighbours of one look into a run, measured in UTF-16 units. With offsets 0, 1, 3, 4
    // and three equal looks the run starts at 0 and is 3 cells but 4 units long.
    for (std::size_t first = 0; first < looks.size();) {
        std::size_t end = first + 1;
        while (end < looks.size() && looks[end].same_run(looks[first])) ++end;
        const int start = row->offsets[first];
        ranges.append({start, row->offsets[end] - start, format_of(looks[first])});
        first = end;
    }
    // A second pass, because backgrounds merge on their colour alone: a change of text colour or
    // weight starts a new run but not a new rectangle.
    for (std::size_t first = 0; first < looks.size();) {
        std::size_t end = first + 1;
        if (looks[first].has_bg) {
            while (end < looks.size() && looks[end].has_bg && looks[end].bg == looks[first].bg) ++end;
            row->backgrounds.push_back({static_cast<int>(first), static_cast<int>(end - 1),
                                        QColor::fromRgba(looks[first].bg)});
        }
        first = end;
    }
    row->text.setText(text);
    row->text.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    row->text.setTextOption(option);
    row->text.setFormats(ranges);
    // Keeps the shaping results after endLayout, for repeated drawing and for the position queries
    // of RowLayout.
    row->text.setCacheEnabled(true);
    row->text.beginLayout();
    QTextLine line = row->text.createLine();
    row->text.endLayout();
    if (line.isValid()) line.setPosition(QPointF(0, (cell_height - line.height()) / 2));
    return row;
}

// QColor::fromHslF rejects components outside 0 to 1, hence the clamping.
QColor to_qcolor(const Hsla& c) {
    return QColor::fromHslF(std::clamp(c.h, 0.0f, 1.0f), std::clamp(c.s, 0.0f, 1.0f),
                            std::clamp(c.l, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f));
}

QFont grid_font() {
    QFont font = kit::theme().mono_font();
    // Latin text needs no shaping, and without it there are no ligatures.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

CellMetrics measure_cells(const QFont& font, double line_height_px) {
    const QFontMetricsF metrics(font);
    double width = metrics.inFont(QChar(u'm')) ? std::ceil(metrics.horizontalAdvance(QChar(u'm'))) : 8;
    double height = std::round(line_height_px);
    // The upper limit lets both sizes fit the 16-bit fields of GridSize.
    const auto limit = [](double v) { return static_cast<int>(v <= 1 ? 1 : std::min(v, 65535.0)); };
    return CellMetrics{limit(width), limit(height)};
}

GridSize grid_size_for(double width, double height, CellMetrics metrics) {
    const auto count = [](double extent, int cell, int minimum) {
        // The minimum is applied before dividing: 50 pixels with cells of 9 count as 108 and give
        // 12 columns, while 800 pixels give 88. A widget without a size yet gets the minimum.
        float q = static_cast<float>(std::max(extent > 0 ? extent : 0, double(minimum) * cell) / cell);
        // A size of exactly n cells must not become n - 1 by rounding.
        q = std::nextafter(q, std::numeric_limits<float>::infinity());
        return static_cast<std::uint16_t>(std::clamp<double>(std::floor(q), minimum, 65535));
    };
    return GridSize{count(width, metrics.cell_width, 12), count(height, metrics.cell_height, 4),
                    static_cast<std::uint16_t>(metrics.cell_width),
                    static_cast<std::uint16_t>(metrics.cell_height)};
}

// Positions are looked up on first use and remembered. `offsets` must not be empty, or the limit
// for k wraps around. The method is const but writes its caches without a lock, so keep calls for
// a shared row on one thread.
qreal RowLayout::x(std::size_t k) const {
    k = std::min(k, offsets.size() - 1);
    if (xs_.empty()) {
        xs_.assign(offsets.size(), 0);
        known_.assign(offsets.size(), false);
    }
    if (!known_[k]) {
        xs_[k] = text.lineCount() > 0 ? text.lineAt(0).cursorToX(offsets[k]) : 0;
        known_[k] = true;
    }
    return xs_[k];
}

std::optional<std::uint32_t> RowLayout::column_at(qreal x) const {
    if (offsets.size() < 2 || text.lineCount() == 0) return std::nullopt;
    // The character under x, not the nearest gap between characters: a press on the right half
    // of a character is still on that character.
    const int index = text.lineAt(0).xToCursor(std::max<qreal>(x, 0), QTextLine::CursorOnCharacter);
    // Finds the last cell starting at or before the index. With offsets 0, 1, 3, 4, index 2 is
    // inside the pair of units that starts at 1, so the result is cell 1. The closing length is
    // left out of the search.
    const auto after = std::upper_bound(offsets.begin(), offsets.end() - 1, index);
    const auto column = std::max<std::ptrdiff_t>(0, (after - offsets.begin()) - 1);
    return static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(column, static_cast<std::ptrdiff_t>(offsets.size()) - 2));
}

RowLayouts RowLayoutCache::layout(const TerminalSnapshot& snapshot, const TerminalPalette& palette,
                                  const QFont& font, int cell_height) {
    const std::uint32_t rows = snapshot.rows;
    const std::uint32_t columns = snapshot.columns;
    RowLayouts out;
    if (rows == 0 || columns == 0) return out;
    // Slots without a cell stay null and become spaces, so the text has an entry for each column.
    // The pointers go into the snapshot and are used only during this call.
    std::vector<const SnapshotCell*> slots(static_cast<std::size_t>(rows) * columns, nullptr);
    for (const SnapshotCell& cell : snapshot.cells) {
        if (cell.line < rows && cell.column < columns) {
            slots[static_cast<std::size_t>(cell.line) * columns + cell.column] = &cell;
        }
    }
    const QRgb background = to_qcolor(palette.background).rgba();
    // Font, cell height and column count shape a row as much as its cells do, so they start the
    // hash. The palette needs no place here: its resolved colours are in the looks.
    std::uint64_t base = mix(std::hash<QString>{}(font.key()), static_cast<std::uint64_t>(cell_height));
    base = mix(base, columns);

    std::unordered_map<std::uint64_t, std::shared_ptr<const RowLayout>> next;
    out.reserve(rows);
    std::vector<Look> looks(columns);
    std::vector<int> offsets;
    QString text;
    for (std::uint32_t line = 0; line < rows; ++line) {
        text.clear();
        offsets.clear();
        offsets.push_back(0);
        std::uint64_t h = base;
        for (std::uint32_t column = 0; column < columns; ++column) {
            const SnapshotCell* cell = slots[static_cast<std::size_t>(line) * columns + column];
            const char32_t ch = !cell || (cell->flags & flags::HIDDEN) ? U' ' : cell->ch;
            if (ch < 0x10000) {
                text.append(QChar(static_cast<char16_t>(ch)));
            } else {
                // Characters above 0xFFFF take two UTF-16 units, which is why cells are found
                // through offsets and not by column number.
                text.append(QChar(QChar::highSurrogate(ch)));
                text.append(QChar(QChar::lowSurrogate(ch)));
            }
            offsets.push_back(static_cast<int>(text.size()));
            looks[column] = look_of(cell, palette, snapshot.colors, background);
            h = hash_look(h, looks[column], ch);
        }
        auto found = cache_.find(h);
        std::shared_ptr<const RowLayout> row =
            found != cache_.end() ? found->second : build_row(text, offsets, looks, font, cell_height);
        // Only rows of this frame are carried over, which bounds the cache to what is on screen.
        // Rows still held by a caller live on through their shared pointers.
        next.emplace(h, row);
        out.push_back(std::move(row));
    }
    cache_ = std::move(next);
    return out;
}

} // namespace nubex::terminal
