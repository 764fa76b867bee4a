#pragma once

// The pieces of the parser that keep parse time and memory linear in the size of the source.

#include "markdown/core/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::markdown::detail {

// The number of columns of a GFM table delimiter row ("| --- | :-: |"), or nothing when `line`
// (already stripped of its container prefix) is not one. Only rows holding a "|" count.
std::optional<std::size_t> delimiter_row_columns(std::string_view line);

// A copy of `text` in which every table ends before the row that would take it past
// `max_cells` cells (a row counts its header's columns, or its own cells when it has more) or
// that has more than `max_columns` cells: a blank line (inside the same block quotes) is put
// before that row, so it and the rows after it are read as ordinary text, under a line that says
// the table was too large. A delimiter row with too many columns, or below text with too many
// cells, is cut off the same way and no table forms; the line then goes above the header.
// Nothing when no table needs cutting.
std::optional<std::string> bound_tables(std::string_view text, std::size_t max_cells,
                                        std::size_t max_columns);

// Where to cut a source of more than `max_bytes` bytes: after the last line feed within the
// limit, else at the last character boundary within it.
std::size_t markdown_cut(std::string_view source, std::size_t max_bytes);

// Text shown as it is written: paragraphs split at blank lines, lines kept by hard breaks, and
// no paragraph longer than about PLAIN_TEXT_PARAGRAPH_BYTES so each stays cheap to lay out.
inline constexpr std::size_t PLAIN_TEXT_PARAGRAPH_BYTES = 16 * 1024;
Blocks plain_text_blocks(std::string_view text);

} // namespace nubex::markdown::detail
