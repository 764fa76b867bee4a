// The terminal sidebar of the Git page: a shell in the selected repository, shown and hidden
// beside the page, offscreen with real key and mouse events.

#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QTest>

#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "page_window_test_support.h"
#include "terminal/core/snapshot.h"
#include "terminal/key_input.h"
#include "terminal/terminal_view.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// Runs a real shell in the Git page's terminal sidebar and checks where the keys go, which folder
// the shell is in and what its screen shows. The fixture fixes the shell and its prompt, since
// screen rows are compared as whole lines. A test toggles the sidebar, pumps, takes the focused
// widget as the terminal's screen and types into it. The shell answers in its own time, so its
// output is polled from snapshots up to a deadline, while visibility and focus are checked right
// after a pump.
bool shows_row(const terminal::TerminalSnapshot& s, const std::string& text) {
    // Positions that no cell covers stay spaces, so gaps inside a row keep their width.
    std::vector<std::u32string> grid(s.rows, std::u32string(s.columns, U' '));
    for (const auto& c : s.cells) grid[c.line][c.column] = c.ch;
    for (const auto& line : grid) {
        std::string row;
        for (const char32_t ch : line) row.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        // For a blank row the search gives npos, and adding 1 wraps to 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        // The text has to be the whole row, alone or right after the prompt. For "ready", the rows
        // "ready" and "$ ready" match, but a typed "$ stty raw -echo; echo ready; cat -v" does
        // not, so a command's own line is not taken for its output.
        if (row == text || row == "$ " + text) return true;
    }
    return false;
}

class TerminalSidebarTest : public PageWindowTest<PageTest> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // A plain shell with a known prompt.
        for (const char* name : {"SHELL", "PS1"}) {
            // The value is copied into a string at once, because the setenv calls below may
            // invalidate the pointer getenv returned.
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("SHELL", "/bin/sh", 1);
        ::setenv("PS1", "$ ", 1);
        // The terminal's bindings are in the keymap before the dispatcher is built on it and
        // installed.
        terminal::register_key_bindings(keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
    }
    void TearDown() override {
        // The window goes first, while the dispatcher still exists. The environment is put back
        // last, after the base teardown.
        root_.reset();
        dispatcher_.reset();
        PageWindowTest::TearDown();
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // The row is looked for before the deadline is checked, so one that is already there returns
    // at once. After 20 seconds without it the answer is false, and the caller's expectation fails
    // instead of hanging.
    bool wait_for_row(GitPage& page, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!shows_row(page.terminal().snapshot(), text)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The wait runs the event loop, which lets the shell's output reach the terminal
            // between two looks.
            QTest::qWait(5);
        }
        return true;
    }
    // An empty optional means the variable was not set; TearDown then unsets it, which is not the
    // same as setting it to an empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
};

TEST_F(TerminalSidebarTest, AShellRunsInTheRepositoryAndTogglesBesideThePage) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    show(page);

    auto* panel = find<QWidget>("git-terminal-panel");
    ASSERT_NE(panel, nullptr);
    // The panel exists from the start and is only hidden, so the same pointer serves for all the
    // visibility checks.
    EXPECT_FALSE(panel->isVisible());
    auto* toggle = find<kit::Button>("git-toggle-terminal-sidebar");
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    pump();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(page.terminal().working_directory(), repo.root());
    EXPECT_TRUE(page.terminal().has_session());
    QWidget* screen = QApplication::focusWidget();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), QStringLiteral("terminal-screen"));

    QTest::keyClicks(screen, QStringLiteral("pwd"));
    QTest::keyClick(screen, Qt::Key_Return);
    // The shell itself prints its folder here, which proves more than the working directory the
    // view reports.
    EXPECT_TRUE(wait_for_row(page, repo.root()));

    // Ctrl+J is the shell's inside the terminal; Ctrl+Shift+J leaves it.
    QTest::keyClick(screen, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(screen->hasFocus());
    // Hidden, the shell goes on: shown again, it is the same shell with its output.
    EXPECT_TRUE(page.terminal().has_session());
    // Looked up without waiting: the output was on the screen before the sidebar was hidden and
    // has to be there still.
    EXPECT_TRUE(shows_row(page.terminal().snapshot(), repo.root()));
}

