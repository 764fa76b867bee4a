// Review threads: thread tables, the composers, their guards and the host's callbacks.

#include "editor_fixture.h"

namespace nubex::editor::testing {
namespace {

class CommentsTest : public EditorTest {
  protected:
    void SetUp() override {
        std::string old_text, new_text;
        for (int i = 0; i < 12; ++i)
            old_text += "line " + std::to_string(i) + "\n";
        new_text = old_text;
        new_text.replace(new_text.find("line 5\n"), 7, "five\n");
        auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f", false);
        e = plain("");
        e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
        e->set_on_create_comment([this](const NewReviewComment& c) { created.push_back(c); });
        e->set_on_update_comment([this](std::uint64_t id, const SharedText& body) {
            updated.emplace_back(id, body.str());
        });
        e->set_on_delete_comment([this](std::uint64_t id) { deleted.push_back(id); });
    }

    std::uint64_t row_of_line(std::uint64_t line) { return *e->projection()->doc_line_rows[line]; }

    std::unique_ptr<Editor> e;
    std::vector<NewReviewComment> created;
    std::vector<std::pair<std::uint64_t, std::string>> updated;
    std::vector<std::uint64_t> deleted;
};

TEST_F(CommentsTest, RepliesFindTheirRootsEvenThroughMissingParentsAndLoops) {
    // Comment 2 answers 1. Comments 3 and 4 name a parent, 99, that is not in the list, so 99
    // itself serves as their common root. Comment 5 names itself, and the search must stop there
    // instead of going round for ever.
    e->set_review_threads({review_comment(1, std::nullopt, 5), review_comment(2, 1, 5),
                           review_comment(3, 99, 6), review_comment(4, 99, 6),
                           review_comment(5, 5, 7)});
    EXPECT_EQ(e->thread_order(), (std::vector<std::uint64_t>{1, 99, 5}));
    EXPECT_EQ(e->thread_root_of(2), 1u);
    EXPECT_EQ(*e->thread_comments(99), (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(e->thread_root_of(5), 5u);
    // The projection reserves rows for the threads.
    const auto threads =
        std::count_if(e->projection()->rows.begin(), e->projection()->rows.end(),
                      [](const DisplayRow& r) { return row_kind(r) == RowKind::Thread; });
    // Three threads with five comments need more than one row per comment; the test sets only a
    // lower bound, not the exact height.
    EXPECT_GE(threads, 6);

    // A collapsed thread stays collapsed across a refresh, its new reply too.
    e->toggle_thread_collapsed(1);
    // Comment 6 reaches its root in two steps, 6 to 2 to 1, and so falls under the collapse set on
    // thread 1.
    e->set_review_threads(
        {review_comment(1, std::nullopt, 5), review_comment(2, 1, 5), review_comment(6, 2, 5)});
    EXPECT_TRUE(e->is_collapsed(6));
}

TEST_F(CommentsTest, ANewCommentOverARangeGoesToTheHostAndClosesWhenItAnswers) {
    const std::uint64_t from = row_of_line(3), to = row_of_line(6);
    e->begin_line_selection(from);
    EXPECT_TRUE(e->selecting_lines());
    e->track_comment_pointer(to);
    e->end_line_selection();
    ASSERT_TRUE(e->new_comment_target());
    EXPECT_EQ(e->new_comment_target()->start_line, 3u);
    EXPECT_EQ(e->new_comment_target()->line, 6u);

    e->set_new_comment_draft("  \n ");
    e->submit_new_comment(); // blank: nothing sent, the composer stays
    EXPECT_TRUE(created.empty());
    e->set_new_comment_draft("  looks good \n");
    e->submit_new_comment();
    // The body arrives trimmed at both ends, and one entry shows that the blank attempt before it
    // sent nothing.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].body.str(), "looks good");
    EXPECT_EQ(created[0].start_line, 3u);
    EXPECT_EQ(created[0].start_side, CommentSide::Right);
    EXPECT_TRUE(e->new_comment_in_flight());
    e->cancel_new_comment(); // refused while in flight
    EXPECT_TRUE(e->new_comment_target());

    // An error ends the flight but keeps the composer open with its message, so the comment can be
    // submitted again. Only an answer without an error closes it.
    e->finish_comment_submit(std::string("No selected file"));
    EXPECT_EQ(e->new_comment_error(), "No selected file");
    e->submit_new_comment();
    e->finish_comment_submit(std::nullopt);
    EXPECT_FALSE(e->new_comment_target());
}

TEST_F(CommentsTest, ABoxOpenedAtTheBottomEdgeScrollsIntoViewAndOneInViewStaysPut) {
    // Every fourth line changed: no unchanged run long enough to fold.
    std::string old_text, new_text;
    for (int i = 0; i < 80; ++i) {
        old_text += "line " + std::to_string(i) + "\n";
        new_text += (i % 4 == 0 ? "LINE " : "line ") + std::to_string(i) + "\n";
    }
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f", false);
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    e->report_row_metrics(20, std::pair{600.0f, 400.0f}); // 20 rows
    const float view = 20.0f;
    // The composer takes up ThreadRow rows under a reserved id in place of a real comment's. The
    // rows come back in rising order, so back() is the box's lowest one.
    const auto box_rows = [&] {
        std::vector<std::uint64_t> rows;
        for (std::uint64_t r = 0; r < e->projection()->rows.size(); ++r)
            if (const auto* t = std::get_if<ThreadRow>(&e->projection()->rows[r]);
                t && t->comment_id == Editor::NEW_COMMENT_ENTRY_ID)
                rows.push_back(r);
        return rows;
    };
    // Line 40 is the last row in view: its box would open below the edge.
    e->set_scroll_row(static_cast<float>(row_of_line(40)) - (view - 1.0f));
    const float before = e->scroll_row();
    ASSERT_GT(before, 0.0f);
    // Without a pointer move in between, the selection is this one line.
    e->begin_line_selection(row_of_line(40));
    e->end_line_selection();
    settle();
    const auto rows = box_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(e->scroll_row(), before);
    // The box's lower edge must be in view, and by the next check the commented line too, so the
    // scroll may not run past it.
    EXPECT_LE(static_cast<float>(rows.back() + 1), e->scroll_row() + view);
    EXPECT_GE(static_cast<float>(row_of_line(40)), e->scroll_row());

    // A box that shows already moves nothing.
    e->cancel_new_comment();
    settle();
    // The line now stands third from the top, which leaves 17 rows below it for the box.
    e->set_scroll_row(static_cast<float>(row_of_line(40)) - 2.0f);
    const float shown = e->scroll_row();
    e->begin_line_selection(row_of_line(40));
    e->end_line_selection();
    settle();
    // Exact equality is meant: no scroll may happen at all, not even a tiny one.
    EXPECT_EQ(e->scroll_row(), shown);
}

TEST_F(CommentsTest, RepliesEditsAndDeletesFollowTheirGuards) {
    e->set_review_threads(
        {review_comment(1, std::nullopt, 5, "first"), review_comment(2, 1, 5, "second")});
    // Comment 1 is left out on purpose, so that editing it is refused further down.
    e->set_editable_comment_ids({2});
    e->open_reply(1); // not the last comment of its thread
    EXPECT_FALSE(e->replying_to());
    e->open_reply(2);
    ASSERT_EQ(e->replying_to(), 2u);
    e->set_reply_draft("thanks");
    e->submit_reply();
    ASSERT_EQ(created.size(), 1u);
    // The reply names the comment it answers and takes over the line of that thread.
    EXPECT_EQ(created[0].in_reply_to_id, 2u);
    EXPECT_EQ(created[0].line, 5u);
    // While the reply is in flight nothing else starts.
    e->begin_comment_edit(2, "second");
    e->request_comment_delete(2);
    EXPECT_FALSE(e->editing_comment());
    EXPECT_TRUE(deleted.empty());
    e->finish_comment_submit(std::nullopt);
    EXPECT_FALSE(e->replying_to());

    e->begin_comment_edit(1, "first"); // not editable
    EXPECT_FALSE(e->editing_comment());
    e->begin_comment_edit(2, "second");
    ASSERT_EQ(e->editing_comment(), 2u);
    e->set_edit_draft(" second ");
    e->save_comment_edit(2); // unchanged after trimming: closes without a request
    EXPECT_TRUE(updated.empty());
    EXPECT_FALSE(e->editing_comment());
    e->begin_comment_edit(2, "second");
    e->set_edit_draft("second, edited");
    e->save_comment_edit(2);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].second, "second, edited");
    // Only comment 2 is being updated, so an answer for 7 must leave that request waiting.
    e->finish_comment_update(7, std::nullopt); // another id: ignored
    EXPECT_EQ(e->updating_comment(), 2u);
    // A failed update keeps the edit open beside its error; it takes a cancel to close it.
    e->finish_comment_update(2, std::string("failed"));
    EXPECT_EQ(e->update_error()->second, "failed");
    EXPECT_EQ(e->editing_comment(), 2u);
    e->cancel_comment_edit();
    // The request only tells the host. The deleting state is set and cleared by separate calls,
    // each naming the comment.
    e->request_comment_delete(2);
    EXPECT_EQ(deleted, (std::vector<std::uint64_t>{2}));
    e->begin_comment_delete(2);
    EXPECT_EQ(e->deleting_comment(), 2u);
    e->end_comment_delete(2);
    EXPECT_FALSE(e->deleting_comment());
}

TEST_F(CommentsTest, LinksToShownCommentsScrollTheRestGoToTheHost) {
    e->set_review_threads({review_comment(1, std::nullopt, 5), review_comment(2, 1, 5)});
    // The number tells links into this pull request from links into others.
    e->set_pull_request_number(12);
    std::vector<std::string> opened;
    e->set_on_link_click([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(e->handle_comment_link("https://github.com/o/r/pull/12#discussion_r2", false));
    EXPECT_TRUE(opened.empty());
    // The comment id is the same, but pull request 13 is not the one on show, so the id alone must
    // not cause a scroll.
    EXPECT_TRUE(e->handle_comment_link("https://github.com/o/r/pull/13#discussion_r2", false));
    EXPECT_EQ(opened.size(), 1u);
    // With true as the second argument even a link to a shown comment is declined.
    EXPECT_FALSE(e->handle_comment_link("https://github.com/o/r/pull/12#discussion_r2", true));
}

} // namespace
} // namespace nubex::editor::testing
