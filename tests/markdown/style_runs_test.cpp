/*
 * Checks how parsed inlines become one flat text with style runs and link ranges, and how
 * highlight spans become runs for code. A case usually goes from markdown source through
 * inlines_of() to flatten_inlines(), and the result is compared as text, as links or in the short
 * notation made by shape(). Runs, links and paddings are given as byte offsets into the flat text,
 * so a thin space counts as three and "é" as two. SCOPED_TRACE names the source of a failing case
 * in the tables.
 */
#include "markdown/core/parse.h"
#include "markdown/style_runs.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using syntax::HighlightClass;

// Takes the first block alone and expects it to be a paragraph: the pointer from get() is used
// unchecked, so a source that opens with a list or a heading does not belong here. The inlines are
// returned as a copy, since the blocks end with this function.
Inlines inlines_of(std::string_view source) {
    const Blocks blocks = parse_markdown(source);
    return blocks.empty() ? Inlines{} : blocks.front().get<MarkdownBlock::Paragraph>()->inlines;
}

// "text|B" style letters: B bold, I italic, S strikethrough, C code, L linked.
std::string shape(const InlineText& flat) {
    // The letters are added in a fixed order, so bold italic is "BI" and never "IB". A plain run
    // has nothing after the bar: "a **b** c" gives "[a |][b|B][ c|]".
    std::string out;
    for (const StyleRun& run : flat.runs) {
        out += "[" + flat.text.substr(run.start, run.end - run.start) + "|";
        if (run.style.bold) out += 'B';
        if (run.style.italic) out += 'I';
        if (run.style.strikethrough) out += 'S';
        if (run.style.code) out += 'C';
        if (run.link) out += 'L';
        out += "]";
    }
    return out;
}

TEST(FlattenInlines, StylesBecomeRunsAndNeighboursMerge) {
    const FlattenOptions plain;
    struct Case {
        std::string_view source;
        std::string_view shape;
    };
    // Thin spaces (U+2009) are put around code and belong to the runs beside it: they do not get
    // the C, but inside "~~" they keep the S. An image reads as its alt text and merges with the
    // plain text after it. A single newline becomes a space, while two spaces before the newline
    // make a real line break.
    const Case cases[] = {
        {"a **b** c", "[a |][b|B][ c|]"},
        {"**a** **b**", "[a|B][ |][b|B]"},
        {"x `y` z", "[x \u2009|][y|C][\u2009 z|]"},
        {"~~a `b`~~", "[a \u2009|S][b|SC][\u2009|S]"},
        {"***both***", "[both|BI]"},
        {"[a **b**](https://e.com)", "[a |L][b|BL]"},
        {"![alt text](p.png) after", "[alt text after|]"},
        {"one\ntwo  \nthree", "[one two\nthree|]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(shape(flatten_inlines(inlines_of(c.source), plain)), c.shape);
    }
    FlattenOptions hard;
    hard.hard_breaks = true;
    EXPECT_EQ(flatten_inlines(inlines_of("one\ntwo"), hard).text, "one\ntwo");
    const InlineText code = flatten_inlines(inlines_of("x `y` z"), plain);
    // The paddings are the offsets of the thin spaces: "x " fills bytes 0 and 1, the first thin
    // space 2 to 4, "y" is byte 5, and the second thin space begins at 6.
    EXPECT_EQ(code.padding, (std::vector<std::size_t>{2, 6}));
}

TEST(FlattenInlines, RawHtmlTagsReadAsTheirTextWithTheSpacesAroundThemCollapsed) {
    // What a paragraph reads with soft breaks shown as spaces, and as line breaks.
    struct Case {
        std::string_view source;
        std::string_view text;
        std::string_view hard = {}; // when it differs
    };
    // Spaces on both sides of a tag count once, and the first one stays: "a <kbd> b </kbd> c"
    // reads "a b c". A tag adds no space of its own, so "a <b>bold</b>c" keeps its words joined.
    // After <br> a space is dropped, and so is a soft break, but with hard breaks that newline is
    // a second line break.
    const Case cases[] = {
        {"click<sub>sub</sub><sup>sup</sup>", "clicksubsup"}, // as written: no space in it
        {"click <sub>sub</sub> <sup>sup</sup>", "click sub sup"},
        {"H<sub>2</sub>O and E=mc<sup>2</sup>", "H2O and E=mc2"},
        {"a <b>bold</b> c", "a bold c"},
        {"a <b>bold</b>c", "a boldc"},
        {"press <kbd>Ctrl</kbd> + <kbd>C</kbd>", "press Ctrl + C"},
        {"a <kbd> b </kbd> c", "a b c"},
        {"a <span></span> b", "a b"},
        {"a <!-- note --> b", "a b"},
        {"a<!-- note -->b", "ab"},
        {"<span> lead</span>", "lead"},
        {"x <a href=\"https://e.com\"> link </a> z", "x link z"},
        {"x<a href=\"https://e.com\">link</a>z", "xlinkz"},
        {"two  spaces <b>x</b>", "two  spaces x"}, // the writer's own spaces stay
        {"a <br> b", "a \nb"},
        {"a<br>\nb", "a\nb", "a\n\nb"},
        {"a\n<span>b</span>\nc", "a b c", "a\nb\nc"},
    };
    FlattenOptions hard;
    hard.hard_breaks = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(flatten_inlines(inlines_of(c.source), FlattenOptions{}).text, c.text);
        EXPECT_EQ(flatten_inlines(inlines_of(c.source), hard).text,
                  c.hard.empty() ? c.text : c.hard);
    }
    // The link keeps the space a browser would underline, after its word.
    EXPECT_EQ(shape(flatten_inlines(inlines_of("x <a href=\"https://e.com\"> link </a> z"), {})),
              "[x |][link |L][z|]");
}

