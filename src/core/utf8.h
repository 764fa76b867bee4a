#pragma once

#include <string>
#include <string_view>

namespace nubex::utf8 {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid(std::string_view text);

// A copy of `text` with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal invalid subpart, as the Unicode standard recommends.
std::string sanitize(std::string_view text);

// `text` as a person must see it when it names something, such as a file path: each character
// that would not show, or would change how its neighbours show, is written as an escape, so
// that no name can pass for another. Line feeds, tabs and carriage returns become \n, \t and
// \r, other control characters and each byte that is not UTF-8 \xHH, bidirectional controls,
// zero-width and other invisible characters \u{HHHH}. A backslash is written \\ only where it
// would otherwise read as the start of an escape: before another backslash or escape, or before
// n, t, r, x or u ("dir\new" shows as dir\\new, "back\slash" as it is).
std::string visible(std::string_view text);

// Unicode white space, as trimming treats it.
inline bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// Appends the UTF-8 form of the scalar `c` (at most U+10FFFF, no surrogate) to `out`.
inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

// Decodes the scalar starting at s[i] and its length; invalid bytes count as one unit each.
inline char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    };
    auto at = [&](std::size_t k) { return static_cast<char32_t>(s[i + k] & 0x3f); };
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    if ((b0 & 0xe0) == 0xc0 && cont(1)) {
        len = 2;
        return (static_cast<char32_t>(b0 & 0x1f) << 6) | at(1);
    }
    if ((b0 & 0xf0) == 0xe0 && cont(1) && cont(2)) {
        len = 3;
        return (static_cast<char32_t>(b0 & 0x0f) << 12) | (at(1) << 6) | at(2);
    }
    if ((b0 & 0xf8) == 0xf0 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        return (static_cast<char32_t>(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    }
    len = 1;
    return 0xfffd;
}

// `s` without leading and trailing Unicode white space. Allocates nothing, so crash handlers
// may use it; ill-formed bytes count as non-space.
inline std::string_view trim_whitespace(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len = 0;
        if (!is_unicode_space(decode(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        std::size_t len = 0;
        const bool space = is_unicode_space(decode(s, i, len));
        i += len;
        if (!space) end = i;
    }
    return s.substr(begin, end - begin);
}

} // namespace nubex::utf8
