// The component-wise path order the status lists its entries in, and path equality with
// repeated and trailing separators.

#include "git/detail/util.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nubex::git {
namespace {

TEST(PathOrder, ComparesNameByNameIgnoringRepeatedAndTrailingSeparators) {
    struct Case {
        std::string_view a, b;
        int order; // a before b: -1, the same path: 0, after: 1
    };
    const Case cases[] = {
        {"a/b", "a-b", -1}, // a folder's files before the names that extend the folder's name
        {"a/b", "a.b", -1},
        {"a", "a/b", -1},
        {"a/z", "b", -1},
        {"ab", "a/b", 1},
        {"dir/x", "dir", 1},
        {"z", "\xc3\xa9", -1}, // bytes compare unsigned
        {"a//b", "a/b", 0},
        {"a/b/", "a/b", 0},
        {"/a", "a", 0},
        {"", "/", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
        EXPECT_EQ(detail::path_less(c.a, c.b), c.order < 0);
        EXPECT_EQ(detail::path_less(c.b, c.a), c.order > 0);
        EXPECT_EQ(detail::path_equal(c.a, c.b), c.order == 0);
    }
}

} // namespace
} // namespace nubex::git
