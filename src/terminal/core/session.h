#pragma once

#include "core/error.h"
#include "terminal/core/event_channel.h"
#include "terminal/core/grid_size.h"
#include "terminal/core/input_encoding.h"
#include "terminal/core/loop_sender.h"
#include "terminal/core/selection.h"
#include "terminal/core/shared_emulator.h"
#include "terminal/core/snapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace nubex::terminal {

// What one look at the session's events found.
struct DrainResult {
    std::vector<std::string> clipboard_texts; // to store, in order
    bool changed = false;                      // the view should refresh and redraw
};

// One shell running in a folder: the shell on a pseudo terminal, the emulator that reads its
// output, and the event loop that runs on the "PTY reader" thread. Every operation runs on the
// UI thread; dropping the session ends the loop, which hangs up and reaps the shell.
class TerminalSession {
public:
    static constexpr std::size_t SCROLLBACK_LINES = 20000;

    // Errors: "Working directory does not exist: <path>", "Failed to create PTY in <path>" or
    // "Failed to create terminal event loop", the last two with the system's error as cause.
    [[nodiscard]] static Result<TerminalSession> start(std::string working_directory, GridSize size);

    TerminalSession(TerminalSession&& other) noexcept;
    TerminalSession& operator=(TerminalSession&& other) noexcept;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession();

    const std::string& working_directory() const { return working_directory_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& exit_message() const { return exit_message_; }
    GridSize size() const { return size_; }
    // 1 for the first session of the process, then one more for each one started.
    std::uint64_t window_id() const { return window_id_; }
    pid_t shell_pid() const { return shell_pid_; }

    void resize(GridSize size);
    void paste(std::string_view text);
    // False when the key means nothing to the terminal.
    bool send_keystroke(const Keystroke& keystroke);
    // True when the movement went to the application; otherwise the caller scrolls the history.
    bool send_wheel(std::int32_t lines, std::uint32_t line, std::uint32_t column,
                    const Modifiers& modifiers);
    // Positive moves towards older output.
    void scroll_display(std::int32_t lines);

    bool mouse_mode() const;
    bool wants_motion_report(std::optional<MouseButton> pressed) const;
    bool report_press(MouseButton button, std::uint32_t line, std::uint32_t column,
                      const Modifiers& modifiers);
    bool report_release(MouseButton button, std::uint32_t line, std::uint32_t column,
                        const Modifiers& modifiers);
    bool report_motion(std::optional<MouseButton> pressed, std::uint32_t line, std::uint32_t column,
                       const Modifiers& modifiers);

    TerminalSnapshot snapshot() const;
    std::optional<std::string> selection_text(SelectionRange range) const;
    std::optional<SelectionRange> expand_selection(GridPoint anchor, GridPoint head,
                                                   SelectionMode mode) const;

    // Takes what the reader thread reported: updates the title and exit message, sends replies
    // it could not send itself, and returns the clipboard texts and whether to redraw.
    DrainResult drain_events();
    // Called on the reader thread when there is something to drain (see EventChannel::set_waker);
    // never after the session ended.
    void set_waker(std::function<void()> waker);

private:
    TerminalSession(std::shared_ptr<EventChannel> channel, LoopSender sender,
                    std::shared_ptr<SharedWindowSize> window_size,
                    std::shared_ptr<SharedEmulator> emulator, std::string working_directory,
                    GridSize size, std::uint64_t window_id, pid_t shell_pid);

    std::uint32_t mode() const;
    bool send(std::optional<std::string> bytes);
    bool report(std::optional<std::uint8_t> button, bool pressed, std::uint32_t line,
                std::uint32_t column, const Modifiers& modifiers);
    void end();

    std::shared_ptr<EventChannel> channel_;
    std::optional<LoopSender> sender_; // none once moved from
    std::shared_ptr<SharedWindowSize> window_size_;
    std::shared_ptr<SharedEmulator> emulator_;
    std::string working_directory_;
    std::optional<std::string> title_;
    std::optional<std::string> exit_message_;
    GridSize size_;
    std::uint64_t window_id_ = 0;
    pid_t shell_pid_ = -1;
};

} // namespace nubex::terminal
