#include "kit/text_input.h"

#include "framework/dispatch.h"
#include "kit/input_actions.h"
#include "kit/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace nubex::kit;

namespace {

struct Window {
    explicit Window(InputMode mode) {
        auto* layout = new QVBoxLayout(&widget);
        input = new TextInput(mode, &widget);
        other = new QLineEdit(&widget);
        layout->addWidget(input);
        layout->addWidget(other);
        widget.show();
        widget.activateWindow();
        (void)QTest::qWaitForWindowActive(&widget);
    }
    QWidget widget;
    TextInput* input;
    QLineEdit* other;
};

} // namespace

TEST(TextInput, EnterReportsTheSecondaryFlag) {
    for (const InputMode mode : {InputMode::SingleLine, InputMode::MultiLine}) {
        SCOPED_TRACE(mode == InputMode::SingleLine ? "single line" : "multi-line");
        Window w(mode);
        QSignalSpy entered(w.input, &TextInput::entered);
        w.input->focus_input();
        QTest::keyClicks(w.input->editor(), QStringLiteral("fix"));
        QTest::keyClick(w.input->editor(), Qt::Key_Return);
        QTest::keyClick(w.input->editor(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(w.input->editor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        ASSERT_EQ(entered.count(), 3);
        EXPECT_FALSE(entered.at(0).at(0).toBool());
        EXPECT_TRUE(entered.at(1).at(0).toBool());
        EXPECT_TRUE(entered.at(2).at(0).toBool());
        // Only a plain Enter in a multi-line input breaks the line.
        EXPECT_EQ(w.input->text(), mode == InputMode::SingleLine ? QStringLiteral("fix")
                                                                 : QStringLiteral("fix\n"));
    }
}

TEST(TextInput, ReportsUserEditsButNotProgrammaticText) {
    Window w(InputMode::SingleLine);
    QSignalSpy changed(w.input, &TextInput::changed);
    w.input->set_text(QStringLiteral("preset"));
    EXPECT_EQ(changed.count(), 0);
    w.input->focus_input();
    QTest::keyClick(w.input->editor(), Qt::Key_End);
    QTest::keyClicks(w.input->editor(), QStringLiteral("!"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("preset!"));

    // Replacing a UTF-16 range: "é" and the emoji's two code units count as in Qt strings.
    w.input->set_text(QStringLiteral("caf\u00e9 \U0001F600 x"));
    w.input->replace_text_in_range(5, 7, QStringLiteral(":smile:"));
    EXPECT_EQ(w.input->text(), QStringLiteral("caf\u00e9 :smile: x"));
    EXPECT_EQ(changed.count(), 2);
    w.input->replace_text_in_range(100, 200, QStringLiteral("!"));
    EXPECT_EQ(w.input->text(), QStringLiteral("caf\u00e9 :smile: x!"));
}

TEST(TextInput, ReportsFocusAndBlur) {
    Window w(InputMode::MultiLine);
    // The window gave the first field the focus when it was activated; start elsewhere.
    w.other->setFocus();
    QSignalSpy focused(w.input, &TextInput::focused);
    QSignalSpy blurred(w.input, &TextInput::blurred);
    w.input->focus_input();
    EXPECT_TRUE(w.input->has_input_focus());
    EXPECT_EQ(focused.count(), 1);
    w.other->setFocus();
    EXPECT_EQ(blurred.count(), 1);
    EXPECT_FALSE(w.input->has_input_focus());
}

TEST(TextInput, LoadingShowsASpinnerAndClearEmptiesTheText) {
    Window w(InputMode::SingleLine);
    auto* spinner = w.input->findChild<QWidget*>(QStringLiteral("text-input-spinner"));
    auto* clear = w.input->findChild<QWidget*>(QStringLiteral("text-input-clear"));
    EXPECT_FALSE(spinner->isVisible());
    w.input->set_loading(true);
    EXPECT_TRUE(w.input->is_loading());
    EXPECT_TRUE(spinner->isVisible());

    w.input->set_clearable(true);
    EXPECT_FALSE(clear->isVisible());
    w.input->set_text(QStringLiteral("query"));
    EXPECT_TRUE(clear->isVisible());
    QSignalSpy changed(w.input, &TextInput::changed);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(w.input->text(), QString());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(clear->isVisible());
}

TEST(TextInput, EnclosingWidgetsMayTakeItsKeyActionsFirst) {
    Window w(InputMode::MultiLine);
    QSignalSpy entered(w.input, &TextInput::entered);
    int enters = 0;
    int ups = 0;
    bool take = true;
    // The wrapper takes plain Enter and Up while `take` holds, and lets secondary Enter through.
    nubex::fw::on_action<input::Enter>(&w.widget, [&](const input::Enter& e) {
        if (e.secondary || !take) return nubex::fw::Propagation::Continue;
        ++enters;
        return nubex::fw::Propagation::Stop;
    });
    nubex::fw::on_action<input::MoveUp>(&w.widget, [&] {
        ++ups;
        return take ? nubex::fw::Propagation::Stop : nubex::fw::Propagation::Continue;
    });
    w.input->focus_input();
    QTest::keyClicks(w.input->editor(), QStringLiteral("ab"));
    QTest::keyClick(w.input->editor(), Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(w.input->text(), QStringLiteral("ab"));
    QTest::keyClick(w.input->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(entered.count(), 1);

    take = false;
    QTest::keyClick(w.input->editor(), Qt::Key_Return);
    EXPECT_EQ(w.input->text(), QStringLiteral("ab\n"));
    // Up goes on to the editor: the cursor leaves the empty second line for the first.
    QTest::keyClick(w.input->editor(), Qt::Key_Up);
    EXPECT_EQ(ups, 1);
    QTest::keyClicks(w.input->editor(), QStringLiteral("X"));
    EXPECT_FALSE(w.input->text().endsWith(QStringLiteral("X")));
    EXPECT_EQ(w.input->text().count(QLatin1Char('X')), 1);
}

TEST(TextInput, AGrowingInputFollowsItsLinesBetweenItsLimits) {
    Window w(InputMode::MultiLine);
    w.input->set_auto_grow(3, 8);
    EXPECT_EQ(w.input->visible_rows(), 3);
    const int three_rows = w.input->editor()->height();
    w.input->focus_input();
    const auto type_lines = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(w.input->editor(), Qt::Key_Return);
            QTest::keyClicks(w.input->editor(), QStringLiteral("line"));
        }
    };
    QTest::keyClicks(w.input->editor(), QStringLiteral("first"));
    type_lines(4);
    EXPECT_EQ(w.input->visible_rows(), 5);
    EXPECT_GT(w.input->editor()->height(), three_rows);
    type_lines(6);
    EXPECT_EQ(w.input->visible_rows(), 8); // the rest scrolls
    w.input->set_text({});
    EXPECT_EQ(w.input->visible_rows(), 3);
    EXPECT_EQ(w.input->editor()->height(), three_rows);
}

TEST(TextInput, CtrlYAndCtrlShiftZRedoWhatCtrlZUndid) {
    for (const InputMode mode : {InputMode::SingleLine, InputMode::MultiLine}) {
        SCOPED_TRACE(mode == InputMode::SingleLine ? "single line" : "multi-line");
        for (const Qt::KeyboardModifiers redo :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            const bool plain_control = redo == Qt::ControlModifier;
            const Qt::Key key = plain_control ? Qt::Key_Y : Qt::Key_Z;
            SCOPED_TRACE(plain_control ? "Ctrl+Y" : "Ctrl+Shift+Z");
            Window w(mode);
            w.input->focus_input();
            QTest::keyClicks(w.input->editor(), QStringLiteral("fix"));
            QTest::keyClick(w.input->editor(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(w.input->text(), QString());
            QTest::keyClick(w.input->editor(), key, redo);
            EXPECT_EQ(w.input->text(), QStringLiteral("fix"));
        }
    }

}

// An input with an icon before its text is framed as one: the frame runs round the icon too, in
// the input colour, and in the ring colour while the text has the keyboard; the editor draws no
// frame of its own inside it. An input without an icon keeps the editor's own frame.
TEST(TextInput, AnIconBeforeTheTextSitsInsideTheFrame) {
    Theme::global().apply(*qApp);
    Window w(InputMode::SingleLine);
    w.input->set_leading_icon(QStringLiteral("icons/search.svg"));
    w.input->set_placeholder(QStringLiteral("Search issues..."));
    w.other->setFocus();
    QApplication::processEvents();
    auto* icon = w.input->findChild<QWidget*>(QStringLiteral("text-input-icon"));
    ASSERT_NE(icon, nullptr);
    const auto& colors = Theme::global().colors();
    const auto left_edge = [&] {
        const QImage shot = w.input->grab().toImage();
        return shot.pixelColor(0, shot.height() / 2).rgb();
    };
    EXPECT_GT(icon->geometry().left(), 1);
    EXPECT_LT(icon->geometry().right(), w.input->editor()->geometry().left());
    EXPECT_EQ(left_edge(), colors.input.to_qcolor().rgb());
    w.input->focus_input();
    QApplication::processEvents();
    EXPECT_EQ(left_edge(), colors.ring.to_qcolor().rgb());
    // The editor's own border would show as a line at its left edge, right of the icon.
    const QImage editor = w.input->editor()->grab().toImage();
    EXPECT_NE(editor.pixelColor(0, editor.height() / 2).rgb(), colors.ring.to_qcolor().rgb());
    // Without the icon, the editor frames itself again, as tall as before.
    const int framed_height = w.input->height();
    w.input->set_leading_icon({});
    QApplication::processEvents();
    EXPECT_EQ(w.input->editor()->geometry().left(), 0);
    EXPECT_EQ(w.input->height(), framed_height);
}

// Where the placeholder's first ink is, from the editor's left edge, past a frame's line.
int text_inset(const TextInput& input) {
    const QImage shot = input.editor()->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 4, shot.height() / 2);
    for (int x = 2; x < shot.width(); ++x)
        for (int y = 3; y < shot.height() - 3; ++y)
            if (shot.pixel(x, y) != background) return x;
    return shot.width();
}

// A frameless input (one that a container frames and spaces) keeps no inner spacing: its text
// starts at its editor's edge, less the few pixels every line editor keeps; a framed one keeps
// the theme's spacing inside its frame.
TEST(TextInput, AFramelessInputKeepsNoInnerSpacing) {
    Theme::global().apply(*qApp);
    for (const bool frameless : {true, false}) {
        SCOPED_TRACE(frameless ? "frameless" : "framed");
        Window w(InputMode::SingleLine);
        w.input->set_frameless(frameless);
        w.input->set_placeholder(QStringLiteral("Search"));
        w.other->setFocus();
        QApplication::processEvents();
        if (frameless) {
            EXPECT_LT(text_inset(*w.input), 5);
        } else {
            EXPECT_GE(text_inset(*w.input), 6);
        }
    }
}
