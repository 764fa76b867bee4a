/*
 * Checks how a document's lines and three diffs (displayed, unstaged, staged) turn into the rows
 * of an editor view. Most tests make small diffs with the fixture, pass them through build, and
 * compare the text that describe gives for each row: L is a document line, R a removed line, P a
 * removed line paired with an added one, C a fold, and S or U marks a staged or unstaged change.
 * The later tests call the key and hunk-walking functions directly, since build's groups must
 * carry the same keys as a walk of the separate diffs. The last test runs the whole path on diffs
 * computed from real texts.
 */
#include "editor/core/projection.h"

#include "git/blake3.h"
#include "projection_fixture.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

using testing::describe;
using testing::diff;
using testing::hunk;
using testing::key_of;
using V = std::vector<std::string>;

// The defaults matter to the expected rows: with no unstaged diff passed, each displayed change
// counts as staged, which is why so many expectations end in S.
Projection build(std::uint64_t lines, const git::TextDiff& displayed, const git::TextDiff& unstaged = {},
                 const git::TextDiff& staged = {}, const ExpansionMap& expansions = {},
                 Layout layout = Layout::Inline) {
    return projection::build_rows(lines, displayed, unstaged, staged, expansions, layout);
}

TEST(Projection, WithoutDisplayedHunksEveryLineIsAPlainRow) {
    const auto p = build(3, {}, diff({hunk(1, 1, {"-x", "+y"})}), diff({hunk(1, 1, {"-z"})}));
    EXPECT_EQ(describe(p), (V{"L0 o0", "L1 o1", "L2 o2"}));
    EXPECT_TRUE(p.hunks.empty());
    EXPECT_EQ(p.visible_doc_lines, (std::vector<std::uint64_t>{0, 1, 2}));
}

// Two one-line changes, at document lines 1 and 1 + gap + 1, in a text of `lines` lines.
git::TextDiff two_changes(std::uint64_t second_line) {
    // Hunk starts count from one and document lines from zero, hence the + 1. Each hunk swaps one
    // line for one line, so old and new numbers stay equal throughout the text.
    return diff({hunk(2, 2, {"-a", "+A"}), hunk(second_line + 1, second_line + 1, {"-b", "+B"})});
}

