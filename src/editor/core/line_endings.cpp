/*
 * Counts a text's line breaks to name the prevailing style, and rewrites all breaks to a given
 * one. The two functions are independent and keep no state.
 */
#include "editor/core/line_endings.h"

#include <cstdint>
#include <cstring>

namespace nubex::editor {

LineEnding dominant_line_ending(std::string_view text) {
    std::uint64_t crlf = 0, lf = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!found) break;
        const char* nl = static_cast<const char*>(found);
        if (nl > begin && nl[-1] == '\r') ++crlf;
        else ++lf;
        p = nl + 1;
    }
    // A tie, or a text without breaks, gives Lf. A lone CR was not counted.
    return crlf > lf ? LineEnding::CrLf : LineEnding::Lf;
}

std::string with_line_ending(std::string_view text, LineEnding ending) {
    const std::string_view brk = ending == LineEnding::CrLf ? "\r\n" : "\n";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skips the LF of a CRLF pair so it makes one break; a lone CR makes one too. With Lf,
            // "a\r\r\nb" becomes "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += brk;
        } else if (c == '\n') {
            out += brk;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace nubex::editor
