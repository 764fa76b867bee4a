#pragma once

// Height of a comment body as the Markdown viewer will draw it, from the block model alone: a
// fixed-width-character approximation (8.8 px per character, 12 px indent per nesting level)
// that needs no fonts, layout or images.

#include "markdown/core/model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nubex::markdown {

// Parses through the parse cache; line height at least 1, columns at least 8, depth 0.
float estimate_markdown_text_height(std::string_view text, float line_height, std::size_t columns);
float estimate_parsed_markdown_height(const ParsedMarkdown& parsed, std::size_t columns,
                                      float line_height);

// Blocks nested MAX_NESTING_DEPTH deep count as one line each.
float estimate_markdown_height(const Blocks& blocks, float line_height, std::size_t columns,
                               std::size_t depth);

// One block at the top level (depth 0), as estimate_markdown_height counts it within a list.
float estimate_block_height(const MarkdownBlock& block, float line_height, std::size_t columns);

// Rows the plain text of `inlines` takes when wrapped greedily at `columns` characters.
std::uint64_t estimate_wrapped_rows(const Inlines& inlines, std::size_t columns);

} // namespace nubex::markdown
