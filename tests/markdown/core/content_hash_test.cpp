/*
 * Fixes exact values of content_hash and checks that ContentHasher keeps neighbouring fields
 * apart.
 */
#include "markdown/core/content_hash.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

TEST(ContentHash, IsSipHash13WithZeroKeysOverTheTextAndATerminator) {
    // Reference values: SipHash-1-3 with both keys zero over the bytes shown.
    EXPECT_EQ(content_hash("abc"), 17224545590736200989ULL); // "abc\xff"
    EXPECT_EQ(content_hash(""), 3476900567878811119ULL);     // "\xff"
    EXPECT_EQ(content_hash("0123456789abcdef-long-text"), 1543971346210984560ULL);
    // Chained bytes calls continue one stream, so feeding the terminator by hand must match
    // content_hash.
    EXPECT_EQ(ContentHasher().bytes("abc").bytes("\xff").finish(), content_hash("abc"));
}

// Without a separator both sides would hash the same bytes, abc.
TEST(ContentHash, FieldsAreSeparatedSoShiftedTextsDiffer) {
    EXPECT_NE(ContentHasher().text("ab").text("c").finish(),
              ContentHasher().text("a").text("bc").finish());
    // An absent optional must not hash like a present but empty one.
    EXPECT_NE(ContentHasher().optional_text(std::nullopt).text("x").finish(),
              ContentHasher().optional_text(std::string()).text("x").finish());
}

} // namespace
} // namespace nubex::markdown
