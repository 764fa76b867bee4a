#pragma once

#include <string_view>

namespace nubex::syntax::detail {

// The text of a query file built into the program, by key ("pkg:<path under the grammar
// packages>" or "own:<file under src/syntax/queries>"); empty for an unknown key.
std::string_view embedded_query(std::string_view key);

} // namespace nubex::syntax::detail
