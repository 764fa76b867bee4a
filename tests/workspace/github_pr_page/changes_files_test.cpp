// The Changes tab's files against the fake backend: the tree and its selection, the two versions
// of a file fetched once and diffed off the UI thread, previews, layout toggles, and the texts
// of a remote file never read from the disk.

#include <fstream>

#include "changes_test_support.h"
#include "kit/tree_item.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

class ChangesFilesTest : public ChangesFixture {};

std::vector<std::string> top_level(const std::vector<kit::TreeItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id);
    return out;
}

TEST_F(ChangesFilesTest, TheTreeListsFoldersFirstAndSelectsTheFirstFile) {
    serve_files({{"src/b.rs"}, {"src/a.rs"}, {"README.md"}, {"Zeta/x"}, {"alpha.txt"}});
    serve_pair("Zeta/x", "1\n", "2\n");
    auto& page = open_changes();
    auto& c = page.changes();
    EXPECT_EQ(top_level(c.tree_items()), (std::vector<std::string>{"Zeta", "src", "README.md", "alpha.txt"}));
    EXPECT_EQ(c.tree_items()[1].children[0].id, "src/a.rs");
    ASSERT_TRUE(c.selected_file());
    EXPECT_EQ(c.selected_file()->path, "Zeta/x");
    EXPECT_EQ(c.tree_selection(), "Zeta/x");
    EXPECT_EQ(c.visible_entry_count(), 5u);

    // A folder chosen in the tree is no file: the open file stays.
    c.choose_path("src");
    EXPECT_EQ(c.selected_file()->path, "Zeta/x");
    EXPECT_EQ(editor_text(), "2\n");
}

// The file search lists the files as they were when it opened: a path chosen there that a
// reload has taken out of the files is no folder either, and the selection is cleared.
TEST_F(ChangesFilesTest, APaletteChoiceNoLongerAmongTheFilesClearsTheSelection) {
    serve_files({{"src/a.rs"}, {"src/b.rs"}});
    serve_pair("src/a.rs", "1\n", "2\n");
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_EQ(c.selected_file()->path, "src/a.rs");
    for (const char* gone : {"src/gone.rs", "gone", "src/a.rs/inside"}) {
        SCOPED_TRACE(gone);
        c.choose_path("src/a.rs");
        settle();
        ASSERT_TRUE(c.selected_file());
        c.choose_path(gone);
        settle();
        EXPECT_FALSE(c.selected_file());
        EXPECT_EQ(c.tree_selection(), std::nullopt);
        EXPECT_EQ(editor_text(), "");
    }
}

// A record without a name is listed as "unknown", and keyed so: two of them, or one beside a
// file named "unknown", are one entry of the page's list.
TEST_F(ChangesFilesTest, RecordsWithoutANameAreOneUnknownEntry) {
    serve_files({{""}, {"", "added"}, {"unknown"}, {"a.txt"}});
    auto& page = open_changes();
    std::vector<std::string> keys;
    for (const auto& [path, record] : page.files_by_path()) keys.push_back(path);
    EXPECT_EQ(keys, (std::vector<std::string>{"a.txt", "unknown"}));
    EXPECT_EQ(page.changes().visible_entry_count(), 2u);
}

