#pragma once

#include "terminal/core/cell.h"

#include <array>

namespace nubex::terminal {

// Hue as a fraction of a full turn, saturation, lightness and alpha, each 0 to 1.
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 1;
    bool operator==(const Hsla&) const = default;
};

struct TerminalPalette {
    std::array<Hsla, 256> indexed; // the xterm 256-colour table
    std::array<Hsla, 16> ansi;     // the named colours black … bright white
    Hsla foreground;
    Hsla background;
    Hsla cursor;
    Hsla selection;
};

Hsla rgb_to_hsla(Rgb rgb);

// The 256-colour table, the ANSI colours and default special colours (the view puts the theme's
// colours in place of the special ones).
TerminalPalette terminal_palette();

// Resolves a cell colour. Named colours take the application's overrides first; indexed
// colours never do.
Hsla terminal_color_to_hsla(const TerminalPalette& palette, Color color,
                            const ColorOverrides& overrides);

} // namespace nubex::terminal
