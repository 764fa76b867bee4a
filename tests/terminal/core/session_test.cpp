// Real shells on real pseudo terminals.
#include "terminal/core/session.h"

#include "shell_session_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace nubex::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::dump;
using testing::has_row;
using testing::rows;

constexpr GridSize SIZE{80, 24, 8, 16};

// The hexadecimal mask after `name` in /proc/self/status as grep printed it.
std::optional<unsigned long long> status_mask(const TerminalSnapshot& s, std::string_view name) {
    for (std::string_view r : rows(s)) {
        const auto at = r.find(name);
        if (at == std::string_view::npos) continue;
        const std::string value(r.substr(r.find_last_of(' ') + 1));
        return std::stoull(value, nullptr, 16);
    }
    return std::nullopt;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class TerminalSessionTest : public testing::ShellFixture {
protected:
    // Types a line as keystrokes, ending with Enter.
    static void type(TerminalSession& s, std::string_view line) {
        for (const char c : line) {
            const std::string text(1, c);
            ASSERT_TRUE(s.send_keystroke(Keystroke{text, {}, text}));
        }
        ASSERT_TRUE(s.send_keystroke(Keystroke{"enter", {}, std::nullopt}));
    }

    // Drains events as the view's pump does until `done` holds; fails after 20 seconds.
    static TerminalSnapshot wait_for(TerminalSession& s,
                                     const std::function<bool(const TerminalSnapshot&)>& done,
                                     std::vector<std::string>* clipboard = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        TerminalSnapshot snap;
        for (;;) {
            DrainResult r = s.drain_events();
            if (clipboard) clipboard->insert(clipboard->end(), r.clipboard_texts.begin(), r.clipboard_texts.end());
            snap = s.snapshot();
            if (done(snap)) return snap;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "timed out; the screen shows:\n" << dump(snap);
                return snap;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

};

TEST_F(TerminalSessionTest, RunsCommandsFollowsResizesAndReportsTheExitCode) {
    auto session = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(session) << session.error().chain();
    type(*session, "printf '\\033[31mred\\033[0m %s\\n' \"$PWD\"; stty size; tput cols; "
                   "echo $TERM $COLORTERM $TERM_PROGRAM");
    TerminalSnapshot s = wait_for(*session, [](const TerminalSnapshot& s) {
        return has_row(s, "xterm-256color truecolor Nubex");
    });
    EXPECT_TRUE(has_row(s, "red " + dir_));
    EXPECT_TRUE(has_row(s, "24 80"));
    EXPECT_TRUE(has_row(s, "80"));
    bool red = false;
    for (const auto& c : s.cells) red = red || (c.ch == U'r' && c.fg == Color::named(1));
    EXPECT_TRUE(red);

    session->resize(GridSize{100, 30, 8, 16});
    type(*session, "stty size; tput lines");
    s = wait_for(*session, [](const TerminalSnapshot& s) { return has_row(s, "30 100"); });
    EXPECT_EQ(s.rows, 30u);
    EXPECT_EQ(s.columns, 100u);

    type(*session, "exit 3");
    s = wait_for(*session, [](const TerminalSnapshot& s) { return s.exit_message.has_value(); });
    EXPECT_EQ(s.exit_message, "Shell exited with code 3.");
    // The content stays after the shell has gone, and input is ignored.
    EXPECT_TRUE(has_row(s, "30 100"));
    EXPECT_TRUE(session->send_keystroke(Keystroke{"a", {}, "a"}));
}

TEST_F(TerminalSessionTest, AStartFailureNamesTheFolder) {
    const std::string missing = dir_ + "/missing";
    auto none = TerminalSession::start(missing, SIZE);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Working directory does not exist: " + missing);

    const std::string file = dir_ + "/file";
    std::ofstream(file) << "x";
    auto not_a_folder = TerminalSession::start(file, SIZE);
    ASSERT_FALSE(not_a_folder);
    EXPECT_EQ(not_a_folder.error().message(), "Failed to create PTY in " + file);
    ASSERT_TRUE(not_a_folder.error().cause());
}

TEST_F(TerminalSessionTest, TheShellGetsDefaultSignalsAndNoneOfOurDescriptors) {
    // What a crash handler or the program's own signal set-up could leak into the shell.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t old_mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_usr2 {};
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &old_usr2), 0);
    const int leaked = ::dup2(::open("/dev/null", O_RDONLY), 47);
    ASSERT_EQ(leaked, 47);

    auto session = TerminalSession::start(dir_, SIZE);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGUSR2, &old_usr2, nullptr);
    ::close(leaked);
    ASSERT_TRUE(session) << session.error().chain();

    type(*session, "grep -E '^Sig(Blk|Ign)' /proc/self/status; echo fds $(ls /proc/self/fd)");
    const TerminalSnapshot s = wait_for(*session, [](const TerminalSnapshot& s) {
        return dump(s).find("\nfds ") != std::string::npos;
    });
    EXPECT_EQ(status_mask(s, "SigBlk:"), 0u) << dump(s);
    // No standard signal is ignored (the C library ignores two real-time ones of its own).
    EXPECT_EQ(status_mask(s, "SigIgn:").value_or(1) & 0x7fffffffu, 0u) << dump(s);
    EXPECT_TRUE(has_row(s, "fds 0 1 2 3")) << dump(s);
}

