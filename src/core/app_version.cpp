/*
 * Cuts the text at its dots and rebuilds it from three parsed numbers, so " v1.02.+3" becomes
 * "1.2.3". A part that fails to parse returns the caller's text as it came.
 */
#include "core/app_version.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "core/utf8.h"

namespace nubex::app_update {

namespace {

// One part: ASCII digits, optionally after one "+", within 64 bits.
std::optional<std::uint64_t> read_part(std::string_view part) {
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Only digits are left here, so the conversion fails only on overflow, from
    // 18446744073709551616 up.
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

} // namespace

std::string normalize_version(std::string_view text) {
    std::string_view rest = utf8::trim_whitespace(text);
    if (rest.starts_with('v')) rest.remove_prefix(1);
    std::string out;
    for (int i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::string(text);
        const auto number = read_part(rest.substr(0, dot));
        if (!number) return std::string(text);
        if (i > 0) out += '.';
        out += std::to_string(*number);
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return out;
}

} // namespace nubex::app_update
