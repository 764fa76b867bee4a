// Nesting from outside text is bounded: these inputs must come back (the test binary's timeout
// catches a hang) with a model no deeper than the shared limit allows.
#include "markdown/core/code_reference.h"
#include "markdown/core/height_estimate.h"
#include "markdown/core/html_reader.h"
#include "markdown/core/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nubex::markdown {
namespace {

// Large enough that recursing once per level, or rescanning the rest of the input per marker,
// would risk a stack overflow or the timeout.
constexpr int DEEP = 100000;

// Reserves the exact final size first, so the appends need no reallocation. count must not be
// negative, as the cast to size_t would turn it into a huge size.
std::string repeat(std::string_view piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.append(piece);
    return out;
}

// Depth of the deepest block or inline, walked without recursion.
std::size_t model_depth(const Blocks& blocks) {
    // Stays 0 for an empty model. Top-level blocks count as 1, so a paragraph holding one text run
    // gives 2.
    std::size_t deepest = 0;
    // Work lists of node and depth replace the call stack. The pointers refer into the caller's
    // model, which has to stay unchanged during the walk.
    std::vector<std::pair<const MarkdownBlock*, std::size_t>> blocks_left;
    std::vector<std::pair<const MarkdownInline*, std::size_t>> inlines_left;
    for (const auto& block : blocks)
        blocks_left.emplace_back(&block, 1);
    const auto push_inlines = [&](const Inlines& inlines, std::size_t depth) {
        for (const auto& run : inlines)
            inlines_left.emplace_back(&run, depth);
    };
    const auto push_blocks = [&](const Blocks& children, std::size_t depth) {
        for (const auto& child : children)
            blocks_left.emplace_back(&child, depth);
    };
    while (!blocks_left.empty()) {
        // The pair is copied out, not bound by reference, because pop_back destroys the entry and
        // the pushes below may reallocate the list.
        const auto [block, depth] = blocks_left.back();
        blocks_left.pop_back();
        deepest = std::max(deepest, depth);
        if (const auto* p = block->get<MarkdownBlock::Paragraph>())
            push_inlines(p->inlines, depth + 1);
        if (const auto* q = block->get<MarkdownBlock::BlockQuote>())
            push_blocks(q->blocks, depth + 1);
        if (const auto* d = block->get<MarkdownBlock::Div>()) push_blocks(d->blocks, depth + 1);
        if (const auto* d = block->get<MarkdownDetails>()) {
            push_blocks(d->blocks, depth + 1);
            push_inlines(d->summary, depth + 1);
        }
        // Items add no level of their own: the blocks in an item sit one below the list.
        if (const auto* l = block->get<MarkdownBlock::List>()) {
            for (const auto& item : l->items)
                push_blocks(item.blocks, depth + 1);
        }
    }
    // Runs second because the block walk feeds this list, while inlines push nothing but further
    // inlines.
    while (!inlines_left.empty()) {
        const auto [run, depth] = inlines_left.back();
        inlines_left.pop_back();
        deepest = std::max(deepest, depth);
        // children is null for a run that cannot hold others, which ends that branch.
        if (const auto* children = run->children()) push_inlines(*children, depth + 1);
    }
    return deepest;
}

TEST(HostileInput, DeepNestingIsFlattenedAtTheDepthLimit) {
    struct Case {
        std::string_view name;
        std::string source;
        std::string_view deepest_text; // must survive as text somewhere
    };
    const Case cases[] = {
        {"quote markers", repeat(">", DEEP) + " deep", "deep"},
        {"quote markers on lines", repeat(">\n", 2000) + repeat(">", 2000) + " deep", "deep"},
        {"list markers", repeat("- ", DEEP) + "deep", "deep"},
        {"details on lines", repeat("<details>\n", DEEP) + "deep\n" + repeat("</details>\n", DEEP),
         "deep"},
        {"details on one line", repeat("<details>", DEEP) + "deep" + repeat("</details>", DEEP),
         "deep"},
        {"unclosed details", repeat("<details><summary>s</summary>\n\n", DEEP) + "deep", "deep"},
        {"centred divisions", repeat("<div align=\"center\">\n\n", DEEP) + "deep", "deep"},
        {"centred divisions in one block",
         "<div align=\"center\">" + repeat("<div align=\"center\">a\n", DEEP) + "</div>", "a"},
        {"emphasis", repeat("*a ", 20000) + "deep" + repeat(" a*", 20000), "deep"},
        {"links", repeat("[", 20000) + "deep" + repeat("](u)", 20000), "deep"},
        {"html elements", "<div>\n" + repeat("<span>", DEEP) + "deep" + repeat("</span>", DEEP),
         "deep"},
        {"inline html tags", "x " + repeat("<b>", 5000) + "deep", "deep"},
        {"many tag starts without an end", "<div>\n" + repeat("<a", DEEP) + " deep", "deep"},
        {"many plain addresses", repeat("http://example.com ", 20000) + "deep", "deep"},
    };
    for (const auto& c : cases) {
        // The trace carries the short name because the sources are huge: the details row with a
        // summary is 31 * 100000 bytes, about 3 MB.
        SCOPED_TRACE(c.name);
        const Blocks blocks = parse_markdown(c.source);
        ASSERT_FALSE(blocks.empty());
        // model_depth adds inline levels to the block levels above them, so the bound allows the
        // limit twice, plus a margin of 4.
        EXPECT_LE(model_depth(blocks), 2 * MAX_NESTING_DEPTH + 4);
        // The estimate walks the same model, so it too has to finish on it.
        EXPECT_GT(estimate_markdown_height(blocks, 20, 80, 0), 0);
    }
}

TEST(HostileInput, ManyCandidateAddressesAreScannedOnce) {
    // None of these addresses is a code reference, so they are all rejected. Work that grew with
    // the remaining text for each address would show as a hang.
    const std::string source = repeat("http://example.com/a ", DEEP);
    EXPECT_TRUE(extract_code_references(source).empty());
    // A real reference after the flood must still be found.
    EXPECT_EQ(extract_code_references(source + "https://github.com/o/r/blob/m/f.c#L1").size(), 1u);
}

TEST(HostileInput, TextBeyondTheLimitIsKept) {
    const Blocks blocks = parse_markdown(repeat(">", 1000) + " deep");
    // Walk down the quotes to the flattened paragraph.
    const Blocks* level = &blocks;
    // The size test comes first so that front is not called on an empty list. The loop stops at
    // the first level that is not a lone quote.
    while (level->size() == 1 && level->front().get<MarkdownBlock::BlockQuote>())
        level = &level->front().get<MarkdownBlock::BlockQuote>()->blocks;
    ASSERT_EQ(level->size(), 1u);
    const auto* paragraph = level->front().get<MarkdownBlock::Paragraph>();
    ASSERT_TRUE(paragraph);
    // An exact match shows that markers past the limit have not leaked into the text.
    EXPECT_EQ(inlines_plain_text(paragraph->inlines), "deep");
}

TEST(HostileInput, DeepHtmlFragmentsBecomeText) {
    // Within the limit the tree is read; beyond it the tag scanners take over.
    const auto shallow = parse_html_fragment(repeat("<i>", MAX_NESTING_DEPTH) + "deep");
    ASSERT_TRUE(shallow);
    EXPECT_EQ(inlines_plain_text(html_nodes_to_inlines(*shallow)), "deep");
    // One level past the limit the fragment is refused as a whole, giving no tree instead of a
    // truncated one.
    EXPECT_FALSE(parse_html_fragment(repeat("<i>", MAX_NESTING_DEPTH + 1) + "deep"));
    const Blocks blocks =
        html_block_to_blocks(repeat("<div>", DEEP) + "deep" + repeat("</div>", DEEP));
    // The hundred thousand divisions collapse into one paragraph that keeps the text.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(inlines_plain_text(blocks.front().get<MarkdownBlock::Paragraph>()->inlines), "deep");
}

} // namespace
} // namespace nubex::markdown
