/*
 * Opens confirmation dialogs in a shown kit::Root, answers them by mouse and keyboard, then checks
 * which callbacks ran and how many dialogs remain. A ConfirmDialog is set up by chained calls
 * inside the open_dialog builder and handed over by into_dialog; its confirm callback returns true
 * to let the dialog close and false to keep it open. Buttons are found by object name, so those
 * names are part of what is tested. Further tests follow focus through the answers, check that
 * very long texts can be read to the end, and check the colours and text of status tags and alerts
 * without a root.
 */
#include "ui/confirm_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/root.h"
#include "kit/scroll_area.h"
#include "ui/status.h"
#include "ui/unsaved_changes_dialog.h"
#include "ui/unsent_text_dialog.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// Searches the dialog's descendants and yields null when no button has that name. Many callers use
// the result directly, so a renamed button crashes them where it would fail a checked lookup.
kit::Button* button(kit::Dialog* dialog, const char* name) {
    return dialog->findChild<kit::Button*>(QString::fromLatin1(name));
}

TEST(ConfirmDialog, DefaultsAreOkAndCancel) {
    kit::Root root;
    root.resize(600, 400);
    show_window(root);
    const auto handle = root.open_dialog(
        [](kit::Dialog& d) { ConfirmDialog("Title", QStringLiteral("Body & more")).into_dialog(d); });
    ASSERT_TRUE(handle);
    EXPECT_EQ(button(handle, "dialog-confirm")->label(), "OK");
    EXPECT_EQ(button(handle, "dialog-cancel")->label(), "Cancel");
    EXPECT_EQ(handle->title(), "Title");
    // No cancel callback is set here, so this also shows that Cancel closes the dialog by itself.
    QTest::mouseClick(button(handle, "dialog-cancel"), Qt::LeftButton);
    pump();
    EXPECT_EQ(root.dialog_count(), 0);
}

TEST(ConfirmDialog, StaysOpenWhileTheCallbackRefusesAndRunsOncePerClick) {
    kit::Root root;
    root.resize(600, 400);
    show_window(root);
    int sent = 0;
    // Counts runs of the builder. It must stay at 1, because a second run would replace the field
    // and lose what was typed.
    int builds = 0;
    QLineEdit* title_field = nullptr;
    const auto handle = root.open_dialog([&](kit::Dialog& d) {
        ++builds;
        title_field = new QLineEdit;
        // The callback runs after the builder has returned, so it captures this local pointer by
        // value.
        QLineEdit* field = title_field;
        ConfirmDialog("Send Feedback", field)
            .confirm_label("Submit")
            .cancel_label("Cancel")
            .on_confirm([field, &sent] {
                // Two spaces trim to nothing, so the first click returns false before sent is
                // touched. "Crash on start" passes, raises sent to 1 and lets the dialog close.
                if (field->text().trimmed().isEmpty()) return false;
                ++sent;
                return true;
            })
            .into_dialog(d);
    });
    ASSERT_TRUE(handle);
    EXPECT_EQ(button(handle, "dialog-confirm")->label(), "Submit");
    title_field->setText("  ");
    QTest::mouseClick(button(handle, "dialog-confirm"), Qt::LeftButton);
    pump();
    EXPECT_EQ(root.dialog_count(), 1);
    EXPECT_EQ(title_field->text(), "  "); // the form keeps its contents
    EXPECT_EQ(sent, 0);
    title_field->setText("Crash on start");
    QTest::mouseClick(button(handle, "dialog-confirm"), Qt::LeftButton);
    pump();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(root.dialog_count(), 0);
}

TEST(ConfirmDialog, SecondCallbackReplacesAndReleasesTheFirst) {
    auto first_token = std::make_shared<int>(1);
    // Watches the token without keeping it alive. Once the token is moved into the first callback,
    // that callback is its only owner, so the watch expires exactly when the callback is
    // destroyed.
    std::weak_ptr<int> watch = first_token;
    int second_calls = 0;
    kit::Root root;
    root.resize(600, 400);
    show_window(root);
    const auto handle = root.open_dialog([&](kit::Dialog& d) {
        // The token holds 1, so this callback would return false and keep the dialog open if it
        // were still the one called.
        auto dialog = ConfirmDialog("Delete", QStringLiteral("Really?"))
                          .on_confirm([token = std::move(first_token)] { return *token == 0; });
        std::move(dialog)
            .on_confirm([&] { return ++second_calls > 0; })
            .confirm_variant(kit::ButtonVariant::Danger)
            .into_dialog(d);
    });
    // Checked while the dialog is still open: the replaced callback must be released at once, not
    // when the dialog goes away.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(button(handle, "dialog-confirm")->variant(), kit::ButtonVariant::Danger);
    QTest::mouseClick(button(handle, "dialog-confirm"), Qt::LeftButton);
    pump();
    EXPECT_EQ(second_calls, 1);
    EXPECT_EQ(root.dialog_count(), 0);
}

