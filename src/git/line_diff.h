#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace nubex::git::diff {

// One change between two line sequences: 0-based, end-exclusive ranges, at least one non-empty.
struct LineChange {
    size_t before_start = 0;
    size_t before_end = 0;
    size_t after_start = 0;
    size_t after_end = 0;
    bool operator==(const LineChange&) const = default;
};

// Compares two sequences of lines (each line as compared, terminator included) with the
// histogram algorithm, then slides each block of changed lines to its best place with the indent
// heuristic. The changes are ascending; the unchanged stretches between them have equal lengths
// on both sides.
std::vector<LineChange> line_diff(const std::vector<std::string_view>& before,
                                  const std::vector<std::string_view>& after);

} // namespace nubex::git::diff
