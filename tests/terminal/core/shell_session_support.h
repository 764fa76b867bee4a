#pragma once

// Shared by the terminal's tests with real shells: a temporary folder with a plain, predictable
// shell (/bin/sh with the prompt "$ "), and the snapshot read as text.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "terminal/core/snapshot.h"

namespace nubex::terminal::testing {

// The snapshot's rows as text: wide characters once, trailing blanks dropped.
inline std::vector<std::string> rows(const TerminalSnapshot& s) {
    std::vector<std::u32string> grid(s.rows, std::u32string(s.columns, U' '));
    for (const auto& c : s.cells) grid[c.line][c.column] = c.ch;
    for (const auto& c : s.cells) {
        if ((c.flags & flags::WIDE_CHAR) && c.column + 1 < s.columns) grid[c.line][c.column + 1] = U'\0';
    }
    std::vector<std::string> out;
    for (const auto& line : grid) {
        std::string text;
        for (const char32_t ch : line) {
            if (ch != U'\0') utf8::append(text, ch);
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

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nubex-terminal-XXXXXX";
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

    std::string dir_;

private:
    void remember(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

} // namespace nubex::terminal::testing
