#pragma once

#include <string>
#include <string_view>

namespace nubex::utf8 {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid(std::string_view text);

// A copy of `text` with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal invalid subpart, as the Unicode standard recommends.
std::string sanitize(std::string_view text);

} // namespace nubex::utf8
