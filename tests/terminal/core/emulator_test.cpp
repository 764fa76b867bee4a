/*
 * Feeds text and escape sequences to an emulator and compares the screen, cursor, modes, history
 * and replies that result. Screen lines count from 0, and the history lies above them at negative
 * numbers, -1 being the newest. The reflow tests read the text back as whole lines through
 * text_lines, so they can compare it whatever the width. Where a test feeds the same emulator
 * several times, the steps build on one another and their order matters.
 */
#include "screen.h"

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nubex::terminal {
namespace {

using testing::RecordingEmulator;
using testing::screen;

using Lines = std::vector<std::string>;

struct EditCase {
    std::string_view name;
    std::string_view input;
    Lines screen;
    int cursor_line;
    int cursor_column;
};

// A full last column leaves the cursor on it with the wrap pending, so after ten digits a CR LF
// reaches the next line without a blank one between. Moves stop at the edges: in the case with x,
// y, z and w, going 5 right from column 5 stops at 9, and 9 back from there lands on 0. Tabs stop
// there too: two from column 0 end at column 9, not 16.
TEST(Emulator, AppliesTheEditingSequencesShellsAndPagersUse) {
    // A 10 x 4 screen.
    const EditCase cases[] = {
        {"text and newlines", "ab\r\ncd", {"ab", "cd", "", ""}, 1, 2},
        {"wrap at the edge", "0123456789abc", {"0123456789", "abc", "", ""}, 1, 3},
        {"the last column leaves the wrap pending", "0123456789\r\nx", {"0123456789", "x", "", ""}, 1, 1},
        {"backspace", "abc\b\bX", {"aXc", "", "", ""}, 0, 2},
        {"cursor position and relative moves", "\x1b[3;4Hx\x1b[2Ay\x1b[5Cz\x1b[9Dw",
         {"w   y    z", "", "   x", ""}, 0, 1},
        {"moves stop at the edges", "\x1b[99;99Hx\x1b[99Ay", {"         y", "", "", "         x"}, 0, 9},
        {"column and line absolute", "\x1b[3Gx\x1b[2dy", {"  x", "   y", "", ""}, 1, 4},
        {"erase to end, start and whole line", "abcdef\x1b[3D\x1b[K\r\nabcdef\x1b[3D\x1b[1K\r\nab\x1b[2K",
         {"abc", "    ef", "", ""}, 2, 2},
        {"erase below and above", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[J", {"a", "", "", ""}, 1, 0},
        {"erase above", "a\r\nb\r\nc\r\nd\x1b[3;1H\x1b[1J", {"", "", "", "d"}, 2, 0},
        {"insert and delete characters", "abcdef\x1b[1;2H\x1b[2@\x1b[1;6H\x1b[P", {"a  bcef"}, 0, 5},
        {"erase characters", "abcdef\x1b[1;2H\x1b[3X", {"a   ef"}, 0, 1},
        {"insert and delete lines", "a\r\nb\r\nc\r\nd\x1b[2;3H\x1b[L\x1b[4;1H\x1b[M", {"a", "", "b", ""}, 3, 0},
        {"scroll region", "\x1b[2;3r\x1b[2;1Ha\r\nb\r\nc\r\nd", {"", "c", "d", ""}, 2, 1},
        {"reverse index at the region top", "\x1b[2;3r\x1b[2;1Ha\r\nb\x1b[2;1H\x1bMz",
         {"", "z", "a", ""}, 1, 1},
        {"scroll up and down", "a\r\nb\r\nc\x1b[S\x1b[2T", {"", "", "b", "c"}, 2, 1},
        {"tab stops", "\tx\x1b[3g\x1b[1;3H\x1bH\r\ty", {"  y     x"}, 0, 3},
        {"tab forward and back", "\x1b[2Ix\x1b[Zy", {"        yx"}, 0, 9},
        {"repeat the last character", "ab\x1b[3b", {"abbbb"}, 0, 5},
        {"DEC line drawing", "\x1b(0lqk\x1b(Bx", {"\u250c\u2500\u2510x"}, 0, 4},
        {"shift out to G1", "\x1b)0a\x0eq\x0fq", {"a\u2500q"}, 0, 3},
        {"insert mode", "abc\r\x1b[4hX\x1b[4lY", {"XYbc"}, 0, 2},
        {"no autowrap overwrites the last column", "\x1b[?7l0123456789abc", {"012345678c"}, 0, 9},
        {"save and restore the cursor", "ab\x1b" "7\x1b[3;3Hx\x1b" "8y", {"aby", "", "  x"}, 0, 3},
        {"screen alignment", "\x1b#8", {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0, 0},
        {"wide characters take two cells", "a\u65e5\u672cb", {"a\u65e5\u672cb"}, 0, 6},
        {"a wide character at the edge wraps", "012345678\u65e5", {"012345678", "\u65e5"}, 1, 2},
        {"overwriting half a wide character blanks the other half", "\u65e5\u672c\x1b[1;2Hx",
         {" x\u672c"}, 0, 2},
        {"combining marks are dropped", "e\u0301x", {"ex"}, 0, 2},
        {"C1 controls and DEL are not printed", "a\u0085\x7f" "b", {"ab"}, 0, 2},
        {"origin mode moves within the region", "\x1b[2;3r\x1b[?6h\x1b[9;1Hx", {"", "", "x", ""}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        RecordingEmulator t(10, 4);
        t.feed(c.input);
        Lines expected = c.screen;
        expected.resize(4);
        EXPECT_EQ(screen(t.emulator), expected);
        EXPECT_EQ(t.emulator.cursor_line(), c.cursor_line);
        EXPECT_EQ(t.emulator.cursor_column(), c.cursor_column);
    }
}

TEST(Emulator, MarksWrappedLinesAndTheBlankLeftBeforeAWrappedWideCharacter) {
    RecordingEmulator t(10, 4);
    // Nine digits fill columns 0 to 8, and the wide character does not fit in column 9 alone: that
    // cell becomes a spacer and the character goes to columns 0 and 1 of the next row. The row
    // ended by CR LF is not marked as wrapped.
    t.feed("012345678\u65e5\r\nplain");
    EXPECT_TRUE(t.emulator.grid().row(0).wrapped);
    EXPECT_FALSE(t.emulator.grid().row(1).wrapped);
    EXPECT_TRUE(t.emulator.grid().row(0).cell(9).flags & flags::LEADING_WIDE_CHAR_SPACER);
    EXPECT_TRUE(t.emulator.grid().row(1).cell(0).flags & flags::WIDE_CHAR);
    EXPECT_TRUE(t.emulator.grid().row(1).cell(1).flags & flags::WIDE_CHAR_SPACER);
    // Erasing to the end of a wrapped line ends the wrap.
    t.feed("\x1b[1;5H\x1b[K");
    EXPECT_FALSE(t.emulator.grid().row(0).wrapped);
}

TEST(Emulator, ErasedAndScrolledInCellsTakeThePenBackground) {
    RecordingEmulator t(10, 3);
    // The third line feed scrolls the three rows by one, so the first row is then read at -1 and
    // row 2 is a new one.
    t.feed("\x1b[44mab\x1b[K\r\n\r\n\r\n");
    const Row& row = t.emulator.grid().row(-1);
    EXPECT_EQ(row.style_of(5).bg, Color::named(4));
    EXPECT_EQ(t.emulator.grid().row(2).style_of(0).bg, Color::named(4));
    EXPECT_EQ(t.emulator.grid().row(2).style_of(0).fg, DEFAULT_FOREGROUND);
}

TEST(Emulator, KeepsScrolledOffLinesInABoundedHistory) {
    // Ten lines, each ended by a line feed, leave line8, line9 and a blank row on the three rows.
    // Eight lines scroll off, and the limit of 5 keeps line3 to line7.
    RecordingEmulator t(10, 3, 5);
    for (int i = 0; i < 10; ++i) t.feed("line" + std::to_string(i) + "\r\n");
    EXPECT_EQ(t.emulator.history_size(), 5u);
    EXPECT_EQ(testing::line_text(t.emulator, -5), "line3");
    EXPECT_EQ(testing::line_text(t.emulator, -1), "line7");
    EXPECT_EQ(screen(t.emulator), (Lines{"line8", "line9", ""}));

    // Lines deleted inside the screen never reach the history.
    t.feed("\x1b[H\x1b[M");
    EXPECT_EQ(testing::line_text(t.emulator, -1), "line7");

    t.feed("\x1b[3J");
    EXPECT_EQ(t.emulator.history_size(), 0u);
}

TEST(Emulator, TheViewScrolledBackStaysOnItsLinesWhileOutputArrives) {
    RecordingEmulator t(10, 3, 50);
    for (int i = 0; i < 10; ++i) t.feed("l" + std::to_string(i) + "\r\n");
    t.emulator.scroll_display(4);
    EXPECT_EQ(t.emulator.display_offset(), 4u);
    // Two new lines push the viewed rows two further from the bottom, so the offset has to grow
    // from 4 to 6 to keep the same text in view.
    t.feed("x\r\ny\r\n");
    EXPECT_EQ(t.emulator.display_offset(), 6u);
    t.emulator.scroll_display(100);
    EXPECT_EQ(t.emulator.display_offset(), t.emulator.history_size());
    t.emulator.scroll_display(-1000);
    EXPECT_EQ(t.emulator.display_offset(), 0u);
}

TEST(Emulator, TheAlternateScreenHasNoHistoryAndGivesThePrimaryScreenBack) {
    RecordingEmulator t(10, 3, 50);
    t.feed("one\r\ntwo\x1b[?1049h");
    EXPECT_TRUE(t.emulator.mode() & mode::ALT_SCREEN);
    EXPECT_EQ(screen(t.emulator), (Lines{"", "", ""}));
    // Four line feeds on three rows scroll twice, and the rows pushed off must not enter the
    // history.
    t.feed("\x1b[Hfull\r\n\r\n\r\n\r\nscreen");
    EXPECT_EQ(t.emulator.history_size(), 0u);
    t.feed("\x1b[?1049l");
    EXPECT_FALSE(t.emulator.mode() & mode::ALT_SCREEN);
    EXPECT_EQ(screen(t.emulator), (Lines{"one", "two", ""}));
    // 1049 restored the cursor it saved.
    EXPECT_EQ(t.emulator.cursor_line(), 1);
    EXPECT_EQ(t.emulator.cursor_column(), 3);

    // 47 clears the alternate screen when entered again.
    t.feed("\x1b[?47hjunk\x1b[?47l\x1b[?47h");
    EXPECT_EQ(screen(t.emulator), (Lines{"", "", ""}));
}

TEST(Emulator, ResizingKeepsTheCursorLineAndMovesLinesThroughTheHistory) {
    RecordingEmulator t(10, 5, 50);
    t.feed("a\r\nb\r\nc\r\nd\r\ne");
    // The cursor is on the last line, so the two rows above the new screen go into the history,
    // and growing again takes them back from there.
    t.emulator.resize(10, 3);
    EXPECT_EQ(screen(t.emulator), (Lines{"c", "d", "e"}));
    EXPECT_EQ(t.emulator.history_size(), 2u);
    EXPECT_EQ(t.emulator.cursor_line(), 2);
    t.emulator.resize(10, 5);
    EXPECT_EQ(screen(t.emulator), (Lines{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(t.emulator.cursor_line(), 4);

    // With the cursor near the top, shrinking drops blank lines below it instead.
    RecordingEmulator top(10, 5, 50);
    top.feed("a");
    top.emulator.resize(10, 2);
    EXPECT_EQ(top.emulator.history_size(), 0u);
    EXPECT_EQ(screen(top.emulator), (Lines{"a", ""}));
}

// The lines of text the emulator holds, history first: rows joined where a line wrapped, wide
// characters once, and the blanks after each line's end dropped.
Lines text_lines(const Emulator& e) {
    Lines out;
    std::string line;
    // The size is unsigned, so it is cast before it is negated.
    for (int l = -static_cast<int>(e.history_size()); l < e.lines(); ++l) {
        const Row& row = e.grid().row(l);
        for (std::size_t c = 0; c < e.columns(); ++c) {
            const Cell& cell = row.cell(c);
            // A spacer is the second half of a wide character or the gap left before one that
            // moved to the next row; copying it would put extra blanks in the text.
            if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) continue;
            utf8::append(line, cell.ch);
        }
        // The line is not finished here: its text so far stays and the next row adds to it. Blanks
        // are kept, since a space at the edge may stand inside the text.
        if (row.wrapped) continue;
        // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(std::move(line));
        // A moved-from string holds an unspecified value, so it is emptied before the next row is
        // added.
        line.clear();
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// A shell's screen: commands whose lines wrapped, a wide-character line, a coloured word, and
// a command line still being typed, the cursor after it.
constexpr std::string_view SHELL_SCREEN =
    "$ echo SHORT\r\nSHORT\r\n"
    "$ printf '%s' 0123456789abcdefghijklmnopqrstuvwxyz\r\n0123456789abcdefghijklmnopqrstuvwxyz\r\n"
    "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 \x1b[31mred\x1b[m ok\r\n"
    "$ vim /tmp/a-long-path.txt";

TEST(Emulator, ResizingToAnyWidthKeepsEveryCharacterOfWrappedLines) {
    const Lines typed = {"$ echo SHORT",
                         "SHORT",
                         "$ printf '%s' 0123456789abcdefghijklmnopqrstuvwxyz",
                         "0123456789abcdefghijklmnopqrstuvwxyz",
                         "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 red ok",
                         "$ vim /tmp/a-long-path.txt"};
    // The first and last commands are 12 and 26 characters long, so widths 12 and 26 fit them
    // exactly and 13 and 27 leave one column over. In the line of wide characters the odd widths
    // up to 13 leave a single free column at the edge, and 2 is just enough for one character.
    for (const std::uint16_t width : {2, 3, 5, 7, 12, 13, 19, 21, 26, 27, 40, 80, 200}) {
        SCOPED_TRACE(width);
        RecordingEmulator t(20, 6, 100);
        t.feed(SHELL_SCREEN);
        ASSERT_EQ(text_lines(t.emulator), typed);
        const Lines before = screen(t.emulator);
        t.emulator.resize(width, 6);
        EXPECT_EQ(text_lines(t.emulator), typed);
        // No row is wider than the screen, and no wide character is cut in two.
        for (int l = -static_cast<int>(t.emulator.history_size()); l < t.emulator.lines(); ++l) {
            const Row& row = t.emulator.grid().row(l);
            EXPECT_LE(row.size(), width);
            for (std::size_t c = 0; c < row.size(); ++c)
                if (row.cell(c).flags & flags::WIDE_CHAR) {
                    // A wide character in the row's last cell would have lost its second half;
                    // stopping here also keeps the next read inside the row.
                    ASSERT_LT(c + 1, row.size()) << "line " << l;
                    EXPECT_TRUE(row.cell(c + 1).flags & flags::WIDE_CHAR_SPACER) << "line " << l;
                }
        }
        // The coloured word keeps its colour.
        bool red = false;
        // The word may have moved into the history or been split over rows, so all rows are
        // searched for a red r rather than one fixed cell.
        for (int l = -static_cast<int>(t.emulator.history_size()); l < t.emulator.lines(); ++l) {
            const Row& row = t.emulator.grid().row(l);
            for (std::size_t c = 0; c < row.size(); ++c)
                if (row.cell(c).ch == U'r' && row.style_of(c).fg == Color::named(named::RED)) red = true;
        }
        EXPECT_TRUE(red);
        // Back at the old width the screen is as it was, the cursor after the typed text: what
        // is typed next goes on from there.
        t.emulator.resize(20, 6);
        EXPECT_EQ(screen(t.emulator), before);
        // At 20 columns the last command takes two rows, with 26 - 20 = 6 characters on the
        // second, which is the bottom row.
        EXPECT_EQ(t.emulator.cursor_line(), 5);
        EXPECT_EQ(t.emulator.cursor_column(), 6);
        t.emulator.resize(width, 6);
        // At width 26 the command fills its row exactly, so the X has to go on a new row that
        // continues the old one, or the joined text would break in two.
        t.feed("X");
        Lines typed_on = typed;
        typed_on.back() += "X";
        EXPECT_EQ(text_lines(t.emulator), typed_on);
    }
}

// Hidden and shown, or dragged narrower and wider, the terminal goes through several widths: the
// text and the cursor come back as they were, also on a screen with blank lines below its text.
TEST(Emulator, ATerminalResizedThroughSeveralWidthsComesBackAsItWas) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full);
        // At 20 columns the text takes 11 rows: a screen of 6 pushes part of it into the history,
        // while one of 12 leaves a blank row below it.
        RecordingEmulator t(20, full ? 6 : 12, 100);
        t.feed(SHELL_SCREEN);
        const std::string before = testing::dump(t.emulator);
        const int line = t.emulator.cursor_line();
        for (const std::uint16_t width : {12, 4, 80, 13, 20}) t.emulator.resize(width, full ? 6 : 12);
        EXPECT_EQ(testing::dump(t.emulator), before);
        EXPECT_EQ(t.emulator.cursor_line(), line);
        EXPECT_EQ(t.emulator.cursor_column(), 6);
    }
}

// The alternate screen belongs to a full-screen program, which draws it again at the new size:
// its rows are cut, while the shell's screen behind it keeps its text.
TEST(Emulator, OnlyTheShellsScreenReflowsTheAlternateOneIsCut) {
    RecordingEmulator t(10, 3, 50);
    t.feed("0123456789abc\x1b[?1049h\x1b[Hfullscreen");
    // The same call reflows the shell's 13 characters behind the alternate screen, at 5 columns
    // into 5, 5 and 3, and they must still join into one line afterwards.
    t.emulator.resize(5, 3);
    EXPECT_EQ(screen(t.emulator), (Lines{"fulls", "", ""}));
    t.feed("\x1b[?1049l");
    EXPECT_EQ(text_lines(t.emulator), (Lines{"0123456789abc"}));
}

struct ModeCase {
    std::string_view set;
    std::string_view reset;
    std::uint32_t flag;
};

TEST(Emulator, ApplicationsSetAndResetTheModeFlags) {
    const ModeCase cases[] = {
        {"\x1b[?1h", "\x1b[?1l", mode::APP_CURSOR},
        {"\x1b[?7h", "\x1b[?7l", mode::LINE_WRAP},
        {"\x1b[?12h", "\x1b[?12l", mode::CURSOR_BLINK},
        {"\x1b[?25h", "\x1b[?25l", mode::SHOW_CURSOR},
        {"\x1b[?1000h", "\x1b[?1000l", mode::MOUSE_REPORT_CLICK},
        {"\x1b[?1002h", "\x1b[?1002l", mode::MOUSE_DRAG},
        {"\x1b[?1003h", "\x1b[?1003l", mode::MOUSE_MOTION},
        {"\x1b[?1005h", "\x1b[?1005l", mode::UTF8_MOUSE},
        {"\x1b[?1006h", "\x1b[?1006l", mode::SGR_MOUSE},
        {"\x1b[?1007h", "\x1b[?1007l", mode::ALTERNATE_SCROLL},
        {"\x1b[?2004h", "\x1b[?2004l", mode::BRACKETED_PASTE},
        {"\x1b[4h", "\x1b[4l", mode::INSERT},
        {"\x1b[?1049h", "\x1b[?1049l", mode::ALT_SCREEN},
        {"\x1b[?1047h", "\x1b[?1047l", mode::ALT_SCREEN},
        {"\x1b[?6h", "\x1b[?6l", mode::ORIGIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        RecordingEmulator t;
        // A new emulator has some modes on, the visible cursor among them, so the reset comes
        // first: the set is then seen to turn the flag on.
        t.feed(c.reset);
        EXPECT_FALSE(t.emulator.mode() & c.flag);
        t.feed(c.set);
        EXPECT_TRUE(t.emulator.mode() & c.flag);
        t.feed(c.reset);
        EXPECT_FALSE(t.emulator.mode() & c.flag);
    }
}

TEST(Emulator, TheMouseModesExcludeOneAnotherAndResetsRestoreTheDefaults) {
    RecordingEmulator t;
    EXPECT_EQ(t.emulator.mode(), mode::DEFAULT);
    // Motion reporting takes the place of click reporting, but 1006 selects how reports are
    // written and so stays on.
    t.feed("\x1b[?1000;1006h\x1b[?1003h");
    EXPECT_EQ(t.emulator.mode() & mode::MOUSE_MODE, mode::MOUSE_MOTION);
    EXPECT_TRUE(t.emulator.mode() & mode::SGR_MOUSE);

    // The soft reset at the end has to turn the cursor on again as well as clear the modes that
    // were set.
    t.feed("\x1b[?1h\x1b[?2004h\x1b[?25l\x1b[4h\x1b[!p");
    EXPECT_EQ(t.emulator.mode(), mode::DEFAULT);

    // A full reset also leaves the alternate screen and reports a title reset as its last event.
    // The literal is split because \x1b would otherwise take the c in as a further hex digit.
    t.feed("\x1b[?1049h\x1b[?1h\x1b[?1000h\x1b" "c");
    EXPECT_EQ(t.emulator.mode(), mode::DEFAULT);
    EXPECT_EQ(t.events.back().kind, TerminalEvent::Kind::TitleReset);
}

TEST(Emulator, CursorShapesFollowTheCursorStyleAndVisibility) {
    const std::pair<std::string_view, CursorShape> cases[] = {
        {"\x1b[0 q", CursorShape::Block},    {"\x1b[2 q", CursorShape::Block},
        {"\x1b[3 q", CursorShape::Underline}, {"\x1b[4 q", CursorShape::Underline},
        {"\x1b[5 q", CursorShape::Beam},      {"\x1b[6 q", CursorShape::Beam},
        {"\x1b[6 q\x1b[?25l", CursorShape::Hidden},
    };
    for (const auto& [input, shape] : cases) {
        SCOPED_TRACE(input);
        RecordingEmulator t;
        t.feed(input);
        EXPECT_EQ(t.emulator.cursor_shape(), shape);
    }
    // Styles 5 and 6 give the same beam and differ only in blinking, which is kept in the mode
    // flags and not in the shape.
    RecordingEmulator t;
    t.feed("\x1b[5 q");
    EXPECT_TRUE(t.emulator.mode() & mode::CURSOR_BLINK);
    t.feed("\x1b[6 q");
    EXPECT_FALSE(t.emulator.mode() & mode::CURSOR_BLINK);
}

TEST(Emulator, AnswersTheApplicationsQueries) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[>c", "\x1b[>1;10;0c"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
        {"\x1b[2;4r\x1b[?6h\x1b[2;2H\x1b[6n", "\x1b[2;2R"},
        {"\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
        {"\x1b[?1000$p", "\x1b[?1000;2$y"},
        {"\x1b[?9999$p", "\x1b[?9999;0$y"},
        {"\x1b[4$p", "\x1b[4;2$y"},
        {"\x1b[?1049h\x1b[?1049$p", "\x1b[?1049;1$y"},
    };
    for (const auto& [query, answer] : cases) {
        SCOPED_TRACE(query);
        RecordingEmulator t;
        t.feed(query);
        EXPECT_EQ(t.replies(), answer);
    }
}

TEST(Emulator, AsksForTheTextAreaSizeInPixels) {
    RecordingEmulator t;
    t.feed("\x1b[14t\x1b[18t");
    ASSERT_EQ(t.events.size(), 1u);
    ASSERT_EQ(t.events[0].kind, TerminalEvent::Kind::TextAreaSizeRequest);
    // Height comes first in the reply: 32 lines of 16 pixels make 512, and 120 columns of 8 make
    // 960.
    EXPECT_EQ(t.events[0].size_reply(WindowSize{32, 120, 8, 16}), "\x1b[4;512;960t");
}

} // namespace
} // namespace nubex::terminal
