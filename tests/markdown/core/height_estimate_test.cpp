/*
 * Checks the height estimate against hand-worked numbers, from wrapping a run of text up to whole
 * documents. The usual call has a row height of 20 and 100 columns, so a plain one-row block
 * counts 20 and the rest of an expected value is spacing or a picture. Sources go through
 * estimate_markdown_text_height as Markdown, while the nesting cases build Blocks by hand and pass
 * a starting depth to estimate_markdown_height.
 */
#include "markdown/core/height_estimate.h"
#include "markdown/core/parse.h"

#include <gtest/gtest.h>

#include <string>

namespace nubex::markdown {
namespace {

Inlines text(std::string value) {
    return {text_inline(std::move(value))};
}

TEST(EstimateWrappedRows, WrapsWordsGreedily) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::uint64_t rows;
    };
    // Two words need 4 + 1 + 4 = 9 columns, so 8 splits them. A word longer than the row is cut:
    // 20 characters at 8 take 3 rows, 16 take exactly 2, and after "a" the long word starts on a
    // fresh row, giving 1 + 3. Empty text still takes a row, and so does a blank line. The
    // accented text is 17 bytes but 9 characters, so columns count characters.
    const Case cases[] = {
        {"", 10, 1},
        {"aaaa bbbb", 9, 1},
        {"aaaa bbbb", 8, 2},
        {std::string(20, 'x'), 8, 3},
        {std::string(16, 'x'), 8, 2},
        {"a " + std::string(20, 'x'), 8, 4},
        {"one\n\ntwo", 80, 3},
        {"   ", 80, 1},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.columns));
        EXPECT_EQ(estimate_wrapped_rows(text(c.text), c.columns), c.rows);
    }
}

TEST(EstimateMarkdownHeight, SumsBlocksWithTheirSpacing) {
    struct Case {
        std::string source;
        float height;
    };
    const std::string hundred_lines = [] {
        std::string code = "```\n";
        for (int i = 0; i < 100; ++i)
            code += "x\n";
        return code + "```\n";
    }();
    // Spacing shows in the sums: two paragraphs are 20 + 8 + 20, two list items 20 + 4 + 20, and a
    // closed details block counts its summary alone. The hundred-line fence takes 400, far below
    // what three lines at 75 would scale to. A picture with width 320 and no height gets 320 * 9 /
    // 16 = 180.
    const Case cases[] = {
        {"", 20},
        {"# Title", 27},
        {"## Title", 24},
        {"#### Title", 20},
        {"```\na\nb\nc\n```", 75},
        {hundred_lines, 400},
        {"one\n\ntwo", 48},
        {"one\n\n#### Four", 58},
        {"---", 20},
        {"- a\n- b", 44},
        {"| a |\n|---|\n| 1 |\n| 2 |", 18 + 20 + 17 + 20 + 17 + 20},
        {"<details><summary>S</summary>\n\nbody\n\n</details>", 20},
        {"<details open><summary>S</summary>\n\nbody\n\n</details>", 48},
        {"![x](a.png)", 20},
        {"https://github.com/user-attachments/assets/abc", 420},
        {"<img src=\"a.png\" width=\"1600\" height=\"900\">", 420},
        {"<img src=\"a.png\" width=\"400\" height=\"100\">", 100},
        {"<img src=\"a.png\" width=\"320\">", 180},
        {"<img src=\"a.png\" width=\"50%\">", 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_FLOAT_EQ(estimate_markdown_text_height(c.source, 20, 100), c.height);
    }
}

TEST(EstimateMarkdownHeight, NestingNarrowsTheColumns) {
    // At depth 1 the indent is ceil(12 / 8.8) = 2 characters: 98 usable columns.
    const Blocks fits{{MarkdownBlock::Paragraph{text(std::string(98, 'x'))}}};
    // One character more than fits forces a second row, 2 * 20 = 40.
    const Blocks wraps{{MarkdownBlock::Paragraph{text(std::string(99, 'x'))}}};
    EXPECT_FLOAT_EQ(estimate_markdown_height(fits, 20, 100, 1), 20);
    EXPECT_FLOAT_EQ(estimate_markdown_height(wraps, 20, 100, 1), 40);
    // Columns below 8 behave as 8.
    EXPECT_FLOAT_EQ(estimate_markdown_text_height("aaaa bbbb", 20, 3), 40);
    // Even with a row height of zero the estimate stays above zero.
    EXPECT_FLOAT_EQ(estimate_markdown_text_height("", 0, 100), 1);
    // A pasted attachment takes 9/16 of the usable width (40 columns: 352 px).
    EXPECT_FLOAT_EQ(
        estimate_markdown_text_height("https://github.com/user-attachments/assets/abc", 20, 40),
        352.0f * 9 / 16);
}

TEST(EstimateMarkdownHeight, MixedParagraphsStackBlockPictures) {
    // "text" then a sized picture: the text row, then the picture stacked under it.
    EXPECT_FLOAT_EQ(
        estimate_markdown_text_height("text <img src=\"a.png\" height=\"100\">", 20, 100), 120);
    // A small inline picture shares the row with the text.
    EXPECT_FLOAT_EQ(estimate_markdown_text_height("text ![i](a.png) more", 20, 100), 20);
    // Two lines separated by a hard break add 14 between them.
    EXPECT_FLOAT_EQ(estimate_markdown_text_height("![i](a.png)\\\ntext", 20, 100), 20 + 14 + 20);
}

// With 5000 levels the walk has to stop at its limit instead of following the chain down, and the
// result is a single row of 20.
TEST(EstimateMarkdownHeight, HandBuiltDeepNestingStopsAtTheDepthLimit) {
    MarkdownBlock block{MarkdownBlock::Paragraph{text("leaf")}};
    for (int i = 0; i < 5000; ++i) {
        Blocks inner;
        // Moving the tree into its new parent avoids copying it at each of the 5000 steps, which
        // would make the build quadratic.
        inner.push_back(std::move(block));
        block = MarkdownBlock{MarkdownBlock::Div{std::move(inner), true}};
    }
    const Blocks blocks{std::move(block)};
    EXPECT_FLOAT_EQ(estimate_markdown_height(blocks, 20, 100, 0), 20);
}

} // namespace
} // namespace nubex::markdown
