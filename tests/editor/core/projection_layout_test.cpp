/*
 * Checks how review comments become thread rows inside a projection, and how rows, columns and
 * text offsets map to each other. The thread tests first build a projection from a diff, then pass
 * it with comments through the layout step, which groups replies with their root, places the
 * thread after its anchor row and gives it as many rows as its height needs. The row query tests
 * use the result of both steps, or a null projection, where a row is simply a line. Lines and rows
 * count from 0, while the starts of hunks count from 1.
 */
#include "editor/core/projection.h"

#include "projection_fixture.h"

#include <gtest/gtest.h>

namespace nubex::editor {
namespace {

using testing::describe;
using testing::diff;
using testing::hunk;
using V = std::vector<std::string>;

// The author and date are derived from fixed rules, so comment 9 gets the label "u9 1d" in the
// expected rows. Replies name their parent in reply_to.
InlineReviewComment comment(std::uint64_t id, std::uint64_t line, CommentSide side = CommentSide::Right,
                            std::optional<std::uint64_t> reply_to = std::nullopt) {
    InlineReviewComment c;
    c.id = id;
    c.line = line;
    c.side = side;
    c.in_reply_to_id = reply_to;
    c.author_login = "u" + std::to_string(id);
    c.created_label = "1d";
    return c;
}

// Ten lines; line 4 changed ("-old" / "+new"); line count 10.
Projection base() {
    return projection::build_rows(10, diff({hunk(5, 5, {"-old", "+new"})}), {}, {}, {}, Layout::Inline);
}

Projection layout(const Projection& p, const std::vector<InlineReviewComment>& comments,
                  const std::set<std::uint64_t>& collapsed = {},
                  const projection::CommentHeights& heights = {}, float line_height = 20,
                  float comment_line_height = 20) {
    return projection::layout_rows(p, comments, collapsed, heights, line_height, comment_line_height);
}

TEST(ThreadRows, ThreadsFollowTheirAnchorRow) {
    const auto p = base();
    ASSERT_EQ(describe(p), (V{"L0 o0", "L1 o1", "L2 o2", "L3 o3", "R@4 o4 old S", "L4 add S", "L5 o5",
                              "L6 o6", "L7 o7", "L8 o8", "L9 o9"}));
    // Heights default to the comment line height: (2*20+2) + 20 + 12 = 74 -> 4 rows.
    const auto out = layout(p, {comment(7, 4, CommentSide::Right), comment(8, 4, CommentSide::Left),
                                comment(9, 1)});
    EXPECT_EQ(describe(out),
              (V{"L0 o0", "L1 o1", "T9 cs2 'u9 1d'", "T9 cs2", "T9 cs2", "T9 cs2", "L2 o2", "L3 o3",
                 "R@4 o4 old S", "T8 cs1 'u8 1d'", "T8 cs1", "T8 cs1", "T8 cs1", "L4 add S",
                 "T7 cs0 'u7 1d'", "T7 cs0", "T7 cs0", "T7 cs0", "L5 o5", "L6 o6", "L7 o7", "L8 o8",
                 "L9 o9"}));
    // The row tables follow the inserted rows.
    EXPECT_EQ(out.doc_line_rows[4], std::optional<std::uint64_t>(13));
    // Row 2 is the first row of a thread and so has no line.
    EXPECT_EQ(out.row_doc_lines[2], std::nullopt);
    // A thread on a staged change carries the change's key and staged mark.
    const auto& t = std::get<ThreadRow>(out.rows[14]);
    EXPECT_TRUE(t.staged);
    EXPECT_EQ(t.hunk_key, std::get<LineRow>(out.rows[13]).hunk_key);
}

TEST(ThreadRows, RepliesJoinTheirRootsThread) {
    const auto p = base();
    struct Case {
        std::string name;
        std::vector<InlineReviewComment> comments;
        V thread_rows;  // the rows inserted, in order
    };
    auto c = [](std::uint64_t id, std::uint64_t line, std::optional<std::uint64_t> to = std::nullopt) {
        return comment(id, line, CommentSide::Right, to);
    };
    // With measured heights of 0 a thread of k comments takes ceil((42 + 12 + (k-1)*55) / 20) rows.
    const std::vector<Case> cases = {
        {"a reply listed first joins the root, anchored at the root's row",
         {c(2, 6, 1), c(1, 0)},
         {"T1 cs2 'u1 1d'", "T1 cs2", "T1 cs2", "T1 cs2", "T1 cs2", "T1 cs2"}},
        {"a reply to a missing comment roots a thread at the missing id, at the reply's row",
         {c(5, 0, 99)},
         {"T5 cs2 'u5 1d'", "T5 cs2", "T5 cs2"}},
        {"a comment on a line without a row gets no thread", {c(3, 55)}, {}},
    };
    projection::CommentHeights zero;
    // A height of 0 must be stored explicitly, because a comment without an entry counts one
    // comment line. The root alone then needs 54 / 20, so 3 rows, and with one reply 109 / 20, so
    // 6 rows.
    for (std::uint64_t id : {1, 2, 3, 5}) zero[id] = 0;
    for (const auto& k : cases) {
        const auto out = layout(p, k.comments, {}, zero);
        V inserted;
        for (const auto& r : out.rows)
            if (std::holds_alternative<ThreadRow>(r)) inserted.push_back(describe(r));
        EXPECT_EQ(inserted, k.thread_rows) << k.name;
    }
}

TEST(ThreadRows, ReplyChainsLongerThan64LinksSplit) {
    const auto p = base();
    std::vector<InlineReviewComment> comments{comment(1000, 0)};
    // Each comment answers the one before it, so comment 1064 is exactly 64 links from the root
    // and still reaches it, while 1065 is 65 links away.
    for (std::uint64_t i = 1; i <= 65; ++i) comments.push_back(comment(1000 + i, 0, CommentSide::Right, 1000 + i - 1));
    const auto out = layout(p, comments, {1000, 1001});
    std::vector<std::uint64_t> heads;
    for (const auto& r : out.rows)
        if (const auto* t = std::get_if<ThreadRow>(&r); t && t->first) heads.push_back(t->comment_id);
    // The 65th reply's walk stops 64 links up, at 1001, which is not in its thread: the reply
    // itself heads a second thread.
    EXPECT_EQ(heads, (std::vector<std::uint64_t>{1000, 1065}));
}

TEST(ThreadRows, RowCountsFollowHeightsAndCollapse) {
    const auto p = base();
    struct Case {
        std::string name;
        std::size_t comments;
        std::set<std::uint64_t> collapsed;
        projection::CommentHeights heights;
        float line_height;
        std::size_t rows;
    };
    // A line height of 0 acts as 1 in the whole sum, not just in the division: (2*1+2) + 1 + 12 =
    // 17 for the root and 35 + 1 + 1 = 37 for the reply. The height of -1000 makes the sum
    // negative, which shows that the minimum of two rows applies after the division.
    const std::vector<Case> cases = {
        {"one comment of height 40", 1, {}, {{1, 40}}, 20, 5},           // ceil((42+40+12) / 20)
        {"a reply adds 35 + L + its height", 2, {}, {{1, 40}, {2, 40}}, 20, 10},  // ceil(189 / 20)
        {"unmeasured comments count one comment line", 2, {}, {{1, 40}}, 20, 9},  // ceil(169 / 20)
        {"collapsed threads take two rows", 2, {1, 2}, {{1, 4000}}, 20, 2},
        {"partly collapsed threads are measured", 2, {1}, {{1, 40}, {2, 40}}, 20, 10},
        {"a line height of 0 divides by 1", 2, {}, {{1, 1}, {2, 1}}, 0, 54},  // 17 + 37
        {"a tiny thread still takes two rows", 1, {}, {{1, -1000}}, 20, 2},
    };
    for (const auto& c : cases) {
        std::vector<InlineReviewComment> comments{comment(1, 0), comment(2, 0, CommentSide::Right, 1)};
        // With a count of 1 this drops the reply and leaves the root.
        comments.resize(c.comments);
        const auto out = layout(p, comments, c.collapsed, c.heights, c.line_height, 20);
        std::size_t n = 0;
        // The test for the row type adds 1 for a thread row and 0 otherwise.
        for (const auto& r : out.rows) n += std::holds_alternative<ThreadRow>(r);
        EXPECT_EQ(n, c.rows) << c.name;
    }
}

TEST(ThreadRows, LabelsTrimTheLineLabel) {
    const auto p = base();
    auto c = comment(1, 0);
    // A no-break space leads the label, so trimming must cover more than ASCII blanks.
    c.line_label = SharedText("\u00a0 L3-5 \t");
    auto blank = comment(2, 2);
    // A label that is blank after trimming is left out together with its separator, giving "u2 1d"
    // with a single space.
    blank.line_label = SharedText("  ");
    const auto out = layout(p, {c, blank});
    std::vector<std::string> labels;
    for (const auto& r : out.rows)
        if (const auto* t = std::get_if<ThreadRow>(&r); t && t->first) labels.push_back(t->label.str());
    EXPECT_EQ(labels, (std::vector<std::string>{"u1 L3-5 1d", "u2 1d"}));
}

TEST(ThreadRows, NoCommentsOrNoAnchoredCommentsLeaveTheRows) {
    const auto p = base();
    EXPECT_EQ(describe(layout(p, {})), describe(p));
    EXPECT_EQ(describe(layout(p, {comment(1, 400)})), describe(p));
}

TEST(RowQueries, RowsAndOffsetsMapBothWays) {
    // Lines 0..29, each "line N"; a change at line 15; lines 0..11 and 19..29 fold at the edges.
    std::string text;
    // The last line gets no break; with one the rope would have a 31st, empty line and no longer
    // match the count given to build_rows.
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + (i < 29 ? "\n" : "");
    const Rope rope(text);
    const auto p = projection::build_rows(30, diff({hunk(13, 13, {" c", " c", " c", "-x", "+y", " c", " c", " c"})}),
                                          {}, {}, {}, Layout::Inline);
    ASSERT_EQ(describe(p), (V{"L12 ctx o12", "L13 ctx o13", "L14 ctx o14", "R@15 o15 x S", "L15 add S",
                              "L16 ctx o16", "L17 ctx o17", "L18 ctx o18"}));
    const auto with_thread = projection::layout_rows(p, {comment(1, 14)}, {}, {}, 20, 20);
    // Rows: 0..2 context, 3..6 thread, 7 removed, 8 added, 9..11 context.

    struct ToRow {
        std::uint64_t offset;
        std::optional<projection::RowPosition> expected;
    };
    const std::uint64_t l15 = rope.line_to_char(15);
    const std::vector<ToRow> to_row = {
        {l15 + 2, projection::RowPosition{8, 2}},
        {rope.line_to_char(12), projection::RowPosition{0, 0}},
        {rope.line_to_char(20) + 3, projection::RowPosition{11, 3}},  // folded below: last shown above
        {rope.line_to_char(3) + 1, projection::RowPosition{0, 1}},    // folded at the top: first shown below
    };
    for (const auto& c : to_row)
        EXPECT_EQ(projection::offset_to_row_position(&with_thread, rope, c.offset), c.expected) << c.offset;

    struct ToOffset {
        std::uint64_t row, column, offset;
    };
    const std::vector<ToOffset> to_offset = {
        {8, 2, l15 + 2},
        {8, 99, l15 + rope.line_len_chars(15)},  // the column clamps to the line
        {3, 1, rope.line_to_char(14) + 1},        // a thread row: nearest row with a line... below is 4
        {7, 0, rope.line_to_char(15)},            // removed row: row 8 below first
        {500, 0, rope.line_to_char(18)},          // past the end: the last row with a line
    };
    for (const auto& c : to_offset)
        EXPECT_EQ(projection::row_position_to_offset(&with_thread, rope, c.row, c.column), c.offset) << c.row;

    EXPECT_EQ(projection::row_len(&with_thread, rope, 8), rope.line_len_chars(15));
    // A removed row has no line in the rope, so its length comes from the text the row carries.
    EXPECT_EQ(projection::row_len(&with_thread, rope, 7), 1u);  // the old text "x"
    EXPECT_EQ(projection::row_len(&with_thread, rope, 4), 0u);  // a thread row
    EXPECT_EQ(projection::row_len(&with_thread, rope, 99), 0u);
}

TEST(RowQueries, WithoutAProjectionRowsAreLines) {
    const Rope rope("ab\r\n\u00e9\U0001F600x\nlast");
    EXPECT_EQ(projection::display_row(nullptr, 2, 3).has_value(), true);
    // Rows run from 0 to 2 for three lines, so row 3 is already outside.
    EXPECT_FALSE(projection::display_row(nullptr, 3, 3));
    EXPECT_EQ(projection::row_len(nullptr, rope, 0), 2u);  // CR LF is not part of the line
    EXPECT_EQ(projection::row_len(nullptr, rope, 1), 3u);
    // The first line takes 4 characters with its CR LF, so offset 6 is column 2 of the next one;
    // the accented letter and the emoji count one each.
    EXPECT_EQ(projection::offset_to_row_position(nullptr, rope, 6), (projection::RowPosition{1, 2}));
    EXPECT_EQ(projection::row_position_to_offset(nullptr, rope, 1, 2), 6u);
    // Row 9 falls back to the last line, and the column is kept.
    EXPECT_EQ(projection::row_position_to_offset(nullptr, rope, 9, 1), rope.line_to_char(2) + 1);

    // With no text both directions clamp to zero instead of failing.
    const Rope empty;
    EXPECT_EQ(projection::offset_to_row_position(nullptr, empty, 5), (projection::RowPosition{0, 0}));
    EXPECT_EQ(projection::row_position_to_offset(nullptr, empty, 3, 3), 0u);

    // An explicit projection of plain rows must give the same answer as the null one above.
    const auto plain = projection::plain_rows(3);
    EXPECT_EQ(projection::offset_to_row_position(&plain, rope, 6), (projection::RowPosition{1, 2}));
}

TEST(RowQueries, NoNewlineAndCollapsedRowLengths) {
    const Rope rope("a\nb\n");
    // Neither row stands for a line, which forces the fallback checked at the end.
    Projection p = projection::assemble({NoNewlineMarkerRow{}, CollapsedRow{0, 9, 0, 9}}, 3, {},
                                        std::nullopt, std::nullopt);
    EXPECT_EQ(projection::row_len(&p, rope, 0), 27u);
    EXPECT_EQ(projection::row_len(&p, rope, 1), 0u);
    // No row has a line: line 0, column clamped to its length.
    EXPECT_EQ(projection::row_position_to_offset(&p, rope, 1, 4), 1u);
}

} // namespace
} // namespace nubex::editor
