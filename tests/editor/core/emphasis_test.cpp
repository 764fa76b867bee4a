/*
 * Pins down how a text is cut into tokens and how two texts are compared to find the byte ranges
 * to mark in each. A range covers whole tokens, so camelCase against camelBase marks all of Case
 * and Base, not just the first letter. Ranges are half-open.
 */
#include "editor/core/emphasis.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

std::vector<std::string> texts(const std::vector<DiffToken>& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens)
        out.push_back(t.text);
    return out;
}

TEST(Emphasis, TokensSplitAtCaseChangesDigitsAndUnderscores) {
    EXPECT_EQ(texts(tokenize_for_diff("parseHTTPResponse_v2", false)),
              (std::vector<std::string>{"parse", "HTTP", "Response", "_", "v", "2"}));
    EXPECT_EQ(texts(tokenize_for_diff("x = 10;", false)),
              (std::vector<std::string>{"x", "=", "10", ";"}));
    // The flag decides whether spaces count: with true a run of them is one token, with false, as
    // above, it is dropped.
    EXPECT_EQ(texts(tokenize_for_diff("a  b", true)), (std::vector<std::string>{"a", "  ", "b"}));
    // Each accented letter takes two bytes, so the first token is 5 bytes long and, after the
    // space, AB starts at byte 6.
    const auto t = tokenize_for_diff("\u00e9t\u00e9 ABCdef", false);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"\u00e9t\u00e9", "AB", "Cdef"}));
    EXPECT_EQ(t[1].start, 6u); // byte offsets
}

TEST(Emphasis, ChangedRangesMarkOnlyTheTokensThatDiffer) {
    struct Case {
        std::string name;
        std::string old_text, new_text;
        ByteRanges old_ranges, new_ranges;
    };
    const std::vector<Case> cases = {
        {"a final number", "value = 1", "value = 2", {{8, 9}}, {{8, 9}}},
        {"only the spaces differ", "a  b", "a b", {{1, 3}}, {{1, 2}}},
        {"camel case parts", "camelCase", "camelBase", {{5, 9}}, {{5, 9}}},
        {"equal texts", "same", "same", {}, {}},
        {"over the size cap", std::string(1100, 'a'), std::string(1100, 'b'), {}, {}},
        {"separate changed tokens keep separate ranges",
         "f(a, b)",
         "g(c, b)",
         {{0, 1}, {2, 3}},
         {{0, 1}, {2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [o, n] = changed_ranges(c.old_text, c.new_text);
        EXPECT_EQ(o, c.old_ranges);
        EXPECT_EQ(n, c.new_ranges);
    }
    // The input is unsorted; {0, 2} and {2, 3} only touch yet merge, while {4, 6} and {5, 9}
    // overlap.
    EXPECT_EQ(normalize_ranges({{4, 6}, {0, 2}, {2, 3}, {5, 9}}), (ByteRanges{{0, 3}, {4, 9}}));
}

} // namespace
} // namespace nubex::editor
