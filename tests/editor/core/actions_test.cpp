#include "editor/core/actions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace nubex::editor {
namespace {

// An editor reduced to a document, a selection (anchor, head) and the row facts the handlers ask.
class FakeEditor : public ActionTarget {
public:
    // Starts with anchor and head on the caret, which is an empty selection. Without a language
    // the document does no highlighting.
    explicit FakeEditor(std::string text, std::uint64_t caret) : doc_(text, std::nullopt), anchor_(caret), head_(caret) {}

    const Rope& text() const override { return doc_.rope(); }
    std::uint64_t head() const override { return head_; }
    // The head may lie before the anchor after a backward selection; handlers get the pair in
    // ascending order.
    std::pair<std::uint64_t, std::uint64_t> selection() const override {
        return {std::min(anchor_, head_), std::max(anchor_, head_)};
    }
    void clear_goal_column() override { goal_cleared = true; }
    void extend_selection_to(std::uint64_t offset) override { head_ = offset; }
    void replace_selection(std::string_view text) override {
        // Read before anchor_ and head_ change, because both ends come from them.
        const auto [start, end] = selection();
        ASSERT_TRUE(doc_.edit(start, end, text).has_value());
        // The caret lands behind the inserted text. A Rope does the counting because offsets are
        // characters: a pasted "é" moves the caret by 1, not by its 2 bytes.
        anchor_ = head_ = start + Rope(text).len_chars();
        ++edits;
    }
    bool caret_on_removed_row() const override { return on_removed_row; }
    bool move_horizontally_in_rows(int delta) override {
        row_moves += delta;
        return true;
    }
    std::optional<std::string> selected_text() const override {
        // Row text takes precedence over the document selection, so a test can have something to
        // copy while selection() is empty, and must reset row_text to get back to the document's
        // own text.
        if (row_text) return row_text;
        const auto [start, end] = selection();
        if (start == end) return std::nullopt;
        return text().slice_chars(start, end);
    }
    void drop_line_layouts_from(std::uint64_t line) override { dropped_from = line; }

    // Takes the ends in the given order, so a test can also set a backward selection.
    void select(std::uint64_t anchor, std::uint64_t head) {
        anchor_ = anchor;
        head_ = head;
    }
    std::string str() const { return text().to_string(); }

    bool goal_cleared = false;
    bool on_removed_row = false;
    int row_moves = 0;
    int edits = 0;
    std::optional<std::string> row_text;
    std::optional<std::uint64_t> dropped_from;

private:
    Document doc_;
    std::uint64_t anchor_, head_;
};

// No content stands for an empty clipboard, which differs from one holding an empty string.
class FakeClipboard : public Clipboard {
public:
    std::optional<std::string> read_text() override { return content; }
    void write_text(std::string_view text) override { content = std::string(text); }
    std::optional<std::string> content;
};

// The table has one row per key binding, so an action with two keys appears twice under the same
// name.
TEST(EditorActions, EveryActionIsBoundOnceOrTwiceWithDistinctKeysAndOnlyEscapeIsScoped) {
    const auto actions = editor_actions();
    EXPECT_EQ(actions.front().name, "editor::Enter");
    EXPECT_EQ(actions.back().name, "editor::Quit");
    std::map<std::string_view, int> rows_of;
    std::set<std::string_view> keys;
    for (const auto& a : actions) {
        ++rows_of[a.name];
        // insert() reports false for a keystroke seen before, which catches two rows bound to the
        // same key.
        EXPECT_TRUE(keys.insert(a.keystroke).second) << a.keystroke;
        // Both sides are booleans: the context must be empty for other actions and must be filled
        // for editor::CloseFind.
        EXPECT_EQ(a.context.empty(), a.name != "editor::CloseFind") << a.name;
        // Rows of one action share its title.
        EXPECT_EQ(find_editor_action(a.name)->title, a.title);
    }
    // Counts distinct action names, not rows. A new action has to raise this number; a second key
    // for an existing one does not.
    EXPECT_EQ(rows_of.size(), 44u);
    const auto* redo = find_editor_action("editor::Redo");
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->keystroke, "cmd-shift-z");
    EXPECT_EQ(find_editor_action("editor::Nope"), nullptr);
}