TEST(FlattenInlines, IssueReferencesLinkOnlyInPlainTextOfARepository) {
    FlattenOptions options;
    options.repository = std::make_pair(std::string("o"), std::string("r"));
    struct Case {
        std::string_view source;
        std::vector<LinkRange> links;
    };
    // In the first source "#12" fills bytes 0 to 3 and "#3" bytes 9 to 11, without the brackets.
    // In the second no number counts: it follows a letter or a hyphen, runs into a letter, or has
    // no digits. In the third the code is left alone and the written link keeps its own target;
    // "#5" begins at 13, after 3 + 2 + 3 bytes of padded code and the 5 of " and ".
    const Case cases[] = {
        {"#12 and (#3)",
         {{"https://github.com/o/r/issues/12", 0, 3}, {"https://github.com/o/r/issues/3", 9, 11}}},
        {"a#1 x-#2 #3a #_ #", {}},
        {"`#4` and [#5](https://e.com)", {{"https://e.com", 13, 15}}}, // thin spaces are 3 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(flatten_inlines(inlines_of(c.source), options).links, c.links);
    }
    // Without a repository there is no address to build, so the same text stays plain.
    EXPECT_TRUE(flatten_inlines(inlines_of("#12"), FlattenOptions{}).links.empty());
}

// The flat text is "ab c". The first two links touch and become one range, 0 to 2; the space keeps
// the third apart although its target is the same.
TEST(LinkRanges, JoinNeighboursWithTheSameTarget) {
    EXPECT_EQ(flatten_inlines(inlines_of("[a](u)[b](u) [c](u)"), {}).links,
              (std::vector<LinkRange>{{"u", 0, 2}, {"u", 3, 4}}));
}

TEST(SpansToStyleRuns, OverlapsAreCutAndGapsFilled) {
    using Span = syntax::HighlightSpan;
    // Reduces runs to start, end and class so that they can be compared, and checks on the way
    // that each run is styled as code.
    const auto classes = [](const std::vector<StyleRun>& runs) {
        std::vector<std::tuple<std::size_t, std::size_t, HighlightClass>> out;
        for (const auto& run : runs) {
            EXPECT_TRUE(run.style.code);
            out.emplace_back(run.start, run.end, run.class_);
        }
        return out;
    };
    using T = std::tuple<std::size_t, std::size_t, HighlightClass>;
    // Where two spans overlap, the earlier one keeps its full length and the later one starts
    // where it ends, here at 2 instead of 1.
    EXPECT_EQ(classes(spans_to_style_runs(
                  "abc", {Span{0, 2, HighlightClass(1)}, Span{1, 3, HighlightClass(2)}})),
              (std::vector<T>{{0, 2, HighlightClass(1)}, {2, 3, HighlightClass(2)}}));
    // Bytes that no span covers get runs of class None, so the runs cover the text from 0 to its
    // end.
    EXPECT_EQ(classes(spans_to_style_runs("abc", {Span{1, 2, HighlightClass(4)}})),
              (std::vector<T>{{0, 1, HighlightClass::None},
                              {1, 2, HighlightClass(4)},
                              {2, 3, HighlightClass::None}}));
    // A span ending inside "é" is moved back to the character's start; spans past the end are cut.
    EXPECT_EQ(classes(spans_to_style_runs(
                  "a\xc3\xa9", {Span{0, 2, HighlightClass(5)}, Span{1, 99, HighlightClass(6)}})),
              (std::vector<T>{{0, 1, HighlightClass(5)}, {1, 3, HighlightClass(6)}}));
    // With no text there is nothing to cover, so a span that lies past the end leaves no run
    // behind.
    EXPECT_TRUE(spans_to_style_runs("", {Span{0, 1, HighlightClass(1)}}).empty());
}

} // namespace
} // namespace nubex::markdown
