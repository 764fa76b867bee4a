/*
 * Dialogs and sheets are opened over a page in a Root window, and the tests follow how they close,
 * where the keyboard goes and how they are laid out. The root keeps a stack of dialogs above a
 * single sheet, and Escape and outside clicks act on the topmost one. Closing by the user can be
 * refused by a callback, whereas closing from code goes through directly. Widgets that close are
 * deleted later, so the tests let pending deletions run before they look at a handle or at the
 * root's state.
 */
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/text_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nubex::kit;

namespace {

// A shown root with a view holding one button, the window active so focus works.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Root>();
        auto* view = new QWidget();
        auto* layout = new QVBoxLayout(view);
        trigger = new Button(QStringLiteral("Open"), view);
        trigger->setObjectName(QStringLiteral("trigger"));
        layout->addWidget(trigger, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        root->set_view(view);
        root->resize(800, 600);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        // Handles the layout and activation events still queued, so a test starts from a settled
        // window.
        QApplication::processEvents();
    }

    // The root is destroyed here and not left to the fixture's destructor, so that events still
    // queued are handled before the next test starts.
    void TearDown() override {
        root.reset();
        QApplication::processEvents();
    }

    // Opens a dialog with a body label and the two footer buttons.
    DialogHandle open_simple_dialog(std::function<bool()> on_confirm = {}) {
        // The builder takes on_confirm by reference and moves it out, so it must run once and
        // before this function returns. With no callback given, none is installed and the dialog
        // keeps its default way of confirming.
        return root->open_dialog([&](Dialog& d) {
            d.set_title(QStringLiteral("Delete comment"));
            d.set_body(new Label(QStringLiteral("Really?")));
            d.set_buttons({});
            if (on_confirm) d.set_on_confirm(std::move(on_confirm));
        });
    }

    // Lets deleteLater run.
    static void settle() {
        // The order matters: ordinary events come first because they may ask for deletions.
        // Deferred deletions are then sent explicitly, since no event loop is running that would
        // carry them out.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<Root> root;
    Button* trigger = nullptr;
};

} // namespace

TEST_F(RootTest, ConfirmThatRefusesKeepsTheDialogOpenWithItsContent) {
    int calls = 0;
    // The callback reads this by reference, so the same dialog can be refused first and then
    // allowed to close. Returning false means it stays open.
    bool allow = false;
    DialogHandle dialog = open_simple_dialog([&] {
        ++calls;
        return allow;
    });
    auto* confirm = dialog->findChild<Button*>(QStringLiteral("dialog-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->label(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->findChild<Button*>(QStringLiteral("dialog-cancel"))->label(),
              QStringLiteral("Cancel"));

    QTest::mouseClick(confirm, Qt::LeftButton);
    // Needed even though the dialog should stay: a deletion scheduled by mistake would happen here
    // and be caught by the checks below.
    settle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(root->dialog_count(), 1);
    EXPECT_EQ(qobject_cast<Label*>(dialog->body())->text(), QStringLiteral("Really?"));

    allow = true;
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(root->dialog_count(), 0);
}

TEST_F(RootTest, EscapeClosesTheTopDialogAndGivesFocusBack) {
    trigger->setFocus();
    DialogHandle first = open_simple_dialog();
    DialogHandle second = root->open_dialog([](Dialog& d) {
        auto* input = new TextInput();
        input->setObjectName(QStringLiteral("name-input"));
        d.set_body(input);
    });
    auto* input = second->findChild<TextInput*>(QStringLiteral("name-input"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->has_input_focus());

    // Escape typed into the dialog's text field still closes the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(second);
    ASSERT_TRUE(first);
    // One Escape closes one dialog, and the one beneath becomes the top again.
    EXPECT_EQ(root->top_dialog(), first.data());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(first);
    // The focus came from the trigger to the first dialog and from there to the second. Closing
    // them in turn brings it all the way back.
    EXPECT_EQ(QApplication::focusWidget(), trigger);
}

TEST_F(RootTest, FocusReturnsToThePageEvenWhenWhatHadItIsGone) {
    const auto open_input_dialog = [&] {
        return root->open_dialog([](Dialog& d) { d.set_body(new TextInput()); });
    };
    // A dialog opened from another one (a command of the palette asking to confirm): the
    // palette's input that had the focus is gone when the confirmation closes.
    trigger->setFocus();
    DialogHandle palette = open_input_dialog();
    DialogHandle confirm = open_simple_dialog();
    // Closes the lower dialog while the upper one is open. The confirmation took the focus from
    // the palette's input, which no longer exists by the time it closes, so the root has to look
    // further back to the trigger.
    root->close_dialog(palette);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(root->dialog_count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), trigger);

    // The widget that had the focus was hidden meanwhile: the page itself takes it.
    DialogHandle dialog = open_input_dialog();
    // A hidden widget cannot take the focus, so giving it back to the trigger would leave the
    // keyboard without a target.
    trigger->hide();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(root->dialog_count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), root->view());

    // Nothing had the focus when the dialog opened: the page that last had it gets it back.
    trigger->show();
    trigger->setFocus();
    // Now no widget has the focus, and the dialog opened next finds nothing to remember. The root
    // must fall back on what last had the focus in the page.
    QApplication::focusWidget()->clearFocus();
    open_simple_dialog();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), trigger);
}

