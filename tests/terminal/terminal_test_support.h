#pragma once

// Shared pieces of the terminal's widget tests: a temporary folder with a plain shell, waiting for
// the screen to show something while the event loop runs, and reading the screen as text.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "terminal/core/snapshot.h"
#include "terminal/terminal_view.h"

namespace nubex::terminal::testing {

inline std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
    return out;
}

// The snapshot's rows as text, trailing blanks dropped.
inline std::vector<std::string> rows(const TerminalSnapshot& s) {
    std::vector<std::u32string> grid(s.rows, std::u32string(s.columns, U' '));
    for (const auto& c : s.cells) grid[c.line][c.column] = c.ch;
    // The right half of a wide character is no character of its own.
    for (const auto& c : s.cells) {
        if ((c.flags & flags::WIDE_CHAR) && c.column + 1 < s.columns) grid[c.line][c.column + 1] = U'\0';
    }
    std::vector<std::string> out;
    for (const auto& line : grid) {
        std::string text;
        for (const char32_t ch : line) {
            if (ch != U'\0') text += utf8(ch);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out.push_back(std::move(text));
    }
    return out;
}

inline std::string dump(const TerminalSnapshot& s) {
    std::string out;
    for (const auto& r : rows(s)) out += r + "\n";
    return out;
}

// A row that shows `text`, after the prompt when the shell printed its prompt late.
inline bool has_row(const TerminalSnapshot& s, std::string_view text) {
    for (std::string_view r : rows(s)) {
        if (r.starts_with("$ ")) r.remove_prefix(2);
        if (r == text) return true;
    }
    return false;
}

inline bool shows(const TerminalSnapshot& s, std::string_view text) {
    return dump(s).find(text) != std::string::npos;
}

// Runs the event loop (the view's pump among it) until `done` holds; fails after 20 seconds.
inline bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

inline bool wait_for_screen(TerminalView& view, const std::function<bool(const TerminalSnapshot&)>& done) {
    const bool ok = wait_until([&] { return done(view.snapshot()); });
    if (!ok) ADD_FAILURE() << "timed out; the screen shows:\n" << dump(view.snapshot());
    return ok;
}

// A temporary folder and a plain, predictable shell (/bin/sh with the prompt "$ ").
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nubex-terminal-view-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        remember("SHELL", "/bin/sh");
        remember("PS1", "$ ");
        remember("ENV", nullptr);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_env_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::filesystem::remove_all(dir_);
    }
    void remember(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

} // namespace nubex::terminal::testing
