// The snapshot the view draws from, and the text and word/line ranges of selections.
#include "screen.h"

#include "terminal/core/snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nubex::terminal {
namespace {

using testing::RecordingEmulator;

TEST(Snapshot, CopiesTheVisibleCellsWithoutTheRightHalvesOfWideCharacters) {
    RecordingEmulator t(6, 2);
    // The reset comes after the wide character, so both characters are bold and red, but the link
    // is opened after "a" and closed again before the reset, so it covers only the wide one.
    t.feed("\x1b[1;31ma\x1b]8;;u\x07\u65e5\x1b]8;;\x07\x1b[0m\x1b[?25l");
    const TerminalSnapshot s = take_snapshot(t.emulator);
    EXPECT_EQ(s.rows, 2u);
    EXPECT_EQ(s.columns, 6u);
    // Two rows of six make 12 cells, less the right half at column 2. Blank cells count too.
    EXPECT_EQ(s.cells.size(), 11u);
    const SnapshotCell* a = find_cell(s, 0, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ch, U'a');
    EXPECT_EQ(a->fg, Color::named(1));
    EXPECT_EQ(a->flags, flags::BOLD);
    const SnapshotCell* wide = find_cell(s, 0, 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->flags, flags::BOLD | flags::WIDE_CHAR);
    ASSERT_TRUE(wide->hyperlink);
    EXPECT_EQ(*wide->hyperlink, "u");
    EXPECT_FALSE(find_cell(s, 0, 2));
    // One column for "a" and two for the wide character put the cursor at 3.
    EXPECT_EQ(s.cursor_column, 3u);
    EXPECT_EQ(s.cursor_shape, CursorShape::Hidden);
    EXPECT_EQ(s.mode, mode::DEFAULT & ~mode::SHOW_CURSOR);
}

TEST(Snapshot, ScrolledBackEveryLineMovesDownByTheOffset) {
    RecordingEmulator t(4, 3, 20);
    // Five lines on three rows push "a" and "b" into the history. There is no line break after
    // "e", which would push out "c" as well.
    t.feed("a\r\nb\r\nc\r\nd\r\ne");
    const TerminalSnapshot bottom = take_snapshot(t.emulator);
    t.emulator.scroll_display(2);
    const TerminalSnapshot back = take_snapshot(t.emulator);
    EXPECT_EQ(back.display_offset, 2u);
    EXPECT_EQ(find_cell(back, 0, 0)->ch, U'a');
    EXPECT_EQ(find_cell(back, 2, 0)->ch, U'c');
    // Read after the scroll: the earlier snapshot still holds what was visible when it was taken.
    EXPECT_EQ(find_cell(bottom, 0, 0)->ch, U'c');
    // The cursor line may fall past the last row; cells do not.
    EXPECT_EQ(back.cursor_line, bottom.cursor_line + 2);
    // The cursor sits on row 2, the line of "e", and the offset of 2 moves it to 4, past the last
    // row.
    EXPECT_EQ(back.cursor_line, 4u);
    for (const auto& c : back.cells) EXPECT_LT(c.line, 3u);
}

TEST(SimpleSelection, OrdersTheTwoPointsAndIsEmptyOnOneCell) {
    EXPECT_EQ(simple_selection({2, 5}, {0, 3}), (SelectionRange{0, 3, 2, 5}));
    // On the same line the column decides the order.
    EXPECT_EQ(simple_selection({1, 7}, {1, 2}), (SelectionRange{1, 2, 1, 7}));
    EXPECT_EQ(simple_selection({1, 2}, {1, 2}), std::nullopt);
}

TEST(SelectedText, ReadsTheSnapshotLineByLineWithHiddenCellsAsSpaces) {
    RecordingEmulator t(6, 3);
    // The hidden X takes column 3, so "d" and "e" are at 4 and 5 and the first row is exactly
    // full.
    t.feed("abc\x1b[8mX\x1b[0mde\r\nxyz\r\n123");
    const TerminalSnapshot s = take_snapshot(t.emulator);
    // The end column is included: columns 0 to 4 of the second line give "xyz" and two blanks,
    // which are kept here.
    EXPECT_EQ(selected_text(s, {0, 1, 1, 4}), "bc de\nxyz  ");
    // The points are given backwards, and the middle line contributes all six columns.
    EXPECT_EQ(selected_text(s, {2, 2, 0, 4}), "de\nxyz   \n123");
    // A point outside the 3 by 6 grid still yields one blank, whereas a snapshot without cells
    // yields no text.
    EXPECT_EQ(selected_text(s, {9, 9, 9, 9}), " ");
    EXPECT_EQ(selected_text(TerminalSnapshot{}, {0, 0, 0, 1}), std::nullopt);
}

TEST(EmulatorSelectionText, JoinsWrappedLinesAndDropsTrailingBlanks) {
    RecordingEmulator t(5, 4);
    // With five columns "abcde" wraps into "fg", so the input fills rows 0 to 3 and nothing
    // scrolls away.
    t.feed("abcdefg\r\nx  \r\n\u65e5\u672c");
    EXPECT_EQ(emulator_selection_text(t.emulator, {0, 0, 3, 4}), "abcdefg\nx\n\u65e5\u672c");
    EXPECT_EQ(emulator_selection_text(t.emulator, {0, 3, 1, 1}), "defg");
    // Starting on the right half of a wide character takes the whole character.
    EXPECT_EQ(emulator_selection_text(t.emulator, {3, 1, 3, 2}), "\u65e5\u672c");
}

TEST(ExpandSelection, SelectsWordsBetweenSeparatorsAndWholeWrappedLines) {
    RecordingEmulator t(10, 4);
    // Row 1 ends with "hello_" in columns 4 to 9 and row 2 begins with "world" in columns 0 to 4.
    // Brackets and spaces separate words, the underscore does not.
    t.feed("foo(main)\r\nsay hello_wo" "rld now\r\nnext");
    struct Case {
        GridPoint anchor;
        GridPoint head;
        SelectionMode mode;
        std::optional<SelectionRange> range;
    };
    // Lines and columns count from 0 and ends are inclusive. A separator selects just itself, a
    // backward drag grows to whole words at both ends, and line mode runs to column 9 whatever the
    // text's length.
    const Case cases[] = {
        {{0, 5}, {0, 5}, SelectionMode::Semantic, SelectionRange{0, 4, 0, 7}},
        {{0, 3}, {0, 3}, SelectionMode::Semantic, SelectionRange{0, 3, 0, 3}},
        // A word across the wrap is one word.
        {{2, 1}, {2, 1}, SelectionMode::Semantic, SelectionRange{1, 4, 2, 4}},
        {{1, 5}, {0, 1}, SelectionMode::Semantic, SelectionRange{0, 0, 2, 4}},
        {{2, 1}, {2, 1}, SelectionMode::Lines, SelectionRange{1, 0, 2, 9}},
        {{0, 1}, {3, 0}, SelectionMode::Lines, SelectionRange{0, 0, 3, 9}},
        {{0, 1}, {0, 4}, SelectionMode::Simple, SelectionRange{0, 1, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(expand_emulator_selection(t.emulator, c.anchor, c.head, c.mode), c.range);
    }
    const auto word = expand_emulator_selection(t.emulator, {2, 1}, {2, 1}, SelectionMode::Semantic);
    EXPECT_EQ(emulator_selection_text(t.emulator, *word), "hello_world");
}

TEST(ExpandSelection, WorksInTheHistoryAndRefusesRangesThatLeaveTheView) {
    RecordingEmulator t(10, 2, 20);
    t.feed("one two\r\nthree\r\nfour\r\nfive");
    t.emulator.scroll_display(2);
    // Visible now: "one two", "three".
    EXPECT_EQ(expand_emulator_selection(t.emulator, {0, 5}, {0, 5}, SelectionMode::Semantic),
              (SelectionRange{0, 4, 0, 6}));
    EXPECT_EQ(emulator_selection_text(t.emulator, {1, 0, 1, 9}), "three");

    RecordingEmulator wrapped(4, 2, 20);
    // Eight letters fill both rows, so the line break before "x" scrolls "abcd" out and leaves
    // "efgh" as row 0.
    wrapped.feed("abcdefgh\r\nx");
    // "abcd" went into the history; the word continues above the view.
    EXPECT_EQ(expand_emulator_selection(wrapped.emulator, {0, 1}, {0, 1}, SelectionMode::Semantic),
              std::nullopt);
}

} // namespace
} // namespace nubex::terminal
