/*
 * Covers the helpers that decide when inline content counts as a picture, how HTML size values are
 * read, and how an inline list is cut into lines. The picture tests build model nodes by hand and
 * pass the same node to both the lookup and the yes/no check, which have to agree.
 */
#include "markdown/core/inline_images.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nubex::markdown {
namespace {

TEST(ParseHtmlLength, ReadsPixelsAndFractions) {
    using Unit = HtmlLength::Unit;
    struct Case {
        std::optional<std::string> value;
        std::optional<HtmlLength> length;
    };
    // Percentages become fractions capped at 1, so 50% gives 0.5 and 250 % gives 1. Zero, negative
    // and infinite values give no length, and neither does a unit other than px or %.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"  ", std::nullopt},
        {"120", HtmlLength{Unit::Pixels, 120}},
        {" 64PX ", HtmlLength{Unit::Pixels, 64}},
        {"+1.5e2", HtmlLength{Unit::Pixels, 150}},
        {"50%", HtmlLength{Unit::Fraction, 0.5f}},
        {"250 %", HtmlLength{Unit::Fraction, 1}},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"0%", std::nullopt},
        {"inf", std::nullopt},
        {"12em", std::nullopt},
        {"px", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<absent>"));
        EXPECT_EQ(parse_html_length(c.value), c.length);
    }
}

TEST(InlineAsImage, FindsPicturesInLinksEmphasisAndPastedAttachments) {
    MarkdownImage titled;
    titled.src = "a.png";
    titled.alt = "A";
    titled.title = "own title";
    const std::string attachment = "https://github.com/user-attachments/assets/x1";

    // The image's own title is dropped here; a title in the result carries the address of the
    // surrounding link instead, as the badge below shows.
    const auto plain = inline_as_image(MarkdownInline{titled});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->title);

    const MarkdownInline badge{
        MarkdownInline::Link{"https://ci", std::nullopt, {MarkdownInline{titled}}}};
    ASSERT_TRUE(inline_as_image(badge));
    EXPECT_EQ(inline_as_image(badge)->title, "https://ci");

    // A link counts as a picture when its text is the attachment address itself. The same address
    // under other words, as in named below, stays an ordinary link.
    const MarkdownInline pasted{
        MarkdownInline::Link{attachment, std::nullopt, {text_inline(attachment)}}};
    ASSERT_TRUE(inline_as_image(pasted));
    EXPECT_EQ(inline_as_image(pasted)->alt, "Attachment");
    EXPECT_TRUE(inline_contains_image(pasted));

    const MarkdownInline named{
        MarkdownInline::Link{attachment, std::nullopt, {text_inline("screenshot")}}};
    EXPECT_FALSE(inline_as_image(named));
    EXPECT_FALSE(inline_contains_image(named));

    const MarkdownInline strong{MarkdownInline::Strong{{text_inline("x"), MarkdownInline{titled}}}};
    EXPECT_TRUE(inline_contains_image(strong));
    EXPECT_EQ(inline_as_image(strong)->src, "a.png");
    EXPECT_FALSE(inline_as_image(text_inline("a.png")));
}

TEST(SplitInlinesAtLineBreaks, GivesOneMoreLineThanBreaks) {
    const Inlines inlines{
        text_inline("a"), {MarkdownInline::LineBreak{}}, {MarkdownInline::LineBreak{}}};
    // Two breaks give three lines: one holding a, then two empty ones, because a trailing break
    // still opens a line.
    const auto lines = split_inlines_at_line_breaks(inlines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 1u);
    EXPECT_TRUE(lines[1].empty());
    EXPECT_TRUE(lines[2].empty());
}

} // namespace
} // namespace nubex::markdown
