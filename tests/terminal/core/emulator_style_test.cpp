// SGR styles and the operating-system commands: titles, colours, hyperlinks and the clipboard.
#include "screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nubex::terminal {
namespace {

using testing::RecordingEmulator;

// The style is read from a printed cell because SGR only changes the pen; the x picks up whatever
// the sequence left set. It is returned by value, as the emulator ends with this function.
Style style_after(std::string_view sgr) {
    RecordingEmulator t;
    t.feed(std::string(sgr) + "x");
    return t.emulator.grid().row(0).style_of(0);
}

TEST(Emulator, SelectGraphicRenditionSetsEveryAttributeAndColourForm) {
    // A field left out expects the default, so an entry that names only flags also checks that the
    // colours were not touched.
    struct Case {
        std::string_view sgr;
        std::uint16_t flags = 0;
        Color fg = DEFAULT_FOREGROUND;
        Color bg = DEFAULT_BACKGROUND;
        std::optional<Color> underline = std::nullopt;
    };
    // The underline kinds replace one another, so 4:3 followed by 4 leaves only the plain one, and
    // 22 clears bold and dim together. Bright colours count on from 8: 97 gives 97 - 90 + 8 = 15.
    // The colon form of an RGB colour may hold a colour-space field before the components, empty
    // or not: 38:2::1:2:3 and 38:2:1:2:3 both mean 1, 2, 3, and 48:2:0:9:8:7 skips the 0.
    const Case cases[] = {
        {"\x1b[1;2;3;7;8;9m", flags::BOLD | flags::DIM | flags::ITALIC | flags::INVERSE |
                                  flags::HIDDEN | flags::STRIKEOUT},
        {"\x1b[1;2m\x1b[22m", 0},
        {"\x1b[3;7;8;9m\x1b[23;27;28;29m", 0},
        {"\x1b[4m", flags::UNDERLINE},
        {"\x1b[21m", flags::DOUBLE_UNDERLINE},
        {"\x1b[4:0m", 0},
        {"\x1b[4:2m", flags::DOUBLE_UNDERLINE},
        {"\x1b[4:3m", flags::UNDERCURL},
        {"\x1b[4:4m", flags::DOTTED_UNDERLINE},
        {"\x1b[4:5m", flags::DASHED_UNDERLINE},
        {"\x1b[4:3m\x1b[4m", flags::UNDERLINE},
        {"\x1b[4;21m\x1b[24m", 0},
        {"\x1b[31;42m", 0, Color::named(1), Color::named(2)},
        {"\x1b[97;104m", 0, Color::named(15), Color::named(12)},
        {"\x1b[31;42m\x1b[39;49m", 0},
        {"\x1b[38;5;200;48;5;17m", 0, Color::indexed(200), Color::indexed(17)},
        {"\x1b[38:5:200m", 0, Color::indexed(200)},
        {"\x1b[38;2;1;2;3m", 0, Color::rgb({1, 2, 3})},
        {"\x1b[38:2:1:2:3m", 0, Color::rgb({1, 2, 3})},
        {"\x1b[38:2::1:2:3m", 0, Color::rgb({1, 2, 3})},
        {"\x1b[48:2:0:9:8:7m", 0, DEFAULT_FOREGROUND, Color::rgb({9, 8, 7})},
        {"\x1b[58:2::4:5:6m", 0, DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, Color::rgb({4, 5, 6})},
        {"\x1b[58;5;9m", 0, DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, Color::indexed(9)},
        {"\x1b[58;5;9m\x1b[59m", 0},
        // A colour that does not parse takes nothing after it with it.
        {"\x1b[38;5;300;1m", flags::BOLD},
        {"\x1b[38;2;1;2;999m", 0},
        {"\x1b[1;31m\x1b[0m", 0},
        {"\x1b[1;31m\x1b[m", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr);
        const Style s = style_after(c.sgr);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.fg, c.fg);
        EXPECT_EQ(s.bg, c.bg);
        EXPECT_EQ(s.underline_color, c.underline);
    }
}

TEST(Emulator, HyperlinksSpanTheirCellsAndSurviveAStyleReset) {
    RecordingEmulator t;
    // The link opens after the a and an empty address closes it before the z, leaving columns 1 to
    // 4 linked. The SGR 0 in the middle resets the style but not the link.
    t.feed("a\x1b]8;;https://example.com/x\x07li\x1b[0mnk\x1b]8;;\x07z");
    const Row& row = t.emulator.grid().row(0);
    EXPECT_FALSE(row.style_of(0).hyperlink);
    for (std::size_t c = 1; c <= 4; ++c) {
        ASSERT_TRUE(row.style_of(c).hyperlink);
        EXPECT_EQ(*row.style_of(c).hyperlink, "https://example.com/x");
    }
    EXPECT_FALSE(row.style_of(5).hyperlink);
}

TEST(Emulator, TitlesAreSetAndResetByTheApplication) {
    RecordingEmulator t;
    // Four commands give three events: the icon name reports nothing, and an empty title counts as
    // a reset. Only the first semicolon separates, so the second title keeps its own.
    t.feed("\x1b]0;first\x07\x1b]2;second; with semicolon\x07\x1b]1;icon only\x07\x1b]2;\x07");
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[0].text, "first");
    EXPECT_EQ(t.events[1].text, "second; with semicolon");
    EXPECT_EQ(t.events[2].kind, TerminalEvent::Kind::TitleReset);
}

