// The terminal view's model with real shells: the lifecycle by folder, copy and paste keys, the
// event pump, the pointer and the wheel.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QSignalSpy>
#include <QTimer>

#include "framework/fake_platform.h"
#include "terminal/core/session.h"
#include "terminal_test_support.h"

namespace nubex::terminal {
namespace {

using testing::has_row;
using testing::shows;
using testing::wait_for_screen;

Keystroke key(std::string name, Modifiers m = {}, std::optional<std::string> typed = std::nullopt) {
    return Keystroke{std::move(name), m, std::move(typed)};
}

void type(TerminalView& view, std::string_view line) {
    for (const char c : line) view.on_key_down(key(std::string(1, c), {}, std::string(1, c)));
    view.on_key_down(key("enter"));
}

// Where the output `text` starts: a row that is exactly it, or the prompt and it (not the row
// of the typed command).
std::optional<GridPoint> find_output(const TerminalSnapshot& s, std::string_view text) {
    const auto all = testing::rows(s);
    for (std::uint32_t l = 0; l < all.size(); ++l) {
        if (all[l] == text) return GridPoint{l, 0};
        if (all[l] == "$ " + std::string(text)) return GridPoint{l, 2};
    }
    return std::nullopt;
}

// A running timer of the view would wake the whole program while nothing happens.
bool any_timer_running(const TerminalView& view) {
    const auto timers = view.findChildren<QTimer*>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
}

class TerminalViewTest : public testing::ShellFixture {
protected:
    fw::FakePlatformServices platform_;
};

TEST_F(TerminalViewTest, TheShellFollowsTheFolderAsPathsCompare) {
    TerminalView view(std::nullopt, platform_);
    EXPECT_FALSE(view.has_session());
    EXPECT_EQ(view.snapshot().rows, 0u);

    view.set_working_directory(dir_);
    ASSERT_TRUE(view.has_session());
    const TerminalSession* first = view.session();
    for (const auto& same : {dir_ + "/", dir_ + "/.", dir_ + "//", dir_ + "/./"}) {
        view.set_working_directory(same);
        EXPECT_EQ(view.session(), first) << same;
    }

    // Letter case makes a different folder; this one does not exist.
    std::string other = dir_;
    for (std::size_t i = other.rfind('/') + 1; i < other.size(); ++i) other[i] = static_cast<char>(std::toupper(other[i]));
    view.set_working_directory(other);
    EXPECT_FALSE(view.has_session());
    EXPECT_EQ(view.status(), "Working directory does not exist: " + other);
    EXPECT_EQ(view.status_text(), view.status());
    EXPECT_EQ(view.snapshot().rows, 0u);
    // The same folder again does not retry, even once it exists.
    std::filesystem::create_directory(other);
    view.set_working_directory(other);
    EXPECT_FALSE(view.has_session());
    std::filesystem::remove(other);

    view.set_working_directory(dir_);
    EXPECT_TRUE(view.has_session());
    EXPECT_FALSE(view.status());
    view.set_working_directory(std::nullopt);
    EXPECT_FALSE(view.has_session());
    EXPECT_EQ(view.snapshot().cursor_shape, CursorShape::None);
}

TEST_F(TerminalViewTest, ASizeGivenWithoutAShellIsTheSizeOfTheNextOne) {
    TerminalView view(std::nullopt, platform_);
    QSignalSpy changed(&view, &fw::Model::changed);
    view.resize(GridSize{50, 10, 8, 16});
    view.set_working_directory(dir_);
    EXPECT_EQ(view.snapshot().columns, 50u);
    EXPECT_EQ(view.snapshot().rows, 10u);
    // A shell that has ended sends no more output that could redraw the view.
    type(view, "exit");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return s.exit_message.has_value(); });
    // The exit is the session's last event: pumping now takes whatever came with it.
    view.pump_events();
    changed.clear();
    view.resize(GridSize{50, 10, 8, 16});
    view.pump_events();
    EXPECT_EQ(changed.count(), 0);
    view.resize(GridSize{60, 12, 8, 16});
    EXPECT_EQ(view.snapshot().columns, 60u);
}

TEST_F(TerminalViewTest, OutputWakesTheViewAndAQuietOrAbsentShellKeepsNoTimerRunning) {
    TerminalView view(std::nullopt, platform_);
    EXPECT_FALSE(any_timer_running(view));

    // Nobody calls pump_events here: the output itself brings the view up to date.
    view.set_working_directory(dir_);
    type(view, "echo rea\"dy\"");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });
    EXPECT_TRUE(testing::wait_until([&] { return !any_timer_running(view); }));

    // A burst of output loses none of its end, and the view falls quiet after it.
    type(view, "i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done; echo fin\"ished\"");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "finished"); });
    EXPECT_TRUE(testing::wait_until([&] { return !any_timer_running(view); }));

    view.set_working_directory(std::nullopt);
    EXPECT_FALSE(any_timer_running(view));
}

