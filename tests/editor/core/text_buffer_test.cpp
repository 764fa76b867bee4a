/*
 * Checks the edit history of TextBuffer: which edits share an undo group, what undo and redo
 * restore, and how the count of bidirectional controls follows the text. Each edit replaces a
 * character range and is given its time as an argument, so the tests set the pauses without
 * waiting. Undo takes back a whole group at once, which lets the tests read the grouping from the
 * texts it leaves.
 */
#include "editor/core/text_buffer.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

using namespace std::chrono_literals;

// One call of edit: the characters from start up to end are replaced by text. An equal start and
// end inserts, and an empty text deletes.
struct Step {
    std::chrono::milliseconds at;  // fake clock reading
    std::uint64_t start, end;
    std::string text;
    bool join = false;
};

TEST(TextBuffer, EditsCloserThan300msThatGoOnFromTheCaretJoinTheNewestGroup) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
        // In these cases a group's number is the index of its first edit, so numbers can skip:
        // after three joined edits the next group is 3.
        std::vector<std::uint64_t> groups;  // the group number each step lands in
        std::vector<std::string> after_undos;  // text after each undo, newest first
    };
    // The pause is measured from the previous edit and must be below 300 ms: 299 joins and 300
    // does not, while 598 joins because it comes 299 after the last. The edit must also touch the
    // caret: after "abc" it is at 3, so replacing 1 to 3 goes on, but after "g" it is at 7, so
    // deleting 0 to 1 does not. A step with join set ignores the pause.
    const std::vector<Case> cases = {
        {"typing burst",
         {{0ms, 0, 0, "a"}, {100ms, 1, 1, "b"}, {250ms, 2, 2, "c"}},
         {0, 0, 0},
         {""}},
        {"pause starts a group",
         {{0ms, 0, 0, "a"}, {300ms, 1, 1, "b"}, {400ms, 2, 2, "c"}},
         {0, 1, 1},
         {"a", ""}},
        {"the window slides with each edit",
         {{0ms, 0, 0, "a"}, {299ms, 1, 1, "b"}, {598ms, 2, 2, "c"}, {1000ms, 0, 1, ""}},
         {0, 0, 0, 3},
         {"abc", ""}},
        {"backspace and forward delete go on from the caret",
         {{0ms, 0, 0, "abc"}, {100ms, 2, 3, ""}, {200ms, 2, 2, "x"}, {250ms, 2, 3, ""}},
         {0, 0, 0, 0},
         {""}},
        {"a replaced selection that ends at the caret goes on",
         {{0ms, 0, 0, "abc"}, {100ms, 1, 3, "z"}},
         {0, 0},
         {""}},
        {"an edit where the caret jumped starts a group however soon",
         {{0ms, 0, 0, "one two"}, {1000ms, 3, 3, "!"}, {1100ms, 0, 0, "#"}, {1150ms, 1, 1, "#"}},
         {0, 1, 2, 2},
         {"one! two", "one two", ""}},
        {"a deletion away from the caret starts a group",
         {{0ms, 0, 0, "abcdef"}, {1000ms, 6, 6, "g"}, {1100ms, 0, 1, ""}},
         {0, 1, 2},
         {"abcdefg", "abcdef", ""}},
        {"a joined step enters the newest group after any pause",
         {{0ms, 0, 0, "a"}, {5000ms, 0, 1, "b", true}, {9000ms, 1, 1, "c", true}},
         {0, 0, 0},
         {""}},
    };
    for (const auto& c : cases) {
        TextBuffer buffer;
        const Clock::time_point t0{};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& s = c.steps[i];
            const auto group = buffer.edit(s.start, s.end, s.text, t0 + s.at, s.join);
            ASSERT_TRUE(group.has_value()) << c.name;
            EXPECT_EQ(*group, c.groups[i]) << c.name << " step " << i;
        }
        for (const auto& expected : c.after_undos) {
            ASSERT_TRUE(buffer.undo()) << c.name;
            EXPECT_EQ(buffer.rope().to_string(), expected) << c.name;
        }
        // The listed texts must use up the whole history, so an extra group would show as an undo
        // that still succeeds.
        EXPECT_FALSE(buffer.undo()) << c.name;
    }
}

TEST(TextBuffer, UndoAndRedoRestoreTheTextExactly) {
    TextBuffer buffer("hello\r\nw\u00f6rld \U0001F600");
    const std::string original = buffer.rope().to_string();
    const Clock::time_point t0{};
    ASSERT_TRUE(buffer.edit(5, 7, " ", t0).has_value());         // replace CR LF
    ASSERT_TRUE(buffer.edit(0, 0, "\u00e9", t0 + 1s).has_value());
    // The emoji is at 13: replacing CR LF by one space moved it back to 12 and the inserted é
    // moved it on by one. The one-second pauses keep the three edits in separate groups.
    ASSERT_TRUE(buffer.edit(13, 14, "", t0 + 2s).has_value());  // delete the emoji
    const std::string edited = buffer.rope().to_string();
    EXPECT_EQ(edited, "\u00e9hello w\u00f6rld ");
    while (buffer.undo()) {}
    EXPECT_EQ(buffer.rope().to_string(), original);
    while (buffer.redo()) {}
    EXPECT_EQ(buffer.rope().to_string(), edited);
    EXPECT_FALSE(buffer.redo());
}

TEST(TextBuffer, ANewEditClearsRedoAndABadRangeChangesNothing) {
    TextBuffer buffer("abc");
    const Clock::time_point t0{};
    ASSERT_TRUE(buffer.edit(0, 1, "", t0).has_value());
    ASSERT_TRUE(buffer.undo());
    ASSERT_TRUE(buffer.can_redo());
    // The undo brought back "abc", so position 3 is its end. The undone deletion can no longer be
    // redone once this edit is made.
    ASSERT_TRUE(buffer.edit(3, 3, "d", t0 + 1s).has_value());
    EXPECT_FALSE(buffer.can_redo());

    const auto reversed = buffer.edit(2, 1, "x", t0 + 2s);
    ASSERT_FALSE(reversed.has_value());
    const auto past_end = buffer.edit(1, 9, "x", t0 + 2s);
    ASSERT_FALSE(past_end.has_value());
    EXPECT_EQ(buffer.rope().to_string(), "abcd");
    // Only the insertion of "d" counts: the first edit was undone, and the two refused ones left
    // no entry.
    EXPECT_EQ(buffer.undo_depth(), 1u);
}

TEST(TextBuffer, CountsItsBidirectionalControlsThroughEditsUndoAndRedo) {
    const auto t0 = Clock::time_point{};
    TextBuffer buffer("parse(\xE2\x80\xAEtxt.exe\xE2\x80\xAC)\n");
    EXPECT_EQ(buffer.bidi_controls(), 2u);
    // Typing an isolate, then removing a range that holds both earlier controls.
    ASSERT_TRUE(buffer.edit(0, 0, "\xE2\x81\xA6", t0).has_value());
    EXPECT_EQ(buffer.bidi_controls(), 3u);
    // The isolate moved the earlier controls to 7 and 15, so the range up to 16 holds both and
    // leaves 3 - 2 = 1.
    ASSERT_TRUE(buffer.edit(7, 16, "", t0 + 1s).has_value());
    EXPECT_EQ(buffer.rope().to_string(), "\xE2\x81\xA6parse()\n");
    EXPECT_EQ(buffer.bidi_controls(), 1u);
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.bidi_controls(), 3u);
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.bidi_controls(), 2u);
    ASSERT_TRUE(buffer.redo());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(buffer.bidi_controls(), 1u);
}

} // namespace
} // namespace nubex::editor
