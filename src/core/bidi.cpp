/*
 * Finds bidirectional control characters in UTF-8 text and replaces each with a visible escape.
 * Counting comes first, so text without controls is returned as a plain copy and skips the
 * rewriting loop.
 */
#include "core/bidi.h"

#include "core/utf8.h"

#include <algorithm>
#include <cstdint>

namespace nubex::utf8 {

bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string code_point_mark(char32_t c) {
    static const char digits[] = "0123456789ABCDEF";
    const auto value = static_cast<std::uint32_t>(c);
    int count = 0;
    for (std::uint32_t v = value; v != 0; v >>= 4)
        ++count;
    std::string out = "\\u{";
    for (int k = std::max(count, 4) - 1; k >= 0; --k)
        out += digits[(value >> (4 * k)) & 0xF];
    out += "}";
    return out;
}

std::size_t count_bidi_controls(std::string_view text) {
    // Every control is U+061C (D8 9C) or lies in U+200E..U+2069 (E2 80 8E ..).
    std::size_t count = 0;
    // Stepping by single bytes works because UTF-8 continuation bytes are 80 to BF, so neither
    // value tested can be one.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b != 0xD8 && b != 0xE2) continue;
        std::size_t len = 0;
        if (is_bidi_control(decode(text, i, len))) ++count;
    }
    return count;
}

std::string mark_bidi_controls(std::string_view text) {
    if (count_bidi_controls(text) == 0) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = decode(text, i, len);
        if (is_bidi_control(c))
            out += code_point_mark(c);
        else
            out.append(text.substr(i, len));
        // Progress depends on decode setting len to at least 1.
        i += len;
    }
    return out;
}

} // namespace nubex::utf8
