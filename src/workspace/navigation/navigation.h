#pragma once

#include <cstdint>
#include <map>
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

// Where a scrolled view of a page stands: the key of the row at its top and how many pixels
// of that row lie above the view (with no key: pixels from the top of its content).
struct ScrollPlace {
    std::string key;
    int offset = 0;
    bool operator==(const ScrollPlace&) const = default;
};
// The places of a page's scrolled views, by the view's name.
using ScrollPlaces = std::map<std::string, ScrollPlace>;

// App-global back stack of route paths; no forward stack.
struct NavigationHistory {
    std::vector<std::string> paths;
    // Where the views of each entry stood when it was left, while as many as `paths`.
    std::vector<ScrollPlaces> places;
};

// App-global, not observed: the last place each view reported for the route it showed, and
// the places of the Back stop just gone back to, until its views have taken them.
struct ScrollMemory {
    std::map<std::string, ScrollPlaces> shown;
    std::string returned_route;
    ScrollPlaces returned;
};

// A view reports where it stands while it shows `route` (the route of what it shows, which
// the router may already have left). A place Back left for it there is dropped: it moved on.
void remember_scroll_place(fw::GlobalStores& stores, std::string_view route,
                           const std::string& view, ScrollPlace place);
// Where `view` stood on `route` when Back returned to it, once; none when the route was not
// reached by Back or the view took its place already.
std::optional<ScrollPlace> take_back_stop_place(fw::GlobalStores& stores, std::string_view route,
                                                const std::string& view);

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
