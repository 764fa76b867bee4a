// Writes on the Overview (a comment, an edit, a reply, the description, a review) while other
// things happen: a refresh lands, or the user leaves for another pull request or quits.

#include <QPlainTextEdit>
#include <QSignalSpy>

#include "framework/strings.h"
#include "kit/dialog.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "pr_test_support.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// Ids of the generated conversation of pull request 42 (tests/support/pr_fixtures.cpp).
constexpr std::uint64_t ID_BASE = 4'300'000'000ull + 42 * 100'000ull;
// The base comes to 4'304'200'000, which is above the 32-bit limit of 4'294'967'295, so every id
// derived from it has to stay in a 64-bit type. This one is an issue comment and is the target of
// the edit case.
constexpr std::uint64_t FIRST_COMMENT = ID_BASE;
constexpr std::uint64_t FIRST_THREAD = ID_BASE + 20'000;
// Comes to 4'304'220'002. The reply case answers this comment, and the deletion in the last test
// removes it, so the conversation has to contain a review comment with exactly this id.
constexpr std::uint64_t LAST_REPLY = FIRST_THREAD + 2;

// Each helper of the fixture switches over this enum, so a new kind of write needs a branch in
// each of them as well as an entry in write_cases().
enum class Write { Comment, Edit, Reply, Description, Review };

// One row of the table that the tests loop over. The method and path are what the fake backend is
// told to answer, so they have to match the request that start() causes for the same write.
struct WriteCase {
    Write write;
    const char* name;
    const char* method;
    std::string path;
    std::string reply; // the server's answer when the write succeeds
};

std::vector<WriteCase> write_cases() {
    // Creating a comment posts to this path itself, while the edit appends the comment's id to it,
    // giving ".../comments/4304200000". The edit's reply carries that same id, whereas the created
    // items get new ones, 901 to 903.
    const std::string comments = "/github/repos/acme/web/issues/42/comments";
    return {
        {Write::Comment, "comment", "POST", comments,
         test::issue_comment_json(901, "typed text", "ada")},
        {Write::Edit, "edit", "PATCH", comments + "/" + std::to_string(FIRST_COMMENT),
         test::issue_comment_json(FIRST_COMMENT, "typed text", "ada")},
        {Write::Reply, "reply", "POST",
         "/github/pr/42/comments/" + std::to_string(LAST_REPLY) + "/replies",
         test::review_comment_json(902, LAST_REPLY, "typed text", "ada", "2030-01-01T00:00:00Z")},
        {Write::Description, "description", "PATCH", "/github/pr/42",
         R"({"pullRequest":{"number":42,"body":"typed text","updated_at":"2030-01-01T00:00:00Z"}})"},
        {Write::Review, "review", "POST", "/github/pr/42/reviews",
         R"({"review":{"id":903,"body":"typed text","state":"COMMENTED",)"
         R"("submitted_at":"2030-01-01T00:00:00Z","commit_id":"c1",)"
         R"("html_url":"https://github.com/acme/web/pull/42",)"
         R"("user":{"login":"ada","avatar_url":null}}})"},
    };
}

// Lets one test body cover five kinds of write: start() sets one off, and sending(), error(),
// editor_text() and editor_input() then answer the same questions about it, whichever object holds
// its state.
class OverviewWritesTest : public PrWidgetFixture {
  protected:
    // The base has to be set up first, as page_ comes from it. Settling after the open means that
    // each test begins with pull request 42 loaded and no load still running.
    void SetUp() override {
        PrWidgetFixture::SetUp();
        open(*page_, 42);
        settle();
    }
    // Both accessors go through the page on each call instead of keeping a reference, so the
    // helpers follow whatever the page holds after another pull request was opened.
    PrOverview& overview() const { return page_->overview(); }
    PrConversation& conversation() const { return page_->overview().conversation(); }

