#pragma once

#include <expected>
#include <string>
#include <string_view>

// Decimal numbers as the program writes and reads them: always with "." between the whole
// part and the fraction and never with grouping, whatever locale the process runs under (Qt
// sets the C library's locale from the desktop's, and printf, strtod and their kin follow it).
// Every number shown, stored or sent goes through these two.
namespace nubex::number_text {

enum class Zeros {
    Keep, // "1.0"
    Drop, // "1": trailing zeros of the fraction, and then a bare ".", are left out
};

// `value` rounded to `decimals` digits after the point (0 to 17), half-way cases as the binary
// value falls, as "%.Nf" writes it in the C locale: "1.5", "-0.25", "12".
std::string format_decimal(double value, int decimals, Zeros zeros = Zeros::Keep);

enum class ParseFailure { Invalid, OutOfRange };

// The whole of `text` as a decimal number in the C and JSON grammar: an optional "-", digits,
// an optional fraction and exponent ("-1.5", "2e-3", "10"). No white space, "+", hex, "inf" or
// "nan". A value too small for a double reads as the nearest one (zero or a subnormal); one
// too large is `OutOfRange`.
std::expected<double, ParseFailure> parse_decimal(std::string_view text);

} // namespace nubex::number_text
