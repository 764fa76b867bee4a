#include "core/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace nubex {
namespace {

TEST(Base64, DecodesOnlyCanonicalPaddedStandardBase64) {
    struct Case {
        std::string_view in;
        std::optional<std::string_view> out;
    };
    const Case cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
        {"+/+/", "\xfb\xff\xbf"},
        {"QQ", std::nullopt},          // padding missing
        {"QUI", std::nullopt},         // padding missing
        {"QUJD\n", std::nullopt},      // line break
        {"QU JD", std::nullopt},       // blank
        {"QR==", std::nullopt},        // non-zero trailing bits
        {"QUJ=", std::nullopt},        // non-zero trailing bits
        {"Q===", std::nullopt},        // too much padding
        {"QQ=A", std::nullopt},        // padding inside
        {"-_==", std::nullopt},        // URL-safe alphabet
        {"QUJDQQ==QUJD", std::nullopt} // padding in the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto decoded = decode_base64_strict(c.in);
        if (c.out) {
            ASSERT_TRUE(decoded) << decoded.error().message();
            EXPECT_EQ(*decoded, *c.out);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_FALSE(decoded.error().message().empty());
        }
    }
}

} // namespace
} // namespace nubex
