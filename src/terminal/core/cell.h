#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nubex::terminal {

// Indices of the emulator's named colours: 0-15 the ANSI colours, then the special ones.
namespace named {
inline constexpr std::uint16_t BLACK = 0;
inline constexpr std::uint16_t RED = 1;
inline constexpr std::uint16_t WHITE = 7;
inline constexpr std::uint16_t BRIGHT_BLACK = 8;
inline constexpr std::uint16_t BRIGHT_WHITE = 15;
inline constexpr std::uint16_t FOREGROUND = 256;
inline constexpr std::uint16_t BACKGROUND = 257;
inline constexpr std::uint16_t CURSOR = 258;
inline constexpr std::uint16_t DIM_BLACK = 259;
inline constexpr std::uint16_t DIM_WHITE = 266;
inline constexpr std::uint16_t BRIGHT_FOREGROUND = 267;
inline constexpr std::uint16_t DIM_FOREGROUND = 268;
} // namespace named

// Size of the table of colours an application may override by escape sequence.
inline constexpr std::size_t COLOR_COUNT = 269;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using ColorOverrides = std::array<std::optional<Rgb>, COLOR_COUNT>;

// A cell colour: a named colour (index into the colour table), one of the 256 indexed
// colours, or a direct RGB value. Four bytes, so a style stays small.
class Color {
public:
    enum class Kind : std::uint8_t { Named, Indexed, Direct };

    constexpr Color() = default;
    static constexpr Color named(std::uint16_t index) {
        return Color(Kind::Named, static_cast<std::uint8_t>(index & 0xff),
                     static_cast<std::uint8_t>(index >> 8), 0);
    }
    static constexpr Color indexed(std::uint8_t index) { return Color(Kind::Indexed, index, 0, 0); }
    static constexpr Color rgb(Rgb c) { return Color(Kind::Direct, c.r, c.g, c.b); }

    constexpr Kind kind() const { return kind_; }
    // The named index (Named) or the palette index (Indexed).
    constexpr std::uint16_t index() const {
        return static_cast<std::uint16_t>(a_ | (kind_ == Kind::Named ? b_ << 8 : 0));
    }
    constexpr Rgb rgb_value() const { return Rgb{a_, b_, c_}; }

    bool operator==(const Color&) const = default;

private:
    constexpr Color(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c)
        : kind_(kind), a_(a), b_(b), c_(c) {}
    Kind kind_ = Kind::Named;
    std::uint8_t a_ = 0;
    std::uint8_t b_ = 1; // named foreground (256) by default
    std::uint8_t c_ = 0;
};

inline constexpr Color DEFAULT_FOREGROUND = Color::named(named::FOREGROUND);
inline constexpr Color DEFAULT_BACKGROUND = Color::named(named::BACKGROUND);

// Cell attribute flags (16 bits).
namespace flags {
inline constexpr std::uint16_t INVERSE = 1 << 0;
inline constexpr std::uint16_t BOLD = 1 << 1;
inline constexpr std::uint16_t ITALIC = 1 << 2;
inline constexpr std::uint16_t UNDERLINE = 1 << 3;
inline constexpr std::uint16_t DOUBLE_UNDERLINE = 1 << 4;
inline constexpr std::uint16_t UNDERCURL = 1 << 5;
inline constexpr std::uint16_t DOTTED_UNDERLINE = 1 << 6;
inline constexpr std::uint16_t DASHED_UNDERLINE = 1 << 7;
inline constexpr std::uint16_t DIM = 1 << 8;
inline constexpr std::uint16_t HIDDEN = 1 << 9;
inline constexpr std::uint16_t STRIKEOUT = 1 << 10;
inline constexpr std::uint16_t WIDE_CHAR = 1 << 11;
// The right half of a wide character.
inline constexpr std::uint16_t WIDE_CHAR_SPACER = 1 << 12;
// The blank left in the last column when a wide character wrapped to the next line.
inline constexpr std::uint16_t LEADING_WIDE_CHAR_SPACER = 1 << 13;

inline constexpr std::uint16_t ALL_UNDERLINES =
    UNDERLINE | DOUBLE_UNDERLINE | UNDERCURL | DOTTED_UNDERLINE | DASHED_UNDERLINE;
inline constexpr std::uint16_t WIDE_PARTS = WIDE_CHAR | WIDE_CHAR_SPACER | LEADING_WIDE_CHAR_SPACER;
} // namespace flags

// What SGR and OSC 8 set: the "pen" that printed characters take. Rows keep a small table of
// the styles their cells use, so a cell itself is only eight bytes.
struct Style {
    Color fg = DEFAULT_FOREGROUND;
    Color bg = DEFAULT_BACKGROUND;
    std::optional<Color> underline_color;
    std::uint16_t flags = 0; // never holds the wide-character flags, which belong to cells
    std::shared_ptr<const std::string> hyperlink; // the link's URI, shared by its cells

    bool operator==(const Style& o) const {
        return fg == o.fg && bg == o.bg && flags == o.flags && underline_color == o.underline_color &&
               hyperlink == o.hyperlink;
    }
};

struct Cell {
    char32_t ch = U' ';
    std::uint16_t style = 0; // index into the row's style table; 0 is the default style
    std::uint16_t flags = 0; // wide-character flags only
};
static_assert(sizeof(Cell) == 8);

inline constexpr Cell BLANK_CELL{};

enum class CursorShape : std::uint8_t { Block, Underline, Beam, HollowBlock, Hidden, None };

} // namespace nubex::terminal
