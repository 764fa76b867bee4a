// The parser with recorded output: input split anywhere must give the same screen as input read
// in one piece, and broken input must neither corrupt what follows nor get stuck.
#include "screen.h"

#include "terminal/core/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace nubex::terminal {
namespace {

using testing::RecordingEmulator;
using testing::screen;
using testing::state;

// A shell prompt with a title, colours, an OSC 8 link and characters of two, three and four
// UTF-8 bytes, some of them wide.
const std::string SHELL_PROMPT =
    "\x1b]0;user@host: ~/repo\x07\x1b[01;32muser@host\x1b[00m:\x1b[01;34m~/repo\x1b[00m$ ls\r\n"
    "\x1b[0m\x1b[01;34mdocs\x1b[0m  \x1b]8;id=1;file:///repo/README.md\x1b\\README.md\x1b]8;;\x1b\\"
    "  caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xe2\x94\x82\r\n";

// git log -p with colours, in every SGR form that appears in the wild.
const std::string GIT_LOG =
    "\x1b[33mcommit 1a2b3c4d\x1b[m\x1b[33m (\x1b[m\x1b[1;36mHEAD -> \x1b[m\x1b[1;32mmain\x1b[m"
    "\x1b[33m)\x1b[m\r\nAuthor: A U Thor <a@example.com>\r\n\r\n    Fix the \xe2\x80\x94 dash\r\n\r\n"
    "\x1b[1mdiff --git a/x.c b/x.c\x1b[m\r\n\x1b[36m@@ -1,2 +1,2 @@\x1b[m\r\n\x1b[31m-old line\x1b[m\r\n"
    "\x1b[32m+new line\x1b[m\r\n\x1b[38;2;255;128;0mtrue\x1b[38:5:200m idx\x1b[4:3m curl"
    "\x1b[58:2::1:2:3m ul\x1b[48:2:10:20:30m bg\x1b[0m\r\n";

// A full-screen editor: alternate screen, scroll region, cursor keys mode, bracketed paste,
// a clipboard write and the way back.
const std::string EDITOR =
    "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b[1;7r\x1b[?12h\x1b[?12l\x1b[27m\x1b[23m"
    "\x1b[29m\x1b[m\x1b[H\x1b[2J\x1b[?25l\x1b[8;1H\"file.txt\" 3L, 20B\x1b[1;1Hline one\r\n"
    "\x1b[94m~\x1b[m\r\n\x1b[2;7r\x1b[2;1H\x1bM\x1b[1;8r\x1b[?25h\x1b[?2004h\x1b[6 q"
    "\x1b]52;c;aGVsbG8gd29ybGQ=\x07\x1b]4;1;rgb:ff/00/00\x1b\\\x1b]11;#101010\x07"
    "\x1b[3;5H\xe6\x97\xa5\x1b[3;5Hx\x1b[?1049l";

// Each part is a separate feed into the same emulator, so a sequence cut between two parts must be
// carried over by the parser.
RecordingEmulator fed(std::initializer_list<std::string_view> parts) {
    RecordingEmulator t(40, 8, 100);
    for (const auto part : parts) t.feed(part);
    return t;
}

TEST(Parser, InputSplitAtAnyByteGivesTheSameScreen) {
    for (const std::string& stream : {SHELL_PROMPT, GIT_LOG, EDITOR}) {
        // The state text covers cells, styles, cursor, mode, colours and events, so a split that
        // changes any of them shows up, even if the visible text stays the same.
        const std::string whole = state(fed({stream}));
        // Starting at 1 and stopping before the size keeps both parts non-empty. The cut also
        // falls inside escape sequences, OSC strings and multi-byte characters.
        for (std::size_t at = 1; at < stream.size(); ++at) {
            SCOPED_TRACE(at);
            const std::string_view s(stream);
            // An assert ends the test at the first bad split, and the trace gives its byte offset.
            ASSERT_EQ(state(fed({s.substr(0, at), s.substr(at)})), whole);
        }
        // With one byte for each feed, no sequence or multi-byte character ever arrives whole, so
        // every intermediate state has to survive between calls.
        RecordingEmulator bytewise(40, 8, 100);
        for (const char c : stream) bytewise.feed(std::string_view(&c, 1));
        EXPECT_EQ(state(bytewise), whole);
    }
}

TEST(Parser, TheRecordedStreamsDrawWhatTheyShould) {
    const RecordingEmulator shell = fed({SHELL_PROMPT});
    EXPECT_EQ(screen(shell.emulator)[0], "user@host:~/repo$ ls");
    EXPECT_EQ(screen(shell.emulator)[1],
              "docs  README.md  caf\u00e9 \u65e5\u672c \U0001F600 \u2502");
    ASSERT_FALSE(shell.events.empty());
    EXPECT_EQ(shell.events[0].kind, TerminalEvent::Kind::Title);
    EXPECT_EQ(shell.events[0].text, "user@host: ~/repo");
    const Row& links = shell.emulator.grid().row(1);
    // "docs" and two spaces fill columns 0 to 5, so README.md covers 6 to 14. Both ends must carry
    // the link, and column 15, after the closing OSC 8, must not.
    ASSERT_TRUE(links.style_of(6).hyperlink);
    EXPECT_EQ(*links.style_of(6).hyperlink, "file:///repo/README.md");
    EXPECT_EQ(links.style_of(6).hyperlink, links.style_of(14).hyperlink);
    EXPECT_FALSE(links.style_of(15).hyperlink);

    const RecordingEmulator editor = fed({EDITOR});
    // The stream leaves the alternate screen at its end but does not turn bracketed paste off, so
    // that mode outlives the switch back.
    EXPECT_FALSE(editor.emulator.mode() & mode::ALT_SCREEN);
    EXPECT_TRUE(editor.emulator.mode() & mode::BRACKETED_PASTE);
    EXPECT_EQ(editor.emulator.colors()[1], (Rgb{255, 0, 0}));
    // OSC 11 set this from #101010, and 0x10 is 16 in each channel.
    EXPECT_EQ(editor.emulator.colors()[named::BACKGROUND], (Rgb{16, 16, 16}));
    // Starts false so that a missing clipboard event fails too. The OSC 52 payload is base64, and
    // the event must carry the decoded text.
    bool stored = false;
    for (const auto& e : editor.events) {
        if (e.kind == TerminalEvent::Kind::ClipboardStore) stored = e.text == "hello world";
    }
    EXPECT_TRUE(stored);
}

TEST(Parser, BrokenUtf8BecomesReplacementCharactersAndSparesWhatFollows) {
    // A sequence that began well and was cut short gives one replacement character, as \xe6\x97
    // does before the escape. Bytes that cannot belong together are replaced one by one: \xa0 may
    // not follow \xed, so the surrogate gives three.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\xc3(b", "a\uFFFD(b"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong
        {"\xed\xa0\x80z", "\uFFFD\uFFFD\uFFFDz"},          // surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80x", "\uFFFDx"},                              // stray continuation
        {"\xe6\x97\x1b[31mx", "\uFFFDx"},                  // cut by an escape sequence
        {"\xf0\x9f\x98\x80", "\U0001F600"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        RecordingEmulator t(20, 2);
        t.feed(input);
        EXPECT_EQ(screen(t.emulator)[0], expected);
    }
}

TEST(Parser, CancelAndSubstituteAbortASequence) {
    RecordingEmulator t(20, 2);
    // \x18 cancels the colour sequence, so the "m" after it is printed as text. \x1a does the same
    // to the title and to the last sequence. The literals are split before B and C because these
    // are hex digits and would extend the escape.
    t.feed("\x1b[31\x18mA\x1b]0;title\x1a" "B\x1b[1;3\x1a" "C");
    EXPECT_EQ(screen(t.emulator)[0], "mABC");
    // The colour stays at its default because the 31 was dropped with its sequence.
    EXPECT_EQ(t.emulator.grid().row(0).style_of(0).fg, DEFAULT_FOREGROUND);
    EXPECT_TRUE(t.events.empty());
}

TEST(Parser, AnOscStringEndsAtBellStringTerminatorOrAnyOtherEscape) {
    RecordingEmulator t(20, 2);
    // The third title is ended by the ESC of the next sequence. That ESC must still start ESC [1m,
    // or X would not be bold.
    t.feed("\x1b]2;one\x07\x1b]2;two\x1b\\\x1b]2;three\x1b[1mX");
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[0].text, "one");
    EXPECT_EQ(t.events[1].text, "two");
    EXPECT_EQ(t.events[2].text, "three");
    EXPECT_TRUE(t.emulator.grid().row(0).style_of(0).flags & flags::BOLD);
}

