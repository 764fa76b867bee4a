/*
 * Checks how navigation moves the router location through a shared set of stores, and how paths
 * are matched to page kinds and route patterns. The navigation tests seed a location, history and
 * sign-in state, call navigate or navigate_back, then read the location, the history and a count
 * of location notifications. The last two tests need no stores, since they pass paths straight to
 * the matching functions.
 */
#include <QObject>

#include <gtest/gtest.h>

#include "framework/stores.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::navigation {
namespace {

using auth_state::Authenticated;
using auth_state::Unauthenticated;

struct Workspace {
    fw::GlobalStores stores;
    int renders = 0;
    QObject context;

    explicit Workspace(bool signed_in) {
        stores.set(NavigationHistory{});
        set_router_location(stores, "/git");
        // Observing starts after the location is seeded, so that first write is not counted and
        // renders begins at 0 in each test.
        stores.observe<RouterLocation>(&context, [this] { ++renders; });
        auth_state::set_auth_state(stores, signed_in ? auth_state::AuthState(Authenticated{})
                                                     : auth_state::AuthState(Unauthenticated{}));
    }
    std::string at() const { return current_location(stores); }
    std::vector<std::string> history() const {
        return stores.get_or_default<NavigationHistory>().paths;
    }
};

TEST(Navigation, TheCurrentLocationPushesNothingAndDoesNotRender) {
    Workspace w(true);
    navigate(w.stores, "/git");
    EXPECT_EQ(w.renders, 0);
    EXPECT_TRUE(w.history().empty());
}

TEST(Navigation, BackWalksTheHistoryInReverseThenEndsOnGit) {
    Workspace w(true);
    navigate(w.stores, "/settings");
    navigate(w.stores, "/github/o/r");
    navigate(w.stores, "/about");
    // The history holds the places left behind, oldest first; the current "/about" is not in it.
    EXPECT_EQ(w.history(), (std::vector<std::string>{"/git", "/settings", "/github/o/r"}));
    navigate_back(w.stores);
    EXPECT_EQ(w.at(), "/github/o/r");
    navigate_back(w.stores);
    EXPECT_EQ(w.at(), "/settings");
    navigate_back(w.stores);
    EXPECT_EQ(w.at(), "/git");
    const int before = w.renders;
    navigate_back(w.stores); // empty history
    EXPECT_EQ(w.at(), "/git");
    // Going back with an empty history notifies once even though the location was already "/git",
    // unlike navigate to the current location.
    EXPECT_EQ(w.renders, before + 1);
}

TEST(Navigation, SignedOutGithubPagesLeadToTheHomePage) {
    Workspace w(false);
    navigate(w.stores, "/github/o/r/pull/1");
    EXPECT_EQ(w.at(), "/github");
    EXPECT_EQ(w.history(), std::vector<std::string>{"/git"});
    navigate(w.stores, "/github/o/r");
    EXPECT_EQ(w.at(), "/github");
    // The redirect comes before the comparison with the current location: "/github/o/r" becomes
    // "/github", which is already shown, so nothing is pushed.
    EXPECT_EQ(w.history(), std::vector<std::string>{"/git"});
    navigate_back(w.stores);
    EXPECT_EQ(w.at(), "/git");

    // "/github" itself is never redirected; "/github/" is.
    navigate(w.stores, "/github");
    EXPECT_EQ(w.at(), "/github");
    navigate(w.stores, "/settings");
    navigate(w.stores, "/github/");
    EXPECT_EQ(w.at(), "/github");
}

TEST(Navigation, AGithubPathPoppedAfterSigningOutShowsTheHomePage) {
    Workspace w(true);
    navigate(w.stores, "/github/o/r");
    navigate(w.stores, "/settings");
    // The history still holds "/github/o/r" here; signing out does not rewrite it, so the redirect
    // has to apply when the path is popped.
    auth_state::set_auth_state(w.stores, Unauthenticated{});
    navigate_back(w.stores);
    EXPECT_EQ(w.at(), "/github");
}

TEST(Navigation, TheSignInStateUnknownCountsAsSignedOut) {
    // Bare stores are used because Workspace always sets one of the two sign-in states.
    fw::GlobalStores stores;
    set_router_location(stores, "/git");
    navigate(stores, "/github/o/r/pull/9");
    EXPECT_EQ(current_location(stores), "/github");
}

TEST(Navigation, PageKindsOfLocations) {
    struct Case {
        std::string_view path;
        WorkspaceRoute kind;
    };
    // A path that fits no page falls back to Git. "/github/o/r/pull" lacks a number, so it counts
    // as a repository page, and the trailing slash alone separates "/github/" from "/github".
    const Case cases[] = {
        {"/github/o/r/pull/7", WorkspaceRoute::GithubPr},
        {"/github/o/r/pull/7/changes", WorkspaceRoute::GithubPr},
        {"/github/o/r/pull", WorkspaceRoute::GithubRepo},
        {"/github/o/r/code", WorkspaceRoute::GithubRepo},
        {"/github/o/r", WorkspaceRoute::GithubRepo},
        {"/github/o", WorkspaceRoute::Git},
        {"/github/", WorkspaceRoute::Git},
        {"/github", WorkspaceRoute::GithubHome},
        {"/settings", WorkspaceRoute::Settings},
        {"/settings/x", WorkspaceRoute::Git},
        {"/git-config", WorkspaceRoute::GitConfig},
        {"/about", WorkspaceRoute::About},
        {"", WorkspaceRoute::Git},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(page_kind_for_location(c.path), c.kind);
    }
}

TEST(Router, NormalisesLocationsAndMatchesPatternsWithTheirSegments) {
    // Outer spaces and trailing slashes go and a leading slash is added; a path with nothing left
    // becomes "/".
    EXPECT_EQ(normalize_path("  github/o/r//  "), "/github/o/r");
    EXPECT_EQ(normalize_path(""), "/");
    EXPECT_EQ(normalize_path("///"), "/");

    const auto pr = match_route("/github/o/r/pull/12/changes");
    ASSERT_TRUE(pr);
    EXPECT_EQ(ROUTE_PATTERNS[pr->pattern], "github/{owner}/{repo}/pull/{number}/{tab}");
    EXPECT_EQ(*pr->param("number"), "12");
    EXPECT_EQ(*pr->param("tab"), "changes");
    const auto tab = match_route("/github/o/r/pull");
    ASSERT_TRUE(tab);
    // Without a number after it, "pull" is taken as an ordinary tab name.
    EXPECT_EQ(*tab->param("tab"), "pull");
    EXPECT_EQ(match_route("/github/o"), std::nullopt);
    EXPECT_EQ(match_route("/github/o/r/a/b/c/d"), std::nullopt);
    // The pattern is an index into ROUTE_PATTERNS, so "/git" must stay its first entry.
    EXPECT_EQ(match_route("/git")->pattern, 0u);
}

} // namespace
} // namespace nubex::workspace::navigation
