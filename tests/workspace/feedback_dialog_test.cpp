/*
 * Exercises sending feedback from the workspace window against a fake backend whose replies the
 * tests script. A typical test opens the dialog, types with simulated key events, presses Submit,
 * then checks three outcomes: the requests the backend recorded, how many dialogs are still open
 * and which notifications were shown. A reply is handled only when the executor runs, so a test
 * that holds back from settling can look at the dialog while its request is pending. The last test
 * reaches the same dialog through the command palette instead.
 */
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "framework/app_actions.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/notification.h"
#include "kit/searchable_list.h"
#include "kit/text_input.h"
#include "ui/command_palette.h"
#include "ui/dropdown_select.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace_window.h"

namespace nubex::workspace::feedback_dialog {
namespace {

// The widget lookups start from the top dialog on every call, so they need a dialog to be open,
// and after a reopening they find the new dialog's widgets.
class FeedbackDialogTest : public testing::WorkspaceWindow {
  protected:
    FeedbackDialog* open() {
        auto* dialog = FeedbackDialog::open(*root_, stores_);
        settle();
        return dialog;
    }
    kit::TextInput* title() {
        return root_->top_dialog()->findChild<kit::TextInput*>("feedback-title");
    }
    kit::TextInput* description() {
        return root_->top_dialog()->findChild<kit::TextInput*>("feedback-description");
    }
    kit::Button* submit() { return root_->top_dialog()->findChild<kit::Button*>("dialog-confirm"); }
    // Sends key events to the inner editor, so the text is added to what the input already holds
    // rather than replacing it.
    void type(kit::TextInput* input, const QString& text) {
        input->focus_input();
        QTest::keyClicks(input->editor(), text);
    }
    ui::DropdownSelect* type_select() {
        return root_->top_dialog()->findChild<ui::DropdownSelect*>();
    }
    // Matches on the path alone and returns copies, so call it again after more traffic.
    std::vector<test::RecordedRequest> feedback_requests() {
        std::vector<test::RecordedRequest> out;
        for (auto& r : backend_.requests())
            if (r.path == "/feedback") out.push_back(r);
        return out;
    }
};

TEST_F(FeedbackDialogTest, OpensEmptyWithBugReportChosenAndABlankTitleSendsNothing) {
    open();
    ASSERT_NE(root_->top_dialog(), nullptr);
    EXPECT_EQ(root_->top_dialog()->title(), QStringLiteral("Send Feedback"));
    EXPECT_EQ(submit()->label(), QStringLiteral("Submit"));
    EXPECT_EQ(type_select()->value_text(), QStringLiteral("Bug Report"));
    EXPECT_EQ(feedback_type(*type_select()), QStringLiteral("bug"));
    EXPECT_EQ(title()->text(), QString());
    EXPECT_EQ(description()->visible_rows(), 3);

    // Three blanks count as no title although the field is not empty. The press is dropped
    // silently: the dialog stays, with no request and no notification.
    type(title(), "   ");
    click(submit());
    EXPECT_EQ(root_->dialog_count(), 1);
    EXPECT_TRUE(feedback_requests().empty());
    EXPECT_TRUE(notification_messages().isEmpty());
}

TEST_F(FeedbackDialogTest, SendsTheTextsAsTypedAndClosesOnSuccess) {
    backend_.on("POST", "/feedback", test::FakeReply(201, ""));
    open();
    auto* select = type_select();
    select->list_delegate()->confirm(1, false); // "Feature Request"
    settle();
    EXPECT_EQ(feedback_type(*select), QStringLiteral("feature"));
    type(title(), " x ");
    click(submit());
    ASSERT_EQ(feedback_requests().size(), 1u);
    // The body is compared as one exact string. The blanks around "x" are sent as typed, and an
    // empty description goes out as "" instead of being left out.
    EXPECT_EQ(feedback_requests()[0].body, R"({"type":"feature","title":" x ","description":""})");
    EXPECT_EQ(root_->dialog_count(), 0);
    EXPECT_EQ(notification_messages(), QStringList{"Feedback submitted successfully. Thank you!"});

    // A new dialog starts empty again.
    open();
    EXPECT_EQ(title()->text(), QString());
    EXPECT_EQ(type_select()->value_text(), QStringLiteral("Bug Report"));
}

TEST_F(FeedbackDialogTest, StaysOpenAndBusyUntilTheReplyAndKeepsTheTextForARetryOnFailure) {
    backend_.on("POST", "/feedback", test::FakeReply(401, R"({"error":"unauthorized"})"));
    auto* state = open();
    type(title(), "Crash on push");
    type(description(), "Steps");
    // A bare mouse event instead of click(), so the executor has not run and the request is still
    // pending at the next checks.
    QTest::mouseClick(submit(), Qt::LeftButton);
    // Before the reply: the dialog is open and Submit is busy; another press sends nothing.
    EXPECT_TRUE(state->is_sending());
    EXPECT_TRUE(submit()->is_loading());
    // Calling submit() directly goes round the busy button, so the guard against a second request
    // must be in the dialog itself.
    state->submit();
    executor_.run_until_idle();
    ASSERT_EQ(feedback_requests().size(), 1u);

    // The failure keeps everything typed, and Submit tries again.
    EXPECT_EQ(root_->dialog_count(), 1);
    EXPECT_FALSE(submit()->is_loading());
    EXPECT_EQ(title()->text(), QStringLiteral("Crash on push"));
    EXPECT_EQ(description()->text(), QStringLiteral("Steps"));
    EXPECT_EQ(notification_messages(), QStringList{"Failed to submit feedback"});

    // Takes the place of the 401 reply, so the retry succeeds with the texts that were kept.
    backend_.on("POST", "/feedback", test::FakeReply(201, ""));
    click(submit());
    ASSERT_EQ(feedback_requests().size(), 2u);
    EXPECT_EQ(feedback_requests()[1].body,
              R"({"type":"bug","title":"Crash on push","description":"Steps"})");
    EXPECT_EQ(root_->dialog_count(), 0);
}

TEST_F(FeedbackDialogTest, AReplyAfterTheDialogWasClosedStillGetsItsNotification) {
    backend_.on("POST", "/feedback", test::FakeReply(500, "{}"));
    open();
    type(title(), "Idea");
    QTest::mouseClick(submit(), Qt::LeftButton);
    // Cancelling has to come before settle(): the 500 reply then finds the dialog gone, and its
    // notification must still reach the window.
    root_->top_dialog()->cancel();
    settle();
    EXPECT_EQ(root_->dialog_count(), 0);
    EXPECT_EQ(notification_messages(), QStringList{"Failed to submit feedback"});
}

TEST_F(FeedbackDialogTest, SendFeedbackInAPagesPaletteOpensTheDialog) {
    struct Case {
        const char* path;
        WorkspaceView::PageIndex page;
    };
    // The About page's palette holds the general rows only; the Git page has its own.
    for (const Case c : {Case{"/about", WorkspaceView::About}, Case{"/git", WorkspaceView::Git}}) {
        SCOPED_TRACE(c.path);
        go_to(c.path);
        // The action is dispatched at the page's own widget, so the palette that opens is the one
        // for that page.
        fw::dispatch_action(page_widget(c.page), ShowCommandPalette{});
        settle();
        ASSERT_NE(root_->top_dialog(), nullptr);
        auto* palette = root_->top_dialog()->findChild<ui::CommandPalette*>();
        ASSERT_NE(palette, nullptr);
        type(palette->current_list()->search_input(), "Send Feedback");
        press(Qt::Key_Return);
        QCoreApplication::processEvents(); // the dialog opens after the palette's update
        settle();
        ASSERT_NE(root_->top_dialog(), nullptr);
        // The palette is a top dialog too, so only the object name shows that the feedback dialog
        // took its place.
        EXPECT_EQ(root_->top_dialog()->objectName(), QStringLiteral("feedback-dialog"));
        // Leaves no dialog behind, or the next case could mistake this one for its palette.
        while (root_->dialog_count() > 0)
            root_->close_top_dialog();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::feedback_dialog
