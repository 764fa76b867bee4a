/*
 * Checks how long lines are shortened for drawing: `drawn_bytes` tells how many bytes of a line
 * its first MAX_CHARS characters take, `count_chars` counts the characters left over, and
 * `cut_note` puts such a count into words. `cut_long_lines` applies the same limit to the lines of
 * a whole text. The limit is in characters but the cut is a byte offset, so the inputs include
 * two-byte letters and a stray byte.
 */
#include "core/drawn_line.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

using drawn_line::MAX_CHARS;

TEST(DrawnLine, ALineIsDrawnUpToItsLimitOfCharactersCutBetweenCharacters) {
    const std::string e_acute = "\xC3\xA9";
    const std::string alef = "\xD8\xA7";
    std::string mixed; // MAX_CHARS - 1 two-byte letters, then more
    for (std::size_t i = 0; i + 1 < MAX_CHARS; ++i)
        mixed += e_acute;
    struct Case {
        std::string name;
        std::string line;
        std::size_t drawn;  // bytes
        std::uint64_t hidden; // characters
    };
    // With `mixed` and two alefs a line has MAX_CHARS + 1 characters: the first alef ends the
    // drawn part at byte 2 * MAX_CHARS, and the second is hidden.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"short", "var a = 1;", 10, 0},
        {"exactly the limit", std::string(MAX_CHARS, 'x'), MAX_CHARS, 0},
        {"one over", std::string(MAX_CHARS + 1, 'x'), MAX_CHARS, 1},
        {"megabytes", std::string(3 * 1024 * 1024, ';'), MAX_CHARS, 3 * 1024 * 1024 - MAX_CHARS},
        // The cut falls after the last whole character, never inside one.
        {"letters of two bytes", mixed + alef + alef, 2 * (MAX_CHARS - 1) + 2, 1},
        {"a byte that is not UTF-8 counts as one", std::string(MAX_CHARS - 1, 'x') + "\xFF" + "yz",
         MAX_CHARS, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn_line::drawn_bytes(c.line), c.drawn);
        EXPECT_EQ(drawn_line::count_chars(std::string_view(c.line).substr(c.drawn)), c.hidden);
    }
    EXPECT_EQ(drawn_line::cut_note(5232887), " \u2026 5232887 more characters not shown");
    EXPECT_EQ(drawn_line::cut_note(1), " \u2026 1 more character not shown");
}

TEST(DrawnLine, CuttingLongLinesKeepsEveryLineAndTheOffsetsOfWhatIsDrawn) {
    // Nothing replaces the cut tail, and the second long line is cut although no line break ends
    // it.
    const std::string long_line = "x = [" + std::string(MAX_CHARS * 3, '1') + "]";
    const std::string text = "a\r\n" + long_line + "\nb\n" + long_line;
    const std::string cut = drawn_line::cut_long_lines(text);
    EXPECT_EQ(cut, "a\r\n" + long_line.substr(0, MAX_CHARS) + "\nb\n" +
                       long_line.substr(0, MAX_CHARS));
    // A text without a long line comes back as it is.
    EXPECT_EQ(drawn_line::cut_long_lines("one\ntwo\n\n"), "one\ntwo\n\n");
    EXPECT_EQ(drawn_line::cut_long_lines(""), "");
}

} // namespace
} // namespace nubex
