/*
 * Owns the shell session and keeps a copy of its screen, the snapshot, for the grid to draw.
 * Session events come in through a waker that queues schedule_pump on this object's thread;
 * pump_events then drains them, updates the clipboard and the snapshot, and notifies. Input runs
 * the other way: a key or a paste goes to the session, after which the selection is dropped and
 * the snapshot taken again. Since the snapshot is a copy, code that changes the session's screen
 * has to refresh it before notifying, or the grid draws old content.
 */
#include "terminal/terminal_view.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <QTimer>

#include "framework/platform.h"
#include "terminal/core/mode.h"
#include "terminal/core/session.h"

namespace nubex::terminal {

namespace {

// Splits by path syntax alone, without asking the file system: "/a//b/./" gives "/", "a", "b". A
// trailing separator yields an empty part, which is dropped here. ".." stays a component, so
// "/a/x/../b" and "/a/b" differ.
std::vector<std::string> path_components(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& part : std::filesystem::path(path)) {
        std::string s = part.string();
        if (!s.empty() && s != ".") out.push_back(std::move(s));
    }
    return out;
}

} // namespace

bool same_directory(const std::string& a, const std::string& b) {
    return path_components(a) == path_components(b);
}

TerminalView::TerminalView(std::optional<std::string> working_directory,
                           fw::PlatformServices& platform, QObject* parent)
    : fw::Model(parent), platform_(platform), pump_(new QTimer(this)) {
    pump_->setSingleShot(true);
    connect(pump_, &QTimer::timeout, this, &TerminalView::pump_events);
    // Without a folder this returns at once, leaving the view with no session and an empty
    // snapshot.
    set_working_directory(std::move(working_directory));
}

// The session ends with the view: its loop hangs up and reaps the shell on its own thread.
TerminalView::~TerminalView() = default;

std::optional<std::string> TerminalView::status_text() const {
    // status_ is set only by a failed start. The exit message lives in the snapshot, so it
    // disappears with the old screen when the next session's snapshot is taken.
    if (status_) return status_;
    return snapshot_.exit_message;
}

void TerminalView::set_working_directory(std::optional<std::string> directory) {
    if (!working_directory_ && !directory) return;
    // The same folder leaves even an ended shell and its screen alone; start_new_shell is the way
    // to replace those.
    if (working_directory_ && directory && same_directory(*working_directory_, *directory)) return;
    working_directory_ = directory;
    status_.reset();
    clear_selection();
    forget_pointer_targets();
    wheel_remainder_ = 0;
    if (directory) start_session(*directory);
    else session_.reset();
    // Has to follow the change of session: with none left it yields an empty snapshot, which
    // removes the old shell's screen.
    refresh_snapshot();
    notify();
}

void TerminalView::start_new_shell() {
    if (!working_directory_ || !shell_exited()) return;
    status_.reset();
    clear_selection();
    forget_pointer_targets();
    wheel_remainder_ = 0;
    start_session(*working_directory_);
    refresh_snapshot();
    notify();
}

void TerminalView::start_session(const std::string& directory) {
    std::unique_ptr<TerminalSession> next;
    // size_ is the last size the grid reported, or INITIAL_SIZE before that, so a restarted shell
    // begins at the current size.
    auto started = TerminalSession::start(directory, size_);
    if (started) {
        next = std::make_unique<TerminalSession>(std::move(*started));
    } else {
        // Only the outermost text: the cause is for logs.
        status_ = started.error().message();
    }
    // The old shell goes after the new one has started; its channel closes with it, so its
    // waker is never called again.
    session_ = std::move(next);
    if (session_) {
        // The reader thread only posts; the pump runs on this object's thread.
        session_->set_waker([this] {
            // The queued call is bound to this object, so Qt discards it if the view is destroyed
            // first.
            QMetaObject::invokeMethod(this, &TerminalView::schedule_pump, Qt::QueuedConnection);
        });
    }
}

void TerminalView::resize(GridSize size) {
    if (size == size_) return;
    size_ = size;
    hovered_link_.reset();
    pressed_link_.reset();
    wheel_remainder_ = 0;
    // The size is already stored, so a session started later still gets it.
    if (!session_) return;
    session_->resize(size);
    clear_selection();
    report_ = Report::None;
    refresh_snapshot();
    notify();
}

void TerminalView::refresh_snapshot() {
    snapshot_ = session_ ? session_->snapshot() : TerminalSnapshot{};
}