TEST(EditorActions, DeletionsRemoveWhatTheCaretPointsAt) {
    enum class A { Backspace, Delete, Word, WordForward, All, Enter, Tab };
    struct Case {
        std::string name;
        std::string text;
        std::uint64_t caret;
        A action;
        std::string after;
    };
    // The caret is a character offset. In "foo bar\nbaz" offset 8 is the start of "baz"; a word
    // deletion back from there removes offsets 4 to 8, "bar" and the break, and leaves "foo baz".
    // The accent case starts at 3 because "e" and its combining mark are two characters that go
    // together.
    const std::vector<Case> cases = {
        {"backspace at 0 deletes nothing", "abc", 0, A::Backspace, "abc"},
        {"backspace over CR LF removes both", "a\r\nb", 3, A::Backspace, "ab"},
        {"backspace over an accented letter removes the cluster", "xe\u0301", 3, A::Backspace, "x"},
        {"delete over an emoji removes it whole", "\U0001F44D\U0001F3FDz", 0, A::Delete, "z"},
        {"delete at the end deletes nothing", "ab", 2, A::Delete, "ab"},
        {"word backward joins the line with the last word", "foo bar\nbaz", 8, A::Word, "foo baz"},
        {"word backward inside a word", "foo barbaz", 7, A::Word, "foo baz"},
        {"word backward on an empty line takes only the break", "foo\n\nx", 4, A::Word, "foo\nx"},
        {"to line start at column 0 of a non-empty line does nothing", "ab\ncd", 3, A::All, "ab\ncd"},
        {"to line start at column 0 of an empty line joins it", "ab\n\ncd", 3, A::All, "ab\ncd"},
        {"to line start mid-line", "ab\ncdef", 5, A::All, "ab\nef"},
        {"word forward inside a word", "foo barbaz qux", 5, A::WordForward, "foo b qux"},
        {"word forward at a line end joins the next word", "foo\nbar baz", 3, A::WordForward, "foo baz"},
        {"word forward at the end of an empty line takes only the break", "a\n\nb", 2, A::WordForward, "a\nb"},
        {"enter inserts a bare line feed", "  ab", 4, A::Enter, "  ab\n"},
        {"tab inserts four spaces", "ab", 1, A::Tab, "a    b"},
    };
    for (const auto& c : cases) {
        // A new editor for each case, so that goal_cleared and the text carry nothing over.
        FakeEditor e(c.text, c.caret);
        switch (c.action) {
        case A::Backspace: action_backspace(e); break;
        case A::Delete: action_delete(e); break;
        case A::Word: action_backspace_word(e); break;
        case A::WordForward: action_delete_word(e); break;
        case A::All: action_backspace_all(e); break;
        case A::Enter: action_enter(e); break;
        case A::Tab: action_tab(e); break;
        }
        EXPECT_EQ(e.str(), c.after) << c.name;
        // Expected also where nothing is deleted, such as Backspace at 0: the remembered column is
        // cleared by the key press, not by a change of text.
        EXPECT_TRUE(e.goal_cleared) << c.name;
    }
}

TEST(EditorActions, BackspaceOnARemovedRowOnlyMovesTheCaret) {
    FakeEditor e("abc", 2);
    // Marks the caret as standing on a removed row, where Backspace must step back one position in
    // the row and leave the document alone.
    e.on_removed_row = true;
    action_backspace(e);
    EXPECT_EQ(e.row_moves, -1);
    EXPECT_EQ(e.edits, 0);
    EXPECT_EQ(e.str(), "abc");
}

TEST(EditorActions, ClipboardCommands) {
    FakeClipboard clipboard;
    FakeEditor e("one\ntwo", 4);

    // Cut with only a row selection does nothing; Copy of it puts the row text on the clipboard.
    e.row_text = "removed line";
    action_cut(e, clipboard);
    EXPECT_FALSE(clipboard.content);
    action_copy(e, clipboard);
    EXPECT_EQ(clipboard.content, "removed line");
    // selected_text() would otherwise go on returning the row text instead of the document's
    // selection.
    e.row_text.reset();

    // Paste with an empty clipboard leaves the selection as it was.
    FakeClipboard empty;
    e.select(4, 6);
    action_paste(e, empty);
    EXPECT_EQ(e.selection(), (std::pair<std::uint64_t, std::uint64_t>{4, 6}));
    EXPECT_EQ(e.edits, 0);

    action_cut(e, clipboard);
    EXPECT_EQ(clipboard.content, "tw");
    EXPECT_EQ(e.str(), "one\no");
    EXPECT_EQ(e.dropped_from, 1u);

    clipboard.content = "A\r\nB";
    e.select(0, 0);
    action_paste(e, clipboard);
    EXPECT_EQ(e.str(), "A\r\nBone\no");  // line breaks are pasted unchanged
    EXPECT_EQ(e.dropped_from, 0u);
}

TEST(EditorActions, UndoAndRedoStepsRestoreTextAndSelection) {
    Document doc("abc", std::nullopt);
    EditHistory history;
    EXPECT_FALSE(undo_step(history, doc));  // nothing to undo

    ASSERT_TRUE(doc.edit(1, 2, "XY").has_value());
    // doc.edit() knows nothing of the history, so the record is pushed by hand: the selection
    // before the edit, then the one after it. The caret ends at 3, which is offset 1 plus the two
    // characters of "XY".
    history.undo.push_back({{1, 2}, {3, 3}});
    const auto before = undo_step(history, doc);
    EXPECT_EQ(before, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    EXPECT_EQ(doc.rope().to_string(), "abc");
    const auto after = redo_step(history, doc);
    EXPECT_EQ(after, (std::pair<std::uint64_t, std::uint64_t>{3, 3}));
    EXPECT_EQ(doc.rope().to_string(), "aXYc");

    // A record whose document change is gone goes back untouched.
    Document fresh("abc", std::nullopt);
    // The redo above put the record back on the undo list. The new document has no change to take
    // back, so the step returns nothing and the record must still be there afterwards.
    EXPECT_FALSE(undo_step(history, fresh));
    EXPECT_EQ(history.undo.size(), 1u);
}

TEST(EditorActions, DeletionTargets) {
    // "foo" takes 0 to 2, "bar" 4 to 6, the two breaks 7 and 8, "baz" 9 to 11. Offset 8 is
    // therefore the empty line and 9 is column 0 of a line with text, where deletion to the line
    // start has nothing to remove.
    const Rope text("foo bar\n\nbaz");
    EXPECT_EQ(delete_word_backward_target(text, 8), 7u);   // empty line: only the break
    EXPECT_EQ(delete_word_backward_target(text, 9), 4u);   // start of "baz": back to "bar"
    EXPECT_EQ(delete_word_backward_target(text, 12), 9u);
    EXPECT_EQ(delete_to_line_start_target(text, 5), 0u);
    EXPECT_EQ(delete_to_line_start_target(text, 8), 7u);
    EXPECT_EQ(delete_to_line_start_target(text, 9), 9u);
    EXPECT_EQ(delete_to_line_start_target(text, 0), 0u);
}

} // namespace
} // namespace nubex::editor
