// The workspace's shortcuts pressed in the terminal of the Git page, against a real shell.
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <QApplication>
#include <QVBoxLayout>

#include "../terminal/terminal_test_support.h"
#include "framework/action.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "terminal/key_input.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_widget.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::shortcuts {
namespace {

using terminal::testing::wait_for_screen;

// The key press of a keystroke text of the shortcut table.
std::pair<Qt::Key, Qt::KeyboardModifiers> key_press(const fw::Keystroke& keystroke) {
    // Command and Control fold into one Qt modifier, so "cmd-[" and "ctrl-[" give the same press.
    Qt::KeyboardModifiers modifiers;
    if (keystroke.modifiers.platform || keystroke.modifiers.control)
        modifiers |= Qt::ControlModifier;
    if (keystroke.modifiers.alt) modifiers |= Qt::AltModifier;
    if (keystroke.modifiers.shift) modifiers |= Qt::ShiftModifier;
    // Holds the keys that are neither a letter nor a digit. A table row that uses another such key
    // needs an entry here, or the lookup ends in the failure below.
    static const std::map<std::string, Qt::Key> named = {
        {"enter", Qt::Key_Return}, {"up", Qt::Key_Up},         {"down", Qt::Key_Down},
        {"left", Qt::Key_Left},    {"[", Qt::Key_BracketLeft}, {"]", Qt::Key_BracketRight},
        {"/", Qt::Key_Slash},      {",", Qt::Key_Comma},       {".", Qt::Key_Period}};
    const std::string& k = keystroke.key;
    if (auto it = named.find(k); it != named.end()) return {it->second, modifiers};
    // Qt numbers its letter keys in sequence, so the offset from 'a' is enough: 'k' is 10 places
    // on and gives Key_A + 10, which is Key_K. Digits work the same way.
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z')
        return {Qt::Key(Qt::Key_A + (k[0] - 'a')), modifiers};
    if (k.size() == 1 && k[0] >= '0' && k[0] <= '9')
        return {Qt::Key(Qt::Key_0 + (k[0] - '0')), modifiers};
    // Records the failure but does not stop the test, so the caller still gets a value and the
    // message names the keystroke.
    ADD_FAILURE() << "no key for " << keystroke.text();
    return {Qt::Key_unknown, modifiers};
}

// Puts a real shell in a terminal inside a window that counts workspace actions. A key press then
// shows up either in `handled_` or in what the shell prints, and the test compares the two.
class TerminalShortcuts : public terminal::testing::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Must come before the window's key context is set: the context copies the current
        // generation, and one built earlier would match no workspace binding.
        register_key_bindings(stores_, keymap_);
        terminal::register_key_bindings(keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();

        // The window stands for the workspace on the Git page: it handles every workspace
        // action and counts it.
        window_ = std::make_unique<QWidget>();
        fw::set_key_context(window_.get(), key_context_for_route("/git", stores_));
        for (const auto& row : shortcut_table()) {
            auto action = fw::ActionRegistry::global().build(row.action);
            ASSERT_TRUE(action.has_value()) << row.action;
            // Listeners are found by the action's class. typeid of the dereferenced action gives
            // its dynamic type, so building each action by name saves listing the classes here.
            fw::add_action_listener(window_.get(), std::type_index(typeid(**action)),
                                    [this](const fw::Action& a) {
                                        ++handled_[std::string(a.name())];
                                        return fw::Propagation::Stop;
                                    });
        }
        view_ = std::make_unique<terminal::TerminalView>(dir_, platform_);
        auto* layout = new QVBoxLayout(window_.get());
        widget_ = new terminal::TerminalWidget(*view_, window_.get());
        layout->addWidget(widget_);
        window_->resize(900, 500);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        element()->setFocus();
        // Every byte the shell receives shows as text, one line for all of them.
        QTest::keyClicks(element(), QStringLiteral("stty raw -echo; echo ready; cat -v"));
        QTest::keyClick(element(), Qt::Key_Return);
        // "ready" is printed after stty has run. Keys sent earlier could be handled by the
        // terminal's line editing, where Ctrl+U erases the line instead of reaching `cat`.
        wait_for_screen(*view_, [](const terminal::TerminalSnapshot& s) {
            return terminal::testing::has_row(s, "ready");
        });
    }

    void TearDown() override {
        // The window goes first because it owns the terminal widget, which was built on a
        // reference to the view.
        window_.reset();
        view_.reset();
        ShellFixture::TearDown();
    }