TEST_F(RootTest, EscapeAndOutsideClickRespectTheDialogsSettings) {
    DialogHandle dialog = root->open_dialog([](Dialog& d) {
        d.set_close_on_escape(false);
        d.set_close_on_click_outside(false);
        d.set_close_button_visible(false);
    });
    // The layer is the widget around the dialogs that receives clicks beside them. Tests find it
    // by its object name.
    auto* layer = root->findChild<QWidget*>(QStringLiteral("root-dialog-layer"));
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_TRUE(dialog);
    // The close button still exists and is merely hidden, so looking it up gives a widget and not
    // null.
    EXPECT_FALSE(dialog->findChild<Button*>(QStringLiteral("dialog-close"))->isVisible());
    // The three settings restrict what the user can do. A call from code closes the dialog all the
    // same.
    EXPECT_TRUE(root->close_dialog(dialog));
    settle();
    EXPECT_FALSE(dialog);
    // A handle whose dialog is gone is accepted, and the result false says that nothing was
    // closed.
    EXPECT_FALSE(root->close_dialog(dialog));
}

TEST_F(RootTest, ClickOutsideClosesTheDialogButAClickInsideDoesNot) {
    DialogHandle dialog = open_simple_dialog();
    auto* layer = root->findChild<QWidget*>(QStringLiteral("root-dialog-layer"));
    ASSERT_TRUE(layer->isVisible());
    // A click on the body text inside the dialog falls through to the layer: it must not close.
    auto* body = dialog->body();
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    ASSERT_TRUE(dialog);

    // A point near the bottom left corner of the 800 by 600 root, well away from the dialog.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 590));
    settle();
    EXPECT_FALSE(dialog);
    // The layer hides with the last dialog. If it stayed visible, it would go on covering the
    // page.
    EXPECT_FALSE(layer->isVisible());
}

TEST_F(RootTest, CloseButtonTakesTheCancelPathWhichMayRefuse) {
    bool allow = false;
    DialogHandle dialog = root->open_dialog([&](Dialog& d) {
        // No footer buttons are set, so the refusal seen here comes through the close button in
        // the dialog's frame.
        d.set_on_cancel([&] { return allow; });
    });
    auto* close = dialog->findChild<Button*>(QStringLiteral("dialog-close"));
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    ASSERT_TRUE(dialog);
    allow = true;
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(dialog);
}

TEST_F(RootTest, DialogTitleIsPlainText) {
    DialogHandle dialog = root->open_dialog(
        [](Dialog& d) { d.set_title(QStringLiteral("<b>Fix</b> & ship")); });
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialog-title"));
    ASSERT_NE(title, nullptr);
    // QLabel's default format guesses from the text and would take these tags for markup. Plain
    // text shows the title exactly as it was written.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>Fix</b> & ship"));
}

TEST_F(RootTest, SheetClosesOnEscapeAndOnAClickBesideIt) {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("issue-sheet"));
    root->open_sheet(content, 300);
    EXPECT_TRUE(root->has_sheet());
    // The sheet fills the height at the right edge: 800 - 300 = 500.
    EXPECT_EQ(content->geometry(), QRect(500, 0, 300, 600));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(root->has_sheet());

    root->open_sheet(new QWidget(), 300);
    auto* layer = root->findChild<QWidget*>(QStringLiteral("root-sheet-layer"));
    // The event is sent straight to the layer, which has to judge by position. The sheet covers x
    // from 500 to 799, so 600 is inside it and 100 beside it.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(600, 100));
    settle();
    EXPECT_TRUE(root->has_sheet());
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(100, 100));
    settle();
    EXPECT_FALSE(root->has_sheet());
}

