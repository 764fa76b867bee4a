#include "editor/core/line_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nubex::editor {
namespace {

// Lines "l0\n" … "l<n-1>\n".
std::string numbered(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "l" + std::to_string(i) + "\n";
    return out;
}

TEST(LineMap, LinesFollowTheLinesAddedAndRemovedAboveThem) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::vector<std::uint64_t> mapped; // of every line of `before`, the trailing one included
    };
    const std::string ten = numbered(10);
    std::string two_above = "x\ny\n" + ten;
    std::string one_gone = ten;
    one_gone.erase(0, 3); // "l0\n"
    std::string replaced = numbered(10);
    replaced.replace(replaced.find("l4\n"), 6, "new a\nnew b\nnew c\n"); // l4, l5 → three lines
    std::string shrunk = numbered(10);
    shrunk.replace(shrunk.find("l3\n"), 9, "one\n"); // l3 l4 l5 → one line
    const Case cases[] = {
        {"appended at the end", ten, ten + "tail\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
        {"two lines written above", ten, two_above, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"the first line removed", ten, one_gone, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"two lines replaced by three", ten, replaced, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}},
        {"three lines replaced by one", ten, shrunk, {0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8}},
        {"everything removed", ten, "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"unchanged", ten, ten, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineMap map(c.before, c.after);
        std::vector<std::uint64_t> got;
        for (std::uint64_t line = 0; line < c.mapped.size(); ++line)
            got.push_back(map.map_line(line));
        EXPECT_EQ(got, c.mapped);
    }
}

TEST(LineMap, AnOffsetKeepsItsColumnOnAnUnchangedLineAndStaysInsideAChangedOne) {
    const std::string before = "alpha\nbravo charlie\nz\u0301z end\n";
    const std::string after = "new\nalpha\nbravo charlie\nzz\u0301\n";
    const Rope old_text(before), new_text(after);
    const LineMap map(before, after);
    // "charlie" of line 1 is "charlie" of line 2 now.
    const std::uint64_t charlie = old_text.line_to_char(1) + 6;
    EXPECT_EQ(new_text.slice_chars(map.map_offset(old_text, new_text, charlie),
                                   map.map_offset(old_text, new_text, charlie) + 7),
              "charlie");
    EXPECT_TRUE(map.kept(1));
    // Column 2 of the changed last line lands between the second z and its combining accent;
    // it moves back to the start of that character.
    EXPECT_FALSE(map.kept(2));
    const std::uint64_t in_changed = old_text.line_to_char(2) + 2;
    EXPECT_EQ(map.map_offset(old_text, new_text, in_changed), new_text.line_to_char(3) + 1);
    // A column past the end of the shorter line stops at its end.
    const std::uint64_t past = old_text.line_to_char(2) + 7;
    EXPECT_EQ(map.map_offset(old_text, new_text, past), new_text.line_end_char(3));
}

} // namespace
} // namespace nubex::editor
