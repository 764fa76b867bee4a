// The content search: after a pause in typing, over the texts fetched already or one version of
// each other file, stopped between fetches when a newer search starts, and never writing the
// texts of an older list into the cache.

#include "changes_test_support.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

class ChangesSearchTest : public ChangesFixture {
protected:
    void SetUp() override {
        ChangesFixture::SetUp();
        serve_files({{"a.txt"}, {"b.txt", "added"}, {"c.txt", "removed"}, {"d.txt"}});
        serve_pair("a.txt", "alpha\n", "Needle in a\n");
        serve_text("b.txt", head_, "NEEDLE in b\n");
        serve_text("c.txt", base_, "old needle\n");
        serve_pair("d.txt", "needle was here\n", "gone now\n");
    }
    std::size_t reads() const { return file_reads().size(); }
};

TEST_F(ChangesSearchTest, TypingWaitsForAPauseAndTheSearchReusesFetchedTexts) {
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_EQ(c.selected_file()->path, "a.txt"); // its two texts are in the cache now
    backend_.clear_requests();
    c.set_search_text("nee");
    executor_.advance(std::chrono::milliseconds(200));
    c.set_search_text("needle");
    executor_.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(reads(), 0u);
    EXPECT_FALSE(c.content_search_running());
    executor_.advance(std::chrono::milliseconds(60));
    settle();
    // a.txt from the cache; one version of each other file: the old one of the removed file.
    EXPECT_EQ(file_reads(), (std::vector<std::string>{"b.txt@" + head_, "c.txt@" + base_,
                                                      "d.txt@" + head_}));
    ASSERT_TRUE(c.content_search_matches());
    EXPECT_EQ(*c.content_search_matches(), (std::unordered_set<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(c.visible_entries(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // The whole pairs of the added and removed files were kept; the other's half was not.
    EXPECT_TRUE(c.file_contents_cache().contains("b.txt"));
    EXPECT_TRUE(c.file_contents_cache().contains("c.txt"));
    EXPECT_FALSE(c.file_contents_cache().contains("d.txt"));

    // A blank query shows every file at once, without waiting.
    c.set_search_text("  ");
    EXPECT_FALSE(c.content_search_matches());
    EXPECT_EQ(c.visible_entries().size(), 4u);
    // Nothing matches: the tree empties and the open file goes.
    c.set_search_text("zebra");
    executor_.advance(std::chrono::milliseconds(250));
    settle();
    EXPECT_TRUE(c.visible_entries().empty());
    EXPECT_FALSE(c.selected_file());
}

TEST_F(ChangesSearchTest, ASearchStopsBetweenFetchesOnceCancelled) {
    auto& page = open_changes();
    ContentSearchInput input;
    for (const auto& path : {"b.txt", "c.txt", "d.txt"})
        input.entries.emplace_back(path, *page.changes().files().at(path));
    input.sources = GithubPrFileSources{"acme", "web", base_, "acme", "web", head_};
    input.lower_query = "needle";
    backend_.clear_requests();
    // Cancelled once the first fetch is made: the rest are never asked for.
    const auto out = search_file_contents_blocking(page.api(), input,
                                                   [this] { return backend_.request_count() >= 1; });
    EXPECT_EQ(file_reads(), std::vector<std::string>{"b.txt@" + head_});
    EXPECT_EQ(out.matches, std::unordered_set<std::string>{"b.txt"});
}

TEST_F(ChangesSearchTest, TextsOfAnOlderListNeverEnterTheCache) {
    auto& page = open_changes();
    auto& c = page.changes();
    c.set_search_text("needle");
    executor_.advance(std::chrono::milliseconds(250));
    // The search fetched its texts; before its result is applied the list is loaded again.
    executor_.run_blocking_jobs();
    page.refresh();
    executor_.run_one_turn();
    EXPECT_FALSE(c.file_contents_cache().contains("b.txt"));
    EXPECT_FALSE(c.file_contents_cache().contains("c.txt"));
    // The new list searches again and keeps what it fetched itself.
    settle();
    EXPECT_TRUE(c.file_contents_cache().contains("b.txt"));
    ASSERT_TRUE(c.content_search_matches());
    EXPECT_TRUE(c.content_search_matches()->contains("c.txt"));
}

TEST_F(ChangesSearchTest, ASetSearchRunsAgainWhenTheHeadMovesAndNotForTheSameHead) {
    auto& page = open_changes();
    auto& c = page.changes();
    c.set_search_text("needle");
    executor_.advance(GithubPrChanges::SEARCH_DEBOUNCE);
    settle();
    ASSERT_EQ(c.visible_entries(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    page.set_active_tab(GithubPrTab::Overview); // a refresh here reloads no files

    // The same head: nothing is read again.
    backend_.clear_requests();
    page.refresh_details();
    settle();
    EXPECT_TRUE(file_reads().empty());

    // A new head whose d.txt now holds the text, and whose a.txt (in the cache, read at the
    // old head) no longer does.
    test::PrFixtureOptions moved = small_;
    moved.commits = small_.commits + 1;
    const std::string new_head = test::pr_head_sha(moved);
    ASSERT_NE(new_head, head_);
    answer(42, "", 200, test::generate_pr_fixture(moved).details);
    serve_text("a.txt", new_head, "no longer\n");
    serve_text("b.txt", new_head, "NEEDLE in b\n");
    serve_text("d.txt", new_head, "a needle now\n");
    page.refresh_details();
    settle();
    ASSERT_EQ(page.details()->head_sha, new_head);
    ASSERT_TRUE(c.content_search_matches());
    EXPECT_EQ(*c.content_search_matches(), (std::unordered_set<std::string>{"b.txt", "c.txt", "d.txt"}));
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