    // Types "typed text" for the write and starts it; the reply stays queued until the test
    // runs the pool.
    void start(Write write) {
        // The order within a branch matters: the editor is opened on its target, then the text is
        // set, then it is sent. The comment box needs no opening. Nothing here settles, which is
        // why sending() is still true when this returns.
        PrConversation& c = conversation();
        switch (write) {
        case Write::Comment:
            c.set_comment_draft("typed text");
            c.create_issue_comment();
            break;
        case Write::Edit:
            c.start_comment_edit(FIRST_COMMENT, CommentKind::IssueComment);
            c.set_edit_draft("typed text");
            c.update_overview_comment();
            break;
        case Write::Reply:
            c.start_reply(LAST_REPLY);
            c.set_reply_draft("typed text");
            c.reply_from_overview();
            break;
        case Write::Description:
            c.start_description_edit();
            c.set_description_text("typed text");
            c.save_description();
            break;
        case Write::Review:
            // A review's state sits in people() and not in the conversation, so the other helpers
            // branch off in the same way for it.
            overview().people().set_review_popover_open(true);
            overview().people().set_review_body("typed text");
            overview().people().submit_review();
            break;
        }
    }
    bool sending(Write write) const {
        const PrConversation& c = conversation();
        switch (write) {
        case Write::Comment:
            return c.issue_comment_sending();
        case Write::Edit:
            return c.overview_comment_saving();
        case Write::Reply:
            return c.overview_reply_sending();
        case Write::Description:
            return c.description_saving();
        case Write::Review:
            return overview().people().submitting_review();
        }
        // Not reached for the five enumerators. The switch has no default, so compilers can warn
        // when a new enumerator is left without a case.
        return false;
    }
    // None means that the write has no error to show, which is what the tests expect after a
    // success.
    std::optional<std::string> error(Write write) const {
        const PrConversation& c = conversation();
        switch (write) {
        case Write::Comment:
            return c.issue_comment_error();
        case Write::Edit:
            return c.overview_comment_error();
        case Write::Reply:
            return c.overview_reply_error();
        case Write::Description:
            return c.description_error();
        case Write::Review:
            return overview().people().review_error();
        }
        return std::nullopt;
    }
    // The text the write's editor holds, or none when its editor is closed.
    std::optional<std::string> editor_text(Write write) const {
        const PrConversation& c = conversation();
        switch (write) {
        case Write::Comment:
            // The comment box has no closed state, so this yields its text even when that is
            // empty. The other branches first check that their editor is open, and so can yield
            // none.
            return c.comment_draft();
        case Write::Edit:
            // The id alone is not enough: the edit target is a pair of id and comment kind, and
            // both have to match what start() opened.
            if (c.editing_comment() !=
                PrConversation::EditTarget{FIRST_COMMENT, CommentKind::IssueComment})
                return std::nullopt;
            return c.edit_draft();
        case Write::Reply:
            // A reply open on a different comment counts as closed here, so its draft can't be
            // mistaken for the one under test.
            if (c.reply_target() != LAST_REPLY) return std::nullopt;
            return c.reply_draft();
        case Write::Description:
            if (!c.description_editing()) return std::nullopt;
            return c.description_text();
        case Write::Review:
            if (!overview().people().review_popover_open()) return std::nullopt;
            return overview().people().review_body();
        }
        return std::nullopt;
    }
    // The input of the write's editor, scrolled into view; null when none shows.
    kit::TextInput* editor_input(Write write) {
        // The object name to search for. For an edit or a reply it includes the comment's id, so
        // an editor open on another comment is not found.
        QString id;
        switch (write) {
        case Write::Comment:
            id = QStringLiteral("pr-overview-issue-comment-input");
            break;
        case Write::Edit:
            id = QStringLiteral("pr-overview-edit-input-%1").arg(FIRST_COMMENT);
            break;
        case Write::Reply:
            id = QStringLiteral("pr-overview-reply-composer-input-%1").arg(LAST_REPLY);
            break;
        case Write::Description:
            id = QStringLiteral("pr-description-edit-input-42");
            break;
        case Write::Review:
            id = QStringLiteral("pr-review-body");
            break;
        }
        kit::WidgetList* list = widget_->overview_tab()->overview()->list();
        // Goes from the last row up to row 0 and then makes one more pass at -1 without scrolling.
        // With three rows that is 2, 1, 0, -1. With an empty list only the pass at -1 runs, so an
        // input outside the rows can still be found.
        for (int i = list->row_count() - 1; i >= -1; --i) {
            if (i >= 0) list->scroll_to_row(i);
            // Scrolling changes which rows are shown, so the search waits until that has taken
            // effect.
            settle();
            // Searches everything below root_, not just the list, and skips inputs that carry the
            // name but are hidden.
            for (auto* input : root_->findChildren<kit::TextInput*>(id))
                if (input->isVisible()) return input;
        }
        return nullptr;
    }
    // Whether the write's result shows in what the Overview holds.
    bool written(Write write) const {
        const PrConversation& c = conversation();
        const auto has_body = [](const auto& list) {
            return std::ranges::any_of(list, [](const auto& x) { return x.body == "typed text"; });
        };
        switch (write) {
        case Write::Comment:
            return has_body(c.issue_comments());
        case Write::Edit:
            return has_body(c.issue_comments());
        case Write::Reply:
            return has_body(c.review_comments());
        case Write::Description:
            return c.details() && c.details()->body == "typed text";
        case Write::Review:
            return std::ranges::any_of(c.reviews(), [](const auto& r) { return r.id == 903u; });
        }
        return false;
    }
};