TEST_F(TerminalViewTest, CopyAndPasteKeysWorkOnTheSelectionAndFallBackToTheShell) {
    TerminalView view(dir_, platform_);
    type(view, "stty -isig -icanon -echo; echo ready; cat -v");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });

    const Modifiers ctrl_shift{.control = true, .shift = true};
    // Without a selection Ctrl+Shift+C is Ctrl+C for the shell.
    EXPECT_TRUE(view.on_key_down(key("c", ctrl_shift)));
    wait_for_screen(view, [](const TerminalSnapshot& s) { return shows(s, "^C"); });

    const GridPoint at = *find_output(view.snapshot(), "ready");
    view.on_mouse_down(MouseButton::Left, at, 1, {});
    view.on_mouse_drag({at.line, at.column + 2}, MouseButton::Left, {});
    view.on_mouse_up(MouseButton::Left, {at.line, at.column + 2}, {});
    ASSERT_TRUE(view.selection());
    EXPECT_TRUE(view.on_key_down(key("c", ctrl_shift)));
    EXPECT_EQ(platform_.clipboard(), "rea");
    EXPECT_TRUE(view.selection());
    // Alt is not looked at.
    platform_.write_to_clipboard("");
    EXPECT_TRUE(view.on_key_down(key("c", {.control = true, .alt = true, .shift = true})));
    EXPECT_EQ(platform_.clipboard(), "rea");

    // An empty clipboard pastes nothing but still takes the key.
    platform_.write_to_clipboard("");
    EXPECT_TRUE(view.on_key_down(key("v", ctrl_shift)));
    platform_.write_to_clipboard("pasted");
    EXPECT_TRUE(view.on_key_down(key("v", ctrl_shift)));
    EXPECT_FALSE(view.selection());
    wait_for_screen(view, [](const TerminalSnapshot& s) { return shows(s, "^Cpasted"); });

    // A key the encoder maps to nothing is left to the rest of the window.
    EXPECT_FALSE(view.on_key_down(key("f5")));
}

TEST_F(TerminalViewTest, ClipboardWritesByTheApplicationReachTheClipboardOnlyWithFocus) {
    TerminalView view(dir_, platform_);
    // Two writes in one go: the second wins.
    type(view, "printf '\\033]52;c;Zmlyc3Q=\\007\\033]52;c;c2Vjb25k\\007'; echo sent");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "sent"); });
    EXPECT_EQ(platform_.clipboard(), "");

    view.set_focused(true);
    type(view, "printf '\\033]52;c;Zmlyc3Q=\\007\\033]52;c;c2Vjb25k\\007'; echo again");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "again"); });
    testing::wait_until([&] { return !platform_.clipboard().empty(); });
    EXPECT_EQ(platform_.clipboard(), "second");
}

TEST_F(TerminalViewTest, ASelectionLastsWhileItsTextStaysTheSame) {
    TerminalView view(dir_, platform_);
    // Output arrives without keys (a key would end the selection): the shell waits for files.
    type(view, "echo keep this; until [ -e go ]; do sleep 0.02; done; echo elsewhere; "
               "until [ -e go2 ]; do sleep 0.02; done; printf '\\033[2A\\033[2K'");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "keep this"); });
    const GridPoint at = *find_output(view.snapshot(), "keep this");
    // A double click selects the word.
    view.on_mouse_down(MouseButton::Left, {at.line, at.column + 1}, 2, {});
    view.on_mouse_up(MouseButton::Left, {at.line, at.column + 1}, {});
    ASSERT_TRUE(view.selection());
    EXPECT_EQ(view.selected_text(), "keep");

    std::ofstream(std::filesystem::path(dir_) / "go");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "elsewhere"); });
    EXPECT_EQ(view.selected_text(), "keep");

    std::ofstream(std::filesystem::path(dir_) / "go2");
    EXPECT_TRUE(testing::wait_until([&] { return !view.selection(); })) << testing::dump(view.snapshot());
}

