#pragma once

#include "markdown/core/model.h"

#include <cstddef>
#include <string_view>

namespace nubex::markdown {

// Turns GitHub-flavoured Markdown into the block model. Never fails; pure and thread-safe.
// `depth` is the nesting level of the container the blocks go into (0 at the top); at
// MAX_NESTING_DEPTH the source is no longer parsed but kept as one paragraph of plain text.
Blocks parse_markdown(std::string_view source, std::size_t depth = 0);

} // namespace nubex::markdown
