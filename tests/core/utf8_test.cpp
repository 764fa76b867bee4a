#include "core/utf8.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

TEST(Utf8, SanitizeReplacesEachMaximalInvalidSubpartOnce) {
    struct Case {
        std::string_view input;
        std::string_view expected;
        bool valid;
    };
    const Case cases[] = {
        {"plain", "plain", true},
        {"h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80", true},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b", false},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                   // overlong slash
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},   // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD", false},                               // truncated at end
        {"\xF0\x9F\x98" "x", "\xEF\xBF\xBD" "x", false},                   // truncated before x
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(utf8::sanitize(c.input), c.expected);
        EXPECT_EQ(utf8::is_valid(c.input), c.valid);
        EXPECT_TRUE(utf8::is_valid(utf8::sanitize(c.input)));
    }
}

TEST(Utf8, VisibleWritesEveryCharacterThatCouldHideOrDisguiseANameAsAnEscape) {
    struct Case {
        std::string_view input;
        std::string_view shown;
    };
    const Case cases[] = {
        {"src/main.cpp", "src/main.cpp"},
        {"h\xC3\xA9llo \xF0\x9F\x98\x80.txt", "h\xC3\xA9llo \xF0\x9F\x98\x80.txt"},
        {"new\nline.txt", "new\\nline.txt"},
        {"tab\there\r", "tab\\there\\r"},
        {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
        // A backslash is doubled only where it would start an escape.
        {"a\\b", "a\\b"},
        {"dir\\new", "dir\\\\new"},
        {"trail\\", "trail\\"},
        {"two\\\\", "two\\\\\\"},
        {"break\\\n", "break\\\\\\n"},
        // A right-to-left override turns "abc<RLO>txt.exe" into what reads as "abcexe.txt".
        {"abc\xE2\x80\xAEtxt.exe\xE2\x80\x8Bzw.txt", "abc\\u{202E}txt.exe\\u{200B}zw.txt"},
        {"\xEF\xBB\xBF" "bom \xE2\x81\xA6iso\xE2\x81\xA9 \xE2\x80\x8Dzwj \xC2\x85nel",
         "\\u{FEFF}bom \\u{2066}iso\\u{2069} \\u{200D}zwj \\u{0085}nel"},
        {"tag\xF3\xA0\x80\x81", "tag\\u{E0001}"},
        {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        const std::string shown = utf8::visible(c.input);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(utf8::is_valid(shown));
    }
    // A name spelled like another's escape stays apart from it.
    const std::string_view alike[] = {"a\nb", "a\\nb",  "a\\\nb", "a\\\\nb", "a\\",  "a\\\\",  "a\\\\\\",
                                      "aA",    "a\\x41", "a\\u{41}", "a\\b",   "a\\\\b", "a\tb",   "a\\tb",
                                      "a\xE9", "a\\xE9", "a\\\xE9"};
    for (const auto& a : alike)
        for (const auto& b : alike)
            if (a != b) {
                EXPECT_NE(utf8::visible(a), utf8::visible(b)) << testing::PrintToString(std::string(a));
            }
}

} // namespace
} // namespace nubex
