/*
 * Checks the choice of a line ending for a file and the conversion of text to that ending. The two
 * treat a lone CR differently: it does not count as a break when the file's ending is determined,
 * but it does become one when a text is converted. Both work from tables that include empty text
 * and mixed endings.
 */
#include "editor/core/line_endings.h"

#include <gtest/gtest.h>

#include <string>

namespace nubex::editor {
namespace {

TEST(LineEndings, TheFilesEndingIsTheOneMostOfItsLinesUse) {
    struct Case {
        std::string_view text;
        LineEnding ending;
    };
    const Case cases[] = {
        {"", LineEnding::Lf},                              // a new file
        {"no break at all", LineEnding::Lf},
        {"a\nb\n", LineEnding::Lf},
        {"a\r\nb\r\n", LineEnding::CrLf},
        {"\r\n", LineEnding::CrLf},
        {"a\r\nb\r\nc\n", LineEnding::CrLf},               // mixed: the most common wins
        {"a\r\nb\nc\n", LineEnding::Lf},
        {"a\r\nb\n", LineEnding::Lf},                      // a tie stays LF
        {"a\rb\rc\n", LineEnding::Lf},                     // a CR alone breaks no line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(dominant_line_ending(c.text), c.ending);
    }
}

TEST(LineEndings, EveryBreakOfAnAddedTextTakesTheGivenEnding) {
    struct Case {
        std::string_view text;
        std::string_view as_lf;
        std::string_view as_crlf;
    };
    // CR LF has to be taken as one break before a lone CR is: "\r\r\n\n" is CR, CR LF, LF, so
    // three breaks come out, not four.
    const Case cases[] = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"\n", "\n", "\r\n"},
        {"\r\n", "\n", "\r\n"},
        {"a\nb\r\nc\rd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"\r\r\n\n", "\n\n\n", "\r\n\r\n\r\n"},
        {"end\r", "end\n", "end\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(with_line_ending(c.text, LineEnding::Lf), c.as_lf);
        EXPECT_EQ(with_line_ending(c.text, LineEnding::CrLf), c.as_crlf);
    }
}

} // namespace
} // namespace nubex::editor
