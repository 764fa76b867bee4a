/*
 * Starts a shell on a pseudo terminal and carries data between it and the UI. Keystrokes, wheel
 * and mouse events and pasted text are encoded according to the emulator's current mode bits, then
 * handed to the event loop through its sender. What the loop's side reports comes back through the
 * event channel, which drain_events empties into the title, the exit message, the clipboard texts
 * and replies to the shell. The emulator is shared with the loop's thread, so each method locks it
 * just for its own read or change and never while sending.
 */
#include "terminal/core/session.h"

#include "terminal/core/event_loop.h"
#include "terminal/core/pty.h"

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace nubex::terminal {

namespace {

// Incremented before use, so the first session gets 1 and 0 is never given out. The number is
// taken before the shell is spawned, so a start that fails after that leaves a gap.
std::atomic<std::uint64_t> last_window_id{0};

// These are the base button numbers of xterm mouse reports; report_motion adds 32 to them. None
// makes report() return false without sending.
std::optional<std::uint8_t> button_code(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return 0;
    case MouseButton::Middle:
        return 1;
    case MouseButton::Right:
        return 2;
    default:
        return std::nullopt; // the navigation buttons are not reported
    }
}

} // namespace

// Builds the parts in the order they depend on each other: channel, slot and size, then the proxy
// over them, then the emulator, the shell and the loop. Each failure returns early, and the parts
// made so far are released by their owners.
Result<TerminalSession> TerminalSession::start(std::string working_directory, GridSize size) {
    struct stat info {};
    // Checked before anything is created, so that a missing folder gets its own message instead of
    // a spawn error.
    if (::stat(working_directory.c_str(), &info) != 0) {
        return fail("Working directory does not exist: " + working_directory);
    }
    auto channel = std::make_shared<EventChannel>();
    // Resolves a circular need: the emulator wants a proxy that can write to the shell, but the
    // loop that does the writing is created from the emulator. The slot starts empty and is filled
    // once the loop exists.
    auto slot = std::make_shared<PtyWriterSlot>();
    auto shared_size = std::make_shared<SharedWindowSize>();
    shared_size->size = window_size(size);
    const TerminalEventProxy proxy(channel, slot, shared_size);
    auto emulator = std::make_shared<SharedEmulator>(size.columns, size.lines, SCROLLBACK_LINES,
                                                     EventListener(proxy));
    const std::uint64_t window_id = ++last_window_id;

    PtyOptions options;
    options.working_directory = working_directory;
    options.env = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"TERM_PROGRAM", "Nubex"}};
    options.size = window_size(size);
    auto pty = Pty::spawn(options);
    if (!pty) return std::unexpected(pty.error().context("Failed to create PTY in " + working_directory));
    // Must be read before the Pty is moved into the loop, since a moved-from Pty reports -1.
    const pid_t shell_pid = pty->pid();

    auto loop = EventLoop::create(emulator, proxy, std::move(*pty));
    if (!loop) return std::unexpected(loop.error().context("Failed to create terminal event loop"));
    const LoopSender sender = loop->sender();
    // Filled before the loop's thread starts, so a reply called for by the shell's very first
    // output already finds a sender. The sender is likewise copied out before the loop is moved
    // away.
    slot->fill(sender);
    if (auto started = EventLoop::spawn(std::move(*loop)); !started) {
        return std::unexpected(started.error().context("Failed to create terminal event loop"));
    }
    return TerminalSession(std::move(channel), sender, std::move(shared_size), std::move(emulator),
                           std::move(working_directory), size, window_id, shell_pid);
}

TerminalSession::TerminalSession(std::shared_ptr<EventChannel> channel, LoopSender sender,
                                 std::shared_ptr<SharedWindowSize> window_size,
                                 std::shared_ptr<SharedEmulator> emulator,
                                 std::string working_directory, GridSize size,
                                 std::uint64_t window_id, pid_t shell_pid)
    : channel_(std::move(channel)), sender_(std::move(sender)), window_size_(std::move(window_size)),
      emulator_(std::move(emulator)), working_directory_(std::move(working_directory)), size_(size),
      window_id_(window_id), shell_pid_(shell_pid) {}