// Limits the pump rate without losing the last events: 5 ms after a pump, the timer is set for the
// remaining 11 ms. Before the first pump, `since` counts as the full interval and the pump runs at
// once.
void TerminalView::schedule_pump() {
    // The pump already waiting will drain these events too.
    if (pump_->isActive()) return;
    const qint64 since = last_pump_.isValid() ? last_pump_.elapsed() : PUMP_INTERVAL_MS;
    if (since >= PUMP_INTERVAL_MS) {
        pump_events();
    } else {
        pump_->start(static_cast<int>(PUMP_INTERVAL_MS - since));
    }
}

void TerminalView::pump_events() {
    if (!session_) return;
    // Restarted before draining, so a drain that finds nothing also counts towards the interval.
    last_pump_.start();
    DrainResult drained = session_->drain_events();
    if (drained.clipboard_texts.empty() && !drained.changed) return;
    // An application in the terminal may set the clipboard only while the user works in it.
    if (focused_) {
        for (const std::string& text : drained.clipboard_texts) platform_.write_to_clipboard(text);
    }
    if (!drained.changed) return;
    // The links and the reported cell were found on the old screen, which is about to be replaced.
    forget_pointer_targets();
    keep_selection_through_refresh();
    notify();
}

// Reads the selected text from the old snapshot, refreshes, then rebuilds the range from the same
// anchor and head and compares the texts. The text must be read before the refresh, or the
// comparison would be of the new content with itself.
void TerminalView::keep_selection_through_refresh() {
    std::optional<std::string> text = selected_text();
    // A press that has selected nothing yet also leaves here; its anchor stays, so the drag can go
    // on.
    if (!selection_ || !text || text->empty() || !anchor_ || !head_) {
        refresh_snapshot();
        return;
    }
    const GridPoint anchor = *anchor_;
    const GridPoint head = *head_;
    const SelectionMode mode = selection_mode_;
    const bool selecting = selecting_;
    refresh_snapshot();
    if (snapshot_.rows == 0 || snapshot_.columns == 0) {
        clear_selection();
        return;
    }
    const auto cap = [this](GridPoint p) {
        return GridPoint{std::min(p.line, snapshot_.rows - 1), std::min(p.column, snapshot_.columns - 1)};
    };
    selection_mode_ = mode;
    selecting_ = selecting;
    anchor_ = cap(anchor);
    head_ = cap(head);
    selection_ = range_between(*anchor_, *head_);
    // Output that changed the selected characters ends the selection.
    if (!selection_ || selected_text() != text) clear_selection();
}

bool TerminalView::on_key_down(const Keystroke& keystroke) {
    const Modifiers& m = keystroke.modifiers;
    const bool copy = m.control && m.shift && keystroke.key == "c";
    const bool paste = m.control && m.shift && keystroke.key == "v";
    if (copy && selection_) {
        std::optional<std::string> text;
        if (session_) text = session_->selection_text(*selection_);
        // Falls back to the text in the snapshot when the session gives none. If that is empty
        // too, the key goes on to the shell like any other.
        if (!text || text->empty()) text = selected_text();
        if (text && !text->empty()) {
            platform_.write_to_clipboard(*text);
            return true;
        }
    }
    // Shift+PageUp and Shift+PageDown page through the scroll-back, as Linux terminals do; on
    // the alternate screen (a full-screen program) there is none and the keys go to it.
    const bool page_key = keystroke.key == "pageup" || keystroke.key == "pagedown";
    if (page_key && m.shift && !m.control && !m.alt && !m.platform && session_ &&
        (snapshot_.mode & mode::ALT_SCREEN) == 0) {
        // One line less than the grid, so a line of the previous page stays in view: 32 lines
        // scroll by 31. The minimum of 2 keeps the step at 1 or more.
        const auto page = static_cast<std::int32_t>(std::max<std::int32_t>(size_.lines, 2) - 1);
        session_->scroll_display(keystroke.key == "pageup" ? page : -page);
        clear_selection();
        refresh_snapshot();
        notify();
        return true;
    }
    if (paste) {
        const std::string text = platform_.read_from_clipboard();
        if (!text.empty()) {
            clear_selection();
            if (session_) {
                session_->paste(text);
                refresh_snapshot();
                notify();
            }
        }
        // Used even with an empty clipboard or no session, so the paste shortcut never reaches the
        // shell as a key.
        return true;
    }
    // A key the session does not take leaves the selection as it is and is reported as unused.
    if (!session_ || !session_->send_keystroke(keystroke)) return false;
    clear_selection();
    refresh_snapshot();
    notify();
    return true;
}

void TerminalView::on_text_input(const std::string& text) {
    if (text.empty()) return;
    // The empty key name and modifiers match none of the shortcuts, so the text goes straight to
    // send_keystroke.
    on_key_down(Keystroke{"", {}, text});
}

} // namespace nubex::terminal
