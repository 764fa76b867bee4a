#pragma once

#include "syntax/highlighter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nubex::syntax {

// A line of a text: from its first byte to the byte before its LF; a CR just before the LF
// (or at the very end of the text) is not part of the line.
struct LineBounds {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const LineBounds&) const = default;
};

// The lines of a text: one more than the number of LFs.
std::vector<LineBounds> line_bounds(std::string_view text);

// Cuts spans of a whole-text run at line boundaries: entry i holds line i's pieces with
// offsets from the line's first byte. Pieces never reach into a line break and empty pieces
// are dropped.
std::vector<std::vector<HighlightSpan>>
split_spans_by_line(std::string_view text, const std::vector<HighlightSpan>& spans);

} // namespace nubex::syntax
