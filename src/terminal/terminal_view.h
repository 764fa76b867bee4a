#pragma once

// The terminal sidebar's model: at most one shell session in the folder it is given, the copy of
// the visible content the grid draws, and the pointer state of selection, links and mouse
// reports. The widget (TerminalWidget) forwards keys and pointer events here and draws the
// snapshot; nothing here touches a widget.
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>

#include "framework/model.h"
#include "terminal/core/grid_size.h"
#include "terminal/core/input_encoding.h"
#include "terminal/core/selection.h"
#include "terminal/core/snapshot.h"

class QTimer;

namespace nubex::fw {
class PlatformServices;
}

namespace nubex::terminal {

class TerminalSession;

// Where a wheel event is in a touch gesture; mouse wheels send Moved only.
enum class TouchPhase { Started, Moved, Ended };

struct WheelEvent {
    float delta = 0;        // vertical; positive when the wheel turns away from the user
    bool in_lines = false;  // delta counts lines rather than pixels
    TouchPhase phase = TouchPhase::Moved;
};

class TerminalView final : public fw::Model {
    Q_OBJECT
public:
    // The view starts with this size until the grid measures its own.
    static constexpr GridSize INITIAL_SIZE{120, 32, 8, 16};
    // The shortest time between two pumps while output keeps coming (about one frame).
    static constexpr int PUMP_INTERVAL_MS = 16;

    // With a folder, the shell starts at once.
    TerminalView(std::optional<std::string> working_directory, fw::PlatformServices& platform,
                 QObject* parent = nullptr);
    ~TerminalView() override;

    // Starts, restarts or stops the shell; the same folder (as paths compare) changes nothing.
    void set_working_directory(std::optional<std::string> directory);
    // The shell ended (`exit`); its screen stays until another one starts.
    bool shell_exited() const { return session_ && snapshot_.exit_message.has_value(); }
    // After the shell ended: a new one in the same folder, in place of the old one and its
    // screen. Nothing happens while a shell runs.
    void start_new_shell();
    // The grid's size in cells and pixels, reported on every layout.
    void resize(GridSize size);
    void refresh_snapshot();
    // Takes the session's events: clipboard writes (while focused), title, exit, redraws. Runs
    // when the session reports something, at most once per PUMP_INTERVAL_MS; a quiet or absent
    // shell costs no wake-ups.
    void pump_events();
    // Clipboard writes by the application reach the clipboard only while the terminal has focus.
    void set_focused(bool focused) { focused_ = focused; }

    // Ctrl+Shift+C copies the selection, Ctrl+Shift+V pastes; any other key goes to the shell.
    // True when the key was used (it then goes no further).
    bool on_key_down(const Keystroke& keystroke);
    // Text an input method composed, sent as typed.
    void on_text_input(const std::string& text);

    void on_mouse_down(MouseButton button, GridPoint cell, int click_count, const Modifiers& modifiers);
    void on_mouse_up(MouseButton button, GridPoint cell, const Modifiers& modifiers);
    void on_mouse_drag(GridPoint cell, std::optional<MouseButton> pressed, const Modifiers& modifiers);
    void on_mouse_hover(std::optional<GridPoint> cell);
    void on_scroll_wheel(const WheelEvent& event, GridPoint cell, const Modifiers& modifiers);
    // Whether a wheel turned up or down over the grid has something to move: the application,
    // when it takes the wheel, else the history.
    bool wheel_scrolls(const Modifiers& modifiers) const;

    // Whether the pointer's moves and releases go to the view (the listeners' gates).
    bool wants_drag(bool inside_grid, std::optional<MouseButton> pressed, const Modifiers& modifiers) const;
    bool wants_release(MouseButton button, const Modifiers& modifiers) const;

    // The selected text as the snapshot shows it.
    std::optional<std::string> selected_text() const;

    const TerminalSnapshot& snapshot() const { return snapshot_; }
    const std::optional<SelectionRange>& selection() const { return selection_; }
    SelectionMode selection_mode() const { return selection_mode_; }
    const std::optional<std::string>& working_directory() const { return working_directory_; }
    // The last start failure, or the shell's exit message.
    const std::optional<std::string>& status() const { return status_; }
    std::optional<std::string> status_text() const;
    bool has_session() const { return session_ != nullptr; }
    GridSize size() const { return size_; }
    const std::shared_ptr<const std::string>& hovered_link() const { return hovered_link_; }
    const std::shared_ptr<const std::string>& pressed_link() const { return pressed_link_; }
    const TerminalSession* session() const { return session_.get(); }
    TerminalSession* session() { return session_.get(); }

private:
    // The button of the last mouse report the application got.
    enum class Report { None, NoButton, Button };

    // Replaces the session by a new shell in `directory`, or by none when it cannot start (the
    // status then says why).
    void start_session(const std::string& directory);
    void clear_selection();
    void forget_pointer_targets();
    std::optional<SelectionRange> range_between(GridPoint anchor, GridPoint head) const;
    std::shared_ptr<const std::string> link_at(GridPoint cell) const;
    void keep_selection_through_refresh();
    // The session has events: pump now, or when PUMP_INTERVAL_MS has passed since the last pump.
    void schedule_pump();

    fw::PlatformServices& platform_;
    std::unique_ptr<TerminalSession> session_;
    TerminalSnapshot snapshot_;
    std::optional<std::string> working_directory_;
    std::optional<std::string> status_;
    GridSize size_ = INITIAL_SIZE;
    QTimer* pump_ = nullptr; // single shot: a pump held back while output keeps coming
    QElapsedTimer last_pump_;
    bool focused_ = false;

    std::optional<GridPoint> anchor_;
    std::optional<GridPoint> head_;
    std::optional<SelectionRange> selection_;
    bool selecting_ = false;
    SelectionMode selection_mode_ = SelectionMode::Simple;
    Report report_ = Report::None;
    MouseButton report_button_ = MouseButton::Left;
    GridPoint report_cell_;
    std::shared_ptr<const std::string> hovered_link_;
    std::shared_ptr<const std::string> pressed_link_;
    float wheel_remainder_ = 0;
};

// Paths compare component by component: repeated and trailing separators and "." components
// make no difference; letter case does.
bool same_directory(const std::string& a, const std::string& b);

} // namespace nubex::terminal
