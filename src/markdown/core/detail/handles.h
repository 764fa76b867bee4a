#pragma once

// Owning handles of cmark-gfm objects; only src/markdown/core includes this.

#include <cmark-gfm.h>

#include <memory>

namespace nubex::markdown::detail {

template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const noexcept { Free(p); }
};

using CmarkParserPtr = std::unique_ptr<cmark_parser, Deleter<cmark_parser_free>>;
using CmarkNodePtr = std::unique_ptr<cmark_node, Deleter<cmark_node_free>>;
using CmarkIterPtr = std::unique_ptr<cmark_iter, Deleter<cmark_iter_free>>;

} // namespace nubex::markdown::detail
