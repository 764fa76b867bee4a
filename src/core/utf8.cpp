#include "core/utf8.h"

#include "core/bidi.h"

#include <algorithm>
#include <cstdint>

namespace nubex::utf8 {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 when the bytes there are not one;
// `consumed` is set to the length of the maximal invalid subpart in that case.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    consumed = 1;
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char b = byte(i + k);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) return 0;
        consumed = k + 1;
    }
    return len;
}

// Characters that draw nothing or reorder or join what is around them.
bool is_invisible(char32_t c) {
    return is_bidi_control(c) ||
           (c >= 0x80 && c <= 0x9F) ||                      // C1 controls
           c == 0x00AD || c == 0x034F ||                    // soft hyphen, grapheme joiner
           c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
           (c >= 0x200B && c <= 0x200D) ||                  // zero-width
           (c >= 0x2028 && c <= 0x2029) ||                  // line and paragraph separators
           (c >= 0x2060 && c <= 0x206F) ||                  // word joiner, invisible operators
           c == 0x3164 || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF9 && c <= 0xFFFB) ||
           (c >= 0xE0000 && c <= 0xE007F);                  // tags
}

void append_hex(std::string& out, std::uint32_t value, int min_digits) {
    static const char digits[] = "0123456789ABCDEF";
    int count = 0;
    for (std::uint32_t v = value; v != 0; v >>= 4) ++count;
    for (int k = std::max(count, min_digits) - 1; k >= 0; --k) out += digits[(value >> (4 * k)) & 0xF];
}

// Walks `text` as well-formed sequences, handed to `valid(offset, length)`, and maximal invalid
// subparts, handed to `invalid(offset, length)`.
template <typename Valid, typename Invalid>
void for_each_sequence(std::string_view text, Valid valid, Invalid invalid) {
    std::size_t consumed = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = valid_sequence(text, i, consumed);
        if (n == 0) {
            invalid(i, consumed);
            i += consumed;
        } else {
            valid(i, n);
            i += n;
        }
    }
}

} // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A backslash stays single unless what follows it would read with it as an escape: another
    // backslash (an escape starts with one) or a letter that starts one.
    bool after_backslash = false;
    const auto put = [&](std::string_view piece) {
        if (after_backslash && !piece.empty() && std::string_view("\\ntrxu").find(piece[0]) != std::string_view::npos)
            out += '\\';
        out += piece;
        after_backslash = false;
    };
    const auto escape = [&](const char* prefix, std::uint32_t value, int digits, const char* suffix) {
        std::string piece = prefix;
        append_hex(piece, value, digits);
        piece += suffix;
        put(piece);
    };
    for_each_sequence(
        text,
        [&](std::size_t i, std::size_t n) {
            std::size_t len = 0;
            const char32_t c = decode(text, i, len);
            if (c == '\\') {
                put("\\");
                after_backslash = true;
            } else if (c == '\n') put("\\n");
            else if (c == '\t') put("\\t");
            else if (c == '\r') put("\\r");
            else if (c < 0x20 || c == 0x7F) escape("\\x", static_cast<std::uint32_t>(c), 2, "");
            else if (is_invisible(c)) put(code_point_mark(c));
            else put(text.substr(i, n));
        },
        [&](std::size_t i, std::size_t consumed) {
            for (std::size_t k = 0; k < consumed; ++k)
                escape("\\x", static_cast<unsigned char>(text[i + k]), 2, "");
        });
    return out;
}

bool is_valid(std::string_view text) {
    std::size_t consumed = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = valid_sequence(text, i, consumed);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_sequence(
        text, [&](std::size_t i, std::size_t n) { out.append(text.substr(i, n)); },
        [&](std::size_t, std::size_t) { out += "\xEF\xBF\xBD"; });
    return out;
}

} // namespace nubex::utf8
