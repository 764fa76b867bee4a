#include "terminal/core/event_channel.h"

#include <utility>

namespace nubex::terminal {

void EventChannel::push(TerminalEvent event) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    using Kind = TerminalEvent::Kind;
    switch (event.kind) {
    case Kind::Wakeup:
        pending_.wakeup = true;
        break;
    case Kind::Title:
        pending_.title = std::optional<std::string>(std::move(event.text));
        break;
    case Kind::TitleReset:
        pending_.title = std::optional<std::string>();
        break;
    case Kind::ClipboardStore:
        pending_.clipboard = std::move(event.text);
        break;
    case Kind::Exit:
        pending_.exit_message = "Terminal requested shutdown.";
        break;
    case Kind::ChildExit:
        pending_.exit_message = "Shell exited with code " + std::to_string(event.exit_code) + ".";
        break;
    case Kind::PtyWrite:
    case Kind::TextAreaSizeRequest:
        if (pending_.replies.size() < PendingEvents::MAX_REPLIES) {
            pending_.replies.push_back(std::move(event));
        }
        break;
    case Kind::ColorRequest:
    case Kind::CursorBlinkingChange:
    case Kind::Bell:
        // Nothing on the UI side acts on these.
        return;
    }
    wake();
}

PendingEvents EventChannel::take() {
    std::lock_guard lock(mutex_);
    woken_ = false;
    return std::exchange(pending_, PendingEvents{});
}

void EventChannel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_ = PendingEvents{};
    waker_ = nullptr;
}

void EventChannel::set_waker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    waker_ = std::move(waker);
    woken_ = false;
    if (pending_.any()) wake();
}

void EventChannel::wake() {
    if (woken_ || !waker_) return;
    woken_ = true;
    waker_();
}

void PtyWriterSlot::fill(const LoopSender& sender) {
    std::lock_guard lock(mutex_);
    sender_ = sender;
}

bool PtyWriterSlot::write(std::string bytes) {
    std::optional<LoopSender> sender;
    {
        std::lock_guard lock(mutex_);
        sender = sender_;
    }
    return sender && sender->send_input(std::move(bytes));
}

void TerminalEventProxy::send_event(TerminalEvent event) const {
    if (event.kind == TerminalEvent::Kind::PtyWrite) {
        if (slot_->write(event.text)) return;
    } else if (event.kind == TerminalEvent::Kind::TextAreaSizeRequest && event.size_reply) {
        WindowSize size;
        {
            std::lock_guard lock(window_size_->mutex);
            size = window_size_->size;
        }
        if (slot_->write(event.size_reply(size))) return;
    }
    channel_->push(std::move(event));
}

} // namespace nubex::terminal