TEST_F(TerminalSessionTest, DroppingTheSessionLeavesNoZombieEvenWhenTheShellIgnoresHangUps) {
    // A foreground job, and a shell that ignores the hang-up and never reads its terminal again.
    for (const std::string_view setup : {"sleep 1000", "trap '' HUP; while :; do :; done"}) {
        SCOPED_TRACE(setup);
        pid_t pid = -1;
        {
            auto session = TerminalSession::start(dir_, SIZE);
            ASSERT_TRUE(session) << session.error().chain();
            pid = session->shell_pid();
            type(*session, "echo ready; " + std::string(setup));
            wait_for(*session, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });
        }
        // The reader thread hangs up, waits its grace period, kills and reaps.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!process_gone(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(process_gone(pid)) << "the shell " << pid << " is still there (a zombie?)";
    }
}

TEST_F(TerminalSessionTest, ALargePasteWhileTheShellIsBusyPrintingGetsThroughWhole) {
    auto session = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(session) << session.error().chain();
    // Non-canonical input, so the terminal does not cap a line of input. The shell waits on a
    // pipe until the paste is on its way: "ready" stays on the screen until the test has seen
    // it (seq's output would scroll it away), and seq prints while most of the paste waits for
    // room in the terminal's input queue.
    const fs::path gate = fs::path(dir_) / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    type(*session, "stty -icanon -echo min 1; echo ready; cat gate; seq 1 500000; "
                   "head -c 1048576 > pasted; stty sane; echo done");
    wait_for(*session, [](const TerminalSnapshot& s) { return has_row(s, "ready"); });
    session->paste(std::string(1 << 20, 'x'));
    {
        // Opening the pipe waits for cat to open its end; closing it lets cat finish.
        std::ofstream open_gate(gate);
    }
    wait_for(*session, [](const TerminalSnapshot& s) { return has_row(s, "done"); });
    EXPECT_EQ(fs::file_size(fs::path(dir_) / "pasted"), 1u << 20);
}

TEST_F(TerminalSessionTest, TheApplicationsQueriesAreAnsweredWithoutTheUiThread) {
    auto session = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(session) << session.error().chain();
    // 24 lines of 16 pixels by 80 columns of 8: "ESC [ 4 ; 384 ; 640 t", twelve bytes.
    type(*session, "stty -icanon -echo min 1; printf '\\033[14t'; r=$(dd bs=1 count=12 2>/dev/null); "
                   "stty sane; echo \"got ${r#?}\"");
    // Nothing is drained until the answer is on the screen.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!has_row(session->snapshot(), "got [4;384;640t") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(has_row(session->snapshot(), "got [4;384;640t")) << dump(session->snapshot());
}

TEST_F(TerminalSessionTest, TitlesAndClipboardWritesReachTheUiThread) {
    auto session = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(session) << session.error().chain();
    std::vector<std::string> clipboard;
    type(*session, "printf '\\033]0;my title\\007\\033]52;c;aGVsbG8=\\007'; echo sent");
    const TerminalSnapshot s = wait_for(
        *session, [](const TerminalSnapshot& s) { return has_row(s, "sent") && s.title; }, &clipboard);
    EXPECT_EQ(s.title, "my title");
    EXPECT_EQ(session->title(), "my title");
    EXPECT_EQ(clipboard, std::vector<std::string>{"hello"});
}

TEST_F(TerminalSessionTest, EachStartTakesTheNextWindowIdentifier) {
    std::uint64_t first = 0;
    {
        auto a = TerminalSession::start(dir_, SIZE);
        ASSERT_TRUE(a);
        first = a->window_id();
    }
    auto b = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->window_id(), first + 1);
    // A failed directory check takes no number.
    ASSERT_FALSE(TerminalSession::start(dir_ + "/missing", SIZE));
    auto c = TerminalSession::start(dir_, SIZE);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->window_id(), first + 2);
}

} // namespace
} // namespace nubex::terminal
