#pragma once

#include "core/c_handle.h"

// Owning handles of cmark-gfm objects; only src/markdown/core includes this.

#include <cmark-gfm.h>

#include <memory>

namespace nubex::markdown::detail {

template <auto Free> using Deleter = CDeleter<Free>;

using CmarkParserPtr = std::unique_ptr<cmark_parser, Deleter<cmark_parser_free>>;
using CmarkNodePtr = std::unique_ptr<cmark_node, Deleter<cmark_node_free>>;
using CmarkIterPtr = std::unique_ptr<cmark_iter, Deleter<cmark_iter_free>>;

} // namespace nubex::markdown::detail