TEST_F(RootTest, TitledSheetAsksBeforeTheUsersDismissalAndReportsIt) {
    bool allow = false;
    int asked = 0;
    int dismissed = 0;
    SheetOptions options;
    options.width_px = 300;
    options.title = QStringLiteral("Issue #<b>7</b>");
    // Counts each question and answers with the current value of allow, so one sheet can refuse
    // several times before it gives way.
    options.can_dismiss = [&] {
        ++asked;
        return allow;
    };
    options.on_dismissed = [&] { ++dismissed; };
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("issue-sheet"));
    root->open_sheet(content, options);
    auto* title = root->sheet()->findChild<ElidedLabel*>(QStringLiteral("sheet-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Issue #<b>7</b>"));
    // The title can be changed while the sheet is open, with the sheet and its content staying in
    // place.
    root->set_sheet_title(QStringLiteral("Issue #8"));
    EXPECT_EQ(root->sheet_title(), QStringLiteral("Issue #8"));
    EXPECT_EQ(root->sheet()->geometry(), QRect(500, 0, 300, 600));

    // Escape, a click beside the sheet and its close button are the user's: each asks first.
    auto* layer = root->findChild<QWidget*>(QStringLiteral("root-sheet-layer"));
    auto* close = root->sheet()->findChild<Button*>(QStringLiteral("sheet-close"));
    ASSERT_NE(close, nullptr);
    // Escape counts as handled even though the sheet refuses to go. Otherwise the key would look
    // unused to the caller.
    EXPECT_TRUE(root->handle_escape());
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    // One question each for Escape, the click beside the sheet and the close button. The refusals
    // reach on_dismissed in no case.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(root->has_sheet());

    allow = true;
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(root->has_sheet());
    EXPECT_EQ(dismissed, 1);

    // Closing from code is no dismissal.
    root->open_sheet(new QWidget(), options);
    // Neither callback runs on this path: asked stays at 4, which is three refusals and one
    // consent, and dismissed stays at 1.
    root->close_sheet();
    settle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(asked, 4);
}

TEST_F(RootTest, DraggingTheSheetHandleKeepsTheWidthWithinItsBounds) {
    std::vector<int> reported;
    SheetOptions options;
    options.width_px = 400;
    options.resizable = true;
    options.min_width_px = 250;
    options.max_width_px = 500;
    options.on_resized = [&](int w) { reported.push_back(w); };
    root->open_sheet(new QWidget(), options);
    auto* handle = root->findChild<QWidget*>(QStringLiteral("sheet-resize-handle"));
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(handle->isVisible());
    // Takes a position in root coordinates and converts it for each move, because the handle
    // travels with the sheet's edge during the drag. A position fixed in the handle's own
    // coordinates would drift.
    auto drag_to = [&](int root_x) {
        const QPoint global = root->mapToGlobal(QPoint(root_x, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(global)),
                         QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    };
    // The press is at x = 402 in the root, 2 pixels into the handle. Moving to 450 gives 800 - 450
    // = 350 and not 352, so the edge follows the pointer itself and the point of the press plays
    // no part.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 300));
    drag_to(450);  // 350 from the right edge
    drag_to(100);  // 700: kept at 500
    drag_to(790);  // 10: kept at 250
    drag_to(1000); // past the edge: still 250, nothing new to report
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 300));
    // Four moves give three reports, since a move that leaves the width unchanged is not reported.
    // Opening at 400 and releasing the button add none either.
    EXPECT_EQ(reported, (std::vector<int>{350, 500, 250}));
    EXPECT_EQ(root->sheet()->geometry(), QRect(550, 0, 250, 600));
}

TEST_F(RootTest, TheSheetHandleStandsWhereItsOptionsPlaceItAndAPressOnItIsNoDismissal) {
    struct Case {
        int offset;
        QString name;
        QString found_as;
    };
    // An empty name gives the handle its default object name, and a given one replaces it.
    const Case cases[] = {{0, {}, QStringLiteral("sheet-resize-handle")},
                          {16, QStringLiteral("page-sheet-handle"), QStringLiteral("page-sheet-handle")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        SheetOptions options;
        options.width_px = 300;
        options.resizable = true;
        options.handle_offset_px = c.offset;
        options.handle_name = c.name;
        root->open_sheet(new QWidget(), options);
        auto* handle = root->findChild<QWidget*>(c.found_as);
        ASSERT_NE(handle, nullptr);
        const QRect sheet = root->sheet()->geometry();
        // Mapped to the root, so the check does not depend on which widget is the handle's parent.
        const QRect at(handle->mapTo(root.get(), QPoint(0, 0)), handle->size());
        // With a width of 300 the sheet starts at x = 500. An offset of 16 puts the 6 pixel handle
        // at 484 to 489, wholly outside the sheet, where a press on the layer would dismiss it.
        EXPECT_EQ(at, QRect(sheet.left() - c.offset, sheet.top(), 6, sheet.height()));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 100));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 100));
        EXPECT_TRUE(root->has_sheet());
        root->close_sheet();
        settle();
        EXPECT_EQ(root->findChild<QWidget*>(c.found_as), nullptr); // it goes with its sheet
    }
}