TEST_F(TerminalViewTest, ApplicationsThatAskForTheMouseGetReportsAndShiftStillSelects) {
    TerminalView view(dir_, platform_);
    type(view, "printf '\\033[?1000h\\033[?1006h'; stty -icanon -echo; echo ready; cat -v");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });
    ASSERT_TRUE(view.session()->mouse_mode());

    view.on_mouse_down(MouseButton::Left, {0, 0}, 1, {});
    ASSERT_TRUE(view.wants_release(MouseButton::Left, {}));
    view.on_mouse_up(MouseButton::Left, {0, 0}, {});
    EXPECT_FALSE(view.selection());
    wait_for_screen(view, [](const TerminalSnapshot& s) { return shows(s, "^[[<0;1;1M^[[<0;1;1m"); });

    // A navigation button is not reported.
    view.on_mouse_down(MouseButton::Back, {0, 0}, 1, {});
    EXPECT_FALSE(view.wants_release(MouseButton::Back, {}));

    const Modifiers shift{.shift = true};
    view.on_mouse_down(MouseButton::Left, {0, 0}, 1, shift);
    ASSERT_TRUE(view.wants_drag(true, MouseButton::Left, shift));
    view.on_mouse_drag({0, 3}, MouseButton::Left, shift);
    view.on_mouse_up(MouseButton::Left, {0, 3}, shift);
    EXPECT_EQ(view.selection(), (SelectionRange{0, 0, 0, 3}));
}

TEST_F(TerminalViewTest, TheWheelScrollsTheHistoryByWholeLinesOrSendsArrowsOnTheAlternateScreen) {
    TerminalView view(dir_, platform_);
    view.resize(GridSize{40, 10, 8, 16});
    type(view, "seq 1 100");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return has_row(s, "100"); });
    // Three moves of 5 pixels stay under one 16-pixel line; the fourth makes one.
    for (int i = 0; i < 3; ++i) view.on_scroll_wheel(WheelEvent{5, false, TouchPhase::Moved}, {0, 0}, {});
    EXPECT_EQ(view.snapshot().display_offset, 0u);
    view.on_scroll_wheel(WheelEvent{5, false, TouchPhase::Moved}, {0, 0}, {});
    EXPECT_EQ(view.snapshot().display_offset, 1u);
    view.on_scroll_wheel(WheelEvent{3, true, TouchPhase::Moved}, {0, 0}, {});
    EXPECT_EQ(view.snapshot().display_offset, 4u);
    // A new gesture starts from nothing.
    view.on_scroll_wheel(WheelEvent{0, false, TouchPhase::Started}, {0, 0}, {});
    view.on_scroll_wheel(WheelEvent{-12, false, TouchPhase::Moved}, {0, 0}, {});
    EXPECT_EQ(view.snapshot().display_offset, 4u);
    view.on_scroll_wheel(WheelEvent{-100, true, TouchPhase::Moved}, {0, 0}, {});
    EXPECT_EQ(view.snapshot().display_offset, 0u);

    type(view, "printf '\\033[?1049h'; stty -icanon -echo; cat -v");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return (s.mode & mode::ALT_SCREEN) != 0; });
    view.on_scroll_wheel(WheelEvent{0, false, TouchPhase::Started}, {0, 0}, {});
    view.on_scroll_wheel(WheelEvent{2, true, TouchPhase::Moved}, {0, 0}, {});
    wait_for_screen(view, [](const TerminalSnapshot& s) { return shows(s, "^[[A^[[A"); });
    EXPECT_EQ(view.snapshot().display_offset, 0u);
}

TEST_F(TerminalViewTest, TheExitOfTheShellIsShownAndItsScreenStaysUntilANewShellStarts) {
    TerminalView view(dir_, platform_);
    // While the shell runs there is nothing to start again.
    const TerminalSession* running = view.session();
    view.start_new_shell();
    EXPECT_EQ(view.session(), running);
    EXPECT_FALSE(view.shell_exited());

    type(view, "echo last words; exit 7");
    wait_for_screen(view, [](const TerminalSnapshot& s) { return s.exit_message.has_value(); });
    EXPECT_EQ(view.status_text(), "Shell exited with code 7.");
    EXPECT_TRUE(view.has_session());
    EXPECT_TRUE(view.shell_exited());
    EXPECT_TRUE(has_row(view.snapshot(), "last words"));

    // A new shell in the same folder takes the old one's place and screen.
    view.start_new_shell();
    EXPECT_TRUE(view.has_session());
    EXPECT_FALSE(view.shell_exited());
    EXPECT_EQ(view.status_text(), std::nullopt);
    EXPECT_EQ(view.working_directory(), dir_);
    EXPECT_FALSE(has_row(view.snapshot(), "last words"));
    type(view, "pwd");
    wait_for_screen(view, [this](const TerminalSnapshot& s) { return has_row(s, dir_); });
}

} // namespace
} // namespace nubex::terminal
