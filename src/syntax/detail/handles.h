#pragma once

#include "core/c_handle.h"

// Owning handles of tree-sitter objects; only src/syntax includes this.

#include <tree_sitter/api.h>

#include <memory>

namespace nubex::syntax::detail {

template <auto Free> using Deleter = CDeleter<Free>;

using ParserPtr = std::unique_ptr<TSParser, Deleter<ts_parser_delete>>;
using TreePtr = std::unique_ptr<TSTree, Deleter<ts_tree_delete>>;
using QueryPtr = std::unique_ptr<TSQuery, Deleter<ts_query_delete>>;
using QueryCursorPtr = std::unique_ptr<TSQueryCursor, Deleter<ts_query_cursor_delete>>;

} // namespace nubex::syntax::detail
