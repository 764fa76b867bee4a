// Review threads in the Changes tab: anchors and labels handed to the diff editor, moving from
// comment to comment across files, snippets of permalinks fetched a few at a time, and comment
// requests that never lose what the user typed.

#include "changes_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"

#include "framework/stores.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

class ChangesReviewTest : public ChangesFixture {
protected:
    void SetUp() override {
        ChangesFixture::SetUp();
        std::string text;
        for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
        std::string changed = text;
        changed.replace(changed.find("line 5\n"), 7, "five\n");
        serve_files({{"a.txt"}, {"src/b.txt"}});
        serve_pair("a.txt", text, changed);
        serve_pair("src/b.txt", text, changed);
    }
};

TEST_F(ChangesReviewTest, AnchoredCommentsOfTheFileGoToTheEditorInListOrder) {
    serve_comments({
        {1, "a.txt", 5, std::nullopt, "root", "ada", 3},
        {2, "a.txt", std::nullopt, 1, "a reply inherits the line"},
        {3, "a.txt", 9, std::nullopt, "old side", "bob", std::nullopt, "LEFT"},
        {4, "a.txt", 0, std::nullopt, "line 0 has no anchor"},
        {5, "a.txt", std::nullopt, 77, "broken chain, no line"},
        {6, "src/b.txt", 2},
    });
    auto& page = open_changes();
    auto& c = page.changes();
    EXPECT_EQ(c.selected_file()->path, "src/b.txt"); // folders come first
    c.choose_path("a.txt");
    settle();
    const auto& shown = c.diff_editor().review_comments();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].line_label->str(), "L3-5");
    EXPECT_EQ(shown[0].line, 4u);
    EXPECT_EQ(shown[1].line, 4u);
    EXPECT_EQ(shown[1].line_label->str(), "L5");
    EXPECT_EQ(shown[2].side, editor::CommentSide::Left);
    EXPECT_EQ(c.review_comment_navigation(), (std::vector<std::uint64_t>{1, 2, 3}));
    // The viewer (ada) may edit her own comment; the tree counts anchored comments per file.
    EXPECT_TRUE(c.diff_editor().is_editable(1));
    EXPECT_FALSE(c.diff_editor().is_editable(2));
    EXPECT_EQ(c.comment_counts().at("a.txt"), 3u);
    EXPECT_EQ(c.comment_counts().at("src/b.txt"), 1u);

    // A single commit's diff takes no comments.
    page.select_commit(page.commits().front().sha);
    settle();
    EXPECT_TRUE(c.review_comment_navigation().empty());
    EXPECT_FALSE(c.diff_editor().has_create_callback());
    EXPECT_TRUE(c.comment_counts().empty());
}

TEST_F(ChangesReviewTest, NextAndPreviousWrapAndOpenTheFileOfTheTarget) {
    serve_comments({{1, "a.txt", 5}, {2, "a.txt", 20}, {6, "src/b.txt", 2}});
    auto& page = open_changes();
    auto& c = page.changes();
    c.choose_path("a.txt");
    settle();
    EXPECT_TRUE(c.next_review_comment());
    EXPECT_EQ(c.focused_review_comment(), 1u);
    c.next_review_comment();
    EXPECT_EQ(c.focused_review_comment(), 2u);
    c.next_review_comment();
    EXPECT_EQ(c.focused_review_comment(), 1u); // wrapped
    c.previous_review_comment();
    EXPECT_EQ(c.focused_review_comment(), 2u);
    // On the Overview the keys are left to others.
    page.set_active_tab(GithubPrTab::Overview);
    EXPECT_FALSE(c.next_review_comment(true));
    page.set_active_tab(GithubPrTab::Changes);

    // A link to a comment of another file opens that file and scrolls to it.
    EXPECT_TRUE(page.open_link("https://github.com/acme/web/pull/42#discussion_r6"));
    settle();
    EXPECT_EQ(c.selected_file()->path, "src/b.txt");
    EXPECT_EQ(c.focused_review_comment(), 6u);
    EXPECT_FALSE(page.pending_review_comment_focus());
}

TEST_F(ChangesReviewTest, SnippetsOfPermalinksAreFetchedAFewAtATimeAndAtMostEightPerComment) {
    std::string body = "See:\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string path = "lib/f" + std::to_string(i) + ".rs";
        body += "https://github.com/acme/web/blob/abc/" + path + "#L1-L2\n";
        serve_text(path, "abc", "fn one() {}\nfn two() {}\n");
    }
    serve_comments({{1, "src/b.txt", 5, std::nullopt, body}, {2, "src/b.txt", 6, std::nullopt, body}});
    page_ = make_page();
    PrOpenTarget target;
    target.open_files = true;
    open(*page_, 42, target);
    auto& c = page_->changes();
    std::size_t most = 0;
    for (int i = 0; i < 200 && executor_.pending() + executor_.pending_blocking() > 0; ++i) {
        executor_.run_one_turn();
        executor_.run_blocking_jobs();
        most = std::max(most, c.snippet_fetches_in_flight());
    }
    settle();
    EXPECT_LE(most, GithubPrChanges::SNIPPET_FETCHES_IN_FLIGHT);
    EXPECT_GT(most, 0u);
    // The same permalinks in two comments are fetched once; the ninth on are not fetched.
    std::size_t lib = 0;
    for (const auto& read : file_reads()) lib += read.starts_with("lib/") ? 1 : 0;
    EXPECT_EQ(lib, GithubPrChanges::SNIPPETS_PER_COMMENT);
    std::size_t fetched = 0;
    for (const auto& [url, snippet] : c.code_snippets()) fetched += url.find("/lib/") != std::string::npos;
    EXPECT_EQ(fetched, GithubPrChanges::SNIPPETS_PER_COMMENT);
    const auto* table = c.diff_editor().thread_details(1);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), GithubPrChanges::SNIPPETS_PER_COMMENT);
}

