#pragma once

// Intra-line change emphasis: which parts of a removed line and its added counterpart actually
// changed, found by a longest-common-subsequence comparison of word tokens.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::editor {

// A byte range [first, second) of one line's text.
using ByteRange = std::pair<std::size_t, std::size_t>;
using ByteRanges = std::vector<ByteRange>;

// Texts whose byte lengths add up to more than this are never compared (it bounds the table of
// the comparison to about 1025 x 1025 counters).
inline constexpr std::size_t EMPHASIS_MAX_BYTES = 2048;

struct DiffToken {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const DiffToken&) const = default;
};

// Word-bound segments (white space dropped unless kept), split further at underscores, between
// digits and non-digits, and at case changes: "parseHTTPResponse_v2" gives parse, HTTP,
// Response, _, v, 2.
std::vector<DiffToken> tokenize_for_diff(std::string_view text, bool keep_whitespace);

// Sorted by start, overlapping or touching ranges merged.
ByteRanges normalize_ranges(ByteRanges ranges);

// The ranges of the tokens of each side that are not part of the longest common subsequence.
std::pair<ByteRanges, ByteRanges> diff_tokens(std::string_view old_text, std::string_view new_text,
                                              bool keep_whitespace);

// The changed parts of a line pair: nothing for equal texts or texts over the size cap; when
// the texts differ only in white space, the white space that differs.
std::pair<ByteRanges, ByteRanges> changed_ranges(std::string_view old_text,
                                                 std::string_view new_text);

} // namespace nubex::editor
