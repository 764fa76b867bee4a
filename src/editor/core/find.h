#pragma once

#include "editor/core/projection.h"
#include "editor/core/rope.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nubex::editor {

// One occurrence of the find query. Offsets and columns count characters.
struct FindMatch {
    std::uint64_t start = 0; // document offset of the first matched character
    std::uint64_t end = 0;
    std::uint64_t row = 0; // display row
    std::uint64_t start_column = 0;
    std::uint64_t end_column = 0;
    // Set when the line is hidden in a folded gap of unchanged lines (then `row` is the gap's
    // row): stepping to the match unfolds it.
    std::optional<GapKey> fold;
    bool operator==(const FindMatch&) const = default;
};

// Exact, case-sensitive occurrences of `query` in the rows that show a document line and in the
// lines folded away in gaps (a diff's removed lines are never searched), in row order and left to
// right; matches never overlap. Without a projection every document line is a row. An empty
// query finds nothing.
std::vector<FindMatch> search_matches(const Projection* projection, const Rope& text,
                                      std::string_view query);

} // namespace nubex::editor
