#pragma once

// Small byte-level text helpers shared by the parser and the HTML readers. All matching is ASCII
// only: lower-casing keeps byte positions, so a position found in a lower-cased copy indexes the
// original text.

#include <cstddef>
#include <string>
#include <string_view>

namespace nubex::markdown::detail {

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Finds lower-case `needle` in `haystack` compared ASCII-case-insensitively.
std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// The length of the Unicode White_Space character at `text[pos]`, or 0 when there is none.
std::size_t unicode_space_length(std::string_view text, std::size_t pos);

// Trims Unicode White_Space from both ends (or one end).
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Splits at runs of Unicode White_Space, passing over empty pieces.
template <typename F> void for_each_word(std::string_view text, F&& f) {
    std::size_t i = 0, start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t n = unicode_space_length(text, i);
        if (n > 0) {
            if (start != std::string_view::npos) f(text.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
        } else {
            if (start == std::string_view::npos) start = i;
            ++i;
        }
    }
    if (start != std::string_view::npos) f(text.substr(start));
}

// Removes every Unicode White_Space character.
std::string remove_whitespace(std::string_view text);

// Decodes the six references the viewer honours ("&nbsp;" becomes a plain space) in one
// left-to-right pass; replacement text is never examined again.
std::string decode_html_entities(std::string_view text);

// True when `pos` is at a UTF-8 character boundary of `text`.
inline bool is_char_boundary(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size()) return pos <= text.size();
    return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

} // namespace nubex::markdown::detail