TEST(Projection, UnchangedGapsFoldAboveSixLinesAndRevealInFives) {
    struct Case {
        std::string name;
        std::uint64_t second;  // document line of the second change
        ExpansionMap expansions;
        V middle;  // rows between the first change and the second
    };
    const std::vector<Case> cases = {
        {"six lines are shown", 8, {}, {"L2 o2", "L3 o3", "L4 o4", "L5 o5", "L6 o6", "L7 o7"}},
        {"seven lines fold", 9, {}, {"C2-9 [2-9)"}},
        {"one reveal at the top leaves two, which show", 9, {{{2, 9}, {5, 0}}},
         {"L2 o2", "L3 o3", "L4 o4", "L5 o5", "L6 o6", "L7 o7", "L8 o8"}},
        {"reveals at both ends keep a fold in the middle", 22, {{{2, 22}, {5, 5}}},
         {"L2 o2", "L3 o3", "L4 o4", "L5 o5", "L6 o6", "C2-22 [7-17)", "L17 o17", "L18 o18",
          "L19 o19", "L20 o20", "L21 o21"}},
        {"an expansion of another gap does nothing", 9, {{{0, 1}, {5, 5}}}, {"C2-9 [2-9)"}},
    };
    for (const auto& c : cases) {
        // The text ends one line after the second change. The gaps at both edges are therefore a
        // single line each, which is shown, and neither leaves a gap record.
        const auto p = build(c.second + 2, two_changes(c.second), {}, {}, c.expansions);
        V expected{"L0 o0", "R@1 o1 a S", "L1 add S"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        // The second change is a removed row and an added row at the same document line, followed
        // by the one unchanged line that closes the text.
        const std::uint64_t s = c.second;
        expected.push_back("R@" + std::to_string(s) + " o" + std::to_string(s) + " b S");
        expected.push_back("L" + std::to_string(s) + " add S");
        expected.push_back("L" + std::to_string(s + 1) + " o" + std::to_string(s + 1));
        EXPECT_EQ(describe(p), expected) << c.name;
        EXPECT_FALSE(p.leading_gap) << c.name;
        EXPECT_FALSE(p.trailing_gap) << c.name;
    }
}

TEST(Projection, LongGapsAtTheEdgesGetNoRowButAGapRecord) {
    const auto folded = build(30, diff({hunk(11, 11, {"-a", "+A"})}));
    EXPECT_EQ(describe(folded), (V{"R@10 o10 a S", "L10 add S"}));
    EXPECT_EQ(folded.leading_gap, (GapKey{0, 10}));
    EXPECT_EQ(folded.trailing_gap, (GapKey{11, 30}));

    // Revealed bottom lines of the leading gap still show.
    const auto revealed = build(30, diff({hunk(11, 11, {"-a", "+A"})}), {}, {}, {{{0, 10}, {0, 3}}});
    EXPECT_EQ(describe(revealed), (V{"L7 o7", "L8 o8", "L9 o9", "R@10 o10 a S", "L10 add S"}));
    // The record keeps the full range after a partial reveal, so the same key still finds the
    // expansion on the next build.
    EXPECT_EQ(revealed.leading_gap, (GapKey{0, 10}));
    EXPECT_EQ(revealed.doc_line_rows[8], std::optional<std::uint64_t>(1));
    EXPECT_FALSE(revealed.doc_line_rows[0]);
}

TEST(Projection, OldLinesFollowTheSizeChangeOfEarlierHunks) {
    // The hunk removes four lines and adds one: later rows are 3 old lines further on.
    const auto p = build(6, diff({hunk(2, 2, {" c", "-a", "-b", "-c", "-d", "+X"})}));
    EXPECT_EQ(describe(p), (V{"L0 o0", "L1 ctx o1", "R@2 o2 a S", "R@2 o3 b S", "R@2 o4 c S",
                               "R@2 o5 d S", "L2 add S", "L3 o6", "L4 o7", "L5 o8"}));
}

TEST(Projection, ADiffThatRemovesEveryLineGivesOnlyRemovedRows) {
    // A new start of 0 means that the new side has no lines. The document still counts one line,
    // the empty one, but that line gets no row, so its doc_line_rows entry exists and is empty.
    const auto p = build(1, diff({hunk(1, 0, {"-a", "-b", "-c"})}));
    EXPECT_EQ(describe(p), (V{"R@0 o0 a S", "R@0 o1 b S", "R@0 o2 c S"}));
    EXPECT_FALSE(p.trailing_gap);
    EXPECT_EQ(p.doc_line_rows.size(), 1u);
    EXPECT_FALSE(p.doc_line_rows[0]);
}

TEST(Projection, RepeatedLinesAreTellApartByOccurrence) {
    const auto displayed = diff({hunk(1, 1, {"-x", "-x", " k"})});
    const auto both = build(1, displayed, diff({hunk(1, 1, {"-x", "-x", " k"})}));
    // Both removed lines have the same text and the same new index, so only their order can match
    // them to the unstaged diff.
    EXPECT_EQ(describe(both), (V{"R@0 o0 x U", "R@0 o1 x U", "L0 ctx o2"}));
    // The unstaged diff removes one x only: the second is a staged change.
    const auto one = build(1, displayed, diff({hunk(1, 1, {"-x", " k"})}));
    EXPECT_EQ(describe(one), (V{"R@0 o0 x U", "R@0 o1 x S", "L0 ctx o2"}));
    EXPECT_NE(key_of(one.rows[0]), key_of(one.rows[1]));
}

TEST(Projection, StagedAndUnstagedChangesGroupDifferentlyInlineAndSplit) {
    // A staged removal, an unstaged addition and a staged addition in one run.
    const auto displayed = diff({hunk(1, 1, {"-a", "+b", "+c", " k"})});
    const auto unstaged = diff({hunk(1, 1, {"+b", " k"})});
    // Counts the groups, not the rows, that are staged.
    auto staged_hunks = [](const Projection& p) {
        std::size_t n = 0;
        for (const auto& [key, h] : p.hunks) n += h.unstaged ? 0 : 1;
        return n;
    };

    // Inline, the unstaged b stands between the two staged lines and cuts their run, so a and c
    // form separate staged groups with different keys.
    const auto inl = build(3, displayed, unstaged);
    EXPECT_EQ(describe(inl), (V{"R@0 o0 a S", "L0 add U", "L1 add S", "L2 ctx o1"}));
    EXPECT_EQ(staged_hunks(inl), 2u);
    EXPECT_NE(key_of(inl.rows[0]), key_of(inl.rows[2]));

    // Split puts a and b into one row, and the unstaged half decides the row's mark. With a no
    // longer a staged row of its own, c is the only staged group left.
    const auto split = build(3, displayed, unstaged, {}, {}, Layout::Split);
    EXPECT_EQ(describe(split), (V{"P0/o0 a U", "L1 add S", "L2 ctx o1"}));
    EXPECT_EQ(staged_hunks(split), 1u);
    // The mixed pair belongs to the unstaged hunk; the staged group keeps only the added line.
    EXPECT_EQ(key_of(split.rows[0]), key_of(inl.rows[1]));
    const auto& group = split.hunks.at(*key_of(split.rows[1]));
    EXPECT_FALSE(group.unstaged);
    EXPECT_EQ(group.lines.size(), 2u);  // the removed a and the added c
}

TEST(Projection, SplitPairsRemovedWithAddedLines) {
    struct Case {
        std::vector<std::string> lines;
        V rows;
    };
    // The first removed line pairs with the first added line and so on. What is left over on the
    // longer side gets rows of its own: c in the first case, Y and Z in the second.
    const std::vector<Case> cases = {
        // Removed lines queue up at the new index where the run starts.
        {{"-a", "-b", "-c", "+X", "+Y"}, {"P0/o0 a S", "P1/o1 b S", "R@0 o2 c S", "L2 o3"}},
        {{"-a", "+X", "+Y", "+Z"}, {"P0/o0 a S", "L1 add S", "L2 add S"}},
        {{"-a", "-b", "+X", "+Y"}, {"P0/o0 a S", "P1/o1 b S", "L2 o2"}},
    };
    for (const auto& c : cases) {
        const auto p = build(3, diff({hunk(1, 1, c.lines)}), {}, {}, {}, Layout::Split);
        EXPECT_EQ(describe(p), c.rows);
        // All staged: one group, and every row carries its key.
        const auto key = key_of(p.rows[0]);
        ASSERT_TRUE(key);
        for (const auto& r : p.rows) {
            const std::string d = testing::describe(r);
            // Unchanged rows are described as L without "add" and are left out, because the shared
            // key is expected on changed rows only.
            if (d[0] != 'L' || d.find("add") != std::string::npos) {
                EXPECT_EQ(key_of(r), key) << d;
            }
        }
    }
}

TEST(Projection, StagedGroupsTakeTheKeysOfStagedHunksWithTheSameContent) {
    // Two identical staged changes: each group gets a different staged hunk.
    const auto staged = diff({hunk(2, 2, {"-x", "+y"}), hunk(20, 20, {"-x", "+y"})});
    const auto displayed = diff({hunk(2, 2, {"-x", "+y"}), hunk(20, 20, {"-x", "+y"})});
    const auto p = build(30, displayed, {}, staged);
    std::vector<std::string> keys;
    // Rows without a key are skipped and neighbours with equal keys count once, so a removed and
    // an added row give one entry. If both groups took the same staged hunk, the list would hold
    // one key and the size check would fail.
    for (const auto& r : p.rows)
        if (auto k = key_of(r); k && (keys.empty() || keys.back() != *k)) keys.push_back(*k);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    // Walking the staged diff by itself must yield the very keys that build gave to the displayed
    // groups.
    const auto walked = projection::walk_hunks(staged.hunks, false);
    for (const auto& k : keys) {
        ASSERT_TRUE(walked.hunks.count(k)) << k;
        EXPECT_FALSE(p.hunks.at(k).unstaged);
    }
}

TEST(Projection, KeysAreBlake3OverThePositionsAndTexts) {
    const LineKey added{"foo", 3, 1, 0};
    // The hashed bytes are the sign, then 3 in eight bytes and 1 in four, low byte first, then the
    // text and a line feed. Changing the order or a width changes the key.
    std::string bytes = "+";
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(i == 0 ? 3 : 0));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(i == 0 ? 1 : 0));
    bytes += "foo\n";
    EXPECT_EQ(projection::hunk_key({added}).str(), git::blake3_hex(bytes));

    const auto h = hunk(1, 1, {" ctx", "-a", "+b"});
    auto lines = h.lines;
    // Context lines are left out of the content key, and a line without a final line feed is
    // followed directly by the marker text, so "b" with and without one differ.
    lines[2].no_newline = true;
    EXPECT_EQ(projection::content_key(lines).str(),
              git::blake3_hex("-a\n+b\\ No newline at end of file\n"));
}