TEST(Parser, AnOverlongOscStringIsDroppedAndParsingGoesOn) {
    RecordingEmulator t(20, 2);
    std::string huge = "\x1b]2;";
    // Ten bytes over the limit, with no terminator in this feed. The parser must remember across
    // feeds that it is discarding, or the rest of the string would reach the screen.
    huge.append(Parser::MAX_OSC_BYTES + 10, 'x');
    t.feed(huge);
    // The BEL ends the dropped string without an event, so "ok" is the only title recorded.
    t.feed("\x07" "after\x1b]2;ok\x07");
    EXPECT_EQ(screen(t.emulator)[0], "after");
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].text, "ok");
}

TEST(Parser, StringsTheTerminalDoesNotUseAreSkippedToTheirEnd) {
    RecordingEmulator t(20, 2);
    // DCS, APC, PM and SOS strings, each closed by ESC \. The single letters between them show
    // that no payload is printed and that text resumes right after each end.
    t.feed("\x1bP1$qm\x1b\\a\x1b_apc payload\x1b\\b\x1b^pm\x1b\\c\x1bXsos\x1b\\d");
    EXPECT_EQ(screen(t.emulator)[0], "abcd");
}

TEST(Parser, OversizedParametersSaturateAndExtraOnesAreIgnored) {
    RecordingEmulator t(20, 2);
    // The count does not fit in 32 bits. It must act as a very large move that stops at the last
    // column, 19, where x is then drawn.
    t.feed("\x1b[99999999999Cx");
    EXPECT_EQ(t.emulator.cursor_column(), 19);
    std::string many = "\x1b[";
    // Forty 1s and then a 31 are more parameters than the parser keeps. The sequence must still
    // run to its "m": the early 1s set bold and only X is printed.
    for (int i = 0; i < 40; ++i) many += "1;";
    many += "31mX";
    t.feed("\r");
    t.feed(many);
    EXPECT_TRUE(t.emulator.grid().row(0).style_of(0).flags & flags::BOLD);
    // The carriage return put X in column 0, while the x from the oversized move still stands in
    // column 19.
    EXPECT_EQ(screen(t.emulator)[0], "X                  x");
}

} // namespace
} // namespace nubex::terminal
