#pragma once

#include <string>
#include <string_view>

namespace nubex {

// "%" with two hex digits (either case) becomes that byte; everything else, "+" and a "%"
// without two hex digits after it included, stays as it is. The result is bytes, not
// necessarily UTF-8.
std::string percent_decode(std::string_view text);

} // namespace nubex