// What makes the page load again while a write runs: the refresh (whose replies may also land
// before the write ends), opening the same pull request again (from the home page, a link), and
// the reload after a merge.
enum class Reload { RefreshFirst, Refresh, OpenAgain, AfterMerge };

// Runs 5 writes by 4 reloads by 2 outcomes, 40 rounds on one page. The rounds share that page, so
// each has to clear what it typed before the next begins.
TEST_F(OverviewWritesTest, AReloadDuringAWriteHappensInPlaceAndTheWritesOutcomeStaysShown) {
    const std::pair<Reload, const char*> reloads[] = {
        {Reload::RefreshFirst, "a refresh whose replies land first"},
        {Reload::Refresh, "a refresh"},
        {Reload::OpenAgain, "opening it again"},
        {Reload::AfterMerge, "the reload after a merge"}};
    for (const WriteCase& w : write_cases()) {
        for (const auto& [reload, reload_name] : reloads) {
            for (const bool succeeds : {true, false}) {
                SCOPED_TRACE(std::string(w.name) + (succeeds ? " succeeds" : " fails") + ", " +
                             reload_name);
                // Finishes a load before anything else, so that the round starts with no request
                // of the previous one still under way.
                page_->reload_pull_request();
                settle();
                // The answer has to be in place before start() sends the request. Success is 201
                // for a new comment and 200 for the other writes.
                backend_.on(w.method, w.path,
                            succeeds
                                ? test::FakeReply(w.write == Write::Comment ? 201 : 200, w.reply)
                                : test::FakeReply(500, R"({"error":"GitHub is down"})"));
                // Read before any of the four reloads is triggered, so the comparison further down
                // covers each of them.
                const std::uint64_t generation = overview().generation();
                // The only reload that begins before the write, so its requests are queued ahead.
                // The other three begin once the write is already running.
                if (reload == Reload::RefreshFirst) page_->refresh();
                start(w.write);
                // Without a write in progress the reload would overlap nothing and the round would
                // prove nothing, so it stops here.
                ASSERT_TRUE(sending(w.write));
                if (reload == Reload::Refresh) page_->refresh();
                if (reload == Reload::OpenAgain) open(*page_, 42);
                if (reload == Reload::AfterMerge) page_->reload_pull_request();
                settle();
                EXPECT_FALSE(sending(w.write));
                // An unchanged generation shows that the reload updated the loaded overview in
                // place instead of starting it anew.
                EXPECT_EQ(overview().generation(), generation) << "the refresh loaded it afresh";
                EXPECT_FALSE(page_->is_loading());
                if (succeeds) {
                    EXPECT_EQ(error(w.write), std::nullopt);
                    EXPECT_FALSE(overview().has_unsent_text());
                } else {
                    // After a failure the text has to survive in three places: the editor's state,
                    // the unsent and unsaved flags, and the input on screen.
                    EXPECT_TRUE(error(w.write).has_value());
                    EXPECT_EQ(editor_text(w.write), std::optional<std::string>("typed text"));
                    EXPECT_TRUE(overview().has_unsent_text());
                    EXPECT_TRUE(page_->has_unsaved_edits());
                    kit::TextInput* input = editor_input(w.write);
                    // Has to be an ASSERT, as the next line dereferences the pointer.
                    ASSERT_NE(input, nullptr);
                    EXPECT_EQ(input->text(), QStringLiteral("typed text"));
                    // Sending again is possible.
                    if (w.write == Write::Review) {
                        EXPECT_FALSE(overview().people().review_submit_disabled());
                    }
                }
                // Nothing typed is left over for the next round.
                conversation().cancel_comment_edit();
                // Clears every kind of editor, whichever one the round used. The comment box has
                // no cancel call, so its draft is set to empty instead.
                conversation().cancel_reply();
                conversation().cancel_description_edit();
                conversation().set_comment_draft("");
                overview().people().cancel_review();
                settle();
            }
        }
    }
}

