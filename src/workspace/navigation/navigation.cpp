/*
 * Moves the workspace between locations and keeps the back history and scroll places in step with
 * them. navigate pushes the page being left, with the last places its views reported, and then
 * writes the new location; navigate_back pops both and lays the places out for the returning page
 * to take once. The store operations work on a copy and set it back, so an edit that is not set
 * again is lost. The path functions turn a location into its normal form, its page kind or its
 * named segments.
 */
#include "workspace/navigation/navigation.h"

#include "core/utf8.h"
#include "framework/stores.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/route_path.h"

namespace nubex::workspace::navigation {

namespace {

constexpr std::string_view GITHUB_PREFIX = "/github/";

// "/github" itself does not count, so the home page stays reachable while signed out and the
// redirects to it never apply to their own target.
bool is_github_subpath(std::string_view path) {
    return path.size() >= GITHUB_PREFIX.size() && path.starts_with(GITHUB_PREFIX);
}

void push_history(fw::GlobalStores& stores, std::string path) {
    NavigationHistory history = stores.get_or_default<NavigationHistory>();
    ScrollMemory memory = stores.get_or_default<ScrollMemory>();
    // The stop keeps where its views stand now; a place left to take from an earlier Back is
    // of no use once the user goes on.
    ScrollPlaces places;
    if (auto it = memory.shown.find(path); it != memory.shown.end()) places = it->second;
    memory.returned_route.clear();
    memory.returned.clear();
    stores.set(std::move(memory));
    // Places are added only while both lists are equally long, so that entries at the same index
    // belong together. The test has to precede the push to `paths`, which makes the lengths differ
    // by one.
    if (history.places.size() == history.paths.size()) history.places.push_back(std::move(places));
    history.paths.push_back(std::move(path));
    stores.set(std::move(history));
}

} // namespace

std::string normalize_path(std::string_view path) {
    path = utf8::trim_whitespace(path);
    // "git" becomes "/git" and "/github/o/r//" becomes "/github/o/r"; an empty text becomes "/",
    // which the loop below leaves alone.
    std::string out = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

WorkspaceRoute page_kind_for_location(std::string_view path) {
    if (is_github_subpath(path)) {
        // "/github/o/r/pull/7" gives five pieces with "pull" at index 3, so it is a pull request;
        // "/github/o/r/issues/7" and "/github/o/r/pull" stay on the repository page. "/github/o"
        // has only two pieces and falls through to Git.
        const auto pieces = route_pieces(path);
        if (pieces.size() >= 5) {
            return pieces[3] == "pull" ? WorkspaceRoute::GithubPr : WorkspaceRoute::GithubRepo;
        }
        if (pieces.size() >= 3) return WorkspaceRoute::GithubRepo;
    }
    if (path == "/about") return WorkspaceRoute::About;
    if (path == "/github") return WorkspaceRoute::GithubHome;
    if (path == "/settings") return WorkspaceRoute::Settings;
    if (path == "/git-config") return WorkspaceRoute::GitConfig;
    return WorkspaceRoute::Git;
}

std::string_view page_name(WorkspaceRoute route) {
    switch (route) {
    case WorkspaceRoute::Git:
        return "git";
    case WorkspaceRoute::GithubHome:
        return "github";
    case WorkspaceRoute::GithubRepo:
        return "github_repo";
    case WorkspaceRoute::GithubPr:
        return "github_pr_details";
    case WorkspaceRoute::GitConfig:
        return "git_config";
    case WorkspaceRoute::Settings:
        return "settings";
    case WorkspaceRoute::About:
        return "about";
    }
    // Reached only by a value outside the enumeration, such as the unused number 4.
    return "git";
}

// The pointer leads into `params`, so it is valid only while this match lives and is unchanged.
// Null means the matched pattern has no segment of that name.
const std::string* RouteMatch::param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Returns the first pattern with as many segments as the path and equal fixed segments.
// "/github/o/r/issues/7" has five, fails the pull pattern at "issues" and matches the last one,
// index 9, with issue = "7". The index is the position in ROUTE_PATTERNS, so moving a pattern
// changes what callers get.
std::optional<RouteMatch> match_route(std::string_view path) {
    const auto pieces_of = [](std::string_view text) {
        std::vector<std::string_view> pieces;
        while (!text.empty() && text.front() == '/')
            text.remove_prefix(1);
        // A path of slashes alone gives no pieces here, while route_pieces gives one empty piece
        // for it.
        if (text.empty()) return pieces;
        for (;;) {
            const auto slash = text.find('/');
            pieces.push_back(text.substr(0, slash));
            if (slash == std::string_view::npos) break;
            text.remove_prefix(slash + 1);
        }
        return pieces;
    };
    const auto segments = pieces_of(path);
    for (std::size_t i = 0; i < std::size(ROUTE_PATTERNS); ++i) {
        const auto pattern = pieces_of(ROUTE_PATTERNS[i]);
        if (pattern.size() != segments.size()) continue;
        RouteMatch match{i, {}};
        bool ok = true;
        for (std::size_t k = 0; ok && k < pattern.size(); ++k) {
            if (pattern[k].starts_with('{')) {
                // A placeholder needs some text: "/github//r" has three segments but no owner, so
                // it matches nothing.
                if (segments[k].empty())
                    ok = false;
                else
                    match.params.emplace_back(
                        std::string(pattern[k].substr(1, pattern[k].size() - 2)),
                        std::string(segments[k]));
            } else {
                ok = pattern[k] == segments[k];
            }
        }
        if (ok) return match;
    }
    return std::nullopt;
}

std::string current_location(const fw::GlobalStores& stores) {
    return stores.get_or_default<RouterLocation>().path;
}

WorkspaceRoute current_route(const fw::GlobalStores& stores) {
    // Git stands in until a page kind has been stored.
    return stores.get<WorkspaceRoute>().value_or(WorkspaceRoute::Git);
}

void set_router_location(fw::GlobalStores& stores, std::string_view path) {
    stores.set(RouterLocation{normalize_path(path)});
}

void navigate(fw::GlobalStores& stores, std::string_view path) {
    const std::string current = current_location(stores);
    if (path == current) return;
    if (is_github_subpath(path) && !auth_state::is_signed_in(stores)) {
        // When "/github" is already shown the redirect leads nowhere new, and an entry for it
        // would make Back return to the same page.
        if (current != "/github") push_history(stores, current);
        set_router_location(stores, "/github");
        return;
    }
    // The history is written first, so whoever reacts to the new location already finds the entry
    // that leads back.
    push_history(stores, current);
    set_router_location(stores, path);
}

void navigate_back(fw::GlobalStores& stores) {
    NavigationHistory history = stores.get_or_default<NavigationHistory>();
    if (history.paths.empty()) {
        set_router_location(stores, "/git");
        return;
    }
    std::string popped = std::move(history.paths.back());
    ScrollPlaces places;
    // The same length test as in push_history, made before either list is popped. When the lists
    // don't pair up, the page returns without places.
    if (history.places.size() == history.paths.size()) {
        places = std::move(history.places.back());
        history.places.pop_back();
    }
    history.paths.pop_back();
    stores.set(std::move(history));
    // Before the route changes: the page it leads to takes its places as it shows it.
    ScrollMemory memory = stores.get_or_default<ScrollMemory>();
    memory.returned_route = popped;
    memory.returned = std::move(places);
    stores.set(std::move(memory));
    // The user may have signed out since leaving that page. `returned_route` still names the
    // popped path, so the home page shown instead finds no places meant for another page.
    if (is_github_subpath(popped) && !auth_state::is_signed_in(stores)) {
        set_router_location(stores, "/github");
    } else {
        set_router_location(stores, popped);
    }
}

void remember_scroll_place(fw::GlobalStores& stores, std::string_view route,
                           const std::string& view, ScrollPlace place) {
    ScrollMemory memory = stores.get_or_default<ScrollMemory>();
    const std::string path = normalize_path(route);
    // A view that moved on from where Back found it has no place left to go back to.
    const bool moved_on = memory.returned_route == path && memory.returned.erase(view) > 0;
    ScrollPlace& kept = memory.shown[path][view];
    // An unchanged place needs no write, unless a Back place was dropped just above: that erase
    // exists only in the copy until it is set.
    if (kept == place && !moved_on) return;
    kept = std::move(place);
    stores.set(std::move(memory));
}

std::optional<ScrollPlace> take_back_stop_place(fw::GlobalStores& stores, std::string_view route,
                                                const std::string& view) {
    ScrollMemory memory = stores.get_or_default<ScrollMemory>();
    // push_history empties the route, so after any forward step there is nothing to take.
    if (memory.returned_route.empty() || memory.returned_route != normalize_path(route))
        return std::nullopt;
    auto it = memory.returned.find(view);
    if (it == memory.returned.end()) return std::nullopt;
    ScrollPlace place = std::move(it->second);
    memory.returned.erase(it);
    // Stored without the place, so a second call for the same view finds none and can't pull it
    // back to the old position.
    stores.set(std::move(memory));
    return place;
}

} // namespace nubex::workspace::navigation