TEST_F(RootTest, DialogsStackAboveTheSheet) {
    root->open_sheet(new QWidget(), 300);
    DialogHandle dialog = open_simple_dialog();
    // Escape closes the dialog first, then the sheet.
    EXPECT_TRUE(root->handle_escape());
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(root->has_sheet());
    EXPECT_TRUE(root->handle_escape());
    settle();
    EXPECT_FALSE(root->has_sheet());
    // With no dialog and no sheet left, the result is false, so a caller can tell that the key was
    // not used.
    EXPECT_FALSE(root->handle_escape());
}

TEST_F(RootTest, FocusStaysInsideTheOpenDialog) {
    DialogHandle dialog = root->open_dialog([](Dialog& d) {
        d.set_body(new TextInput());
        d.set_buttons({});
    });
    // Repeated Tabs give the focus the chance to run off the end of the dialog's fields into the
    // page behind. The dialog itself is compared separately because isAncestorOf is false for the
    // widget itself.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == dialog.data())
            << QApplication::focusWidget()->objectName().toStdString();
    }
    // Even a direct setFocus on a page widget does not take the keyboard away while a dialog is
    // open.
    trigger->setFocus();
    EXPECT_NE(QApplication::focusWidget(), trigger);
    root->close_dialog(dialog);
    settle();
    // The same call succeeds once the dialog has gone, so the hold on the focus ends with it.
    trigger->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), trigger);
}

TEST_F(RootTest, ADialogGrowsWithItsContent) {
    Label* message = nullptr;
    DialogHandle dialog = root->open_dialog([&](Dialog& d) {
        message = new Label(QStringLiteral("one line"));
        message->setWordWrap(true);
        d.set_body(message);
    });
    // Lets the first layout finish, so the height read next is that of the dialog with one line.
    QApplication::processEvents();
    const int before = dialog->height();
    // The line breaks make the text taller whatever the width of the dialog, so the growth does
    // not depend on where words wrap.
    message->setText(QStringLiteral("one line\ntwo lines\nthree lines\nfour lines"));
    QApplication::processEvents();
    EXPECT_GT(dialog->height(), before);
    EXPECT_TRUE(dialog->rect().contains(message->geometry()));
}

TEST_F(RootTest, AWrappedMessageGetsTheHeightItsLinesTakeAtTheDialogsWidth) {
    Label* message = nullptr;
    DialogHandle dialog = root->open_dialog([&](Dialog& d) {
        d.set_title(QStringLiteral("Restore hunk?"));
        // The 160 letters without a space make the message far too long for one line, so the
        // height it needs depends on the width the dialog gives it.
        message = new Label(QStringLiteral("Discard the change at line 30 of src/components/settings/") +
                            QString(160, QLatin1Char('x')) + QStringLiteral(".tsx?"));
        message->setWordWrap(true);
        d.set_body(message);
        d.set_buttons({});
    });
    QApplication::processEvents();
    // Every line of the message is inside the dialog, above the buttons.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    auto* confirm = dialog->findChild<QWidget*>(QStringLiteral("dialog-confirm"));
    ASSERT_NE(confirm, nullptr);
    // Label and button may have different parents, so both points are mapped to the dialog. The
    // bottom of the message must not pass the top of the button.
    EXPECT_LE(message->mapTo(dialog.data(), QPoint(0, message->height())).y(),
              confirm->mapTo(dialog.data(), QPoint(0, 0)).y());
}

// A question asked over a dialog (typed text about to be dropped) gives the keyboard back to the
// field of that dialog where it was, not to its first field.
TEST_F(RootTest, AQuestionOverADialogGivesTheKeyboardBackToTheFieldThatHadIt) {
    TextInput* second = nullptr;
    DialogHandle form = root->open_dialog([&](Dialog& d) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->addWidget(new TextInput(InputMode::SingleLine, body));
        second = new TextInput(InputMode::MultiLine, body);
        column->addWidget(second);
        d.set_body(body);
    });
    // Puts the focus in the second field on purpose. With the first field focused, a dialog that
    // just returned to its first field would pass too.
    second->focus_input();
    ASSERT_TRUE(second->has_input_focus());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        DialogHandle question = open_simple_dialog();
        // The question opens with the focus on Cancel, so Return declines as Escape does, and both
        // keys close it without confirming.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("dialog-cancel"));
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
        EXPECT_FALSE(question);
        EXPECT_TRUE(second->has_input_focus()) << key;
    }
    // Each key closed the question alone. The form beneath is still open after both rounds.
    EXPECT_TRUE(form);
}