// Moving an optional leaves it holding a moved-from value, so sender_ is exchanged for none.
// Otherwise the destructor of the old object would still see a sender and try to shut down a loop
// it no longer owns.
TerminalSession::TerminalSession(TerminalSession&& other) noexcept
    : channel_(std::move(other.channel_)), sender_(std::exchange(other.sender_, std::nullopt)),
      window_size_(std::move(other.window_size_)), emulator_(std::move(other.emulator_)),
      working_directory_(std::move(other.working_directory_)), title_(std::move(other.title_)),
      exit_message_(std::move(other.exit_message_)), size_(other.size_),
      window_id_(other.window_id_), shell_pid_(other.shell_pid_) {}

TerminalSession& TerminalSession::operator=(TerminalSession&& other) noexcept {
    if (this != &other) {
        // The session held so far must end first. Overwriting its sender would leave its loop and
        // shell running with no shutdown message.
        end();
        channel_ = std::move(other.channel_);
        sender_ = std::exchange(other.sender_, std::nullopt);
        window_size_ = std::move(other.window_size_);
        emulator_ = std::move(other.emulator_);
        working_directory_ = std::move(other.working_directory_);
        title_ = std::move(other.title_);
        exit_message_ = std::move(other.exit_message_);
        size_ = other.size_;
        window_id_ = other.window_id_;
        shell_pid_ = other.shell_pid_;
    }
    return *this;
}

TerminalSession::~TerminalSession() { end(); }

// Runs from the destructor and from move assignment. A moved-from session has neither sender nor
// channel, so for it this does nothing.
void TerminalSession::end() {
    // The loop hangs up and reaps the shell on its own thread; nothing here waits for it.
    if (sender_) sender_->send(LoopMessage::shutdown());
    sender_.reset();
    if (channel_) channel_->close();
}

// Returns a copy and lets go of the lock, so callers can encode and send without holding it.
// Calling this with the emulator lock already held would deadlock, because the lock is not
// recursive.
std::uint32_t TerminalSession::mode() const {
    std::lock_guard lock(emulator_->lock);
    return emulator_->emulator.mode();
}

// None means the encoder had nothing for this input, and the caller gets false. An empty string
// counts as handled: nothing is sent, but the result is true.
bool TerminalSession::send(std::optional<std::string> bytes) {
    if (!bytes) return false;
    // The emulator lock is never held here: the loop may be waiting for it.
    if (!bytes->empty() && sender_) sender_->send_input(std::move(*bytes));
    return true;
}

// The size lives in several places: this session, the window size shared with the event proxy, the
// loop that owns the terminal, and the emulator's grid. All are updated here, and an unchanged
// size returns before any lock or message.
void TerminalSession::resize(GridSize size) {
    if (size == size_) return;
    size_ = size;
    {
        std::lock_guard lock(window_size_->mutex);
        window_size_->size = window_size(size);
    }
    // Sent before the emulator lock is taken, because the loop may be waiting for that lock.
    if (sender_) sender_->send(LoopMessage::resize(window_size(size)));
    std::lock_guard lock(emulator_->lock);
    emulator_->emulator.resize(size.columns, size.lines);
}

void TerminalSession::paste(std::string_view text) {
    // The mode is read, and its lock released, before send runs. The string always fills the
    // optional, so a paste is never refused, though an empty result sends nothing.
    std::string bytes = paste_bytes(text, mode());
    send(std::move(bytes));
}

bool TerminalSession::send_keystroke(const Keystroke& keystroke) {
    return send(keystroke_to_bytes(keystroke, mode()));
}

bool TerminalSession::send_wheel(std::int32_t lines, std::uint32_t line, std::uint32_t column,
                                 const Modifiers& modifiers) {
    return send(wheel_to_bytes(lines, line, column, modifiers, mode()));
}

void TerminalSession::scroll_display(std::int32_t lines) {
    if (lines == 0) return;
    std::lock_guard lock(emulator_->lock);
    emulator_->emulator.scroll_display(lines);
}

bool TerminalSession::mouse_mode() const { return (mode() & mode::MOUSE_MODE) != 0; }

// Without a button, only MOUSE_MOTION asks for reports; with one held, MOUSE_DRAG is enough too,
// provided the button has a code. report_motion applies the same conditions, so change both
// together.
bool TerminalSession::wants_motion_report(std::optional<MouseButton> pressed) const {
    const std::uint32_t m = mode();
    if (!(m & (mode::MOUSE_MOTION | mode::MOUSE_DRAG))) return false;
    if (!pressed) return (m & mode::MOUSE_MOTION) != 0;
    return button_code(*pressed).has_value();
}