// Leaving the pull request (opening another one) or quitting while a write runs asks nothing:
// that text is being sent. Should the write fail after the user left, a notification names the
// pull request and the text is back when the user opens it again.
TEST_F(OverviewWritesTest, TextBeingSentIsNotUnsentAndAFailureAfterLeavingKeepsIt) {
    for (const WriteCase& w : write_cases()) {
        for (const bool succeeds : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (succeeds ? " succeeds" : " fails"));
            open(*page_, 42);
            settle();
            // The round relies on 42 being shown again after the previous one visited 7, because
            // the paths in the table belong to 42.
            ASSERT_EQ(page_->pr_ref()->number, 42u);
            backend_.on(w.method, w.path,
                        succeeds ? test::FakeReply(w.write == Write::Comment ? 201 : 200, w.reply)
                                 : test::FakeReply(500, R"({"error":"GitHub is down"})"));
            start(w.write);
            ASSERT_TRUE(sending(w.write));
            // While the write runs its text does not count as unsaved. The same text does count
            // once the write has failed, as the test above checks.
            EXPECT_FALSE(page_->has_unsaved_edits());
            // Quitting goes on at once.
            bool quit = false;
            // The first callback is the one that goes ahead. There is no settle before the check,
            // so it has to be called before settle_unsaved_edits() returns.
            page_->settle_unsaved_edits([&quit] { quit = true; }, [] {});
            EXPECT_TRUE(quit);
            // Created anew in each round, so the counts below start at zero, and before the user
            // leaves, so a notification sent at any point after that is caught.
            QSignalSpy notes(page_.get(), &GithubPrDetailsPage::notification_requested);
            open(*page_, 7);
            // Checked before settling, while the write is still unanswered: a question would have
            // to be up at this point if leaving asked one.
            EXPECT_FALSE(page_->leave_pending());
            EXPECT_EQ(root_->top_dialog(), nullptr);
            // The write's answer arrives during this call, with the page already on its way to
            // pull request 7.
            settle();
            EXPECT_EQ(page_->pr_ref()->number, 7u);
            EXPECT_FALSE(overview().has_unsent_text()) << "the text went to pull request 7";
            if (succeeds) {
                EXPECT_EQ(notes.count(), 0);
            } else {
                // Has to be an ASSERT, since reading the first notification below needs one to
                // exist. Its second argument has to name the pull request that was left, and its
                // third the server's error.
                ASSERT_EQ(notes.count(), 1);
                EXPECT_TRUE(notes.at(0).at(0).toBool());
                EXPECT_TRUE(notes.at(0).at(1).toString().contains(QStringLiteral("#42")))
                    << notes.at(0).at(1).toString().toStdString();
                EXPECT_TRUE(
                    notes.at(0).at(2).toString().contains(QStringLiteral("GitHub is down")));
            }
            open(*page_, 42);
            settle();
            ASSERT_EQ(page_->pr_ref()->number, 42u);
            // After a success nothing is held for 42; after a failure its text counts as unsent
            // again.
            EXPECT_EQ(overview().has_unsent_text(), !succeeds);
            if (!succeeds) {
                // The editor that held it opens with it again.
                EXPECT_TRUE(overview().reopen_unsent_text());
                settle();
                // Except for the comment box, editor_text() yields none while the editor is
                // closed, so this checks both that it reopened and that it holds the text.
                EXPECT_EQ(editor_text(w.write), std::optional<std::string>("typed text"));
            }
            conversation().cancel_comment_edit();
            conversation().cancel_reply();
            conversation().cancel_description_edit();
            conversation().set_comment_draft("");
            overview().people().cancel_review();
            settle();
            // Text left over here would make the next round ask its question on leaving, and fail
            // for a reason that has nothing to do with its own write.
            ASSERT_FALSE(overview().has_unsent_text());
        }
    }
}

// The question that is up goes once the text it was about is gone with a write that succeeded:
// a reply typed to a comment whose deletion then goes through.
TEST_F(OverviewWritesTest, AQuestionUpGoesWhenAWriteLeavesNothingUnsent) {
    PrConversation& c = conversation();
    c.start_reply(LAST_REPLY);
    c.set_reply_draft("half a reply");
    // Escaping the reply does not discard its draft: the check below still finds unsent text.
    c.escape_reply();
    backend_.on("DELETE", "/github/pr/42/comments/" + std::to_string(LAST_REPLY),
                test::FakeReply(204, ""));
    // The deletion is only started here. Its answer waits until the settle below, so the question
    // comes up while the deletion is still running.
    c.delete_overview_comment(LAST_REPLY, CommentKind::ReviewComment);
    ASSERT_TRUE(overview().has_unsent_text());
    // This text is not being sent, unlike in the test above, so opening another pull request is
    // held back by a dialog.
    open(*page_, 7);
    ASSERT_TRUE(page_->leave_pending());
    ASSERT_NE(root_->top_dialog(), nullptr);
    // Nobody answers the dialog. The deletion succeeds, the draft goes with the comment it replied
    // to, and the pending move to pull request 7 then completes by itself.
    settle();
    EXPECT_FALSE(page_->leave_pending());
    EXPECT_EQ(root_->top_dialog(), nullptr);
    EXPECT_EQ(page_->pr_ref()->number, 7u);
}

} // namespace
} // namespace nubex::workspace::github_pr_page