TEST_F(ChangesFilesTest, AFilesTextsAreFetchedOnceAndDiffedOnThePool) {
    serve_files({{"a.txt"}, {"new.txt", "added"}, {"gone.txt", "removed"},
                 {"moved.txt", "renamed", std::nullopt}, {"bad.txt"}, {"empty.txt"}});
    serve_pair("a.txt", "one\ntwo\n", "one\n2\n");
    serve_text("new.txt", head_, "fresh\n");
    serve_text("gone.txt", base_, "old\n");
    serve_pair("moved.txt", "m\n", "m2\n");
    serve_text("bad.txt", base_, "x", 500);
    serve_text("bad.txt", head_, "x");
    serve_text("empty.txt", base_, std::nullopt);
    serve_text("empty.txt", head_, std::nullopt);
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_EQ(c.selected_file()->path, "a.txt");
    EXPECT_EQ(editor_text(), "one\n2\n");
    ASSERT_TRUE(c.diff_editor().diffs());
    EXPECT_FALSE(c.diff_editor().diffs()->displayed.hunks.empty());
    EXPECT_EQ(c.shown_head_ref(), head_);

    struct Case {
        std::string path;
        std::string text;
        std::optional<std::string> error;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {"new.txt", "fresh\n", std::nullopt, {"new.txt@" + head_}},
        {"gone.txt", "", std::nullopt, {"gone.txt@" + base_}},
        // A rename without its old name is read at its new name on both sides.
        {"moved.txt", "m2\n", std::nullopt, {"moved.txt@" + base_, "moved.txt@" + head_}},
        {"bad.txt", "", std::string("Failed to load file contents"), {"bad.txt@" + base_, "bad.txt@" + head_}},
        {"empty.txt", "", std::string("File contents unavailable"), {"empty.txt@" + base_, "empty.txt@" + head_}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        backend_.clear_requests();
        c.choose_path(k.path);
        // The texts arrive; the diff is a job of the pool of its own, shown a turn later.
        executor_.run_blocking_jobs();
        executor_.run_one_turn();
        if (!k.error) {
            EXPECT_EQ(executor_.pending_blocking(), 1u);
            EXPECT_TRUE(c.file_loading());
        }
        settle();
        EXPECT_EQ(file_reads(), k.reads);
        EXPECT_EQ(c.file_error(), k.error);
        EXPECT_FALSE(c.file_loading());
        if (!k.error) {
            EXPECT_EQ(editor_text(), k.text);
        }
    }
    // Shown before: no request. A failed file is fetched again.
    backend_.clear_requests();
    c.choose_path("a.txt");
    settle();
    EXPECT_TRUE(file_reads().empty());
    EXPECT_EQ(editor_text(), "one\n2\n");
    c.choose_path("bad.txt");
    settle();
    EXPECT_EQ(file_reads().size(), 2u);
}

TEST_F(ChangesFilesTest, AFileChosenBeforeTheDetailsWaitsForThemAndSaysWhenTheyCannotBeHad) {
    serve_files({{"a.txt"}});
    serve_pair("a.txt", "one\n", "two\n");
    std::string blank_head = test::generate_pr_fixture(small_).details;
    const std::string head_field = "\"head_sha\":\"" + head_;
    ASSERT_NE(blank_head.find(head_field), std::string::npos);
    blank_head.replace(blank_head.find(head_field), head_field.size(), "\"head_sha\":\"");
    struct Case {
        const char* name;
        int status;
        std::string details;
        std::optional<std::string> error; // none: the diff is shown
    };
    const Case cases[] = {
        {"loaded", 200, test::generate_pr_fixture(small_).details, std::nullopt},
        {"failed", 500, R"({"error":"details down"})",
         std::string("Couldn't load the pull request. The server ran into a problem.\n"
                     "HTTP 500 Internal Server Error")},
        {"blank head", 200, blank_head, std::string("File contents unavailable")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        answer(42, "", k.status, k.details);
        open_changes();
        auto& c = changes();
        ASSERT_TRUE(c.selected_file());
        EXPECT_EQ(c.selected_file()->path, "a.txt");
        EXPECT_FALSE(c.file_loading());
        EXPECT_EQ(c.file_error(), k.error);
        EXPECT_FALSE(page_->is_loading());
        if (!k.error) {
            EXPECT_EQ(editor_text(), "two\n");
        }
    }
}

TEST_F(ChangesFilesTest, WhitespaceAndLayoutFollowTheShownFile) {
    serve_files({{"a.py"}, {"new.py", "added"}});
    serve_pair("a.py", "def f():\n    return 1\n", "def f():\n        return 1\n");
    serve_text("new.py", head_, "x = 1\n");
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_FALSE(c.diff_editor().diffs()->displayed.hunks.empty());
    c.toggle_whitespace();
    executor_.run_one_turn();
    EXPECT_EQ(executor_.pending_blocking(), 1u); // recomputed on the pool too
    settle();
    EXPECT_TRUE(c.diff_editor().diffs()->displayed.hunks.empty()); // re-indentation only
    EXPECT_EQ(editor_text(), "def f():\n        return 1\n");

    EXPECT_FALSE(page.split_diff_view());
    c.set_split_diff_view();
    EXPECT_TRUE(page.split_diff_view());
    EXPECT_EQ(c.diff_editor().diff_layout(), editor::Layout::Split);
    EXPECT_TRUE(stores_.get_or_default<config::AppSettings>().split_diff_view);
    // An added file has one side: inline, and the toggle does nothing.
    c.choose_path("new.py");
    settle();
    EXPECT_EQ(c.diff_editor().diff_layout(), editor::Layout::Inline);
    c.set_split_diff_view();
    EXPECT_TRUE(page.split_diff_view());
}

TEST_F(ChangesFilesTest, ARemoteFileNeverReadsThePathItsNameMakesOnDisk) {
    // A file the server names with the path of a real file here.
    const std::string secret_path = (root_ / "secret.rs").string();
    std::ofstream(secret_path) << "LOCAL SECRET\n";
    serve_files({{secret_path}});
    serve_pair(secret_path, "server old\n", "server new\n");
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_TRUE(c.selected_file());
    EXPECT_EQ(editor_text(), "server new\n");
    EXPECT_FALSE(c.diff_editor().git_paths());
    EXPECT_EQ(c.diff_editor().file_path(), secret_path);
    // The syntax comes from the name alone.
    EXPECT_TRUE(c.diff_editor().document().has_highlighter());
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
