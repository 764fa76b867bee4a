/*
 * Finds where a long line is to be cut, counts the characters left out, and builds a copy of a
 * text with its long lines shortened. Both counting functions take every byte that is not a UTF-8
 * continuation byte as one character, so the kept part and the rest add up to the whole line.
 */
#include "core/drawn_line.h"

namespace nubex::drawn_line {

namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t drawn_bytes(std::string_view line) {
    // Characters are counted by their lead bytes; a stray continuation byte after ASCII counts
    // with the character before it, which only shifts the cut by a byte of garbage.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (is_continuation(line[i])) continue;
        // The limit is tested at the next lead byte, so the last kept character keeps its
        // continuation bytes and is not split.
        if (chars == MAX_CHARS) return i;
        ++chars;
    }
    return line.size();
}

std::uint64_t count_chars(std::string_view rest) {
    std::uint64_t chars = 0;
    for (const char c : rest)
        if (!is_continuation(c)) ++chars;
    return chars;
}

std::string cut_note(std::uint64_t hidden_chars) {
    return " \u2026 " + std::to_string(hidden_chars) +
           (hidden_chars == 1 ? " more character not shown" : " more characters not shown");
}

std::string cut_long_lines(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    bool cut = false;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = text.substr(start, end - start);
        const std::size_t keep = drawn_bytes(line);
        // Copying starts at the first line that is too long; everything before it is appended in
        // one piece, line breaks included.
        if (keep < line.size() && !cut) {
            cut = true;
            out.reserve(text.size() / 2);
            out.append(text.substr(0, start));
        }
        if (cut) {
            out.append(line.substr(0, keep));
            if (nl != std::string_view::npos) out += '\n';
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return cut ? out : std::string(text);
}

} // namespace nubex::drawn_line
