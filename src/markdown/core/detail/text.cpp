/*
 * Searches, trims, strips and decodes UTF-8 text byte by byte. The whitespace functions rest on
 * unicode_space_length: they ask it how many bytes the space at a position takes and step over
 * that many, and 0 means the byte there belongs to the text. Nothing is kept between calls. The
 * trims return views into the caller's buffer, so that buffer must outlive them, while stripping
 * and decoding build new strings.
 */
#include "markdown/core/detail/text.h"

#include <array>
#include <utility>

namespace nubex::markdown::detail {

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
    if (haystack.size() < needle.size()) return std::string_view::npos;
    const char first = needle[0];
    // Both cases of the first byte are prepared so that other positions are passed over without
    // the inner loop. Past the first byte only the haystack is lowered, which is why an upper-case
    // letter there in the needle could never match.
    const char first_upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    const std::size_t last = haystack.size() - needle.size();
    // `last` cannot wrap because the size check came first, and a `from` beyond it skips the loop
    // and gives npos.
    for (std::size_t i = from; i <= last; ++i) {
        const char c = haystack[i];
        if (c != first && c != first_upper) continue;
        std::size_t k = 1;
        while (k < needle.size() && ascii_lower(haystack[i + k]) == needle[k])
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

std::size_t unicode_space_length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) -> unsigned {
        // Reading past the end gives 0, which equals none of the expected continuation bytes, so a
        // sequence cut off by the end of the text is no space.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(pos);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0x80) return 0;
    const unsigned c1 = byte(pos + 1);
    if (c == 0xC2) return (c1 == 0x85 || c1 == 0xA0) ? 2 : 0;            // U+0085, U+00A0
    if (c == 0xE1) return (c1 == 0x9A && byte(pos + 2) == 0x80) ? 3 : 0; // U+1680
    if (c == 0xE2) {
        const unsigned c2 = byte(pos + 2);
        if (c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
            return 3;                           // U+2000..U+200A, U+2028, U+2029, U+202F
        if (c1 == 0x81 && c2 == 0x9F) return 3; // U+205F
        return 0;
    }
    if (c == 0xE3) return (c1 == 0x80 && byte(pos + 2) == 0x80) ? 3 : 0; // U+3000
    return 0;
}

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = unicode_space_length(text, i);
        if (n == 0) break;
        i += n;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    // Scan forward so multi-byte spaces are recognised; remember where the last non-space ended.
    std::size_t end = 0, i = 0;
    while (i < text.size()) {
        const std::size_t n = unicode_space_length(text, i);
        if (n > 0) {
            i += n;
        } else {
            ++i;
            end = i;
        }
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string remove_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = unicode_space_length(text, i);
        if (n > 0) {
            i += n;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string decode_html_entities(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> references{{
        {"&nbsp;", " "},
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&#39;", "'"},
    }};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(text, i, amp - i);
        bool replaced = false;
        // "&amp;lt;" becomes "&lt;" and stays so: `i` jumps behind "&amp;", and the remaining
        // "lt;" holds no ampersand to start from.
        for (const auto& [reference, replacement] : references) {
            if (text.substr(amp, reference.size()) == reference) {
                out += replacement;
                i = amp + reference.size();
                replaced = true;
                break;
            }
        }
        // Only the ampersand itself is passed, so a reference right behind it is still found:
        // "&&lt;" gives "&<".
        if (!replaced) {
            out += '&';
            i = amp + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}

} // namespace nubex::markdown::detail