TEST_F(TerminalSidebarTest, NoShellRunsUntilTheTerminalIsFirstShown) {
    TestRepo first;
    first.write("a.txt", "a\n");
    first.commit_all("base");
    TestRepo second;
    second.write("b.txt", "b\n");
    second.commit_all("base");
    GitPage& page = make_page(first.root());
    pump();
    EXPECT_FALSE(page.terminal().has_session());
    page.select_repository(second.root());
    pump();
    EXPECT_FALSE(page.terminal().has_session());
    // Choosing a repository gives the terminal no folder while it has never been shown. The first
    // toggle then starts the shell in the second repository, and none is started for the first.
    EXPECT_EQ(page.terminal().working_directory(), std::nullopt);

    page.toggle_terminal_sidebar();
    pump();
    EXPECT_EQ(page.terminal().working_directory(), second.root());
    EXPECT_TRUE(page.terminal().has_session());
}

TEST_F(TerminalSidebarTest, HidingTheTerminalGivesTheKeysToTheOpenFilesEditor) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    page.open_file("f.txt");
    pump();
    auto* toggle = find<kit::Button>("git-toggle-terminal-sidebar");
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    pump();
    QWidget* screen = QApplication::focusWidget();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->objectName(), QStringLiteral("terminal-screen"));
    QTest::keyClick(screen, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_FALSE(find<QWidget>("git-terminal-panel")->isVisible());
    // The focus has to be on the editor's inner text element, the widget that takes typing, and
    // not merely somewhere in the file view.
    EXPECT_EQ(QApplication::focusWidget(), widget_->file_view()->editor_widget()->text_element());
}

// The toggle hides the terminal wherever the keys were: they go to the open file's editor, or to
// the page when no file is open, where the page's keys work at once.
TEST_F(TerminalSidebarTest, HidingTheTerminalGivesTheKeysToTheOpenFileOrThePageWhereverTheyWere) {
    struct Case {
        const char* name;
        bool file_open;
        const char* focused; // what holds the keys when the terminal is hidden
    };
    const Case cases[] = {{"from the terminal, a file open", true, "terminal-screen"},
                          {"from the commit message, a file open", true, "git-commit-message"},
                          {"from the commit message, no file open", false, "git-commit-message"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("f.txt", "f\n");
        repo.commit_all("base");
        repo.write("f.txt", "edited\n");
        GitPage& page = make_page(repo.root());
        show(page);
        if (c.file_open) page.open_file("f.txt");
        pump();
        page.toggle_terminal_sidebar();
        pump();
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("terminal-screen"));
        // The first case leaves the keys where opening the terminal put them; the others move them
        // to the commit message while the terminal stays visible.
        if (std::string(c.focused) != "terminal-screen") {
            auto* input = find<QWidget>(c.focused);
            input->setFocus(Qt::OtherFocusReason);
            pump();
        }
        page.toggle_terminal_sidebar(); // as the action or the header's button does
        pump();
        EXPECT_FALSE(page.terminal_visible());
        QWidget* expected = c.file_open ? widget_->file_view()->editor_widget()->text_element()
                                        : static_cast<QWidget*>(widget_);
        EXPECT_EQ(QApplication::focusWidget(), expected);
        // The window is released while its page still lives, since the next make_page replaces
        // page_.
        root_.reset();
    }
}

