#include "core/text_case.h"

#include <gtest/gtest.h>

namespace nubex::text_case {
namespace {

TEST(TextCase, LowerCasingIsTheFullUnicodeMapping) {
    EXPECT_EQ(to_lower("Octo/Widgets"), "octo/widgets");
    EXPECT_EQ(to_lower("ÄRGER Zoë"), "ärger zoë");
    EXPECT_EQ(to_lower("İ"), "i\u0307"); // one letter becomes two code points
    EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος"); // final sigma
    EXPECT_EQ(to_lower("bad \xff byte"), "bad \xff byte");
}

TEST(TextCase, LowerContainsFoldsTheTextNotTheQuery) {
    struct Case {
        std::string_view text, query;
        bool found;
    };
    const Case cases[] = {
        {"Add Dark Theme", "dark theme", true}, {"Add Dark Theme", "dark  theme", false},
        {"Ärger im Büro", "ärger", true},       {"anything", "", true},
        {"short", "much longer", false},        {"Add Dark Theme", "DARK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.query));
        EXPECT_EQ(lower_contains(c.text, c.query), c.found);
    }
}

TEST(TextCase, AsciiCaseInsensitiveEquality) {
    EXPECT_TRUE(equal_ignoring_ascii_case("Zoë", "zoë"));
    EXPECT_FALSE(equal_ignoring_ascii_case("ZOË", "zoë"));
    EXPECT_FALSE(equal_ignoring_ascii_case("ready", "ready "));
    EXPECT_TRUE(equal_ignoring_ascii_case("@ME", "@me"));
}

} // namespace
} // namespace nubex::text_case