TEST(Projection, WalkHunksSplitsAHunkAtItsChangeBlocks) {
    const auto walked = projection::walk_hunks(
        {hunk(1, 1, {" a", "-b", "+B", " c", " d", "+e", " f"})}, true);
    ASSERT_EQ(walked.hunks.size(), 2u);
    std::vector<const ProjectedHunk*> hs;
    for (const auto& [k, h] : walked.hunks) hs.push_back(&h);
    // The map's order is not taken as file order, so the hunks are sorted by position before they
    // are compared by index.
    std::sort(hs.begin(), hs.end(), [](auto* x, auto* y) { return x->new_start < y->new_start; });
    // The context between the blocks belongs to both.
    EXPECT_EQ(hs[0]->lines.size(), 5u);
    EXPECT_EQ(hs[0]->old_start, 1u);
    EXPECT_EQ(hs[0]->old_count, 4u);
    EXPECT_EQ(hs[0]->new_count, 4u);
    EXPECT_EQ(hs[1]->lines.size(), 4u);
    EXPECT_EQ(hs[1]->new_start, 3u);
    EXPECT_EQ(hs[1]->old_count, 3u);
    EXPECT_EQ(hs[1]->new_count, 4u);
    EXPECT_TRUE(hs[1]->unstaged);
    // Only the changed lines b, B and e get an entry. The key of e holds 4, its new index counted
    // from zero.
    EXPECT_EQ(walked.line_keys.size(), 3u);
    EXPECT_EQ(walked.line_keys.at(LineKey{"e", 4, 0, 0}), hs[1]->key);
}

