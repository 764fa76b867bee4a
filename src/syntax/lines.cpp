/*
 * Finds the byte range of each line of a text and cuts whole-text highlight spans into per-line
 * pieces, walking the sorted spans and the lines forward together.
 */
#include "syntax/lines.h"

#include <algorithm>

namespace nubex::syntax {

std::vector<LineBounds> line_bounds(std::string_view text) {
    std::vector<LineBounds> lines;
    std::uint64_t start = 0;
    while (true) {
        const auto lf = text.find('\n', start);
        std::uint64_t end = lf == std::string_view::npos ? text.size() : lf;
        // The end > start test keeps an empty line from looking at the byte before it; "a\r\nb"
        // gives {0, 1} and {3, 4}.
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back({start, end});
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

std::vector<std::vector<HighlightSpan>>
split_spans_by_line(std::string_view text, const std::vector<HighlightSpan>& spans) {
    const auto lines = line_bounds(text);
    std::vector<std::vector<HighlightSpan>> result(lines.size());
    std::size_t line = 0;
    for (const auto& span : spans) {
        if (span.end <= span.start) continue;
        // Spans come in text order, so the first line only moves forward.
        while (line + 1 < lines.size() && lines[line + 1].start <= span.start)
            ++line;
        // Walks on with a separate index, because the next span may begin on the same line as this
        // one.
        for (std::size_t l = line; l < lines.size() && lines[l].start < span.end; ++l) {
            const auto start = std::max(span.start, lines[l].start);
            const auto end = std::min(span.end, lines[l].end);
            if (start < end) {
                result[l].push_back({start - lines[l].start, end - lines[l].start, span.class_});
            }
        }
    }
    return result;
}

} // namespace nubex::syntax
