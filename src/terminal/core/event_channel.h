#pragma once

#include "terminal/core/event.h"
#include "terminal/core/grid_size.h"
#include "terminal/core/loop_sender.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nubex::terminal {

// Everything the reader thread reported since the UI thread last looked. It is bounded however
// much the application writes: wake-ups fold into one flag, a later title, clipboard text or exit
// replaces an earlier one, and only a few undelivered replies are kept.
struct PendingEvents {
    static constexpr std::size_t MAX_REPLIES = 64;

    bool wakeup = false;
    std::optional<std::optional<std::string>> title; // set: the title changed (none: reset)
    std::optional<std::string> clipboard;
    std::optional<std::string> exit_message;
    // PTY writes and size requests the reader thread could not answer itself.
    std::vector<TerminalEvent> replies;

    // Whether the UI thread has anything to act on.
    bool any() const { return wakeup || title || clipboard || exit_message || !replies.empty(); }
};

// From the reader thread to the UI thread. Closed when the session ends; later events are dropped.
// The waker tells the UI thread to take: it is called (on the pushing thread, under the channel's
// lock) when the first event it acts on arrives after a take, so a burst of output wakes the UI
// thread once, and a quiet shell never.
class EventChannel {
public:
    void push(TerminalEvent event);
    PendingEvents take();
    void close();
    // Replaces the waker; called at once when events are already waiting. Never called after
    // close() returned.
    void set_waker(std::function<void()> waker);

private:
    void wake();

    std::mutex mutex_;
    PendingEvents pending_;
    std::function<void()> waker_;
    bool woken_ = false; // the waker ran since the last take
    bool closed_ = false;
};

// The event loop's sender, once there is one, so the reader thread can answer the application
// directly.
class PtyWriterSlot {
public:
    void fill(const LoopSender& sender);
    // True when the bytes were handed to the event loop.
    bool write(std::string bytes);

private:
    std::mutex mutex_;
    std::optional<LoopSender> sender_;
};

struct SharedWindowSize {
    std::mutex mutex;
    WindowSize size;
};

// What the emulator and the event loop call with their events (on the reader thread): replies go
// straight back to the application, the rest to the UI thread. Cheap to copy.
class TerminalEventProxy {
public:
    TerminalEventProxy(std::shared_ptr<EventChannel> channel, std::shared_ptr<PtyWriterSlot> slot,
                       std::shared_ptr<SharedWindowSize> window_size)
        : channel_(std::move(channel)), slot_(std::move(slot)), window_size_(std::move(window_size)) {}

    void send_event(TerminalEvent event) const;
    void operator()(TerminalEvent event) const { send_event(std::move(event)); }

private:
    std::shared_ptr<EventChannel> channel_;
    std::shared_ptr<PtyWriterSlot> slot_;
    std::shared_ptr<SharedWindowSize> window_size_;
};

} // namespace nubex::terminal
