/*
 * Builds the route by visiting the target variant; only a pull request adds its number, so owner
 * a, repo b, number 7 gives /github/a/b/pull/7.
 */
#include "app/github_link.h"

#include <type_traits>
#include <variant>

namespace nubex::app {

std::string route_for_target(const ui::GithubUrlTarget& target) {
    return std::visit(
        [](const auto& t) {
            std::string path = "/github/" + t.owner + "/" + t.repo;
            if constexpr (std::is_same_v<std::decay_t<decltype(t)>, ui::GithubPrTarget>)
                path += "/pull/" + std::to_string(t.number);
            return path;
        },
        target);
}

} // namespace nubex::app
