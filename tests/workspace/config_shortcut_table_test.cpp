/*
 * Checks the shortcut table, the mapping from routes to context stacks, and the stored overrides.
 * The table and route tests need no files; the override test writes through the config functions
 * into ConfigFolder's temporary folder and reads the raw rows back, without going through the
 * shortcut table.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config_test_support.h"
#include "workspace/config/config.h"
#include "workspace/shortcuts/shortcut_table.h"

namespace nubex::workspace::shortcuts {
namespace {

TEST(ShortcutTable, EveryIdHasExactlyOneRowAndItsStringRoundTrips) {
    std::set<ShortcutId> seen;
    for (const auto& row : shortcut_table()) {
        // insert().second is false for an id already seen. Together with the size comparison after
        // the loop, this rules out both a repeated row and a missing one.
        EXPECT_TRUE(seen.insert(row.id).second) << id_string(row.id);
        // Compared by address: the lookup has to return the table's own row, not an equal copy.
        EXPECT_EQ(&shortcut_definition(row.id), &row);
        EXPECT_EQ(id_from_string(id_string(row.id)), row.id);
        // The sample stack is one of the stacks on which the shortcut is active.
        bool sample_listed = false;
        for (auto stack : row.contexts) sample_listed = sample_listed || stack == row.sample_context;
        EXPECT_TRUE(sample_listed) << id_string(row.id);
    }
    EXPECT_EQ(seen.size(), SHORTCUT_COUNT);
    // Ids are matched with regard to case, so the capital S makes this one unknown.
    EXPECT_EQ(id_from_string("Show_command_palette"), std::nullopt);
    // Pins a position: a row added or removed ahead of index 6 fails here.
    EXPECT_EQ(shortcut_table()[6].id, ShortcutId::PreviousAnnotation);
}

TEST(ShortcutTable, RoutePathsMapToTheirContextStacks) {
    struct Case {
        std::string_view path;
        std::string_view stack;
    };
    // "pull" without a number stays on the repository stack. "/github" is the home page, but with
    // a trailing slash it gets the WorkspaceGit stack, the same as an unknown path.
    const Case cases[] = {
        {"/github/o/r/pull/5/changes", "Workspace WorkspaceGithubPr WorkspaceGithubPrChanges"},
        {"/github/o/r/pull/5", "Workspace WorkspaceGithubPr"},
        {"/github/o/r/pull", "Workspace WorkspaceGithubRepo"},
        {"/github/o/r/code/src/main.rs", "Workspace WorkspaceGithubRepo WorkspaceGithubRepoCode"},
        {"/github/o/r/code/pull/x", "Workspace WorkspaceGithubRepo"},
        {"/github/o/r/issues", "Workspace WorkspaceGithubRepo"},
        {"/github", "Workspace WorkspaceGithubHome"},
        {"/github/", "Workspace WorkspaceGit"},
        {"/github/x", "Workspace WorkspaceGit"},
        {"/git-config", "Workspace WorkspaceGitConfig"},
        {"/settings", "Workspace WorkspaceSettings"},
        {"/about", "Workspace WorkspaceAbout"},
        {"/git", "Workspace WorkspaceGit"},
        {"/unknown", "Workspace WorkspaceGit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(context_stack_for_route(c.path), c.stack);
    }
}

using OverrideRows = config::testing::ConfigFolder;

TEST_F(OverrideRows, SaveReplacesClearDeletesAndUnknownRowsStayInTheFile) {
    EXPECT_TRUE(config::save_shortcut_override("show_command_palette", "ctrl-k"));
    EXPECT_TRUE(config::save_shortcut_override("show_command_palette", "ctrl-j"));
    // Saving does not check the id against the table, so an unknown id is stored like a known one.
    EXPECT_TRUE(config::save_shortcut_override("not_a_shortcut", "ctrl-x"));
    EXPECT_TRUE(config::save_shortcut_override("navigate_back", "alt-left"));
    EXPECT_TRUE(config::clear_shortcut_override("navigate_back"));
    // Clearing an override that is already gone still reports success.
    EXPECT_TRUE(config::clear_shortcut_override("navigate_back"));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // The second save replaced "ctrl-k" with "ctrl-j", and the cleared id has no row left.
    EXPECT_EQ(config::read_shortcut_override_rows(),
              (Rows{{"not_a_shortcut", "ctrl-x"}, {"show_command_palette", "ctrl-j"}}));
}

} // namespace
} // namespace nubex::workspace::shortcuts
