#pragma once

#include "editor/core/rope.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::editor {

// Where the caret stops when it moves by one character or one word, and which text a double click
// selects. Document operations copy a bounded window of characters around the position out of the
// rope and segment only that copy (ICU's extended grapheme clusters and default word boundaries),
// so a move costs the same in any file size. Positions are character offsets; none of these fails.

std::uint64_t next_grapheme_boundary(const Rope& text, std::uint64_t position);
std::uint64_t previous_grapheme_boundary(const Rope& text, std::uint64_t position);
std::uint64_t next_word_end(const Rope& text, std::uint64_t position);
std::uint64_t previous_word_start(const Rope& text, std::uint64_t position);
// (start, end) of the word under the position; empty at the position on whitespace.
std::pair<std::uint64_t, std::uint64_t> word_range_at(const Rope& text, std::uint64_t position);

// The same on one string, with character indices.
std::pair<std::uint64_t, std::uint64_t> word_range_in_text(std::string_view text,
                                                           std::uint64_t index);
// Byte offset after the run of word characters at `from`, or after the one other character there.
std::optional<std::size_t> word_run_end(std::string_view segment, std::size_t from);
// Word moves inside the text of one removed-line row; they cross whole segments.
std::uint64_t row_next_word_end(std::string_view line, std::uint64_t index);
std::uint64_t row_previous_word_start(std::string_view line, std::uint64_t index);
// Characters before byte offset `offset` (clamped, and moved back to a character start).
std::uint64_t char_count_before(std::string_view text, std::size_t offset);

// Byte offsets of the Unicode word boundaries of `text` (Annex 29), 0 and the length included:
// words, punctuation and runs of white space each become a segment.
std::vector<std::size_t> word_bound_offsets(std::string_view text);

// "_", Alphabetic, or a numeric general category (Nd, Nl, No).
bool is_word_char(char32_t c);
// The Unicode White_Space property.
bool is_white_space(char32_t c);
// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

} // namespace nubex::editor
