/*
 * Exercises the storage of pull request tabs against a real SQLite file in the temporary folder
 * that ConfigFolder sets up. The tests write tabs with save_github_home_pr_tabs, or raw rows with
 * SQL, and compare what comes back. load_github_home_pr_tabs opens the database itself and falls
 * back to the defaults, while read_github_home_pr_tabs reports what a given connection holds.
 */
#include <sqlite3.h>

#include <fstream>

#include "config_test_support.h"
#include "workspace/config/config.h"
#include "workspace/config/pull_request_tabs.h"

namespace nubex::workspace::config {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using SavedTabs = testing::ConfigFolder;

GithubHomePullRequestTab tab(std::string id, std::string name) {
    return {std::move(id), std::move(name), {}};
}

std::vector<std::string> ids(const std::vector<GithubHomePullRequestTab>& tabs) {
    std::vector<std::string> out;
    for (const auto& t : tabs) out.push_back(t.id);
    return out;
}

TEST_F(SavedTabs, AnEmptyTableGetsTheTwoDefaultTabsWritten) {
    const auto tabs = load_github_home_pr_tabs();
    EXPECT_EQ(tabs, default_pull_request_tabs());
    // Read through a second connection, because another load would return the defaults even if the
    // first had stored nothing.
    auto db = open_database();
    ASSERT_TRUE(db);
    EXPECT_EQ(read_github_home_pr_tabs(*db), default_pull_request_tabs());
    EXPECT_EQ(default_pull_request_tabs()[0].filters.authors, std::vector<std::string>{"@me"});
    EXPECT_EQ(default_pull_request_tabs()[1].name, "Need Review");
}

TEST_F(SavedTabs, SavedTabsReadBackInOrderAndNormalised) {
    auto first = tab("  b ", " Mine\t");
    // Trimming gives "bug", "", "BUG", "ui", "Bug". The empty label goes and later spellings of
    // "bug" count as repeats whatever their case, which leaves "bug" and "ui" in first-seen order.
    first.filters.labels = {" bug", "", "BUG", "ui ", "Bug"};
    first.filters.base = "  ";
    auto second = tab("a", "Team");
    second.filters.base = " main ";
    auto db = open_database();
    ASSERT_TRUE(db);
    EXPECT_TRUE(save_github_home_pr_tabs(*db, {first, second}));

    const auto tabs = load_github_home_pr_tabs();
    ASSERT_EQ(ids(tabs), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(tabs[0].name, "Mine");
    EXPECT_EQ(tabs[0].filters.labels, (std::vector<std::string>{"bug", "ui"}));
    EXPECT_EQ(tabs[0].filters.base, std::nullopt);
    EXPECT_EQ(tabs[1].filters.base, "main");
}

TEST_F(SavedTabs, RowsThatDoNotReadAreReplacedByTheDefaults) {
    auto db = open_database();
    ASSERT_TRUE(db);
    // Three ways for a row to be unusable: an unknown review status, text after the JSON object,
    // and an id that is blank once trimmed. Raw SQL is needed because the typed filters are not
    // free text.
    ASSERT_TRUE(db->execute(
        "INSERT INTO github_home_pull_request_tabs VALUES "
        "('x', 'Broken', 0, '{\"review_status\": \"bogus\"}', 0, 0),"
        "('y', 'Trailing', 1, '{} x', 0, 0),"
        "('  ', 'Blank id', 2, '{}', 0, 0)"));
    EXPECT_EQ(load_github_home_pr_tabs(), default_pull_request_tabs());
    EXPECT_EQ(ids(read_github_home_pr_tabs(*db)),
              (std::vector<std::string>{"github-home-my-open-prs", "github-home-need-review"}));
}

TEST_F(SavedTabs, ASaveThatFailsPartWayLeavesThePreviousTabsIntact) {
    auto db = open_database();
    ASSERT_TRUE(db);
    EXPECT_TRUE(save_github_home_pr_tabs(*db, {tab("one", "One"), tab("two", "Two")}));
    // The third tab repeats an id: its insert fails after two rows of the new list were written.
    CaptureStderr();
    EXPECT_FALSE(
        save_github_home_pr_tabs(*db, {tab("new-a", "A"), tab("new-b", "B"), tab("new-a", "Again")}));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // database's own wording open.
    EXPECT_EQ(GetCapturedStderr().rfind("Failed to persist GitHub home pull request tab: ", 0), 0u);
    EXPECT_EQ(ids(read_github_home_pr_tabs(*db)), (std::vector<std::string>{"one", "two"}));
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(save_github_home_pr_tabs(*db, {tab("three", "Three")}));
    EXPECT_EQ(ids(read_github_home_pr_tabs(*db)), (std::vector<std::string>{"three"}));
}

TEST_F(SavedTabs, WithoutADatabaseTheDefaultsAreReturnedAndNothingIsWritten) {
    // A regular file stands where the configuration folder should be, so nothing can be created
    // beneath it. Unlike a permission bit, this stops root as well.
    const auto blocker = root_ / "blocked";
    std::ofstream(blocker) << "x";
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    CaptureStderr();
    EXPECT_EQ(load_github_home_pr_tabs(), default_pull_request_tabs());
    // Ends the capture and drops the text, so output on stderr is neither required nor a failure.
    GetCapturedStderr();
}

} // namespace
} // namespace nubex::workspace::config
