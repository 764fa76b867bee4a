/*
 * Checks how merge conflict markers are found in a text and how a choice between the sides
 * replaces them. scan_conflicts() turns a Rope into regions of line numbers and a map of line
 * kinds; conflict_resolution() takes one of these regions and returns a character range with its
 * replacement, which the test applies itself. Line numbers start at 0 and ranges exclude their
 * end.
 */
#include "editor/core/conflicts.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

// Ends the last line with a break too, so a text built here closes with an empty line in the rope.
std::string lines(std::initializer_list<std::string_view> ls, std::string_view eol = "\n") {
    std::string s;
    for (auto l : ls)
        (s += l) += eol;
    return s;
}

TEST(ConflictScan, FindsRegionsByTheirMarkersAsGitWritesThem) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<ConflictRegion> regions;
    };
    const std::vector<Case> cases = {
        {"markers with names",
         lines({"a", "<<<<<<< HEAD", "ours", "======= x", "theirs", ">>>>>>> branch", "z"}),
         {{2, 3, 4, 5, 1, 6}}},
        {"a base section ends the current side",
         lines({"<<<<<<<", "ours", "||||||| base", "b1", "=======", "theirs", ">>>>>>>"}),
         {{1, 2, 5, 6, 0, 7}}},
        {"no end marker: nothing", lines({"<<<<<<<", "a", "=======", "b"}), {}},
        {"a second start before the separator restarts there",
         lines({"<<<<<<<", "x", "<<<<<<<", "a", "=======", "b", ">>>>>>>"}),
         {{3, 4, 5, 6, 2, 7}}},
        {"after the separator other markers are incoming content",
         lines({"<<<<<<<", "a", "=======", "<<<<<<<", "|||||||", "=======", ">>>>>>>"}),
         {{1, 2, 3, 6, 0, 7}}},
        {"six signs, leading blanks: no markers; eight signs: a marker",
         lines({"<<<<<<", "a", "=======", "b", ">>>>>>>", " <<<<<<<", "<<<<<<<<", "c",
                "=======", ">>>>>>>"}),
         {{7, 8, 9, 9, 6, 10}}},
        {"CR LF lines",
         lines({"<<<<<<<", "a", "=======", "b", ">>>>>>>"}, "\r\n"),
         {{1, 2, 3, 4, 0, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scan = scan_conflicts(Rope(c.text));
        EXPECT_EQ(scan.regions, c.regions);
    }
}

TEST(ConflictScan, LineKindsCoverMarkersAndSidesButNotTheBase) {
    const auto scan = scan_conflicts(
        Rope(lines({"<<<<<<<", "ours", "|||||||", "base", "=======", "theirs", ">>>>>>>"})));
    using K = ConflictLineKind;
    // nullopt means that the line has no entry in the map, which holds for the base marker as well
    // as for the base text.
    const std::vector<std::pair<std::uint64_t, std::optional<K>>> expected = {
        {0, K::StartMarker}, {1, K::Current},  {2, std::nullopt}, {3, std::nullopt},
        {4, K::Separator},   {5, K::Incoming}, {6, K::EndMarker}};
    for (const auto& [line, kind] : expected) {
        const auto it = scan.line_kinds.find(line);
        EXPECT_EQ(it == scan.line_kinds.end() ? std::nullopt : std::optional<K>(it->second), kind)
            << line;
    }
}

TEST(ConflictResolution, KeepsTheChosenLinesWithTheFilesOwnLineEndings) {
    struct Case {
        std::string name;
        std::string text;
        ConflictChoice choice;
        std::string after;
    };
    // The base line "old" appears in none of the expected results, not even when both sides are
    // kept.
    const std::string region = lines({"top", "<<<<<<< a", "one", "two", "||||||| base", "old",
                                      "=======", "three", ">>>>>>> b", "end"});
    const std::vector<Case> cases = {
        {"current", region, ConflictChoice::Current, lines({"top", "one", "two", "end"})},
        {"incoming", region, ConflictChoice::Incoming, lines({"top", "three", "end"})},
        {"both", region, ConflictChoice::Both, lines({"top", "one", "two", "three", "end"})},
        {"an empty side removes the region with its break",
         lines({"x", "<<<<<<<", "=======", "b", ">>>>>>>", "y"}), ConflictChoice::Current,
         lines({"x", "y"})},
        {"a region at the end of a text without a final break adds none",
         "x\n<<<<<<<\na\n=======\nb\n>>>>>>>", ConflictChoice::Incoming, "x\nb"},
        {"CR LF stays CR LF",
         lines({"x", "<<<<<<<", "a", "b", "=======", "c", ">>>>>>>", "y"}, "\r\n"),
         ConflictChoice::Both, lines({"x", "a", "b", "c", "y"}, "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rope text(c.text);
        const auto scan = scan_conflicts(text);
        // The resolution below uses the first region, so stop here if the scan found none.
        ASSERT_EQ(scan.regions.size(), 1u);
        const auto r = conflict_resolution(text, scan.regions[0], c.choice);
        // Removed first, because inserting at r.start would shift the text and leave r.end
        // pointing at the wrong place.
        text.remove(r.start, r.end);
        text.insert(r.start, r.text);
        EXPECT_EQ(text.to_string(), c.after);
    }
}

TEST(ConflictScan, TheReferenceRegionContainsTheCursorOrFollowsIt) {
    const std::vector<ConflictRegion> regions = {{3, 4, 5, 6, 2, 7}, {11, 12, 13, 14, 10, 15}};
    EXPECT_EQ(reference_region(regions, 0), 0u);
    EXPECT_EQ(reference_region(regions, 6), 0u);
    EXPECT_EQ(reference_region(regions, 8), 1u);
    EXPECT_EQ(reference_region(regions, 40), 1u);
    EXPECT_EQ(reference_region({}, 0), std::nullopt);
}

} // namespace
} // namespace nubex::editor
