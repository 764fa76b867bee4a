#include "app/github_link.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace nubex::app {
namespace {

TEST(GithubLink, RecognisedAddressesGiveTheirRoute) {
    struct Case {
        std::string url;
        std::optional<std::string> route;
    };
    const Case cases[] = {
        {"https://github.com/o/r/pull/1", "/github/o/r/pull/1"},
        {"  https://www.github.com/o/r/pull/12/files?w=1#r5 ", "/github/o/r/pull/12"},
        {"http://github.com/o/r/", "/github/o/r"},
        {"https://github.com/o/r/issues/3#issuecomment-9", "/github/o/r"},
        {"https://github.com/o/r/pulls", "/github/o/r"},
        {"https://github.com/o", std::nullopt},
        {"https://github.com/o/r/pull/x", std::nullopt},
        {"https://github.com/o/r/pull/0", std::nullopt},
        {"https://github.com/o/r/tree/main", std::nullopt},
        {"https://gitlab.com/o/r", std::nullopt},
        {"https://github.com.evil.example/o/r", std::nullopt},
        {"ftp://github.com/o/r", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = parse_github_link(c.url);
        ASSERT_EQ(target.has_value(), c.route.has_value());
        if (target) EXPECT_EQ(route_for_target(*target), *c.route);
    }
}

} // namespace
} // namespace nubex::app
