#pragma once

#include "markdown/core/model.h"

#include <cstddef>
#include <string_view>

namespace nubex::markdown {

// Bounds that keep parse time and memory linear in the size of the source, whatever it holds.
struct ParseLimits {
    // Cells a table may have (columns × rows, the header row included). The rows that would
    // take a table past it are shown as text after the table; a table whose header alone is
    // wider is shown as text.
    std::size_t max_table_cells = 10'000;
    // Cells a table row may have. cmark-gfm collects a row's cells in a list it walks from the
    // start for every cell, so a row's cost grows with the square of its cells: a table row,
    // or the text above a delimiter row, with more is shown as text.
    std::size_t max_table_columns = 128;
    // Bytes of a source read as Markdown; the rest is shown as plain text.
    std::size_t max_markdown_bytes = 1 << 20;
};

// Turns GitHub-flavoured Markdown into the block model. Never fails; pure and thread-safe.
// `depth` is the nesting level of the container the blocks go into (0 at the top); at
// MAX_NESTING_DEPTH the source is no longer parsed but kept as one paragraph of plain text.
// Nested calls (details bodies, centred divisions) keep the limits of the outermost call.
Blocks parse_markdown(std::string_view source, std::size_t depth = 0);

// The same with other limits than the defaults (tests use small ones).
Blocks parse_markdown(std::string_view source, const ParseLimits& limits);

// Called on the parsing thread with the source's size before every outermost parse; tests use
// it to see which thread parses what. None by default; set it while no parse runs.
using ParseObserver = void (*)(std::size_t source_bytes);
void set_parse_observer(ParseObserver observer);

} // namespace nubex::markdown
