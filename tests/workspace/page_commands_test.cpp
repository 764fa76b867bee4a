/*
 * Checks where palette commands, GitHub addresses and links in Markdown take the program. The
 * table-driven tests build new stores for each case, sign in, set a starting location, run one
 * action and read the location back from the same stores. A fake platform records the addresses
 * handed to the user's other programs. The last two tests cover what opens on screen: a feedback
 * callback that waits for the event loop, and the command palette as a dialog of the window's
 * root. The event loop is run by hand, so what happens before and after it can be told apart.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "workspace/navigation/auth_state.h"
#include "markdown/links.h"
#include "workspace/services/markdown_options.h"
#include "workspace/services/page_commands.h"
#include "workspace/root/workspace_view_widget.h"
#include "config_test_support.h"

namespace nubex::workspace {
namespace {

namespace p = ui::palette;

// Starts each command on the settings page, so a refused one must leave both the location and the
// history untouched.
TEST(GeneralPageCommands, NavigationCommandsGoWhereTheySayAndOthersAreRefused) {
    struct Case {
        ui::GitPageCommand command;
        std::string location;
        // Empty when the command was carried out, otherwise the text that refuses it.
        std::optional<QString> answer;
    };
    // The pull request target with number 7 and true leads to /pull/7/changes; the one with
    // neither leads to the repository's own page.
    const Case cases[] = {
        {p::GoToGit{}, "/git", std::nullopt},
        {p::GoToGithub{}, "/github", std::nullopt},
        {p::GoToGitConfig{}, "/git-config", std::nullopt},
        {p::GoToAbout{}, "/about", std::nullopt},
        {p::GoToSettings{}, "/settings", std::nullopt}, // the page's own: nothing is pushed
        {p::OpenGithubPrTarget{{"o", "r", 7, true, std::nullopt}}, "/github/o/r/pull/7/changes",
         std::nullopt},
        {p::OpenGithubRepoTarget{{"o", "r", std::nullopt, std::nullopt, std::nullopt}},
         "/github/o/r", std::nullopt},
        {p::Commit{}, "/settings", QStringLiteral("Command not available.")},
        {p::StageAll{}, "/settings", QStringLiteral("Command not available.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        fw::GlobalStores stores;
        auth_state::set_auth_state(stores, auth_state::Authenticated{});
        // Sets the location without adding to the history, which the check for an empty history
        // below relies on.
        navigation::set_router_location(stores, "/settings");
        EXPECT_EQ(handle_general_command(stores, c.command, {}), c.answer);
        EXPECT_EQ(navigation::current_location(stores), c.location);
        const auto history = stores.get_or_default<navigation::NavigationHistory>().paths;
        // The history must be empty exactly when the location is still /settings: for the two
        // refused commands, and for going to the page already open.
        EXPECT_EQ(history.empty(), c.location == "/settings");
    }
}

TEST(GithubTargets, ATargetOpensOnTheRouteOfItsPage) {
    struct Case {
        std::string url;
        std::string route;
    };
    // The "/files" of a pull request address becomes "/changes". In "o%2F.." the percent sign
    // itself is encoded as %25, giving "o%252F..", so decoding the segment once returns the
    // original name and not a slash.
    const Case cases[] = {
        {"https://github.com/o/r/pull/1", "/github/o/r/pull/1"},
        {"https://github.com/o/r/pull/12/files", "/github/o/r/pull/12/changes"},
        {"https://github.com/o/r", "/github/o/r"},
        {"https://github.com/o/r/issues/3", "/github/o/r/issues/3"},
        {"https://github.com/o/r/pulls", "/github/o/r/pulls"},
        // Managed accounts carry an underscore; names are encoded as one route segment each.
        {"https://github.com/octocat_acme/r/pull/4", "/github/octocat_acme/r/pull/4"},
        {"https://github.com/octocat_acme/r.js", "/github/octocat_acme/r.js"},
        {"https://github.com/o%2F../r", "/github/o%252F../r"},
        {"https://github.com/o\\../r/issues/2", "/github/o%5C../r/issues/2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = ui::parse_github_url(c.url);
        // Has to be an ASSERT, as the target is dereferenced below.
        ASSERT_TRUE(target.has_value());
        fw::GlobalStores stores;
        auth_state::set_auth_state(stores, auth_state::Authenticated{});
        // None of the expected routes is /git, so a target that opens nothing fails.
        navigation::set_router_location(stores, "/git");
        navigation::open_github_target(stores, *target);
        EXPECT_EQ(navigation::current_location(stores), c.route);
    }
}

TEST(PageMarkdownOptions, GithubLinksOpenInsideTheProgramAndOthersOnlyThroughTheAllowList) {
    struct Case {
        std::string url;
        std::string location;         // where the program went; "/git" when it stayed
        std::vector<std::string> opened; // what reached the user's programs
    };
    // A row with "/git" and an empty list is a link that goes nowhere, neither inside the program
    // nor to another one.
    const Case cases[] = {
        {"https://github.com/o/r/pull/5", "/github/o/r/pull/5", {}},
        {"https://github.com/o/r/issues/9", "/github/o/r/issues/9", {}},
        {"https://github.com/octocat_acme/r/pull/5", "/github/octocat_acme/r/pull/5", {}},
        {"https://example.com/docs", "/git", {"https://example.com/docs"}},
        {"mailto:a@example.com", "/git", {"mailto:a@example.com"}},
        {"javascript:alert(1)", "/git", {}},
        {"file:///etc/passwd", "/git", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fw::GlobalStores stores;
        fw::FakePlatformServices platform;
        auth_state::set_auth_state(stores, auth_state::Authenticated{});
        navigation::set_router_location(stores, "/git");
        const auto options = page_markdown_options(stores, platform, {{"o", "r"}});
        // The options keep a pointer to the platform passed in, so it must outlive them.
        EXPECT_EQ(options.platform, &platform);
        // Takes both the click handler and the platform from the options, since the cases cover
        // links the program opens itself and links it passes on.
        markdown::activate_link(c.url, options.on_link_click, options.platform);
        EXPECT_EQ(navigation::current_location(stores), c.location);
        EXPECT_EQ(platform.opened_urls(), c.opened);
    }
}

TEST(GeneralPageCommands, FeedbackOpensAfterTheCurrentUpdate) {
    fw::GlobalStores stores;
    int opened = 0;
    EXPECT_EQ(handle_general_command(stores, p::SendFeedback{}, [&] { ++opened; }), std::nullopt);
    // The callback must not have run inside the command; it is queued, and processEvents() below
    // runs it. It captures the counter by reference, so it has to run before the test ends.
    EXPECT_EQ(opened, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

using GeneralPalette = config::testing::ConfigFolder;

// Uses a real view inside a root and counts the root's dialogs, which shows that the palette opens
// there and not within the page.
TEST_F(GeneralPalette, TheSettingsPageOpensThePaletteInTheRootsDialogLayer) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    fw::FakePlatformServices platform;
    WorkspaceView view(stores, keymap, api::ApiClient(), platform);
    kit::Root root;
    auto* widget = new WorkspaceViewWidget(view);
    root.set_view(widget);
    root.resize(1200, 800);
    root.show();
    auth_state::set_auth_state(stores, auth_state::Unauthenticated{});
    navigation::navigate(stores, "/settings");
    // Lets the navigation to the settings page take effect before an action is sent to that page's
    // widget.
    QCoreApplication::processEvents();

    EXPECT_EQ(root.dialog_count(), 0);
    fw::dispatch_action(widget->page_widget(WorkspaceView::Settings), ShowCommandPalette{});
    // Counted without running the event loop, so this palette must open during the dispatch
    // itself.
    EXPECT_EQ(root.dialog_count(), 1);
    // The Git page opens its own palette, with the Git commands.
    fw::dispatch_action(widget->page_widget(WorkspaceView::Git), ShowCommandPalette{});
    QCoreApplication::processEvents();
    // The first palette is still open, so the Git page's own brings the count from 1 to 2.
    EXPECT_EQ(root.dialog_count(), 2);
}

} // namespace
} // namespace nubex::workspace
