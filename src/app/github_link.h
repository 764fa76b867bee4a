#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The GitHub web addresses a deep link may open, reduced to the route that shows them. A
// stand-in until the program's full GitHub address parser exists.
namespace nubex::app {

struct GithubLinkTarget {
    enum class Kind { Repository, PullRequest };
    Kind kind = Kind::Repository;
    std::string owner;
    std::string repo;
    std::uint64_t number = 0;  // PullRequest only
    bool operator==(const GithubLinkTarget&) const = default;
};

// "https://github.com/<owner>/<repo>[/pull/<n>[/...]|/pulls|/issues[/<n>]]", with or without
// "www.", a trailing "/", a query or an anchor; none for anything else.
std::optional<GithubLinkTarget> parse_github_link(std::string_view url);

// "/github/<owner>/<repo>" or "/github/<owner>/<repo>/pull/<n>".
std::string route_for_target(const GithubLinkTarget& target);

} // namespace nubex::app
