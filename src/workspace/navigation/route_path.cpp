/*
 * Splits a route path into pieces that are views into the caller's text, so that text must outlive
 * them.
 */
#include "workspace/navigation/route_path.h"

namespace nubex::workspace::navigation {

std::vector<std::string_view> route_pieces(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto slash = path.find('/');
        // When no slash is left this takes the whole rest, so even an empty path gives one, empty,
        // piece.
        pieces.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

} // namespace nubex::workspace::navigation
