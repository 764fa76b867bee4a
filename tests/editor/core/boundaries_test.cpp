/*
 * Checks where caret moves and word selections stop in a text, mostly through tables of a text, a
 * starting offset and the expected result. run() maps an Op to the boundary function under test so
 * that a single table covers the four moves. Two notions of a word are checked: the caret moves
 * split "foo.bar" at the dot, while word ranges and row moves take it whole. Rope offsets count
 * characters; the helpers in the last test take byte offsets into a string.
 */
#include "editor/core/boundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nubex::editor {
namespace {

enum class Op { NextGrapheme, PrevGrapheme, NextWord, PrevWord };

// from and to are character offsets, so "e" with a combining accent advances by 2 although it is a
// single cluster.
struct MoveCase {
    std::string text;
    Op op;
    std::uint64_t from;
    std::uint64_t to;
};

std::uint64_t run(Op op, const Rope& rope, std::uint64_t from) {
    switch (op) {
    case Op::NextGrapheme: return next_grapheme_boundary(rope, from);
    case Op::PrevGrapheme: return previous_grapheme_boundary(rope, from);
    case Op::NextWord: return next_word_end(rope, from);
    case Op::PrevWord: return previous_word_start(rope, from);
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a new Op is not handled.
    return 0;
}

TEST(Boundaries, MovesStopWhereTheCaretShould) {
    const std::string e_acute = "e\u0301";                      // 2 characters, one cluster
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 5 characters
    // Two flags in a row are four indicators with no other mark between them, so a move back from
    // 4 has to pair them correctly to stop at 2.
    const std::string flag = "\U0001F1E9\U0001F1EA";            // 2 regional indicators
    // Offsets past the end count as the end: in "abc" a move from 9 gives 3 forward and 2
    // backward. A word move first skips blanks and breaks, then takes one word or one punctuation
    // character: in "foo.bar baz" the forward stops are 3, 4, 7 and 11.
    const std::vector<MoveCase> cases = {
        {"", Op::NextGrapheme, 0, 0},
        {"", Op::PrevGrapheme, 0, 0},
        {"", Op::NextWord, 0, 0},
        {"", Op::PrevWord, 0, 0},
        {"abc", Op::NextGrapheme, 3, 3},
        {"abc", Op::NextGrapheme, 9, 3},
        {"abc", Op::PrevGrapheme, 0, 0},
        {"abc", Op::PrevGrapheme, 9, 2},
        // A combining accent moves with its base.
        {"x" + e_acute + "y", Op::NextGrapheme, 1, 3},
        {"x" + e_acute + "y", Op::NextGrapheme, 2, 3},  // caret between e and the accent
        {"x" + e_acute + "y", Op::PrevGrapheme, 3, 1},
        {"x" + e_acute + "y", Op::PrevGrapheme, 2, 1},
        // CR LF is one step.
        {"a\r\nb", Op::NextGrapheme, 1, 3},
        {"a\r\nb", Op::PrevGrapheme, 3, 1},
        // Emoji sequences are one step.
        {family + "!", Op::NextGrapheme, 0, 5},
        {family + "!", Op::PrevGrapheme, 5, 0},
        {flag + flag, Op::NextGrapheme, 0, 2},
        {flag + flag, Op::PrevGrapheme, 4, 2},
        // Word moves.
        {"foo.bar baz", Op::NextWord, 0, 3},
        {"foo.bar baz", Op::NextWord, 3, 4},
        {"foo.bar baz", Op::NextWord, 4, 7},
        {"foo.bar baz", Op::NextWord, 7, 11},
        {"foo.bar baz", Op::NextWord, 11, 11},
        {"foo.bar", Op::PrevWord, 7, 4},
        {"foo.bar", Op::PrevWord, 4, 3},
        {"foo.bar", Op::PrevWord, 3, 0},
        {"abc def\nghi", Op::PrevWord, 8, 4},
        {"x  xyz", Op::NextWord, 2, 6},   // from inside the spaces
        {"x  xyz", Op::NextWord, 1, 6},
        {"a->b", Op::NextWord, 1, 2},     // punctuation one character per move
        {"a->b", Op::NextWord, 2, 3},
        {"a\r\nb", Op::NextWord, 1, 4},   // line breaks are skipped like spaces
        {"\u043f\u0440\u0438 \u0432\u0435\u0442", Op::NextWord, 0, 3},
        // A word move never stops between a letter and its combining accent.
        {"a " + e_acute + "z", Op::NextWord, 1, 5},
        {"a " + e_acute + "z", Op::PrevWord, 5, 2},
        {"a " + e_acute, Op::PrevWord, 4, 2},
        {"x \U0001F600 y", Op::NextWord, 1, 3},
    };
    for (const auto& c : cases) {
        const Rope rope(c.text);
        // An enum class cannot be streamed, so a failure shows the Op as its number, from 0 for
        // NextGrapheme to 3 for PrevWord.
        EXPECT_EQ(run(c.op, rope, c.from), c.to)
            << "text '" << c.text << "' op " << static_cast<int>(c.op) << " from " << c.from;
    }
}

TEST(Boundaries, WordMovesAreBoundedByTheirWindow) {
    // The text has 3002 characters with "b" at 3001. Unbounded moves would reach 3002 and 0; both
    // stop after 1000 characters instead, inside the spaces, which limits the work of one key
    // press on a huge gap.
    const Rope rope("a" + std::string(3000, ' ') + "b");
    EXPECT_EQ(next_word_end(rope, 1), 1u + 1000u);
    EXPECT_EQ(previous_word_start(rope, 3001), 3001u - 1000u);
}

TEST(Boundaries, WordRangeSelectsTheWordUnderThePosition) {
    struct Case {
        std::string text;
        std::uint64_t at;
        std::uint64_t start, end;
    };
    // at is a character offset and the range is half-open. A position on a space or at the end
    // gives an empty range there, not the neighbouring word. The two Han characters, the
    // underscore and the digit form one range of four, and the decomposed accent makes "café" five
    // characters long instead of four.
    const std::vector<Case> cases = {
        {"hello_world", 0, 0, 11},
        {"hello_world", 6, 0, 11},
        {"hello_world", 10, 0, 11},
        {"hello_world", 11, 11, 11},  // the end: empty
        {"a, b", 1, 1, 2},             // only the comma
        {"a.b", 1, 0, 3},              // one segment
        {"a b", 1, 1, 1},              // a space: empty at the position
        {"\u6570\u636e_1", 2, 0, 4},
        {"caf\u00e9 ok", 1, 0, 4},
        {"cafe\u0301 ok", 1, 0, 5},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Rope rope(c.text);
        const auto r = word_range_at(rope, c.at);
        EXPECT_EQ(r.first, c.start) << c.text << " at " << c.at;
        EXPECT_EQ(r.second, c.end) << c.text << " at " << c.at;
        // The string version has to agree with the rope version inside the text; the end position
        // and the empty text are checked on the rope alone.
        if (c.at < rope.len_chars()) {
            EXPECT_EQ(word_range_in_text(c.text, c.at), r);
        }
    }
}

TEST(Boundaries, RowWordMovesCrossWholeSegments) {
    // The dot does not stop a row move, so it goes from 0 straight to 7, where next_word_end()
    // stops at 3.
    EXPECT_EQ(row_next_word_end("foo.bar baz", 0), 7u);
    EXPECT_EQ(row_next_word_end("foo.bar baz", 7), 11u);
    EXPECT_EQ(row_next_word_end("foo.bar baz", 11), 11u);
    // With only blanks left, the move runs to the end of the row; the mirrored case below runs to
    // 0.
    EXPECT_EQ(row_next_word_end("foo   ", 3), 6u);
    EXPECT_EQ(row_previous_word_start("foo.bar baz", 11), 8u);
    EXPECT_EQ(row_previous_word_start("foo.bar baz", 8), 0u);
    EXPECT_EQ(row_previous_word_start("foo.bar baz", 0), 0u);
    EXPECT_EQ(row_previous_word_start("  x", 1), 0u);
}

TEST(Boundaries, WordRunEndAndCharacterCounts) {
    // A punctuation character is a run of its own: from 3 the dot ends at 4. The end of the text
    // has no run and gives nullopt.
    EXPECT_EQ(word_run_end("foo.bar", 0), std::optional<std::size_t>(3));
    EXPECT_EQ(word_run_end("foo.bar", 3), std::optional<std::size_t>(4));
    EXPECT_EQ(word_run_end("foo", 3), std::nullopt);
    EXPECT_EQ(word_run_end("\u00e9a", 1), std::nullopt);  // not on a character boundary
    // In UTF-8 "a" is byte 0, "é" bytes 1 and 2, "b" byte 3. Offset 3 thus has two whole
    // characters before it, and 99 is cut back to the end.
    EXPECT_EQ(char_count_before("a\u00e9b", 2), 1u);        // inside é: only 'a'
    EXPECT_EQ(char_count_before("a\u00e9b", 3), 2u);
    EXPECT_EQ(char_count_before("a\u00e9b", 99), 3u);
    EXPECT_TRUE(is_word_char(U'\u0436'));
    EXPECT_TRUE(is_word_char(U'\u2167'));  // Roman numeral eight: Nl
    EXPECT_TRUE(is_word_char(U'\u00B2'));  // superscript two: No
    EXPECT_FALSE(is_word_char(U'-'));
    EXPECT_FALSE(is_word_char(U'\u00A0'));
}

} // namespace
} // namespace nubex::editor
