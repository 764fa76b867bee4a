#pragma once

// The terminal grid as shaped text: one QTextLayout per row with its styled runs, the x position
// of every cell taken from the shaped text, and the merged cell backgrounds. Rows are cached by
// their content, so a frame shapes only the rows that changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRgb>
#include <QTextCharFormat>
#include <QTextLayout>

#include "terminal/core/colors.h"
#include "terminal/core/grid_size.h"
#include "terminal/core/snapshot.h"

namespace nubex::terminal {

QColor to_qcolor(const Hsla& c);

// The grid's font: the theme's monospace font without ligatures ("->" stays two cells).
QFont grid_font();
// The grid's line height, as a multiple of the font's size.
inline constexpr double LINE_HEIGHT = 1.4;

struct CellMetrics {
    int cell_width = 8;
    int cell_height = 16;
};

// A cell is as wide as "m" (rounded up; 8 pixels when the font has no "m") and as high as the
// line height (rounded, halves away from zero), each at least 1 pixel.
CellMetrics measure_cells(const QFont& font, double line_height_px);

// The grid that fits `width` × `height` pixels: at least 12 columns and 4 rows.
GridSize grid_size_for(double width, double height, CellMetrics metrics);

class RowLayout {
public:
    struct Background {
        int first; // cells, both inclusive
        int last;
        QColor color;
    };

    QTextLayout text;
    std::vector<int> offsets; // where each cell starts in the row text (UTF-16); the last is the length
    std::vector<Background> backgrounds;

    // x of the start of cell `k` in the shaped text (the row's end past the last cell).
    qreal x(std::size_t k) const;
    // The cell under `x` (the last one past the end), or none for an empty row.
    std::optional<std::uint32_t> column_at(qreal x) const;

private:
    // Filled as asked for: a frame needs only a few of them.
    mutable std::vector<qreal> xs_;
    mutable std::vector<bool> known_;
};

using RowLayouts = std::vector<std::shared_ptr<const RowLayout>>;

namespace detail {

// How one cell looks; neighbours that look alike share a text run.
struct Look {
    QRgb fg = 0;
    QRgb bg = 0;       // the run background, when has_bg
    QRgb underline = 0; // its colour, when has_underline
    bool has_bg = false;
    bool has_underline = false;
    bool wavy = false;
    bool strike = false;
    bool bold = false;
    bool italic = false;

    // Underline, wave, strike-through, bold and italic as bits 0 to 4.
    unsigned style_bits() const {
        return (has_underline ? 1u : 0u) | (wavy ? 2u : 0u) | (strike ? 4u : 0u) | (bold ? 8u : 0u) |
               (italic ? 16u : 0u);
    }

    bool same_run(const Look& o) const {
        return fg == o.fg && has_bg == o.has_bg && (!has_bg || bg == o.bg) &&
               has_underline == o.has_underline &&
               (!has_underline || (underline == o.underline && wavy == o.wavy)) && strike == o.strike &&
               bold == o.bold && italic == o.italic;
    }
};

} // namespace detail

class RowLayoutCache {
public:
    // One layout per snapshot row, reusing the layouts of rows that did not change.
    RowLayouts layout(const TerminalSnapshot& snapshot, const TerminalPalette& palette,
                      const QFont& font, int cell_height);
    void clear() {
        cache_.clear();
        formats_.clear();
    }

private:
    struct FormatKey {
        QRgb fg;
        QRgb underline;
        unsigned bits;
        bool operator==(const FormatKey&) const = default;
    };
    struct FormatKeyHash {
        std::size_t operator()(const FormatKey& k) const {
            return (static_cast<std::size_t>(k.fg) << 32 | k.underline) ^ (static_cast<std::size_t>(k.bits) * 0x9e3779b97f4a7c15ull);
        }
    };

    const QTextCharFormat& format_of(const detail::Look& look);
    std::shared_ptr<const RowLayout> build_row(const QString& text, std::vector<int> offsets,
                                               const std::vector<detail::Look>& looks, const QFont& font,
                                               int cell_height);

    std::unordered_map<std::uint64_t, std::shared_ptr<const RowLayout>> cache_;
    // Text formats by look, shared by every run that looks the same.
    std::unordered_map<FormatKey, QTextCharFormat, FormatKeyHash> formats_;
};

} // namespace nubex::terminal
