/*
 * Searches a text with and without a projection. A match carries character offsets into the text
 * plus the display row and the columns in it, and these part ways once a diff inserts removed
 * rows.
 */
#include "editor/core/find.h"

#include "projection_fixture.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

TEST(Find, MatchesAreLiteralCaseSensitiveAndNeverOverlap) {
    // "aaaa" yields two matches, not three, because the search resumes after the end of a match;
    // in "xAaa" the capital leaves just 7 to 9.
    const Rope text("aaaa\nxAaa\n\u00e9\u00e9aa");
    const auto m = search_matches(nullptr, text, "aa");
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], (FindMatch{0, 2, 0, 0, 2, std::nullopt}));
    EXPECT_EQ(m[1], (FindMatch{2, 4, 0, 2, 4, std::nullopt}));
    EXPECT_EQ(m[2], (FindMatch{7, 9, 1, 2, 4, std::nullopt}));
    // Columns count characters, not bytes.
    EXPECT_EQ(m[3], (FindMatch{12, 14, 2, 2, 4, std::nullopt}));
    EXPECT_TRUE(search_matches(nullptr, text, "").empty());
}

TEST(Find, RemovedLinesOfADiffAreNeverSearched) {
    using testing::diff;
    using testing::hunk;
    const Rope text("a\nkeep\nb\n");
    const auto d = diff({hunk(1, 1, {" a", "-gone x", "+keep", " b"})});
    const auto p =
        projection::build_rows(text.len_lines(), d, d, git::TextDiff{}, {}, Layout::Inline);
    EXPECT_TRUE(search_matches(&p, text, "x").empty());
    const auto m = search_matches(&p, text, "keep");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].row, 2u); // a, the removed row, then keep
    // The removed row moves the row number but not the offset: "a" and its break are 2 characters.
    EXPECT_EQ(m[0].start, 2u);
}

} // namespace
} // namespace nubex::editor
