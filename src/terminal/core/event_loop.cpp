#include "terminal/core/event_loop.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace nubex::terminal {

namespace {

constexpr std::size_t READ_CHUNK = 64u << 10;
constexpr std::size_t FEED_SLICE = 16u << 10;
// Output still arriving after the shell's exit is read up to this many batches.
constexpr int EXIT_DRAIN_BATCHES = 16;
// How long a closed terminal waits for its shell's exit status.
constexpr std::chrono::milliseconds EXIT_STATUS_WAIT{200};

} // namespace

namespace detail {

LoopMailbox::~LoopMailbox() {
    if (wake_fd >= 0) ::close(wake_fd);
}

} // namespace detail

bool LoopSender::send(LoopMessage message) const {
    if (!mailbox_) return false;
    {
        std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->closed) return false;
        mailbox_->messages.push_back(std::move(message));
    }
    // A full pipe already holds a wake-up; the loop drains it before it reads the queue.
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(mailbox_->wake_fd, &one, 1);
    return true;
}

Result<EventLoop> EventLoop::create(std::shared_ptr<SharedEmulator> emulator,
                                    TerminalEventProxy proxy, Pty pty) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(Error(std::strerror(errno)));
    Fd wake_read(fds[0]);
    auto mailbox = std::make_shared<detail::LoopMailbox>();
    mailbox->wake_fd = fds[1];
    return EventLoop(std::move(emulator), std::move(proxy), std::move(pty), std::move(mailbox),
                     std::move(wake_read));
}

Status EventLoop::spawn(EventLoop loop) {
    try {
        std::thread([loop = std::move(loop)]() mutable { loop.run(); }).detach();
    } catch (const std::system_error& e) {
        // The loop (and with it the shell) is gone with the lambda.
        return std::unexpected(Error(e.what()));
    }
    return {};
}

void EventLoop::run() {
    ::pthread_setname_np(::pthread_self(), "PTY reader");
    buffer_.resize(READ_CHUNK);
    batch_.reserve(MAX_BATCH);
    for (;;) {
        const int exit_fd = pty_.exit_fd();
        pollfd fds[3] = {
            {pty_.master(), static_cast<short>(POLLIN | (writes_.empty() ? 0 : POLLOUT)), 0},
            {wake_read_.get(), POLLIN, 0},
            {exit_fd, POLLIN, 0},
        };
        const nfds_t count = exit_fd >= 0 ? 3 : 2;
        // Without a process descriptor the shell's exit is checked every 100 ms.
        if (::poll(fds, count, exit_fd >= 0 ? -1 : 100) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if ((fds[1].revents & POLLIN) && !handle_messages()) break;
        bool closed = false;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) closed = read_output() == ReadResult::Closed;
        if (!closed) write_pending();
        const bool exit_signalled = exit_fd < 0 || (fds[2].revents & POLLIN) != 0;
        if (!closed && !exit_signalled) continue;
        std::optional<int> code = pty_.try_wait();
        if (!code && !closed) continue;
        // The shell is gone, or its terminal closed as it went.
        if (!closed) {
            // Show what it printed last.
            for (int i = 0; i < EXIT_DRAIN_BATCHES && read_output() == ReadResult::Full; ++i) {
            }
        }
        if (!code) code = pty_.wait_for(EXIT_STATUS_WAIT);
        TerminalEvent e;
        e.kind = code ? TerminalEvent::Kind::ChildExit : TerminalEvent::Kind::Exit;
        e.exit_code = code.value_or(0);
        proxy_.send_event(std::move(e));
        break;
    }
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->closed = true;
        mailbox_->messages.clear();
    }
    pty_.terminate(SHUTDOWN_GRACE);
}

bool EventLoop::handle_messages() {
    char drain[256];
    while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
    }
    std::deque<LoopMessage> messages;
    {
        std::lock_guard lock(mailbox_->mutex);
        messages.swap(mailbox_->messages);
    }
    for (LoopMessage& m : messages) {
        switch (m.kind) {
        case LoopMessage::Kind::Input:
            if (!m.bytes.empty()) writes_.push_back(std::move(m.bytes));
            break;
        case LoopMessage::Kind::Resize:
            pty_.set_window_size(m.size);
            break;
        case LoopMessage::Kind::Shutdown:
            return false;
        }
    }
    return true;
}

EventLoop::ReadResult EventLoop::read_output() {
    ReadResult result = ReadResult::Drained;
    while (batch_.size() < MAX_BATCH) {
        const ssize_t n = ::read(pty_.master(), buffer_.data(), buffer_.size());
        if (n > 0) {
            batch_.append(buffer_.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        result = ReadResult::Closed; // EIO: no process has the terminal open any more
        break;
    }
    if (result == ReadResult::Drained && batch_.size() >= MAX_BATCH) result = ReadResult::Full;
    if (!batch_.empty()) {
        // Parsed in slices, each under its own hold of the lock, so the UI thread waits for one
        // slice at most: while the scroll-back is still growing, a whole batch can take tens of
        // milliseconds.
        for (std::size_t at = 0; at < batch_.size(); at += FEED_SLICE) {
            std::lock_guard lock(emulator_->lock);
            emulator_->emulator.feed(std::string_view(batch_).substr(at, FEED_SLICE));
        }
        batch_.clear();
        proxy_.send_event(TerminalEvent::of(TerminalEvent::Kind::Wakeup));
    }
    return result;
}

void EventLoop::write_pending() {
    while (!writes_.empty()) {
        const std::string& front = writes_.front();
        const ssize_t n = ::write(pty_.master(), front.data() + written_, front.size() - written_);
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            if (written_ == front.size()) {
                writes_.pop_front();
                written_ = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // wait for POLLOUT
        writes_.clear(); // the terminal is gone
        written_ = 0;
        return;
    }
}

} // namespace nubex::terminal
