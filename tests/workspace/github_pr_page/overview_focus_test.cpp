// Where the keyboard focus goes on the Overview inside the running page: a saved edit leaves
// it on the edited comment, a pull request opened from elsewhere puts it on the page's
// content, and Ctrl+Enter sends from the comment and reply composers.

#include <QPushButton>
#include <QScrollBar>

#include "kit/button.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "pr_test_support.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview.h"
#include "workspace/github_pr_page/overview_tab_widget.h"
#include "workspace/github_pr_page/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// Serves as the POST route for new comments, and with "/991" appended as the PATCH route for
// editing one.
constexpr const char* COMMENTS = "/github/repos/acme/web/issues/42/comments";

// Opens pull request 42 in the full page and works it through real key presses and clicks. Widgets
// are found by object name, so renaming one breaks these tests even when the behaviour is
// unchanged.
class OverviewFocusTest : public PrWidgetFixture {
protected:
    void SetUp() override {
        PrWidgetFixture::SetUp();
        open(*page_, 42);
        settle();
    }
    PrOverview& overview() const { return page_->overview(); }
    kit::WidgetList* list() const { return widget_->overview_tab()->overview()->list(); }
    // Looks only among widgets that already exist and skips hidden ones, which findChildren also
    // returns. Gives null when no match is visible, so callers assert before use.
    template <typename T = QWidget> T* shown(const QString& id) const {
        for (auto* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Scrolls the Overview until a visible widget named `id` is built, and returns it.
    template <typename T = QWidget> T* reach(const QString& id) {
        // The list builds only the rows in view, so a widget may not exist until its row is
        // scrolled to. The walk goes from the last row upwards, settles after each step so the row
        // can be built, and stops at the first match, which leaves the widget in view for the
        // clicks that follow.
        for (int i = list()->row_count() - 1; i >= 0; --i) {
            list()->scroll_to_row(i);
            settle();
            if (auto* w = shown<T>(id)) return w;
        }
        return nullptr;
    }
    // Used only in failure messages; "(none)" sets a lost focus apart from a focused widget
    // without a name.
    std::string focused_name() const {
        auto* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : std::string("(none)");
    }
};

} // namespace

TEST_F(OverviewFocusTest, CtrlEnterSendsAndASavedEditLeavesTheFocusOnTheComment) {
    backend_.on("POST", COMMENTS, test::FakeReply(201, test::issue_comment_json(991, "mine", "ada")));
    auto* composer = reach<kit::TextInput>(QStringLiteral("pr-overview-issue-comment-input"));
    ASSERT_NE(composer, nullptr);
    composer->focus_input();
    QTest::keyClicks(composer->editor(), QStringLiteral("mine"));
    QTest::keyClick(composer->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    // Exactly one request: the shortcut must neither be missed nor send twice.
    EXPECT_EQ(count_requests(std::string("POST ") + COMMENTS), 1u);
    // The widget names used below contain 991, so there is no point in going on without this
    // comment.
    ASSERT_EQ(overview().conversation().issue_comments().back().id, 991u);

    // Edit the new comment and save it with the Save button.
    backend_.on("PATCH", std::string(COMMENTS) + "/991",
                test::FakeReply(200, test::issue_comment_json(991, "mine, edited", "ada")));
    auto* edit = reach<kit::Button>(QStringLiteral("pr-overview-comment-edit-0-991"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    auto* input = shown<kit::TextInput>(QStringLiteral("pr-overview-edit-input-991"));
    ASSERT_NE(input, nullptr);
    // The typing makes the draft differ from the saved text, since an unchanged edit sends
    // nothing. The final body comes from the canned PATCH reply.
    QTest::keyClicks(input->editor(), QStringLiteral(", edited"));
    settle();
    auto* save = shown<kit::Button>(QStringLiteral("pr-overview-edit-save-991"));
    ASSERT_NE(save, nullptr);
    // Puts the focus on a control of the edit box before saving. The box closes with the save, so
    // the focus must be moved rather than simply stay put.
    save->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    EXPECT_EQ(overview().conversation().issue_comments().back().body, "mine, edited");
    auto* comment = shown(QStringLiteral("pr-overview-comment-991"));
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus may be on any control inside the comment; the check does not tie it to a
    // particular one.
    EXPECT_TRUE(comment->isAncestorOf(QApplication::focusWidget())) << focused_name();

    // Ctrl+Enter in a reply composer sends the reply.
    const std::uint64_t thread = 4'300'000'000ull + 42 * 100'000ull + 20'000;
    // The sum is 4300000000 + 4200000 + 20000 = 4304220000, too large for 32 bits. The reply is
    // made to the comment two above it, 4304220002, so that id appears in the route and in the
    // widget names.
    const std::string replies = "/github/pr/42/comments/" + std::to_string(thread + 2) + "/replies";
    backend_.on("POST", replies, test::FakeReply(201, test::review_comment_json(995, thread, "ok", "ada")));
    auto* reply = reach<kit::Button>(QStringLiteral("pr-overview-reply-action-%1").arg(thread + 2));
    ASSERT_NE(reply, nullptr);
    QTest::mouseClick(reply, Qt::LeftButton);
    settle();
    auto* reply_input = shown<kit::TextInput>(
        QStringLiteral("pr-overview-reply-composer-input-%1").arg(thread + 2));
    ASSERT_NE(reply_input, nullptr);
    reply_input->focus_input();
    QTest::keyClicks(reply_input->editor(), QStringLiteral("ok"));
    QTest::keyClick(reply_input->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(count_requests("POST " + replies), 1u);
}

TEST_F(OverviewFocusTest, TheDescriptionEditorIsNamedForItsPullRequestAndHandsTheFocusBack) {
    backend_.on("PATCH", "/github/pr/42",
                test::FakeReply(200, R"({"pullRequest":{"number":42,"body":"New text","updated_at":"2026-01-01T00:00:00Z"}})"));
    auto* edit = reach<kit::Button>(QStringLiteral("pr-description-edit-42"));
    ASSERT_NE(edit, nullptr);
    // Cancel comes first and sends nothing; the second pass edits again and saves, which uses the
    // PATCH route. The same edit button pointer serves both passes, so the button has to survive
    // both ways of leaving the editor.
    for (const char* leave_by : {"pr-description-edit-cancel-42", "pr-description-edit-save-42"}) {
        SCOPED_TRACE(leave_by);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        auto* input = shown<kit::TextInput>(QStringLiteral("pr-description-edit-input-42"));
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->has_input_focus());
        // Selects the whole text, so that the typing replaces the old description instead of
        // adding to it.
        QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input->editor(), QStringLiteral("New text"));
        settle();
        auto* button = shown<kit::Button>(QString::fromLatin1(leave_by));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_FALSE(overview().conversation().description_editing());
        // The focus must return to the very button that opened the editor, not just to somewhere
        // in the description.
        EXPECT_EQ(QApplication::focusWidget(), edit) << focused_name();
    }
    EXPECT_EQ(overview().details()->body, "New text");
}

TEST_F(OverviewFocusTest, APullRequestOpenedFromElsewhereTakesTheFocusToItsContent) {
    // The focus is outside the page (a control of the window the last page handed it to), or
    // on the page itself, as the workspace leaves it on a page it shows.
    auto* outside = new QPushButton(QStringLiteral("Git"), root_.get());
    // A hidden widget cannot take the focus. Its parent root_ owns and deletes it.
    outside->show();
    for (QWidget* away : {static_cast<QWidget*>(outside), static_cast<QWidget*>(widget_)}) {
        away->setFocus();
        settle();
        // Makes sure the focus really starts away from the content, as otherwise the check below
        // could pass without any move.
        ASSERT_EQ(QApplication::focusWidget(), away);
        // Switches to the other pull request each time: from 42 to 7 in the first pass and back to
        // 42 in the second.
        open(*page_, page_->pr_ref()->number == 7 ? 42 : 7);
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), list()) << focused_name();
    }

    // Focus already on the page stays where it is.
    auto* tab = shown(QStringLiteral("pr-back"));
    ASSERT_NE(tab, nullptr);
    // The back control lies inside the page but outside the list, so a focus moved to the content
    // would show.
    tab->setFocus();
    open(*page_, 42);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), tab) << focused_name();
}

} // namespace nubex::workspace::github_pr_page
