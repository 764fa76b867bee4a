/*
 * Checks which addresses parse_review_comment_link accepts for a given host, and that it returns
 * the pull request number and the comment number as a pair, or nothing when either cannot be read.
 */
#include "editor/core/review_links.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

using Link = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

TEST(ReviewLinks, ParsesLinksToReviewCommentsOfThePullRequest) {
    struct Case {
        std::string address;
        Link result;
    };
    const std::string site = "https://github.com/";
    // A query before the fragment is skipped, a plus sign before the number is allowed, and the
    // comment number ends at its first non-digit, so r7-x gives 7. The twenty-digit number does
    // not fit in 64 bits and yields no link instead of a wrapped value.
    const std::vector<Case> cases = {
        {site + "o/r/pull/12#discussion_r345", Link({12, 345})},
        {site + "o/r/pull/12/files#r345", Link({12, 345})},
        {site + "o/r/pull/12", std::nullopt},
        {site + "o/r/pull/12?x=1#r7", Link({12, 7})},
        {site + "o/r/pull/+12#r7", Link({12, 7})},
        {site + "o/r/pull/12#r7-x", Link({12, 7})},
        {site + "o/r/pull/12#r", std::nullopt},
        {site + "o/r/pull/12#issuecomment-5", std::nullopt},
        {"https://example.com/o/r/pull/12#r7", std::nullopt},
        {"  " + site + "o/r/pull/12#r7", Link({12, 7})},
        {"  http://github.com/o/r/pull/12#r7", std::nullopt},
        {"http://github.com/o/r/pull/12#r7", Link({12, 7})},
        {site + "o/r/pull/99999999999999999999#r7", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(parse_review_comment_link(c.address, "github.com"), c.result);
    }
}

} // namespace
} // namespace nubex::editor
