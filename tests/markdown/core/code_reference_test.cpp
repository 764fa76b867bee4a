/*
 * Pins down how CodeReference::parse reads one address and how extract_code_references picks
 * addresses out of running text. The first test varies the line fragment on a fixed base, the
 * second varies the rest of the address. The third feeds prose with links wrapped in punctuation
 * and compares the resulting urls, so trimming, duplicates and order are checked together.
 */
#include "markdown/core/code_reference.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nubex::markdown {
namespace {

TEST(CodeReferenceParse, ReadsLineRanges) {
    struct Case {
        std::string_view text;
        std::uint64_t start; // 0: no reference
        std::uint64_t end;
    };
    const std::string base = "https://github.com/octo/repo/blob/main/src/lib.rs";
    // Lines count from one, which frees 0 as the mark for refusal. A reversed range is put in
    // order, so #L20-L10 gives 10 to 20. A column after the end line is dropped, while #L10C5 is
    // refused. The last two rows sit on either side of the 64-bit limit: 2^64 overflows and must
    // be refused, 2^64 - 1 is accepted.
    const Case cases[] = {
        {"#L10-L20", 10, 20},
        {"#L20-L10", 10, 20},
        {"#L10-20", 10, 20},
        {"#L7", 7, 7},
        {"#L10-L20C5", 10, 20},
        {"", 0, 0},
        {"#", 0, 0},
        {"#l10", 0, 0},
        {"#L0", 0, 0},
        {"#L5-L0", 0, 0},
        {"#L10-", 0, 0},
        {"#L10C5", 0, 0},
        {"#Lx", 0, 0},
        {"#L18446744073709551616", 0, 0},
        {"#L18446744073709551615", 18446744073709551615u, 18446744073709551615u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reference = CodeReference::parse(base + std::string(c.text));
        if (c.start == 0) {
            EXPECT_FALSE(reference);
            continue;
        }
        // Ends the test on an empty result, since the lines below dereference it.
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->start_line, c.start);
        EXPECT_EQ(reference->end_line, c.end);
    }
}

TEST(CodeReferenceParse, SplitsTheAddressAndRefusesOtherShapes) {
    // The surrounding blanks are trimmed from url. The query stays in url but not in path, and
    // percent escapes are left undecoded.
    const auto full =
        CodeReference::parse("  http://github.com/o/r/blob/a%20b/dir/f%2B.c?plain=1#L3  ");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->url, "http://github.com/o/r/blob/a%20b/dir/f%2B.c?plain=1#L3");
    EXPECT_EQ(full->owner, "o");
    EXPECT_EQ(full->repo, "r");
    EXPECT_EQ(full->revision, "a%20b");
    EXPECT_EQ(full->path, "dir/f%2B.c");

    // Each entry departs from the accepted shape: another keyword than blob, an extra or lacking
    // segment, an empty path, no fragment, or a scheme or host that differs, even by case alone.
    const std::string_view refused[] = {
        "https://github.com/o/r/tree/main/src#L3",   "https://github.com/o/r/commit/abc#L3",
        "https://github.com/o/r/x/blob/main/f.c#L3", "https://github.com/o/blob/main/f.c#L3",
        "https://github.com/o/r/blob/main#L3",       "https://github.com/o/r/blob/main/#L3",
        "https://github.com/o/r/blob/main/f.c",      "https://example.com/o/r/blob/main/f.c#L3",
        "HTTPS://github.com/o/r/blob/main/f.c#L3",   "https://GITHUB.com/o/r/blob/main/f.c#L3",
        "ftp://github.com/o/r/blob/main/f.c#L3",
    };
    for (const auto text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CodeReference::parse(text));
    }
}

TEST(ExtractCodeReferences, FindsTrimmedDistinctLinksInOrder) {
    // The a.c link appears twice over https and is reported once, without its closing punctuation;
    // the http form counts as a separate reference. The bytes E3 80 80 are an ideographic space in
    // UTF-8, which ends the last address before "next".
    const std::string_view source =
        "See (https://github.com/o/r/blob/main/a.c#L1-L2), and "
        "<https://github.com/o/r/blob/main/b.c#L3>\n"
        "\"https://github.com/o/r/blob/main/c.c#L4\"; again "
        "https://github.com/o/r/blob/main/a.c#L1-L2.\n"
        "plain http://github.com/o/r/blob/main/a.c#L1-L2 then "
        "(https://github.com/o/r/blob/main/d.c#L5). HTTPS://github.com/o/r/blob/main/e.c#L6 "
        "https://github.com/o/r/blob/main/f.c#L7\xE3\x80\x80next";
    const auto references = extract_code_references(source);
    std::vector<std::string> urls;
    for (const auto& reference : references)
        urls.push_back(reference.url);
    const std::vector<std::string> expected{
        "https://github.com/o/r/blob/main/a.c#L1-L2", "https://github.com/o/r/blob/main/b.c#L3",
        "https://github.com/o/r/blob/main/c.c#L4",    "http://github.com/o/r/blob/main/a.c#L1-L2",
        "https://github.com/o/r/blob/main/f.c#L7",
    };
    EXPECT_EQ(urls, expected);
}

} // namespace
} // namespace nubex::markdown
