/*
 * Builds the default terminal palette and resolves cell colours to HSLA values. The RGB constants
 * are converted when terminal_palette fills its tables; terminal_color_to_hsla then looks indexed
 * and named colours up there and converts only direct colours and overrides on the spot. Dim and
 * bright foreground variants have no palette entry and are derived by scaling lightness.
 */
#include "terminal/core/colors.h"

#include <algorithm>
#include <cmath>

namespace nubex::terminal {

namespace {

constexpr Rgb ANSI[16] = {
    {0x00, 0x00, 0x00}, {0xcc, 0x00, 0x00}, {0x4e, 0x9a, 0x06}, {0xc4, 0xa0, 0x00},
    {0x34, 0x65, 0xa4}, {0x75, 0x50, 0x7b}, {0x06, 0x98, 0x9a}, {0xd3, 0xd7, 0xcf},
    {0x55, 0x57, 0x53}, {0xef, 0x29, 0x29}, {0x8a, 0xe2, 0x34}, {0xfc, 0xe9, 0x4f},
    {0x72, 0x9f, 0xcf}, {0xad, 0x7f, 0xa8}, {0x34, 0xe2, 0xe2}, {0xee, 0xee, 0xec},
};

constexpr Rgb FOREGROUND{0xd3, 0xd7, 0xcf};
constexpr Rgb BACKGROUND{0x10, 0x12, 0x15};
constexpr Rgb CURSOR{0x7a, 0xa2, 0xf7};
constexpr Rgb SELECTION{0x30, 0x43, 0x5f};

// The cap matters for factors above 1: a lightness of 0.9 times 1.18 would give 1.062, outside the
// 0 to 1 range.
Hsla scale_lightness(Hsla c, float factor) {
    c.l = std::min(c.l * factor, 1.0f);
    return c;
}

} // namespace

Hsla rgb_to_hsla(Rgb rgb) {
    const float r = rgb.r / 255.0f;
    const float g = rgb.g / 255.0f;
    const float b = rgb.b / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float l = (max + min) / 2;
    const float d = max - min;
    float s = 0;
    // Black and white would make a divisor zero, so they keep saturation 0.
    if (l != 0 && l != 1) s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
    float h = 0;
    if (d != 0) {
        if (max == r) {
            // fmod keeps the sign, so magenta (255, 0, 255) gives -1, which becomes sector 5 and a
            // hue of 5/6.
            float sector = std::fmod((g - b) / d, 6.0f);
            if (sector < 0) sector += 6;
            h = sector / 6;
        } else if (max == g) {
            h = ((b - r) / d + 2) / 6;
        } else {
            h = ((r - g) / d + 4) / 6;
        }
    }
    return Hsla{h, s, l, 1};
}

TerminalPalette terminal_palette() {
    TerminalPalette p;
    for (std::size_t i = 0; i < 16; ++i) p.indexed[i] = p.ansi[i] = rgb_to_hsla(ANSI[i]);
    // The levels are 0, 95, 135, 175, 215 and 255; the first step is wider than the rest.
    const auto level = [](int v) { return static_cast<std::uint8_t>(v == 0 ? 0 : 55 + 40 * v); };
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                p.indexed[static_cast<std::size_t>(16 + 36 * r + 6 * g + b)] =
                    rgb_to_hsla(Rgb{level(r), level(g), level(b)});
            }
        }
    }
    // Entries 232 to 255 are greys from 8 to 238, without pure black or white.
    for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<std::uint8_t>(8 + 10 * i);
        p.indexed[static_cast<std::size_t>(232 + i)] = rgb_to_hsla(Rgb{v, v, v});
    }
    p.foreground = rgb_to_hsla(FOREGROUND);
    p.background = rgb_to_hsla(BACKGROUND);
    p.cursor = rgb_to_hsla(CURSOR);
    p.selection = rgb_to_hsla(SELECTION);
    return p;
}

Hsla terminal_color_to_hsla(const TerminalPalette& palette, Color color,
                            const ColorOverrides& overrides) {
    switch (color.kind()) {
    case Color::Kind::Direct:
        return rgb_to_hsla(color.rgb_value());
    case Color::Kind::Indexed:
        return palette.indexed[color.index()];
    case Color::Kind::Named:
        break;
    }
    const std::uint16_t n = color.index();
    // The bound check must come first, since a named index can exceed the override table.
    if (n < overrides.size() && overrides[n]) return rgb_to_hsla(*overrides[n]);
    if (n < 16) return palette.ansi[n];
    if (n == named::FOREGROUND) return palette.foreground;
    if (n == named::BACKGROUND) return palette.background;
    if (n == named::CURSOR) return palette.cursor;
    // The dim range runs parallel to the first eight ANSI colours: 260 takes ansi[1], red.
    if (n >= named::DIM_BLACK && n <= named::DIM_WHITE) {
        return scale_lightness(palette.ansi[n - named::DIM_BLACK], 0.75f);
    }
    if (n == named::BRIGHT_FOREGROUND) return scale_lightness(palette.foreground, 1.18f);
    if (n == named::DIM_FOREGROUND) return scale_lightness(palette.foreground, 0.75f);
    return palette.foreground;
}

} // namespace nubex::terminal
