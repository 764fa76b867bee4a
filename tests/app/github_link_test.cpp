/*
 * Runs GitHub URLs through ui::parse_github_url and then route_for_target, and compares the
 * resulting in-app route with the expected one.
 */
#include "app/github_link.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace nubex::app {
namespace {

TEST(GithubLink, ATargetOpensOnTheRouteOfItsPage) {
    struct Case {
        std::string url;
        std::string route;
    };
    // A pull request keeps its number and loses what follows, so pull/12/files gives pull/12,
    // while issues/3 and pulls fall back to the repository's route.
    const Case cases[] = {
        {"https://github.com/o/r/pull/1", "/github/o/r/pull/1"},
        {"https://github.com/o/r/pull/12/files", "/github/o/r/pull/12"},
        {"https://github.com/o/r", "/github/o/r"},
        {"https://github.com/o/r/issues/3", "/github/o/r"},
        {"https://github.com/o/r/pulls", "/github/o/r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = ui::parse_github_url(c.url);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(route_for_target(*target), c.route);
    }
}

} // namespace
} // namespace nubex::app
