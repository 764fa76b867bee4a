/*
 * Ties tree-sitter parsers, trees and cursors to C++ scopes, so that early returns release them
 * too; parser and tree are pointers freed by a deleter, while the cursor is a struct held by
 * value.
 */
#pragma once

#include "core/c_handle.h"

// Owning handles of tree-sitter objects; only src/markdown/core includes this.

#include <tree_sitter/api.h>

#include <memory>

extern "C" const TSLanguage* tree_sitter_html();

namespace nubex::markdown::detail {

template <auto Free> using TsDeleter = CDeleter<Free>;

using TsParserPtr = std::unique_ptr<TSParser, TsDeleter<ts_parser_delete>>;
using TsTreePtr = std::unique_ptr<TSTree, TsDeleter<ts_tree_delete>>;

class TreeCursor {
  public:
    explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
    ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }
    // A copy would delete the same cursor storage a second time.
    TreeCursor(const TreeCursor&) = delete;
    TreeCursor& operator=(const TreeCursor&) = delete;
    TSTreeCursor* get() { return &cursor_; }

  private:
    TSTreeCursor cursor_;
};

} // namespace nubex::markdown::detail