TEST(ConfirmDialog, EnterPressesTheFocusedAnswerElseTheDefaultWhichIsCancelWhenTheConfirmationDeletes) {
    struct Case {
        const char* name;
        bool danger;
        Qt::Key key;
        // Where the keyboard is: none, as the question opened; "dialog", the frame itself.
        const char* focused;
        bool confirmed;
        bool cancelled;
    };
    // Focus decides first: Enter on the confirm button confirms even when the question is
    // destructive. With focus on the frame no answer is focused, so the default applies, which is
    // confirm for a plain question and cancel for a dangerous one. With nullptr the focus stays
    // where the dialog put it, on Cancel.
    const Case cases[] = {
        // Every question opens on its safe answer: Enter keeps things as they are.
        {"Enter", false, Qt::Key_Return, nullptr, false, true},
        {"keypad Enter", false, Qt::Key_Enter, nullptr, false, true},
        {"Escape", false, Qt::Key_Escape, nullptr, false, true},
        {"Enter on the confirm button", false, Qt::Key_Return, "dialog-confirm", true, false},
        {"Enter on the frame", false, Qt::Key_Return, "dialog", true, false},
        {"danger: Enter", true, Qt::Key_Return, nullptr, false, true},
        {"danger: keypad Enter", true, Qt::Key_Enter, nullptr, false, true},
        {"danger: Escape", true, Qt::Key_Escape, nullptr, false, true},
        {"danger: Enter on the confirm button", true, Qt::Key_Return, "dialog-confirm", true, false},
        // A destructive question keeps the safe answer on Enter wherever the keyboard is in it;
        // only a deliberate move to the confirm button confirms by key.
        {"danger: Enter on the frame", true, Qt::Key_Return, "dialog", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Root root;
        root.resize(600, 400);
        show_window(root);
        int confirmed = 0, cancelled = 0;
        const auto handle = root.open_dialog([&](kit::Dialog& d) {
            // Both callbacks return true, so either answer closes the dialog and the count of open
            // dialogs ends at 0 in every case.
            ConfirmDialog("Delete remote branch origin/topic?", QStringLiteral("This deletes it on origin."))
                .confirm_label("Delete branch")
                .confirm_variant(c.danger ? kit::ButtonVariant::Danger : kit::ButtonVariant::Primary)
                .on_confirm([&] { return ++confirmed > 0; })
                .on_cancel([&] { return ++cancelled > 0; })
                .into_dialog(d);
        });
        ASSERT_TRUE(handle);
        pump();
        // The null test must come first, since a string_view cannot be built from a null pointer.
        if (c.focused && std::string_view(c.focused) == "dialog")
            handle->setFocus();
        else if (c.focused)
            button(handle, c.focused)->setFocus();
        press(c.key);
        // Exact counts catch a key that is handled twice, as well as one that triggers both
        // answers.
        EXPECT_EQ(confirmed, c.confirmed ? 1 : 0);
        EXPECT_EQ(cancelled, c.cancelled ? 1 : 0);
        EXPECT_EQ(root.dialog_count(), 0);
    }
}

// Every question opens with the keyboard on its safe answer, drawn with its focus ring, plain
// ones as well as those whose confirmation destroys something (typed text, a comment, unsaved
// edits); Tab goes round its answers, never to the close button, which is for the pointer.
TEST(ConfirmDialog, EveryQuestionOpensOnItsSafeAnswerAndTabGoesRoundItsAnswers) {
    struct Case {
        const char* name;
        std::function<kit::DialogHandle(kit::Root&)> open;
        std::vector<const char*> tab_order; // from the answer it opens on, round to it again
    };
    const Case cases[] = {
        {"Discard unsent text?",
         [](kit::Root& root) {
             return ask_to_discard_unsent_text(root, QStringLiteral("leave-unsent-dialog"),
                                               QStringLiteral("What you typed has not been sent."),
                                               [] {});
         },
         {"dialog-cancel", "dialog-confirm"}},
        {"a destructive question",
         [](kit::Root& root) {
             return open_confirm_dialog(
                 root, {"", "Delete comment?", "It goes for good.", "Delete", "Cancel", true},
                 [] {});
         },
         {"dialog-cancel", "dialog-confirm"}},
        {"a plain question",
         [](kit::Root& root) {
             return open_confirm_dialog(
                 root, {"", "Open the file?", "It opens.", "Open", "Cancel", false}, [] {});
         },
         {"dialog-cancel", "dialog-confirm"}},
        {"Unsaved changes",
         [](kit::Root& root) {
             show_unsaved_changes(root.view(), QStringLiteral("t"), QStringLiteral("a.txt"),
                                  [](UnsavedChoice) {});
             // The dialog is picked up from the root as its topmost one, so nothing else may be
             // opened in between.
             return kit::DialogHandle(root.top_dialog());
         },
         {"dialog-cancel", "dialog-confirm", "t-unsaved-discard"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Root root;
        // The unsaved-changes case passes root.view(), so a view has to be set before the question
        // is opened.
        root.set_view(new QWidget);
        root.resize(600, 400);
        show_window(root);
        const kit::DialogHandle handle = c.open(root);
        ASSERT_TRUE(handle);
        pump();
        // Each pass checks the focused answer and then presses Tab, so after the last name the
        // focus must be back on the first. With two answers the path is cancel, confirm, cancel; a
        // further stop, such as the close button, would fail a name check or the final one.
        for (const char* name : c.tab_order) {
            SCOPED_TRACE(name);
            QWidget* focused = QApplication::focusWidget();
            // A fatal check, because the focused widget is dereferenced and sent the key just
            // below.
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), name);
            QTest::keyClick(focused, Qt::Key_Tab);
            pump();
        }
        EXPECT_EQ(QApplication::focusWidget(), button(handle, c.tab_order.front()))
            << "Tab went round more than the answers";
    }
}

TEST(ConfirmDialog, EnterLeavesADialogOpenWhileItsConfirmRefusesOrIsDisabled) {
    kit::Root root;
    root.resize(600, 400);
    show_window(root);
    int attempts = 0;
    const auto handle = root.open_dialog([&](kit::Dialog& d) {
        ConfirmDialog("Delete", QStringLiteral("Really?"))
            .on_confirm([&] {
                ++attempts;
                return false;
            })
            .into_dialog(d);
    });
    pump();
    // The focus has to be moved here, since the dialog opens on Cancel and Enter would otherwise
    // close it.
    button(handle, "dialog-confirm")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(root.dialog_count(), 1);
    button(handle, "dialog-confirm")->setEnabled(false);
    press(Qt::Key_Return);
    // A disabled confirm button must neither run its callback again nor let Enter fall through to
    // Cancel, which would close the dialog.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(root.dialog_count(), 1);
}

// A path of about 3000 bytes, as deep folders give: long names that can only break anywhere.
QString deep_path() {
    QString path;
    // Twelve folders of 240 equal letters, "a" to "l", each followed by a slash, make 2892
    // characters; the file name adds 19, giving 2911. With no spaces, there is no word boundary to
    // wrap at.
    for (int i = 0; i < 12; ++i) path += QString(240, QChar(u'a' + i)) + QStringLiteral("/");
    return path + QStringLiteral("end-of-the-path.txt");
}

// Every text of the dialog is laid out whole, its buttons stay in the window, and the keys that
// scroll a text bring its first and its last line into view.
void expect_whole_text_reachable(kit::Root& root, kit::Dialog& dialog) {
    // Events are processed first, because the checks below read positions and sizes that depend on
    // a finished layout.
    pump();
    EXPECT_TRUE(root.rect().contains(dialog.geometry()));
    for (const char* name : {"dialog-confirm", "dialog-cancel"}) {
        SCOPED_TRACE(name);
        auto* b = button(&dialog, name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        // A widget's own position is relative to its parent, so it is mapped to the root before
        // being compared with the root's rectangle.
        EXPECT_TRUE(root.rect().contains(QRect(b->mapTo(&root, QPoint()), b->size())));
    }
    QLabel* title = dialog.findChild<QLabel*>(QStringLiteral("dialog-title"));
    ASSERT_NE(title, nullptr);
    QLabel* last = nullptr;
    // A label lower than the height its text needs at its current width would cut lines off.
    // Hidden and empty labels show nothing and are skipped. The same loop finds the label whose
    // top lies lowest in the dialog, used below as the end of the text.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().left(40).toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        if (!last || label->mapTo(&dialog, QPoint()).y() > last->mapTo(&dialog, QPoint()).y()) last = label;
    }
    ASSERT_NE(last, nullptr);
    auto* scroll = dialog.content_scroll();
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    press(Qt::Key_End);
    // The point is the label's bottom edge. After End it must not lie below the viewport, which
    // means the last line is visible. Mapping to the viewport requires the label to be inside the
    // scrolled content, so the title has to scroll along with the body.
    EXPECT_LE(last->mapTo(viewport, QPoint(0, last->height())).y(), viewport->height());
    press(Qt::Key_Home);
    EXPECT_GE(title->mapTo(viewport, QPoint()).y(), 0);
}

TEST(ConfirmDialog, EveryQuestionShowsItsWholeTextScrollingWhereItMust) {
    const QString path = deep_path();
    const QString branch = QString(255, u'b');
    struct Case {
        const char* name;
        std::function<kit::DialogHandle(kit::Root&)> open;
    };
    const Case cases[] = {
        {"a question naming a 3000-byte path",
         [&](kit::Root& root) {
             return root.open_dialog([&](kit::Dialog& d) {
                 ConfirmDialog("Restore file?", QStringLiteral("Discard the changes to %1?").arg(path))
                     .confirm_label("Restore")
                     .confirm_variant(kit::ButtonVariant::Danger)
                     .into_dialog(d);
             });
         }},
        {"a title naming a 255-byte branch over a long text",
         [&](kit::Root& root) {
             ConfirmDialogSpec spec;
             spec.title = ("Delete branch " + branch + "?").toStdString();
             spec.body = ("Its tip is on no other branch. " + path).toStdString();
             spec.confirm_label = "Delete branch";
             spec.danger = true;
             // The confirm callback is left empty, as this test only looks at the layout and never
             // answers.
             return open_confirm_dialog(root, spec, {});
         }},
        {"the unsaved-changes question",
         [&](kit::Root& root) {
             // No view is set in this test, so the root itself is passed as the widget to ask
             // from.
             show_unsaved_changes(&root, QStringLiteral("test"), path, [](UnsavedChoice) {});
             return kit::DialogHandle(root.top_dialog());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Root root;
        // The same window size is used for every question, and the dialog has to fit inside it
        // however long its text is.
        root.resize(1000, 700);
        show_window(root);
        const auto handle = c.open(root);
        ASSERT_TRUE(handle);
        expect_whole_text_reachable(root, *handle);
    }
}

TEST(StatusTag, ColoursFollowLightnessAndOutline) {
    // The first two colours differ only in lightness: at 0.7 the tag's text is black, at 0.62 it
    // is white, so the switch lies between them. The third is the light colour at half opacity.
    const kit::Hsla light = kit::hsla(0.3f, 0.5f, 0.7f);
    const kit::Hsla edge = kit::hsla(0.3f, 0.5f, 0.62f);
    const kit::Hsla half = kit::hsla(0.3f, 0.5f, 0.7f, 0.5f);
    EXPECT_EQ(status_tag_colors(light, false).foreground, kit::hsla(0, 0, 0, 1));
    EXPECT_EQ(status_tag_colors(edge, false).foreground, kit::hsla(0, 0, 1, 1));
    // Without an outline the border is fully transparent, and the text stays opaque even when the
    // tag colour is not.
    EXPECT_EQ(status_tag_colors(light, false).border.a, 0.0f);
    EXPECT_EQ(status_tag_colors(half, false).foreground.a, 1.0f);
    const auto outlined = status_tag_colors(half, true);
    // With an outline, border and text take the given colour unchanged, including its alpha of
    // 0.5, over a faint fill of the same strength as the alert tint.
    EXPECT_EQ(outlined.border, half);
    EXPECT_EQ(outlined.foreground, half);
    EXPECT_FLOAT_EQ(outlined.background.a, 0.06f);
    EXPECT_FLOAT_EQ(status_alert_tint(half).a, 0.06f);
}

TEST(StatusAlert, TitleRowOnlyWithATitleAndTextIsPlain) {
    // The message contains markup on purpose: it must appear literally, tags and ampersand
    // included.
    StatusAlert alert("commit-operation-error", kit::hsla(0, 0.7f, 0.5f), "<b>a & b</b>");
    EXPECT_EQ(alert.objectName(), "commit-operation-error");
    EXPECT_FALSE(alert.title_text().has_value());
    EXPECT_EQ(alert.icon_path(), "icons/triangle-alert.svg");
    // Icon and title are set after construction, so the alert must replace its default icon and
    // add the title to what already exists.
    alert.icon("icons/circle-x.svg").title("Operation failed");
    EXPECT_EQ(alert.title_text(), QString("Operation failed"));
    EXPECT_EQ(alert.icon_path(), "icons/circle-x.svg");
    const auto* label = alert.findChild<QLabel*>();
    // Makes sure that at least one label exists, since the loop below would pass without checking
    // anything on an empty list.
    ASSERT_NE(label, nullptr);
    // Runs after the title was set, so that every label present by then is covered. QLabel's
    // default format detects rich text by itself, so each label needs plain text set explicitly.
    for (const auto* l : alert.findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace nubex::ui