    terminal::TerminalElement* element() const { return widget_->element(); }

    // What `cat -v` printed after "ready", its rows joined. Raw output starts the line below
    // "ready" at its end column: the blanks before it are no output.
    std::string shell_output() const {
        std::string out;
        bool after_ready = false;
        for (const auto& row : terminal::testing::rows(view_->snapshot())) {
            if (after_ready) {
                for (const char c : row)
                    if (c != ' ') out += c;
            }
            // Set after the row has been handled, so "ready" itself is not counted as output. The
            // exact comparison also skips the echoed command line, which only contains the word.
            after_ready = after_ready || row == "ready";
        }
        return out;
    }

    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<terminal::TerminalView> view_;
    std::unique_ptr<QWidget> window_;
    // Owned by the window as its child, so it dangles once `window_` is reset.
    terminal::TerminalWidget* widget_ = nullptr;
    // Runs by action name. Two keys of one action share a counter, so the test compares the counts
    // before and after each press.
    std::map<std::string, int> handled_;
};

TEST_F(TerminalShortcuts, EveryShortcutOfTheGitPageRunsItsActionOrReachesTheShellNeverBoth) {
    struct Pressed {
        std::string keystroke;
        std::string action;
    };
    std::vector<Pressed> pressed;
    for (const auto& row : shortcut_table()) {
        bool on_git = false;
        for (auto stack : row.contexts)
            on_git = on_git || stack == "Workspace WorkspaceGit";
        if (!on_git) continue;
        pressed.push_back({std::string(row.default_keystroke), std::string(row.action)});
        if (!row.second_keystroke.empty())
            pressed.push_back({std::string(row.second_keystroke), std::string(row.action)});
    }
    // A "|" after each key separates what the shell received for it.
    std::vector<int> before;
    std::vector<int> after;
    for (const auto& p : pressed) {
        const auto [key, modifiers] = key_press(*fw::Keystroke::parse(p.keystroke));
        before.push_back(handled_[p.action]);
        // The window's handler only counts, so the key that hides the terminal does not hide it
        // here and the later keys still reach it.
        QTest::keyClick(element(), key, modifiers);
        after.push_back(handled_[p.action]);
        QTest::keyClick(element(), Qt::Key_Bar);
    }
    // Shell output arrives later than the key presses, but `cat` keeps their order. Once END
    // shows, everything sent before it has been printed.
    QTest::keyClicks(element(), QStringLiteral("END"));
    wait_for_screen(*view_, [](const terminal::TerminalSnapshot& s) {
        return terminal::testing::shows(s, "END");
    });
    const std::string output = shell_output();
    std::vector<std::string> received;
    std::string piece;
    // Cuts the output at the bars: "^K|^[||END" gives "^K", "^[" and an empty piece, the last for
    // a key that sent nothing.
    for (const char c : output.substr(0, output.find("END"))) {
        if (c == '|')
            received.push_back(std::exchange(piece, {}));
        else
            piece += c;
    }
    // The loop below pairs both lists by index, so a lost or extra bar has to stop the test here.
    ASSERT_EQ(received.size(), pressed.size()) << output;

    std::map<std::string, std::string> to_the_shell;
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        SCOPED_TRACE(pressed[i].keystroke);
        const bool ran = after[i] == before[i] + 1;
        // Exactly one of the two must hold. It fails when a key both ran its action and sent
        // bytes, and also when it did neither.
        EXPECT_NE(ran, !received[i].empty()) << "received \"" << received[i] << "\"";
        if (!ran) to_the_shell[pressed[i].keystroke] = received[i];
    }
    // The shell keeps its editing keys (reverse search, kill line, word moves, ...); the key
    // that hides the terminal hides it and sends nothing, so a half-typed command never runs.
    const std::map<std::string, std::string> shell_keys = {
        {"cmd-k", "^K"}, {"cmd-[", "^["}, {"cmd-r", "^R"},        {"cmd-p", "^P"},
        {"cmd-o", "^O"}, {"cmd-u", "^U"}, {"alt-left", "^[[1;3D"}};
    // Compares the whole map, so a key missing from the list must have run its action. `cat -v`
    // shows a control byte as a caret and a character: Ctrl+K sends 0x0B, printed as "^K".
    EXPECT_EQ(to_the_shell, shell_keys);
    EXPECT_EQ(handled_["workspace::ToggleTerminalSidebar"], 1);
}

} // namespace
} // namespace nubex::workspace::shortcuts
