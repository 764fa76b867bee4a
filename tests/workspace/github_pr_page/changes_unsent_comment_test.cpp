// A comment typed in the diff is never dropped without a question: not by a content search
// that hides its file, not by a refresh whose file list lost the file, not by opening another
// pull request. Until the user agrees, the file stays open with the comment in its box.

#include "changes_test_support.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

class ChangesUnsentCommentTest : public ChangesFixture {
protected:
    void SetUp() override {
        ChangesFixture::SetUp();
        serve_files({{"a.txt"}, {"b.txt"}});
        serve_pair("a.txt", "one\ntwo\n", "one\nTWO\n");
        serve_pair("b.txt", "x\n", "needle\n");
        serve_comments({});
    }

    // Opens the Changes tab on a.txt and types a comment on its changed line.
    editor::Editor& type_comment(const std::string& text) {
        auto& c = open_changes().changes();
        EXPECT_EQ(c.selected_file()->path, "a.txt");
        QObject::connect(&c, &GithubPrChanges::confirm_requested,
                         [this](const ConfirmDialogSpec& spec, std::function<void()> go) {
                             asked_.push_back(spec.title);
                             answers_.push_back(std::move(go));
                         });
        editor::Editor& e = c.diff_editor();
        const auto row = e.projection()->doc_line_rows[1];
        EXPECT_TRUE(row);
        e.begin_line_selection(*row);
        e.end_line_selection();
        e.set_new_comment_draft(text);
        EXPECT_TRUE(e.has_unsent_comment());
        return e;
    }

    // The file with the comment is still open, its comment in the box.
    void expect_comment_kept(const std::string& text) {
        auto& c = changes();
        ASSERT_TRUE(c.selected_file());
        EXPECT_EQ(c.selected_file()->path, "a.txt");
        EXPECT_EQ(c.diff_editor().new_comment_draft(), text);
        EXPECT_TRUE(c.diff_editor().new_comment_target());
        EXPECT_EQ(editor_text(), "one\nTWO\n");
    }

    std::vector<std::string> asked_;
    std::vector<std::function<void()>> answers_;
};

TEST_F(ChangesUnsentCommentTest, ASearchThatHidesTheFileAsksOnceAndMovesOnlyWhenAllowed) {
    type_comment("Why upper case?");
    auto& c = changes();
    c.set_search_text("needle");
    executor_.advance(GithubPrChanges::SEARCH_DEBOUNCE);
    settle();
    ASSERT_EQ(c.visible_entries(), std::vector<std::string>{"b.txt"});
    ASSERT_EQ(asked_, std::vector<std::string>{"Discard unsent comment?"});
    expect_comment_kept("Why upper case?");
    EXPECT_EQ(c.tree_selection(), std::optional<std::string>("a.txt"));

    // Another search result while the question is open asks nothing more.
    c.set_search_text("needl");
    executor_.advance(GithubPrChanges::SEARCH_DEBOUNCE);
    settle();
    EXPECT_EQ(asked_.size(), 1u);
    expect_comment_kept("Why upper case?");

    // Agreed: the tree's first file opens and the comment goes with a.txt.
    answers_.front()();
    settle();
    ASSERT_TRUE(c.selected_file());
    EXPECT_EQ(c.selected_file()->path, "b.txt");
    EXPECT_EQ(c.tree_selection(), std::optional<std::string>("b.txt"));
    EXPECT_FALSE(c.diff_editor().has_unsent_comment());
}

TEST_F(ChangesUnsentCommentTest, ASearchThatKeepsTheFileListedAsksNothing) {
    type_comment("Why upper case?");
    auto& c = changes();
    c.set_search_text("TWO");
    executor_.advance(GithubPrChanges::SEARCH_DEBOUNCE);
    settle();
    ASSERT_EQ(c.visible_entries(), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(asked_.empty());
    expect_comment_kept("Why upper case?");
}

TEST_F(ChangesUnsentCommentTest, ARefreshWhoseListLostTheFileKeepsItOpenUntilAllowed) {
    type_comment("Keep me");
    auto& page = *page_;
    auto& c = changes();
    serve_files({{"b.txt"}});
    page.refresh();
    settle();
    ASSERT_EQ(c.visible_entries(), std::vector<std::string>{"b.txt"});
    ASSERT_EQ(asked_.size(), 1u);
    expect_comment_kept("Keep me");

    answers_.front()();
    answers_.clear(); // the dialog is gone with its answer
    settle();
    ASSERT_TRUE(c.selected_file());
    EXPECT_EQ(c.selected_file()->path, "b.txt");

    // A failed list load empties the tree: that asks too.
    c.choose_path("b.txt");
    settle();
    editor::Editor& e = c.diff_editor();
    ASSERT_TRUE(e.projection()->doc_line_rows[0]);
    e.begin_line_selection(*e.projection()->doc_line_rows[0]);
    e.end_line_selection();
    e.set_new_comment_draft("On b");
    answer(42, "/files", 500, R"({"error":"boom"})");
    page.refresh();
    settle();
    ASSERT_TRUE(page.files_error());
    EXPECT_EQ(asked_.size(), 2u);
    ASSERT_TRUE(c.selected_file());
    EXPECT_EQ(c.selected_file()->path, "b.txt");
    EXPECT_EQ(c.diff_editor().new_comment_draft(), "On b");
}

TEST_F(ChangesUnsentCommentTest, OpeningAnotherPullRequestAsksAndStaysUntilAllowed) {
    type_comment("Before I go");
    auto& page = *page_;
    int leave_questions = 0;
    QObject::connect(&page, &GithubPrDetailsPage::leave_confirmation_requested,
                     [&] { ++leave_questions; });
    open(page, 7);
    settle();
    EXPECT_EQ(leave_questions, 1);
    ASSERT_TRUE(page.pr_ref());
    EXPECT_EQ(page.pr_ref()->number, 42u);
    EXPECT_EQ(location(), "/github/acme/web/pull/42/changes");
    expect_comment_kept("Before I go");

    // Staying keeps everything; leaving opens the other one and drops the comment with 42.
    page.answer_leave(false);
    settle();
    expect_comment_kept("Before I go");
    open(page, 7);
    EXPECT_EQ(leave_questions, 2);
    page.answer_leave(true);
    settle();
    EXPECT_EQ(page.pr_ref()->number, 7u);
    EXPECT_FALSE(changes().diff_editor().has_unsent_comment());
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
