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

} // namespace
} // namespace nubex
