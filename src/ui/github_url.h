#pragma once

// Turns a link to a page of the GitHub web site into the place in the program that shows the
// same thing. Plain C++ with no Qt, so the deep-link handler can use it without the widgets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nubex::ui {

// The one GitHub web host the parser accepts, compared byte for byte.
inline constexpr std::string_view github_web_host = "github.com";

enum class GithubRepoTab { PullRequests, Issues };

// The repository page: on a tab, or with one issue (and optionally one of its comments) open.
struct GithubRepoTarget {
    std::string owner;
    std::string repo;
    std::optional<GithubRepoTab> tab;
    std::optional<std::uint64_t> issue_number;
    std::optional<std::uint64_t> comment_id;
    bool operator==(const GithubRepoTarget&) const = default;
};

// The pull-request page, on its overview or its changes tab.
struct GithubPrTarget {
    std::string owner;
    std::string repo;
    std::uint64_t number = 0;
    bool open_files = false;
    std::optional<std::uint64_t> review_comment_id;
    bool operator==(const GithubPrTarget&) const = default;
};

using GithubUrlTarget = std::variant<GithubRepoTarget, GithubPrTarget>;

struct GithubUrlPath {
    std::string owner;
    std::string repo;
    std::vector<std::string> rest; // the path segments after the repository, in order
    bool operator==(const GithubUrlPath&) const = default;
};

// True for a text that can stand as the owner or the repository of a link: anything but empty,
// "." or "..", which a URL would read as a step through the path rather than as a name. The
// characters are not checked: every request and route encodes the name as one path segment.
bool is_github_path_name(std::string_view name);

// The accepted prefix ("https://github.com/", "http://github.com/" or "github.com/") and the
// path split into owner, repository and the remaining segments. Nothing when no prefix
// matches, fewer than two segments remain, or owner or repository is "." or "..".
std::optional<GithubUrlPath> strip_github_prefix(const std::string& text);

// The repository or pull-request target of a GitHub web URL; nothing when the text is not one.
std::optional<GithubUrlTarget> parse_github_url(const std::string& text);

} // namespace nubex::ui