// Ctrl+S saves the open file from anywhere on the page but the terminal: there it is the
// shell's key, and the file's unsaved edits stay unsaved.
TEST_F(TerminalSidebarTest, CtrlSInTheTerminalGoesToTheShellAndSavesNothing) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    // SetUp binds the terminal's keys only. With the page's shortcuts registered as well, Ctrl+S
    // has a competing use, and the test can show that the terminal wins.
    shortcuts::register_key_bindings(stores_, keymap_);
    show(page);
    page.open_file("f.txt");
    pump();
    auto* text = widget_->file_view()->editor_widget()->text_element();
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(text, QStringLiteral("mine "));
    pump();
    // The typed text is in the editor only; the disk still holds "edited", which is how a save
    // would be noticed at the end.
    ASSERT_TRUE(page.editor()->is_dirty());
    page.toggle_terminal_sidebar();
    pump();
    QWidget* screen = QApplication::focusWidget();
    ASSERT_EQ(screen->objectName(), QStringLiteral("terminal-screen"));
    // Every byte the shell receives shows as text.
    QTest::keyClicks(screen, QStringLiteral("stty raw -echo; echo ready; cat -v"));
    QTest::keyClick(screen, Qt::Key_Return);
    // Ctrl+S may be sent only once raw mode is on. Before that the terminal driver would take it
    // as its stop-output key and cat would never receive it.
    ASSERT_TRUE(wait_for_row(page, "ready"));
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    // cat -v writes the Ctrl+S byte as "^S", so with these letters after it the screen shows
    // "^SEND": the byte arrived, and in its order.
    QTest::keyClicks(screen, QStringLiteral("END"));
    // Searches inside the rows, unlike shows_row. Raw mode also turns off output processing, so
    // the newline after "ready" does not return to the first column and cat's text starts further
    // right.
    const auto received = [&] {
        const auto s = page.terminal().snapshot();
        std::vector<std::u32string> grid(s.rows, std::u32string(s.columns, U' '));
        for (const auto& c : s.cells) grid[c.line][c.column] = c.ch;
        for (const auto& line : grid)
            if (line.find(U"^SEND") != std::u32string::npos) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!received() && std::chrono::steady_clock::now() < deadline) QTest::qWait(5);
    EXPECT_TRUE(received());
    // Gives a save that was wrongly started the chance to show before the file and the editor are
    // checked.
    pump();
    EXPECT_EQ(repo.read("f.txt"), "edited\n");
    EXPECT_TRUE(page.editor()->is_dirty());
}

// Without a repository the toggle still shows or hides the sidebar, which is there once one is
// chosen.
TEST_F(TerminalSidebarTest, TheToggleWorksWithoutARepository) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    GitPage& page = make_page();
    show(page);
    page.toggle_terminal_sidebar();
    pump();
    EXPECT_TRUE(page.terminal_visible());
    page.select_repository(repo.root());
    pump();
    // The sidebar was toggled once, before there was a repository; choosing one is enough to show
    // the panel and set its folder.
    EXPECT_TRUE(find<QWidget>("git-terminal-panel")->isVisible());
    EXPECT_EQ(page.terminal().working_directory(), repo.root());
}

TEST_F(TerminalSidebarTest, AnotherRepositoryRestartsTheShellThere) {
    TestRepo first;
    first.write("a.txt", "a\n");
    first.commit_all("base");
    TestRepo second;
    second.write("b.txt", "b\n");
    second.commit_all("base");
    GitPage& page = make_page(first.root());
    page.toggle_terminal_sidebar();
    pump();
    ASSERT_EQ(page.terminal().working_directory(), first.root());
    // Hidden, the terminal still follows the repository.
    page.toggle_terminal_sidebar();
    // The terminal has been shown once by now, so the change of repository reaches it even while
    // hidden. Before a first showing it would get no folder and no shell.
    page.select_repository(second.root());
    pump();
    EXPECT_FALSE(page.terminal_visible());
    EXPECT_EQ(page.terminal().working_directory(), second.root());
    EXPECT_TRUE(page.terminal().has_session());
}

} // namespace
} // namespace nubex::workspace::git_page