TEST_F(ChangesReviewTest, ACommentIsMadeAgainstTheHeadOnScreenAndAFailedOneKeepsItsText) {
    serve_comments({});
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_EQ(c.shown_head_ref(), head_);
    // The server's head moves; the details say so, the diff on screen does not.
    test::PrFixtureOptions moved = small_;
    moved.commits = small_.commits + 1;
    answer(42, "", 200, test::generate_pr_fixture(moved).details);
    page.refresh_details();
    settle();
    ASSERT_NE(page.details()->head_sha, head_);

    backend_.on("POST", "/github/pr/42/comments", test::FakeReply(500, R"({"error":"try later"})"));
    editor::Editor& e = c.diff_editor();
    // The changed line "five", zero-based line 4.
    ASSERT_TRUE(e.projection()->doc_line_rows[4]);
    const std::uint64_t row = *e.projection()->doc_line_rows[4];
    e.begin_line_selection(row);
    e.end_line_selection();
    e.set_new_comment_draft("Please rename.");
    e.submit_new_comment();
    settle();

    const auto posts = [this] {
        std::vector<test::RecordedRequest> out;
        for (const auto& r : backend_.requests())
            if (r.method == "POST" && r.path == "/github/pr/42/comments") out.push_back(r);
        return out;
    };
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_NE(posts()[0].body.find("\"commitId\":\"" + head_ + "\""), std::string::npos)
        << posts()[0].body;
    EXPECT_NE(posts()[0].body.find("\"line\":5"), std::string::npos) << posts()[0].body;
    ASSERT_TRUE(e.new_comment_error());
    EXPECT_EQ(e.new_comment_error(), c.review_comment_error());
    EXPECT_EQ(e.new_comment_draft(), "Please rename.");
    EXPECT_TRUE(e.new_comment_target());

    // Choosing another file asks first; the comment stays until the user lets it go.
    std::vector<std::function<void()>> asked;
    QObject::connect(&c, &GithubPrChanges::confirm_requested,
                     [&](const ConfirmDialogSpec&, std::function<void()> go) { asked.push_back(go); });
    c.choose_path("a.txt");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(c.selected_file()->path, "src/b.txt");
    EXPECT_TRUE(e.new_comment_target());

    // Sent again, it succeeds and the box closes.
    CommentSpec made{99, "src/b.txt", 5, std::nullopt, "Please rename.", "ada"};
    backend_.on("POST", "/github/pr/42/comments", test::FakeReply(200, comment_reply(made)));
    e.submit_new_comment();
    settle();
    EXPECT_FALSE(e.new_comment_target());
    EXPECT_EQ(c.review_comment_navigation(), std::vector<std::uint64_t>{99});
    c.choose_path("a.txt");
    EXPECT_EQ(asked.size(), 1u); // nothing unsent: no question
    settle();
    EXPECT_EQ(c.selected_file()->path, "a.txt");
}

TEST_F(ChangesReviewTest, ARefusedDeletionPutsTheCommentBackWhereItWas) {
    serve_comments({{1, "a.txt", 5, std::nullopt, "mine", "ada"}, {2, "a.txt", 6}, {3, "a.txt", 7}});
    auto& page = open_changes();
    auto& c = page.changes();
    c.choose_path("a.txt");
    settle();
    std::vector<std::function<void()>> asked;
    QObject::connect(&c, &GithubPrChanges::confirm_requested,
                     [&](const ConfirmDialogSpec& spec, std::function<void()> go) {
                         EXPECT_EQ(spec.title, "Delete comment?");
                         asked.push_back(go);
                     });
    c.confirm_delete_review_comment(2); // another author's: no question
    EXPECT_TRUE(asked.empty());
    c.confirm_delete_review_comment(1);
    ASSERT_EQ(asked.size(), 1u);
    backend_.on("DELETE", "/github/pr/42/comments/1", test::FakeReply(500, R"({"error":"nope"})"));
    std::vector<std::pair<QString, QString>> errors;
    QObject::connect(&page, &GithubPrDetailsPage::notification_requested,
                     [&](bool error, const QString& title, const QString& message) {
                         if (error) errors.emplace_back(title, message);
                     });
    asked[0]();
    EXPECT_EQ(page.review_comments().size(), 2u); // gone at once
    EXPECT_FALSE(c.diff_editor().comment_by_id(1));
    settle();
    ASSERT_EQ(page.review_comments().size(), 3u);
    EXPECT_EQ(page.review_comments()[0].id, 1u);
    EXPECT_TRUE(c.review_comment_error());
    EXPECT_TRUE(c.diff_editor().comment_by_id(1));
    EXPECT_FALSE(c.diff_editor().deleting_comment());
    // No box shows the error of a deletion: the window tells why the comment came back.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Delete comment failed");
    EXPECT_EQ(errors[0].second.toStdString(), *c.review_comment_error());
    // The Overview tells it with the conversation's lines until the conversation is loaded again.
    const auto lines = page.overview().load_error_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Review comments: " + *c.review_comment_error()),
              lines.end());
    page.load_conversation(false, "Refresh");
    EXPECT_FALSE(c.review_comment_error());
    settle();
    EXPECT_TRUE(page.overview().load_error_lines().empty());
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