TEST(Projection, RealDiffsMarkStagedAndUnstagedChanges) {
    std::string head, index, work;
    for (int i = 0; i < 40; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        head += line;
        index += i == 5 ? "staged change\n" : line;
        work += i == 5 ? "staged change\n" : i == 30 ? "unstaged change\n" : line;
    }
    const auto displayed = git::diff::diff_texts(git::DiffKind::Full, head, work, "f", false);
    const auto unstaged = git::diff::diff_texts(git::DiffKind::Unstaged, index, work, "f", false);
    const auto staged = git::diff::diff_texts(git::DiffKind::Staged, head, index, "f", false);
    ASSERT_TRUE(displayed && unstaged && staged);
    for (const Layout layout : {Layout::Inline, Layout::Split}) {
        // Forty lines that each end in a line feed make 41 document lines, the last one empty.
        const auto p = build(41, *displayed, *unstaged, *staged, {}, layout);
        const auto staged_walk = projection::walk_hunks(staged->hunks, false);
        const auto unstaged_walk = projection::walk_hunks(unstaged->hunks, true);
        const auto row5 = p.doc_line_rows[5];
        const auto row30 = p.doc_line_rows[30];
        ASSERT_TRUE(row5 && row30);
        const auto staged_key = key_of(p.rows[*row5]);
        const auto unstaged_key = key_of(p.rows[*row30]);
        ASSERT_TRUE(staged_key && unstaged_key);
        EXPECT_TRUE(staged_walk.hunks.count(*staged_key));
        EXPECT_TRUE(unstaged_walk.hunks.count(*unstaged_key));
        EXPECT_FALSE(p.hunks.at(*staged_key).unstaged);
        EXPECT_TRUE(p.hunks.at(*unstaged_key).unstaged);
        // The 16 unchanged lines between the hunks' context fold into one row.
        std::size_t collapsed = 0;
        for (const auto& r : p.rows) collapsed += std::holds_alternative<CollapsedRow>(r);
        EXPECT_EQ(collapsed, 1u);
        EXPECT_EQ(p.trailing_gap, (GapKey{34, 41}));
    }
}

} // namespace
} // namespace nubex::editor
