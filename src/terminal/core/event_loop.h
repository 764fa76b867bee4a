#pragma once

#include "core/error.h"
#include "core/posix_handles.h"
#include "terminal/core/event_channel.h"
#include "terminal/core/loop_sender.h"
#include "terminal/core/pty.h"
#include "terminal/core/shared_emulator.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace nubex::terminal {

// The reader side of a session: it reads the shell's output into the emulator, writes queued
// input without ever blocking on it, follows resizes, and reports the shell's exit. It runs on a
// thread of its own until a shutdown message or the shell's exit, and then makes sure the shell
// and its process group are gone and reaped.
class EventLoop {
public:
    // Output is read in batches of at most this many bytes, then parsed before the next read.
    static constexpr std::size_t MAX_BATCH = 256u << 10;
    // How long a hung-up shell gets to exit before its process group is killed.
    static constexpr std::chrono::milliseconds SHUTDOWN_GRACE{500};

    [[nodiscard]] static Result<EventLoop> create(std::shared_ptr<SharedEmulator> emulator,
                                                  TerminalEventProxy proxy, Pty pty);

    LoopSender sender() const { return LoopSender(mailbox_); }
    // Starts the loop on a detached thread named "PTY reader".
    [[nodiscard]] static Status spawn(EventLoop loop);

private:
    enum class ReadResult { Drained, Full, Closed };

    EventLoop(std::shared_ptr<SharedEmulator> emulator, TerminalEventProxy proxy, Pty pty,
              std::shared_ptr<detail::LoopMailbox> mailbox, Fd wake_read)
        : emulator_(std::move(emulator)), proxy_(std::move(proxy)), pty_(std::move(pty)),
          mailbox_(std::move(mailbox)), wake_read_(std::move(wake_read)) {}

    void run();
    // False once a shutdown message came.
    bool handle_messages();
    ReadResult read_output();
    void write_pending();

    std::shared_ptr<SharedEmulator> emulator_;
    TerminalEventProxy proxy_;
    Pty pty_;
    std::shared_ptr<detail::LoopMailbox> mailbox_;
    Fd wake_read_;
    std::vector<char> buffer_;
    std::string batch_;
    std::deque<std::string> writes_;
    std::size_t written_ = 0; // bytes of writes_.front() already written
};

} // namespace nubex::terminal
