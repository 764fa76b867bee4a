/*
 * Gives a style class its fixed colour in the light or the dark theme. highlight_color uses the
 * class number as the index into one table of light and dark pairs, so the rows must stay in the
 * order of the HighlightClass enumerators.
 */
#include "syntax/highlight_palette.h"

#include <array>
#include <cstddef>

namespace nubex::syntax {
namespace {

// Both themes' colours sit in one row, so a class cannot have a colour in one theme and lack it in
// the other.
struct Pair {
    PaletteColor light;
    PaletteColor dark;
};

// These pairs are shared by several rows of the table below; a change to KEYWORD, for instance,
// also recolours Boolean, ConstantBuiltin and VariableSpecial.
constexpr Pair KEYWORD{{210, 0.79f, 0.35f}, {210, 0.59f, 0.63f}};
constexpr Pair FUNCTION{{35, 0.75f, 0.35f}, {50, 0.61f, 0.71f}};
constexpr Pair TYPE{{180, 0.69f, 0.31f}, {167, 0.49f, 0.59f}};
constexpr Pair VARIABLE{{210, 0.76f, 0.26f}, {215, 0.76f, 0.78f}};
constexpr Pair PUNCTUATION{{0, 0, 0.20f}, {0, 0, 0.83f}};

// By class number, 0 to 29.
constexpr std::array<Pair, 30> PALETTE = {{
    KEYWORD,                                    // Keyword
    {{291, 0.67f, 0.40f}, {291, 0.47f, 0.63f}}, // KeywordControl
    FUNCTION,                                   // Function
    FUNCTION,                                   // Method
    KEYWORD,                                    // FunctionSpecial
    TYPE,                                       // Type
    TYPE,                                       // TypeBuiltin
    TYPE,                                       // TypeInterface
    TYPE,                                       // TypeClass
    {{5, 0.73f, 0.38f}, {25, 0.51f, 0.63f}},    // String
    {{30, 0.65f, 0.45f}, {50, 0.61f, 0.71f}},   // StringEscape
    {{341, 0.69f, 0.48f}, {341, 0.79f, 0.68f}}, // StringRegex
    {{120, 0.53f, 0.31f}, {99, 0.28f, 0.71f}},  // Number
    KEYWORD,                                    // Boolean
    {{120, 0.43f, 0.35f}, {113, 0.23f, 0.49f}}, // Comment
    {{120, 0.43f, 0.40f}, {113, 0.23f, 0.55f}}, // CommentDoc
    {{0, 0, 0.20f}, {0, 0, 0.86f}},             // Operator
    VARIABLE,                                   // Variable
    KEYWORD,                                    // VariableSpecial
    VARIABLE,                                   // VariableParameter
    VARIABLE,                                   // Property
    VARIABLE,                                   // Constant
    KEYWORD,                                    // ConstantBuiltin
    PUNCTUATION,                                // Punctuation
    FUNCTION,                                   // PunctuationBracket
    PUNCTUATION,                                // PunctuationDelimiter
    KEYWORD,                                    // PunctuationSpecial
    FUNCTION,                                   // Attribute
    TYPE,                                       // Lifetime
    VARIABLE,                                   // Embedded
}};

} // namespace

// Number in the dark theme has class number 12, so row 12 gives hue 99, saturation 0.28 and
// lightness 0.71.
std::optional<PaletteColor> highlight_color(HighlightClass style, bool dark) {
    const auto index = static_cast<std::size_t>(style);
    // None is 30, one past the last row, and so falls out here. A new class numbered before None
    // needs a row of its own, and None must stay beyond the table.
    if (index >= PALETTE.size()) return std::nullopt;
    return dark ? PALETTE[index].dark : PALETTE[index].light;
}

} // namespace nubex::syntax
