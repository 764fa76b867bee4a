#pragma once

#include "editor/core/document.h"
#include "editor/core/rope.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::editor {

// One keyboard action of the editor with its default binding. `keystroke` is in the framework's
// syntax ("cmd" is the platform modifier); `context` is the key context the binding is limited
// to, empty for none; `title` names the binding in the table of reserved editor shortcuts.
struct EditorActionSpec {
    std::string_view name;
    std::string_view keystroke;
    std::string_view title;
    std::string_view context;
};

// The default bindings of the editor actions in registration order, one row per binding (an
// action may have two keystrokes). Every action but "editor::Quit" has an editor handler; Quit
// is handled by the application.
std::span<const EditorActionSpec> editor_actions();
// The first row of the action `name`, or null.
const EditorActionSpec* find_editor_action(std::string_view name);

// The system clipboard as the editor sees it; the view implements it over the platform's.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The text of the clipboard's item, or nothing when it is empty or holds no text.
    virtual std::optional<std::string> read_text() = 0;
    virtual void write_text(std::string_view text) = 0;
};

// What the editing handlers need of the editor. The view's editor implements it; replacing the
// selection goes through the editor's own edit path (read-only refusal, undo record, diff
// recompute, autoscroll).
class ActionTarget {
public:
    virtual ~ActionTarget() = default;
    virtual const Rope& text() const = 0;
    virtual std::uint64_t head() const = 0;
    // The document selection as (start, end), start <= end.
    virtual std::pair<std::uint64_t, std::uint64_t> selection() const = 0;
    virtual void clear_goal_column() = 0;
    virtual void extend_selection_to(std::uint64_t offset) = 0;
    virtual void replace_selection(std::string_view text) = 0;
    // True when the caret's display row shows a removed line.
    virtual bool caret_on_removed_row() const = 0;
    // Moves the caret within removed-line rows; true when it handled the move.
    virtual bool move_horizontally_in_rows(int delta) = 0;
    // The selected text, document or row selection.
    virtual std::optional<std::string> selected_text() const = 0;
    // Drops cached line layouts of `line` and later lines.
    virtual void drop_line_layouts_from(std::uint64_t line) = 0;
};

// Where the deletions extend an empty selection to.
std::uint64_t delete_word_backward_target(const Rope& text, std::uint64_t head);
std::uint64_t delete_to_line_start_target(const Rope& text, std::uint64_t head);
std::uint64_t delete_word_forward_target(const Rope& text, std::uint64_t head);

void action_enter(ActionTarget& editor);
void action_tab(ActionTarget& editor);
void action_backspace(ActionTarget& editor);
void action_delete(ActionTarget& editor);
void action_backspace_word(ActionTarget& editor);
void action_backspace_all(ActionTarget& editor);
void action_delete_word(ActionTarget& editor);
void action_cut(ActionTarget& editor, Clipboard& clipboard);
void action_copy(const ActionTarget& editor, Clipboard& clipboard);
void action_paste(ActionTarget& editor, Clipboard& clipboard);

// The editor's undo records, one per edit group of the document: the selection before the
// group's first edit and after its last.
struct EditRecord {
    std::pair<std::uint64_t, std::uint64_t> before;
    std::pair<std::uint64_t, std::uint64_t> after;
    std::uint64_t group = 0;  // the document's number of the group
    // The editor's edit revision before the group's first edit and after its last.
    std::uint64_t revision_before = 0;
    std::uint64_t revision_after = 0;
};

struct EditHistory {
    std::vector<EditRecord> undo;
    std::vector<EditRecord> redo;
};

// Undo: takes the newest record and undoes the document's last change. The result is the
// selection to set (the range before the edit) when the document changed; otherwise the record
// goes back and nothing changes. Redo mirrors it with the range after the edit.
std::optional<std::pair<std::uint64_t, std::uint64_t>> undo_step(EditHistory& history, Document& document);
std::optional<std::pair<std::uint64_t, std::uint64_t>> redo_step(EditHistory& history, Document& document);

} // namespace nubex::editor
