#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::fw {
class GlobalStores;
}

// The route vocabulary of the workspace: the router's one current location, the page kind
// derived from it, the back history and the navigation operations. UI thread only; nothing
// is persisted, the program always starts on "/git" with an empty history.
namespace nubex::workspace::navigation {

// App-global: the router's current location. Its observers re-render the windows.
struct RouterLocation {
    std::string path = "/";
};

// App-global back stack of route paths; no forward stack.
struct NavigationHistory {
    std::vector<std::string> paths;
};

// App-global kind of the page shown.
enum class WorkspaceRoute : std::uint8_t {
    Git = 0,
    GithubHome = 1,
    GithubRepo = 2,
    GithubPr = 3,
    GitConfig = 5,
    Settings = 6,
    About = 7,
};

// The router's normal form: trimmed, "/" when empty, one leading "/", no trailing "/" (unless
// that is all there is).
std::string normalize_path(std::string_view path);

// The page kind the root view shows for a location.
WorkspaceRoute page_kind_for_location(std::string_view path);

// "git", "github", "github_repo", "github_pr_details", "git_config", "settings", "about".
std::string_view page_name(WorkspaceRoute route);

// The route patterns, in matching order.
inline constexpr std::string_view ROUTE_PATTERNS[] = {
    "git",
    "github",
    "github/{owner}/{repo}",
    "github/{owner}/{repo}/{tab}",
    "github/{owner}/{repo}/pull/{number}",
    "github/{owner}/{repo}/pull/{number}/{tab}",
    "git-config",
    "settings",
    "about",
    "github/{owner}/{repo}/issues/{issue}",
};

// A location matched against the patterns: which pattern, and its named segments.
struct RouteMatch {
    std::size_t pattern;
    std::vector<std::pair<std::string, std::string>> params;
    const std::string* param(std::string_view name) const;
};
std::optional<RouteMatch> match_route(std::string_view path);

std::string current_location(const fw::GlobalStores& stores);
WorkspaceRoute current_route(const fw::GlobalStores& stores);

// The only writer of the router location: replaces it (no history entry) and re-renders.
void set_router_location(fw::GlobalStores& stores, std::string_view path);

// Goes to `path` unless it is the current location; a GitHub page while signed out leads to
// "/github" instead.
void navigate(fw::GlobalStores& stores, std::string_view path);
// Goes back one step; an empty history leads to "/git".
void navigate_back(fw::GlobalStores& stores);

} // namespace nubex::workspace::navigation