TEST(Emulator, ColourOverridesAreSetAndResetByEscapeSequence) {
    RecordingEmulator t;
    // One command may hold several colours: 4 takes pairs of index and colour, and 10 gives its
    // second colour to the next slot, the background. The rgb: form scales a short component, so 8
    // becomes 8 * 255 / 15 = 136, while the # form keeps the high bits: a becomes a0 and 0fff
    // becomes 0f.
    t.feed("\x1b]4;1;rgb:00/ff/00;2;#abc;300;#ffffff\x07"
           "\x1b]10;rgb:f/8/0;#123456\x07\x1b]12;#000000000fff\x07");
    const ColorOverrides& c = t.emulator.colors();
    EXPECT_EQ(c[1], (Rgb{0, 255, 0}));
    EXPECT_EQ(c[2], (Rgb{0xa0, 0xb0, 0xc0}));
    EXPECT_EQ(c[named::FOREGROUND], (Rgb{255, 136, 0}));
    EXPECT_EQ(c[named::BACKGROUND], (Rgb{0x12, 0x34, 0x56}));
    EXPECT_EQ(c[named::CURSOR], (Rgb{0, 0, 0x0f}));

    // The reference c follows the emulator, so it shows these resets without being fetched again.
    t.feed("\x1b]104;2\x07\x1b]111\x07");
    EXPECT_TRUE(c[1]);
    EXPECT_FALSE(c[2]);
    EXPECT_FALSE(c[named::BACKGROUND]);
    EXPECT_TRUE(c[named::FOREGROUND]);
    t.feed("\x1b]104\x07\x1b]110\x07\x1b]112\x07");
    for (const auto& entry : c) EXPECT_FALSE(entry);
}

TEST(Emulator, ColourQueriesAreReportedWithAFormatterForTheReply) {
    RecordingEmulator t;
    t.feed("\x1b]4;5;?\x07\x1b]11;?\x07");
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].kind, TerminalEvent::Kind::ColorRequest);
    EXPECT_EQ(t.events[0].color_index, 5u);
    // Each 8-bit component is doubled to 16 bits, 0x10 to 1010, and the reply ends in ST although
    // the query ended in BEL.
    EXPECT_EQ(t.events[0].color_reply(Rgb{255, 0, 16}), "\x1b]4;5;rgb:ffff/0000/1010\x1b\\");
    EXPECT_EQ(t.events[1].color_index, named::BACKGROUND);
    EXPECT_EQ(t.events[1].color_reply(Rgb{1, 2, 3}), "\x1b]11;rgb:0101/0202/0303\x1b\\");
}

TEST(Emulator, ClipboardWritesAreStoredReadsRefusedAndOversizedWritesDropped) {
    RecordingEmulator t;
    // "hi" unpadded, then a read request, then invalid base64.
    t.feed("\x1b]52;c;aGk\x07\x1b]52;c;?\x07\x1b]52;p;!!!!\x07\x1b]52;;aGVsbG8=\x1b\\");
    // The read request and the broken base64 leave no event, while the write with an empty
    // selection is stored like the first one.
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].kind, TerminalEvent::Kind::ClipboardStore);
    EXPECT_EQ(t.events[0].text, "hi");
    EXPECT_EQ(t.events[1].text, "hello");
    EXPECT_EQ(t.replies(), "");

    // The cap is on the decoded size: exactly at it is stored, one byte more is not.
    const auto write_of = [](std::size_t bytes) {
        // Base64 writes each started group of three bytes as four characters: 4 bytes need (4 + 2)
        // / 3 * 4 = 8, the last two of which become padding.
        std::string payload((bytes + 2) / 3 * 4, 'Q');
        if (bytes % 3 == 1) payload.replace(payload.size() - 2, 2, "==");
        if (bytes % 3 == 2) payload.replace(payload.size() - 1, 1, "=");
        // 'Q' repeats decode to the bytes 0x41 0x04 0x10; the last group must end in zero bits.
        if (bytes % 3 == 1) payload[payload.size() - 3] = 'Q';
        if (bytes % 3 == 2) payload[payload.size() - 2] = 'A';
        return "\x1b]52;c;" + payload + "\x07";
    };
    RecordingEmulator capped;
    capped.feed(write_of(Emulator::MAX_CLIPBOARD_BYTES));
    ASSERT_EQ(capped.events.size(), 1u);
    EXPECT_EQ(capped.events[0].text.size(), Emulator::MAX_CLIPBOARD_BYTES);
    capped.feed(write_of(Emulator::MAX_CLIPBOARD_BYTES + 1));
    EXPECT_EQ(capped.events.size(), 1u);
    // The dropped write must still be consumed up to its end, or its payload would show on the
    // screen before this text.
    capped.feed("ok");
    EXPECT_EQ(testing::screen(capped.emulator)[0], "ok");
}

} // namespace
} // namespace nubex::terminal
