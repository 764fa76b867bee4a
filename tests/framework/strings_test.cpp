/*
 * Checks that text survives the trip from UTF-8 to QString and back, including an embedded zero
 * byte.
 */
#include "framework/strings.h"

#include <gtest/gtest.h>

namespace nubex::fw {
namespace {

using namespace std::string_view_literals;

TEST(Strings, ConvertUtf8BothWaysWithoutLoss) {
    for (std::string_view text : {""sv, "plain"sv, "Grüße"sv, "日本語"sv, "emoji 😀"sv, "nul\0inside"sv}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(to_std(to_qstring(text)), text);
    }
    // QString counts UTF-16 units, not bytes: these five letters take seven bytes in UTF-8.
    EXPECT_EQ(to_qstring("Grüße").size(), 5);
    EXPECT_EQ(to_std(QString::fromUtf16(u"\u00e9")), "\xc3\xa9");
}

} // namespace
} // namespace nubex::fw
