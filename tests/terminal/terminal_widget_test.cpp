// The terminal widget with real key, mouse and wheel events, offscreen.
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QStyleHints>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "kit/button.h"
#include "terminal/core/mode.h"
#include "terminal/key_input.h"
#include "terminal/row_layout.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_widget.h"
#include "terminal_test_support.h"

namespace nubex::terminal {
namespace {

using testing::has_row;
using testing::shows;
using testing::wait_for_screen;

// A window as the Git page holds the terminal: a workspace context around it, the workspace's
// shortcuts in the keymap, and another focusable widget beside it.
class TerminalWidgetTest : public testing::ShellFixture {
protected:
    // Binds the shortcuts to the "Workspace" context, which open() gives its window. The tests
    // press "cmd" as Qt::ControlModifier.
    void SetUp() override {
        ShellFixture::SetUp();
        // The first entry spells out the pair type and the other two take it over. Its second half
        // is a reference, so the member actions are not copied on the way.
        for (const auto& [keys, action] : {std::pair<const char*, const fw::Action&>{"cmd-r", refresh_},
                                          {"cmd-j", toggle_},
                                          {"cmd-shift-y", force_push_}}) {
            keymap_.add_binding(*fw::KeyBinding::make(keys, action, "Workspace"));
        }
        register_key_bindings(keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
    }

    // Opens the terminal in `folder` inside a window and waits for its prompt.
    void open(std::optional<std::string> folder) {
        view_ = std::make_unique<TerminalView>(std::move(folder), platform_);
        window_ = std::make_unique<QWidget>();
        fw::set_key_context(window_.get(), "Workspace");
        fw::on_action<workspace::RefreshCurrentPage>(window_.get(), [this] { ++refreshes_; });
        fw::on_action<workspace::ToggleTerminalSidebar>(window_.get(), [this] { ++toggles_; });
        fw::on_action<workspace::ForcePushChanges>(window_.get(), [this] { ++force_pushes_; });
        auto* layout = new QVBoxLayout(window_.get());
        other_ = new QLineEdit(window_.get());
        layout->addWidget(other_);
        widget_ = new TerminalWidget(*view_, window_.get());
        layout->addWidget(widget_, 1);
        window_->resize(800, 500);
        window_->show();
        // Keyboard focus belongs to the active window, so the window is activated before the grid
        // asks for the focus.
        QApplication::setActiveWindow(window_.get());
        // The wait is for the window to be exposed, not for shell output, so tests wait for the
        // rows they need themselves. A failed ASSERT returns from this helper alone, and the test
        // body would go on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        element()->setFocus();
        QTest::qWait(1);
    }

    TerminalElement* element() const { return widget_->element(); }

    void type_line(const QString& text) {
        QTest::keyClicks(element(), text);
        QTest::keyClick(element(), Qt::Key_Return);
    }

    // The middle of a cell, in the element's coordinates.
    QPoint point_of(GridPoint cell) const {
        const CellMetrics m = element()->cell_metrics();
        // Half a cell is added so that rounding down cannot land on a neighbour: with cells 8
        // wide, column 2 gives 2.5 * 8 = 20, inside 16 to 23.
        return QPoint(static_cast<int>((cell.column + 0.5) * m.cell_width),
                      static_cast<int>((cell.line + 0.5) * m.cell_height));
    }

    // A positive angle scrolls towards older output, and 120 is one notch of an ordinary mouse.
    // sendEvent delivers before it returns, so a caller can read the new scroll offset at once.
    void wheel(QPoint at, int angle) {
        const QPointF local(at);
        QWheelEvent event(local, element()->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(element(), &event);
    }

    // Looks for a row that is exactly the text, or the text right behind a prompt. The typed
    // command holds more than its output and so does not match. The column says where the text
    // starts, 0 or 2, and callers add to it to reach a later letter.
    std::optional<GridPoint> find_output(std::string_view text) const {
        const auto all = testing::rows(view_->snapshot());
        for (std::uint32_t l = 0; l < all.size(); ++l) {
            if (all[l] == text) return GridPoint{l, 0};
            if (all[l] == "$ " + std::string(text)) return GridPoint{l, 2};
        }
        return std::nullopt;
    }

    workspace::RefreshCurrentPage refresh_;
    workspace::ToggleTerminalSidebar toggle_;
    workspace::ForcePushChanges force_push_;
    fw::Keymap keymap_;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
    fw::FakePlatformServices platform_;
    // Declared before window_: members are destroyed in reverse order, so the window and the
    // TerminalWidget inside it go while the view they show still exists.
    std::unique_ptr<TerminalView> view_;
    std::unique_ptr<QWidget> window_;
    QLineEdit* other_ = nullptr;
    TerminalWidget* widget_ = nullptr;
    int refreshes_ = 0;
    int toggles_ = 0;
    int force_pushes_ = 0;
};

TEST_F(TerminalWidgetTest, TheGridMeasuresItselfAndKeysTypedIntoItReachTheShell) {
    open(dir_);
    const GridSize size = view_->size();
    // Only whole cells count: 803 pixels at 8 a cell make 100 columns, and the 3 left over make
    // none.
    EXPECT_EQ(size.columns, element()->width() / size.cell_width);
    EXPECT_EQ(size.lines, element()->height() / size.cell_height);
    // The shell has to work out the sum and turn the octal escapes into the two bytes of each
    // accented letter, so the row waited for cannot be the echo of the typing.
    type_line(QStringLiteral("echo $((6 * 7)) $(printf '\\303\\251t\\303\\251')"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "42 \u00e9t\u00e9"); });
    EXPECT_EQ(view_->snapshot().columns, size.columns);

    // Text an input method composed goes to the shell as typed.
    QTest::keyClicks(element(), QStringLiteral("echo "));
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\u65e5\u672c"));
    QApplication::sendEvent(element(), &composed);
    QTest::keyClick(element(), Qt::Key_Return);
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "\u65e5\u672c"); });
}

