#pragma once

#include <string_view>
#include <vector>

namespace nubex::workspace::navigation {

// A route path split at each "/" after its leading "/"s, empty pieces kept:
// "/github/o/r/" gives "github", "o", "r", "".
std::vector<std::string_view> route_pieces(std::string_view path);

} // namespace nubex::workspace::navigation
