/*
 * Keeps the editor's default key bindings in one table and carries out its text edits on an
 * abstract ActionTarget. The deletions share one pattern: an empty selection is first extended to
 * a computed target, then the selection is replaced with nothing, so a deletion with and without a
 * selection takes the same edit path. Cut, copy and paste add a Clipboard to this. Undo and redo
 * move records between two stacks in step with the document's own history and return the selection
 * to restore.
 */
#include "editor/core/actions.h"

#include "editor/core/boundaries.h"

#include <algorithm>
#include <array>

namespace nubex::editor {

namespace {

// The Linux and Windows conventions of text fields: Ctrl with the arrows moves and deletes by
// word, Home and End go to the line's ends, Ctrl+Home and Ctrl+End to the document's. Alt with
// the arrows still moves by word. An action may have several rows; the settings page and the
// keymap both read this one table.
constexpr auto ACTIONS = std::to_array<EditorActionSpec>({
    {"editor::Enter", "enter", "Confirm", ""},
    {"editor::Tab", "tab", "Next Field", ""},
    {"editor::Backspace", "backspace", "Delete Backward", ""},
    {"editor::BackspaceWord", "cmd-backspace", "Delete Word Backward", ""},
    {"editor::BackspaceWord", "alt-backspace", "Delete Word Backward", ""},
    {"editor::BackspaceAll", "shift-cmd-backspace", "Delete to Start of Line", ""},
    {"editor::Delete", "delete", "Delete Forward", ""},
    {"editor::DeleteWord", "cmd-delete", "Delete Word Forward", ""},
    {"editor::Up", "up", "Move Up", ""},
    {"editor::Down", "down", "Move Down", ""},
    {"editor::Left", "left", "Move Left", ""},
    {"editor::AltLeft", "cmd-left", "Move Word Left", ""},
    {"editor::AltLeft", "alt-left", "Move Word Left", ""},
    {"editor::CmdLeft", "home", "Move to Line Start", ""},
    {"editor::Right", "right", "Move Right", ""},
    {"editor::AltRight", "cmd-right", "Move Word Right", ""},
    {"editor::AltRight", "alt-right", "Move Word Right", ""},
    {"editor::CmdRight", "end", "Move to Line End", ""},
    {"editor::CmdUp", "cmd-up", "Move to Document Start", ""},
    {"editor::CmdDown", "cmd-down", "Move to Document End", ""},
    {"editor::SelectUp", "shift-up", "Select Up", ""},
    {"editor::SelectDown", "shift-down", "Select Down", ""},
    {"editor::SelectCmdLeft", "shift-home", "Select to Line Start", ""},
    {"editor::SelectCmdRight", "shift-end", "Select to Line End", ""},
    {"editor::SelectCmdUp", "shift-cmd-home", "Select to Document Start", ""},
    {"editor::SelectCmdUp", "shift-cmd-up", "Select to Document Start", ""},
    {"editor::SelectCmdDown", "shift-cmd-end", "Select to Document End", ""},
    {"editor::SelectCmdDown", "shift-cmd-down", "Select to Document End", ""},
    {"editor::PageUp", "pageup", "Page Up", ""},
    {"editor::PageDown", "pagedown", "Page Down", ""},
    {"editor::SelectPageUp", "shift-pageup", "Select Page Up", ""},
    {"editor::SelectPageDown", "shift-pagedown", "Select Page Down", ""},
    {"editor::SelectLeft", "shift-left", "Select Left", ""},
    {"editor::SelectWordLeft", "shift-cmd-left", "Select Word Left", ""},
    {"editor::SelectWordLeft", "shift-alt-left", "Select Word Left", ""},
    {"editor::SelectRight", "shift-right", "Select Right", ""},
    {"editor::SelectWordRight", "shift-cmd-right", "Select Word Right", ""},
    {"editor::SelectWordRight", "shift-alt-right", "Select Word Right", ""},
    {"editor::SelectAll", "cmd-a", "Select All", ""},
    {"editor::Paste", "cmd-v", "Paste", ""},
    {"editor::Copy", "cmd-c", "Copy", ""},
    {"editor::Cut", "cmd-x", "Cut", ""},
    {"editor::Undo", "cmd-z", "Undo", ""},
    {"editor::Redo", "cmd-shift-z", "Redo", ""},
    {"editor::Redo", "cmd-y", "Redo", ""},
    {"editor::Save", "cmd-s", "Save", ""},
    {"editor::Find", "cmd-f", "Find", ""},
    {"editor::CloseFind", "escape", "Close Find", "Editor"},
    {"editor::Home", "cmd-home", "Home", ""},
    {"editor::End", "cmd-end", "End", ""},
    {"editor::ShowCharacterPalette", "ctrl-cmd-space", "Character Palette", ""},
    {"editor::Quit", "cmd-q", "Quit", ""},
});

// The ends are ordered, so equal ends mean a bare caret. A selection of removed rows does not
// count here.
bool selection_empty(const ActionTarget& editor) {
    const auto [start, end] = editor.selection();
    return start == end;
}

} // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const EditorActionSpec> editor_actions() { return ACTIONS; }

// Row order matters for actions with several bindings: "editor::Redo" yields the "cmd-shift-z" row
// because it stands before "cmd-y". The pointer refers into the static table and must not be
// freed.
const EditorActionSpec* find_editor_action(std::string_view name) {
    const auto it = std::find_if(ACTIONS.begin(), ACTIONS.end(),
                                 [&](const EditorActionSpec& a) { return a.name == name; });
    return it == ACTIONS.end() ? nullptr : &*it;
}

// On an empty line only one grapheme is taken, so just the line break goes. In "ab\n\ncd" with the
// head at 3 the result is 2; a word move from there would return 0 and delete "ab" as well.
std::uint64_t delete_word_backward_target(const Rope& text, std::uint64_t head) {
    const std::uint64_t line = text.char_to_line(head);
    const std::uint64_t start = text.line_to_char(line);
    // At the start of a non-empty line the word move reaches back across the break.
    if (head != start || text.line_len_chars(line) > 0) return previous_word_start(text, head);
    return previous_grapheme_boundary(text, head);
}

// In "ab\ncd" a head at 5 gives 3, the line's start. A head already at 3 gives 3 again, so the
// caller deletes nothing. Only an empty line steps back further, which joins it to the line above.
std::uint64_t delete_to_line_start_target(const Rope& text, std::uint64_t head) {
    const std::uint64_t line = text.char_to_line(head);
    const std::uint64_t start = text.line_to_char(line);
    if (head != start) return start;
    if (text.line_len_chars(line) > 0) return head;
    return previous_grapheme_boundary(text, head);
}

// On an empty line only the break is taken: in "ab\n\ncd" a head at 3 gives 4, while the word move
// would run on to 6 and take "cd" too.
std::uint64_t delete_word_forward_target(const Rope& text, std::uint64_t head) {
    const std::uint64_t line = text.char_to_line(head);
    // At the end of a non-empty line the word move reaches on across the break.
    if (head != text.line_end_char(line) || text.line_len_chars(line) > 0) return next_word_end(text, head);
    return next_grapheme_boundary(text, head);
}

// Like the other editing handlers, it drops the goal column first, before the edit can move the
// caret.
void action_enter(ActionTarget& editor) {
    editor.clear_goal_column();
    editor.replace_selection("\n");
}

// Inserts four spaces rather than a tab character. A selection is replaced by them, not indented.
void action_tab(ActionTarget& editor) {
    editor.clear_goal_column();
    editor.replace_selection("    ");
}

void action_backspace(ActionTarget& editor) {
    editor.clear_goal_column();
    // The move has a side effect and runs only when the first two tests hold. If it reports the
    // move as not handled, control falls through to an ordinary deletion.
    if (selection_empty(editor) && editor.caret_on_removed_row() && editor.move_horizontally_in_rows(-1))
        return;  // on a removed line Backspace only moves the caret
    // A whole grapheme goes at once, so a letter and its combining accent are deleted together. At
    // offset 0 the target is 0 and the range stays empty.
    if (selection_empty(editor))
        editor.extend_selection_to(previous_grapheme_boundary(editor.text(), editor.head()));
    editor.replace_selection("");
}

// At the document's end the boundary equals the head, so the range stays empty. Unlike Backspace,
// this has no special case for removed rows.
void action_delete(ActionTarget& editor) {
    editor.clear_goal_column();
    if (selection_empty(editor))
        editor.extend_selection_to(next_grapheme_boundary(editor.text(), editor.head()));
    editor.replace_selection("");
}

// With a selection the word target is not computed; only the selected text goes.
void action_backspace_word(ActionTarget& editor) {
    editor.clear_goal_column();
    if (selection_empty(editor))
        editor.extend_selection_to(delete_word_backward_target(editor.text(), editor.head()));
    editor.replace_selection("");
}

// At the start of a non-empty line the target is the head itself, so the replacement below covers
// an empty range.
void action_backspace_all(ActionTarget& editor) {
    editor.clear_goal_column();
    if (selection_empty(editor))
        editor.extend_selection_to(delete_to_line_start_target(editor.text(), editor.head()));
    editor.replace_selection("");
}

// Stops at the word's end and leaves the blank after it: in "foo bar" from 0 it deletes "foo", and
// a second call deletes " bar".
void action_delete_word(ActionTarget& editor) {
    editor.clear_goal_column();
    if (selection_empty(editor))
        editor.extend_selection_to(delete_word_forward_target(editor.text(), editor.head()));
    editor.replace_selection("");
}

void action_cut(ActionTarget& editor, Clipboard& clipboard) {
    editor.clear_goal_column();
    const auto [start, end] = editor.selection();
    if (start == end) return;  // a row selection alone is not cut
    const std::uint64_t line = editor.text().char_to_line(editor.head());
    // Must come before the replacement, which removes the text being sliced. The clipboard is
    // therefore filled even if the editor refuses the edit.
    clipboard.write_text(editor.text().slice_chars(start, end));
    editor.replace_selection("");
    editor.drop_line_layouts_from(line);
}

// Goes through selected_text, so it also copies a row selection, which cut ignores. With no
// selected text the clipboard keeps its content.
void action_copy(const ActionTarget& editor, Clipboard& clipboard) {
    if (auto text = editor.selected_text()) clipboard.write_text(*text);
}

void action_paste(ActionTarget& editor, Clipboard& clipboard) {
    editor.clear_goal_column();
    const auto text = clipboard.read_text();
    // Without text the selection stays as it is; only the goal column has been cleared.
    if (!text) return;
    const std::uint64_t line = editor.text().char_to_line(editor.head());
    editor.replace_selection(*text);
    editor.drop_line_layouts_from(line);
}

// With undo holding A, B and redo empty, success moves B to redo and returns B.before; a following
// redo_step moves B back and returns B.after. The stacks must change only together with the
// document, or later records would describe the wrong edit.
std::optional<std::pair<std::uint64_t, std::uint64_t>> undo_step(EditHistory& history, Document& document) {
    if (history.undo.empty()) return std::nullopt;
    // Copied out, because the pop destroys the element.
    EditRecord record = history.undo.back();
    history.undo.pop_back();
    if (!document.undo()) {
        // The document had nothing to undo, so the record returns to the top and both stacks are
        // as before.
        history.undo.push_back(record);
        return std::nullopt;
    }
    history.redo.push_back(record);
    return record.before;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> redo_step(EditHistory& history, Document& document) {
    if (history.redo.empty()) return std::nullopt;
    EditRecord record = history.redo.back();
    history.redo.pop_back();
    if (!document.redo()) {
        history.redo.push_back(record);
        return std::nullopt;
    }
    // Back on the undo stack, so the same edit can be undone again.
    history.undo.push_back(record);
    return record.after;
}

} // namespace nubex::editor
