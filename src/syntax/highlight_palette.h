#pragma once

#include "syntax/highlight_class.h"

#include <optional>

namespace nubex::syntax {

// A syntax colour: hue in degrees, saturation and lightness from 0 to 1, fully opaque.
struct PaletteColor {
    float hue_degrees = 0;
    float saturation = 0;
    float lightness = 0;
    bool operator==(const PaletteColor&) const = default;
};

// The fixed light and dark colours of the style classes, shared by every view that paints
// highlighted code (the editor and the Markdown viewer). Nothing for `None`: such text keeps
// the colour of the text around it.
std::optional<PaletteColor> highlight_color(HighlightClass style, bool dark);

} // namespace nubex::syntax
