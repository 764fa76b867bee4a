#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace nubex::number_text {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the number in `text` (well formed, not zero) lies below 1: its first significant
// digit sits after the point once the exponent is applied. Only asked of texts that are out
// of a double's range, to tell an underflow from an overflow.
bool below_one(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::int64_t whole_digits = 0;
    std::int64_t leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        significant = significant || text[i] != '0';
        if (significant) ++whole_digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] == '0') {
                ++leading_fraction_zeros;
            } else {
                significant = true;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        constexpr std::int64_t CAP = 1'000'000'000; // far past any double's exponent
        for (; i < text.size() && is_digit(text[i]); ++i)
            exponent = std::min(CAP, exponent * 10 + (text[i] - '0'));
        if (negative) exponent = -exponent;
    }
    const std::int64_t magnitude = (whole_digits > 0 ? whole_digits : -leading_fraction_zeros) + exponent;
    return magnitude <= 0;
}

} // namespace

std::string format_decimal(double value, int decimals, Zeros zeros) {
    decimals = std::clamp(decimals, 0, 17);
    // The largest double has 309 whole digits.
    std::array<char, 400> buffer{};
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, decimals);
    std::string text(buffer.data(), r.ec == std::errc() ? r.ptr : buffer.data());
    if (zeros == Zeros::Drop && text.find('.') != std::string::npos) {
        while (text.ends_with('0')) text.pop_back();
        if (text.ends_with('.')) text.pop_back();
    }
    return text;
}

std::expected<double, ParseFailure> parse_decimal(std::string_view text) {
    // from_chars would also take "inf", "nan" and "infinity"; the grammar starts with a digit.
    const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    if (first >= text.size() || !is_digit(text[first])) return std::unexpected(ParseFailure::Invalid);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (r.ptr != end) return std::unexpected(ParseFailure::Invalid);
        if (!below_one(text)) return std::unexpected(ParseFailure::OutOfRange);
        return text.front() == '-' ? -0.0 : 0.0;
    }
    if (r.ec != std::errc() || r.ptr != end) return std::unexpected(ParseFailure::Invalid);
    if (!std::isfinite(value)) return std::unexpected(ParseFailure::OutOfRange);
    return value;
}

} // namespace nubex::number_text
