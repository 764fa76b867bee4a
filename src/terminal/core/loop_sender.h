#pragma once

#include "terminal/core/grid_size.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace nubex::terminal {

struct LoopMessage {
    enum class Kind : std::uint8_t { Input, Resize, Shutdown };
    Kind kind = Kind::Input;
    std::string bytes; // Input
    WindowSize size;   // Resize

    static LoopMessage input(std::string bytes) {
        LoopMessage m;
        m.bytes = std::move(bytes);
        return m;
    }
    static LoopMessage resize(WindowSize size) {
        LoopMessage m;
        m.kind = Kind::Resize;
        m.size = size;
        return m;
    }
    static LoopMessage shutdown() {
        LoopMessage m;
        m.kind = Kind::Shutdown;
        return m;
    }
};

namespace detail {

// The event loop's queue and the write end of its wake-up pipe.
struct LoopMailbox {
    ~LoopMailbox();

    std::mutex mutex;
    std::deque<LoopMessage> messages;
    bool closed = false;
    int wake_fd = -1; // owned
};

} // namespace detail

// Sends messages to a session's event loop from any thread; cheap to copy. Sending never blocks.
class LoopSender {
public:
    explicit LoopSender(std::shared_ptr<detail::LoopMailbox> mailbox) : mailbox_(std::move(mailbox)) {}

    // False when the loop has ended.
    bool send(LoopMessage message) const;
    bool send_input(std::string bytes) const { return send(LoopMessage::input(std::move(bytes))); }

private:
    std::shared_ptr<detail::LoopMailbox> mailbox_;
};

} // namespace nubex::terminal