TEST_F(TerminalWidgetTest,
       TheShellsControlKeysBeatWorkspaceShortcutsButShiftedOnesAndTheToggleStay) {
    open(dir_);
    // Without isig, icanon and echo the terminal line raises no signals, edits no line and prints
    // nothing back, so cat -v gets the control bytes and writes them as ^R and the like. "ready"
    // comes after stty is done, so no key meets the old settings.
    type_line(QStringLiteral("stty -isig -icanon -echo; echo ready; cat -v"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });
    for (const Qt::Key key :
         {Qt::Key_R, Qt::Key_U, Qt::Key_W, Qt::Key_K, Qt::Key_P, Qt::Key_O, Qt::Key_BracketLeft}) {
        // Ctrl with a letter gives its control byte, such as 0x12 for R. Ctrl+[ gives escape and
        // comes last, so that the word typed next stands right behind its ^[.
        QTest::keyClick(element(), key, Qt::ControlModifier);
    }
    // The key bound to hiding the terminal hides it, and the shell gets no line feed.
    QTest::keyClick(element(), Qt::Key_J, Qt::ControlModifier);
    // A line feed from Ctrl+J would break the line between ^[ and this word, so finding them
    // joined shows that none was sent.
    QTest::keyClicks(element(), QStringLiteral("after"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) {
        return shows(s, "^R^U^W^K^P") && shows(s, "^[after");
    });
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(toggles_, 1);

    // Tab stays in the terminal.
    QTest::keyClick(element(), Qt::Key_Tab);
    QTest::keyClick(element(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(element()->hasFocus());
    // cat -v prints a tab as it is, so only the back tab, which arrives as escape [ Z, can be
    // looked for.
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return shows(s, "^[[Z"); });

    QTest::keyClick(element(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(force_pushes_, 1);
    // The list in SetUp names only cmd-j for the toggle, yet the shifted key has to give the same
    // action: the count goes from 1 to 2.
    QTest::keyClick(element(), Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(toggles_, 2);
    // Outside the terminal Ctrl+R is the workspace's again.
    other_->setFocus();
    QTest::keyClick(other_, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(TerminalWidgetTest, DraggingSelectsAndCtrlShiftCCopies) {
    open(dir_);
    type_line(QStringLiteral("echo selectable words"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "selectable words"); });
    const GridPoint at = *find_output("selectable words");
    QTest::mousePress(element(), Qt::LeftButton, Qt::NoModifier, point_of(at));
    // "selectable" has ten letters, so its last one is nine cells on from the first, and the cell
    // the drag ends in belongs to the selection.
    QTest::mouseMove(element(), point_of({at.line, at.column + 9}));
    QTest::mouseRelease(element(), Qt::LeftButton, Qt::NoModifier, point_of({at.line, at.column + 9}));
    ASSERT_TRUE(view_->selection());
    QTest::keyClick(element(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(platform_.clipboard(), "selectable");

    // A double click (press, release, double click, release) selects a word; a click without
    // movement leaves nothing selected.
    const QPoint word = point_of({at.line, at.column + 13});
    QTest::mouseClick(element(), Qt::LeftButton, Qt::NoModifier, word);
    QTest::mouseDClick(element(), Qt::LeftButton, Qt::NoModifier, word);
    QTest::mouseRelease(element(), Qt::LeftButton, Qt::NoModifier, word);
    EXPECT_EQ(view_->selected_text(), "words");
    // Longer than the double click interval, so that the next click counts as a fresh single one
    // and not as part of the same series.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(element(), Qt::LeftButton, Qt::NoModifier, point_of(at));
    EXPECT_FALSE(view_->selection());
}

TEST_F(TerminalWidgetTest, TheWheelScrollsBackThroughTheHistory) {
    open(dir_);
    type_line(QStringLiteral("seq 1 200"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "200"); });
    // How many lines one notch moves is left open, so the check asks only for more than 0.
    wheel(point_of({1, 1}), 120);
    EXPECT_GT(view_->snapshot().display_offset, 0u);
    // A hundred notches down go far past the newest line, where the offset has to stop at 0.
    wheel(point_of({1, 1}), -120 * 100);
    EXPECT_EQ(view_->snapshot().display_offset, 0u);
}

TEST_F(TerminalWidgetTest, ShiftPageKeysPageThroughTheHistoryOrReachAFullScreenProgram) {
    // A binding of the window on the same key does not take it from the terminal.
    keymap_.add_binding(*fw::KeyBinding::make("shift-pageup", refresh_, "Workspace"));
    open(dir_);
    type_line(QStringLiteral("seq 1 200"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "200"); });
    // One row less than the grid has, so a line of the old page stays in sight. With 30 rows a
    // page is 29, and the offsets run 29, 58 and back to 29.
    const std::uint32_t page = view_->size().lines - 1u;
    QTest::keyClick(element(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(view_->snapshot().display_offset, page);
    QTest::keyClick(element(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(view_->snapshot().display_offset, 2 * page);
    QTest::keyClick(element(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(view_->snapshot().display_offset, page);
    EXPECT_EQ(refreshes_, 0);

    // The escape switches to the alternate screen, which has no history to page through, so the
    // key goes to the program. It arrives as escape [ 5 ; 2 ~, where 5 is page up and 2 means
    // Shift.
    type_line(QStringLiteral("printf '\\033[?1049h'; stty -icanon -echo; cat -v"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return (s.mode & mode::ALT_SCREEN) != 0; });
    QTest::keyClick(element(), Qt::Key_PageUp, Qt::ShiftModifier);
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return shows(s, "^[[5;2~"); });
    EXPECT_EQ(view_->snapshot().display_offset, 0u);
}

TEST_F(TerminalWidgetTest, CtrlClickOpensLinksOnlyThroughTheAllowList) {
    open(dir_);
    // Two OSC 8 links, shown as "web" and "file". Each starts with its address and ends with an
    // empty one, and the doubled backslashes survive C++ and printf to close every sequence with
    // escape and backslash.
    type_line(QStringLiteral("printf '\\033]8;;https://example.com/x\\033\\\\web\\033]8;;\\033\\\\ "
                             "\\033]8;;file:///etc/passwd\\033\\\\file\\033]8;;\\033\\\\\\n'"));
    // Output that comes after the pointer moved forgets the hovered link: wait for the prompt
    // that follows the links, the shell's last output (the links' row may start with a prompt
    // the shell printed late).
    wait_for_screen(*view_, [](const TerminalSnapshot& s) {
        const auto all = testing::rows(s);
        // Stopping at l + 1 keeps the row below in range, and on an empty screen the loop does not
        // run, where size() - 1 would wrap round.
        for (std::size_t l = 0; l + 1 < all.size(); ++l) {
            if ((all[l] == "web file" || all[l] == "$ web file") && all[l + 1] == "$") return true;
        }
        return false;
    });
    const GridPoint at = *find_output("web file");
    QTest::mouseMove(element(), point_of(at));
    QTest::qWait(1);
    EXPECT_EQ(element()->toolTip(), QStringLiteral("https://example.com/x"));

    // A plain click selects; Ctrl+click opens.
    QTest::mouseClick(element(), Qt::LeftButton, Qt::NoModifier, point_of(at));
    EXPECT_TRUE(platform_.opened_urls().empty());
    QTest::mouseClick(element(), Qt::LeftButton, Qt::ControlModifier, point_of(at));
    EXPECT_EQ(platform_.opened_urls(), std::vector<std::string>{"https://example.com/x"});
    // Ending the click off the link opens nothing.
    QTest::mousePress(element(), Qt::LeftButton, Qt::ControlModifier, point_of(at));
    // Two rows down lies below the new prompt, where there is no link. The press began on one, so
    // a count still at 1 shows that both ends of a click matter.
    QTest::mouseRelease(element(), Qt::LeftButton, Qt::ControlModifier, point_of({at.line + 2, 0}));
    EXPECT_EQ(platform_.opened_urls().size(), 1u);
    // A file link never reaches the system.
    QTest::mouseClick(element(), Qt::LeftButton, Qt::ControlModifier, point_of({at.line, at.column + 5}));
    EXPECT_EQ(platform_.opened_urls().size(), 1u);
}

TEST_F(TerminalWidgetTest, AStartFailureIsShownInTheView) {
    // The folder is missing, so no shell starts, but open() waits for the window alone and still
    // returns with the grid focused.
    open(dir_ + "/missing");
    auto* status = widget_->findChild<QLabel*>(QStringLiteral("terminal-status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text().toStdString(), "Working directory does not exist: " + dir_ + "/missing");
    // Without a shell the terminal claims no keys: the workspace's shortcuts work.
    QTest::keyClick(element(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refreshes_, 1);
}

// After `exit` the line below the grid says so and offers a new shell, which the keys then reach.
TEST_F(TerminalWidgetTest, AfterExitTheViewOffersANewShellInTheSameFolder) {
    open(dir_);
    auto* restart = widget_->findChild<kit::Button*>(QStringLiteral("terminal-restart"));
    auto* status = widget_->findChild<QLabel*>(QStringLiteral("terminal-status"));
    ASSERT_TRUE(restart && status);
    EXPECT_FALSE(restart->isVisible());
    type_line(QStringLiteral("exit"));
    ASSERT_TRUE(testing::wait_until([&] { return restart->isVisible(); }));
    EXPECT_EQ(status->text(), QStringLiteral("Shell exited with code 0."));
    EXPECT_EQ(restart->label(), QStringLiteral("Start new shell"));

    QTest::mouseClick(restart, Qt::LeftButton);
    ASSERT_TRUE(testing::wait_until([&] { return !restart->isVisible(); }));
    EXPECT_FALSE(status->isVisible());
    // The click went to the button, so the grid has to get the focus back. type_line sends its
    // keys to the grid whatever has the focus, hence the separate check.
    EXPECT_TRUE(element()->hasFocus());
    type_line(QStringLiteral("echo $((40 + 2))"));
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return has_row(s, "42"); });
}

TEST_F(TerminalWidgetTest, AColouredSessionDrawsItsColours) {
    open(dir_);
    // The blocks and the wide characters as octal UTF-8: typed keys carry ASCII only.
    type_line(QStringLiteral("clear; printf '\\033[1;31mred \\033[42;30m green \\033[0m \\033[4:3;38;5;33mcurl"
                             "\\033[0m \\033[7minverse\\033[0m \\033[38;2;255;160;0m"
                             "\\342\\226\\210\\342\\226\\210 \\346\\227\\245\\346\\234\\254\\033[0m\\n'"));
    // Two blanks: one ends the red text and one begins the green block. In the typed command
    // escapes stand between the words, so only the printed row matches.
    wait_for_screen(*view_, [](const TerminalSnapshot& s) { return shows(s, "red  green"); });
    QTest::qWait(50);
    const QImage image = widget_->grab().toImage();
    QDir().mkpath(QStringLiteral(NUBEX_TERMINAL_ARTIFACTS_DIR));
    image.save(QStringLiteral(NUBEX_TERMINAL_ARTIFACTS_DIR "/terminal-session.png"));

    // The green background and the orange block characters are on the screen.
    bool green = false;
    bool orange = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            green = green || c == QColor(0x4e, 0x9a, 0x06);
            orange = orange || c == QColor(255, 160, 0);
        }
    }
    EXPECT_TRUE(green);
    EXPECT_TRUE(orange);
}

} // namespace
} // namespace nubex::terminal
