#pragma once

// The todo of an interactive rebase before it starts: one row per commit the Git page offers,
// each with an action (pick, squash, fixup, drop), in the order they are replayed. Rows move one
// step at a time, by their buttons or in move mode (space, then up and down). Starting checks
// the todo and hands it to the Git page; the editor never runs Git itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/model.h"
#include "git/interactive_rebase.h"

namespace nubex::workspace::interactive_rebase_todo_view {

enum class InteractiveRebaseActionOption : std::uint8_t { Pick = 0, Squash = 1, Fixup = 2, Drop = 3 };

// "pick", "squash", "fixup" or "drop".
const char* action_title(InteractiveRebaseActionOption option);

struct InteractiveRebaseTodoRow {
    std::string commit_id;
    std::string short_id;
    std::string summary;
    InteractiveRebaseActionOption action = InteractiveRebaseActionOption::Pick;
};

// The start callback answers nothing on success, or the message to show.
using SubmitCallback = std::function<std::optional<std::string>(const git::InteractiveRebaseMode&,
                                                               const std::vector<git::RebaseTodoEntry>&)>;
using CancelCallback = std::function<void()>;

class InteractiveRebaseTodoView final : public fw::Model {
    Q_OBJECT
public:
    InteractiveRebaseTodoView(git::InteractiveRebaseMode mode, const std::vector<git::RebaseCommit>& commits,
                              SubmitCallback on_submit, CancelCallback on_cancel, QObject* parent = nullptr);

    const std::vector<InteractiveRebaseTodoRow>& rows() const { return rows_; }
    const git::InteractiveRebaseMode& mode() const { return mode_; }
    std::optional<std::size_t> moving_row() const { return moving_row_; }
    std::optional<std::size_t> selected_row() const { return selected_row_; }
    const std::optional<std::string>& error_message() const { return error_message_; }
    // The message the view shows: the held one, else what validation finds.
    std::optional<std::string> shown_message() const;
    // "Target: main", "Edit commits since main" or "Target: HEAD~3".
    std::string target_text() const;

    // A row's action select chose `option`.
    void set_row_action(std::size_t row, InteractiveRebaseActionOption option);
    // The keys p, s, f and d: the selected row's action.
    void set_selected_action(InteractiveRebaseActionOption option);
    void move_row_up(std::size_t row);
    std::size_t move_row_down(std::size_t row);
    void toggle_move_mode();
    void leave_move_mode();
    // The list's selection moved by the up or down key (wrapping); in move mode the moving row
    // follows one step and the selection stays on it.
    void on_list_select(std::size_t row);
    // A click selects a row without moving any.
    void click_row(std::size_t row);
    // The list's cancel (Escape) clears its selection.
    void clear_selection();

    std::optional<std::string> validate() const;
    void submit();
    void cancel();
    // Why the rebase the view started failed later: shown as a refusal of the start is, and the
    // view stays open.
    void show_message(std::string message);

private:
    void swap_rows(std::size_t a, std::size_t b);

    git::InteractiveRebaseMode mode_;
    std::vector<InteractiveRebaseTodoRow> rows_;
    std::optional<std::size_t> moving_row_;
    std::optional<std::size_t> last_selected_row_;
    std::optional<std::size_t> selected_row_;
    std::optional<std::string> error_message_;
    SubmitCallback on_submit_;
    CancelCallback on_cancel_;
};

} // namespace nubex::workspace::interactive_rebase_todo_view