// Shared end of the press, release and motion reports. True means the event was encoded for the
// application; a button without a code returns false before the emulator is locked.
bool TerminalSession::report(std::optional<std::uint8_t> button, bool pressed, std::uint32_t line,
                             std::uint32_t column, const Modifiers& modifiers) {
    if (!button) return false;
    return send(mouse_report(*button, pressed, line, column, modifiers, mode()));
}

bool TerminalSession::report_press(MouseButton button, std::uint32_t line, std::uint32_t column,
                                   const Modifiers& modifiers) {
    return report(button_code(button), true, line, column, modifiers);
}

bool TerminalSession::report_release(MouseButton button, std::uint32_t line, std::uint32_t column,
                                     const Modifiers& modifiers) {
    return report(button_code(button), false, line, column, modifiers);
}

bool TerminalSession::report_motion(std::optional<MouseButton> pressed, std::uint32_t line,
                                    std::uint32_t column, const Modifiers& modifiers) {
    const std::uint32_t m = mode();
    if (!(m & (mode::MOUSE_MOTION | mode::MOUSE_DRAG))) return false;
    std::optional<std::uint8_t> code;
    if (pressed) {
        // In xterm mouse reports 32 marks motion, so dragging with left, middle or right gives 32,
        // 33 or 34. A navigation button leaves the code empty, and report() then returns false.
        if (const auto b = button_code(*pressed)) code = static_cast<std::uint8_t>(32 + *b);
    } else if (m & mode::MOUSE_MOTION) {
        // Motion with no button held: 32 for motion plus 3 for no button.
        code = 35;
    }
    return report(code, true, line, column, modifiers);
}

TerminalSnapshot TerminalSession::snapshot() const {
    TerminalSnapshot s;
    {
        std::lock_guard lock(emulator_->lock);
        s = take_snapshot(emulator_->emulator);
    }
    // The title and exit message belong to the UI thread and change only in drain_events or a
    // move, so they are added after the reader thread can have the emulator again.
    s.title = title_;
    s.exit_message = exit_message_;
    return s;
}

std::optional<std::string> TerminalSession::selection_text(SelectionRange range) const {
    // The text is built as a new string under the lock, so the result does not refer to the grid
    // after the lock is released.
    std::lock_guard lock(emulator_->lock);
    return emulator_selection_text(emulator_->emulator, range);
}

std::optional<SelectionRange> TerminalSession::expand_selection(GridPoint anchor, GridPoint head,
                                                                SelectionMode mode) const {
    std::lock_guard lock(emulator_->lock);
    return expand_emulator_selection(emulator_->emulator, anchor, head, mode);
}

void TerminalSession::set_waker(std::function<void()> waker) {
    if (channel_) channel_->set_waker(std::move(waker));
}

DrainResult TerminalSession::drain_events() {
    DrainResult result;
    if (!channel_) return result;
    // Takes the waiting events in one go and works through them without the emulator lock, which
    // lets the replies below be sent directly.
    PendingEvents pending = channel_->take();
    for (TerminalEvent& e : pending.replies) {
        // A PtyWrite event carries its bytes ready made. Another event with a size_reply function
        // is answered with this session's current size, and one without gives an empty string,
        // which the next line drops.
        std::string bytes = e.kind == TerminalEvent::Kind::PtyWrite ? std::move(e.text)
                            : e.size_reply ? e.size_reply(window_size(size_))
                                           : std::string();
        if (!bytes.empty() && sender_) sender_->send_input(std::move(bytes));
    }
    if (pending.title) {
        title_ = std::move(*pending.title);
        result.changed = true;
    }
    // Clipboard text leaves changed as it is, since storing it does not alter the view; replies do
    // not set it either.
    if (pending.clipboard) result.clipboard_texts.push_back(std::move(*pending.clipboard));
    if (pending.exit_message) {
        exit_message_ = std::move(pending.exit_message);
        result.changed = true;
    }
    if (pending.wakeup) result.changed = true;
    return result;
}

} // namespace nubex::terminal
