#pragma once

// Shared pieces of the terminal's widget tests: the shell fixture of the core's tests, and
// waiting for the screen to show something while the event loop runs.
#include <chrono>
#include <functional>

#include <QTest>

#include <gtest/gtest.h>

#include "core/shell_session_support.h"
#include "terminal/core/snapshot.h"
#include "terminal/terminal_view.h"

namespace nubex::terminal::testing {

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

} // namespace nubex::terminal::testing
