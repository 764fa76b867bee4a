/*
 * Follows HTML text through the reader: parse_html_fragment builds a node tree,
 * html_nodes_to_inlines flattens it to runs, and html_block_to_blocks turns a block of HTML into
 * model blocks. The tree test inspects nodes directly and the alignment test passes attributes by
 * hand; the others compare dump strings. That notation shows where runs split and which spaces
 * survive.
 */
#include "dump.h"
#include "markdown/core/html_reader.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nubex::markdown {
namespace {

using test::dump;

// A refused fragment gets its own marker, so it cannot be mistaken for a tree that yields no runs,
// which prints as an empty string.
std::string inlines_of(std::string_view html) {
    const auto nodes = parse_html_fragment(html);
    if (!nodes) return "<no tree>";
    return dump(html_nodes_to_inlines(*nodes));
}

struct Case {
    std::string_view html;
    std::string_view expected;
};

TEST(ParseHtmlFragment, ReadsElementsAttributesAndText) {
    const auto nodes = parse_html_fragment("<A HREF='u' Title=\"t\" hidden>in<b>b</b></A> y");
    ASSERT_TRUE(nodes);
    // The link, the blank after it and the y make three nodes. The assertion also guards the
    // indexing below.
    ASSERT_EQ(nodes->size(), 3u);
    const auto* a = (*nodes)[0].get<HtmlNode::Element>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag, "a");
    // Tag and attribute names come back in lower case and values without their quotes. An
    // attribute with no value, such as hidden, holds nullopt.
    const std::vector<HtmlAttribute> attributes{
        {"href", "u"}, {"title", "t"}, {"hidden", std::nullopt}};
    EXPECT_EQ(a->attributes, attributes);
    ASSERT_EQ(a->children.size(), 2u);
    EXPECT_EQ(a->children[1].get<HtmlNode::Element>()->tag, "b");
    // Whitespace that no syntax node covers comes back as a text node of its own.
    EXPECT_EQ(*(*nodes)[1].get<HtmlNode::Text>(), HtmlNode::Text{" "});
    EXPECT_EQ(*(*nodes)[2].get<HtmlNode::Text>(), HtmlNode::Text{"y"});
}

TEST(HtmlNodesToInlines, DecodesReferencesInOnePassAndCollapsesWhitespace) {
    const Case cases[] = {
        {"&amp;lt;", "T\"&lt;\""},
        {"<b>&amp;</b><b>lt;</b>", "T\"&lt;\""},
        {"a&nbsp;&nbsp;&nbsp;b", "T\"a b\""},
        {"&copy; &#x41; &quot;q&quot; &#39;s&#39; &gt;", "T\"&copy; &#x41; \"q\" 's' >\""},
        {"<b>bold </b>word", "T\"boldword\""},
        {"<b>bold</b> word", "T\"bold word\""},
        {"  lead\n and   trail  ", "T\"lead and trail\""},
        {"<!-- note -->text", "T\"text\""},
        {"<span>a</span><sub>b</sub><sup>c</sup>", "T\"abc\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(inlines_of(c.html), c.expected);
    }
}

TEST(HtmlNodesToInlines, HonoursLinksImagesAndBreaks) {
    // A link without content shows its address as text, with the ampersand decoded, and an empty
    // or missing address leaves plain text. Address, link title, alt and width are trimmed. An
    // empty image title counts as none, and an image whose src is missing or blank yields no run.
    const Case cases[] = {
        {"<a href=\" /p \" title=\" T \">go</a>", "Link(/p,T)[T\"go\"]"},
        {"<a href=\" /p?a=1&amp;b \"></a>", "T\"/p?a=1&b\""},
        {"<a href=\" /path \">", "T\"/path\""},
        {"<a href=\"\">plain</a>", "T\"plain\""},
        {"<a>plain</a>", "T\"plain\""},
        {"a<br class=\"x\">b", "T\"a\" BR T\"b\""},
        {"x <br> y", "T\"x\" BR T\"y\""},
        {"<img src=\" i.png \" alt=\" A \" width=\" 40 \" title=\"\">", "Img(i.png,A,w=40)"},
        {"<img alt=\"none\">", ""},
        {"<img src=\"  \">", ""},
        // Whitespace after a non-text run is dropped; text after void elements is kept.
        {"see <img src=\"i.png\"> it", "T\"see \" Img(i.png,) T\"it\""},
        {"<p>one<br>two <img src=\"a.png\">three</p>",
         "T\"one\" BR T\"two \" Img(a.png,) T\"three\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(inlines_of(c.html), c.expected);
    }
}

TEST(HtmlNodesToInlines, PicturesPickColourSchemeSources) {
    // For each colour scheme the first matching source wins, and from its srcset the first address
    // without the density: "d.png 1x, d2.png 2x" gives d.png. A leading comma is skipped, and a
    // source with another media query is ignored. Without an img the picture yields no run, and a
    // link around the img is not kept.
    const Case cases[] = {
        {"<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png 1x, d2.png 2x\">"
         "<img src=\"l.png\" title=\"t\" alt=\"A\"></picture>",
         "Img(l.png,A,dark=d.png)"},
        {"<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d1.png\">"
         "<source media=\"(prefers-color-scheme: dark)\" srcset=\"d2.png\">"
         "<source media=\"(prefers-color-scheme: light)\" srcset=\"l1.png\">"
         "<source media=\"(min-width: 600px)\" srcset=\"w.png\"><img src=\"i.png\"></picture>",
         "Img(i.png,,dark=d1.png,light=l1.png)"},
        {"<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\"></picture>", ""},
        {"<picture><source srcset=\" , d.png\" media=\"(PREFERS-COLOR-SCHEME: DARK)\">"
         "<a href=\"/u\"><img src=\"i.png\"></a></picture>",
         "Img(i.png,,dark=d.png)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(inlines_of(c.html), c.expected);
    }
}

TEST(HtmlBlockToBlocks, BuildsHeadingsParagraphsAndCentredDivisions) {
    // Centring, by align or by style, wraps the result in a division. Loose text around a heading
    // becomes paragraphs of its own, in source order. Elements without content give no block, but
    // a lone break counts as content, so the heading that holds it survives. Script content comes
    // out as paragraph text.
    const Case cases[] = {
        {"<h2></h2>", ""},
        {"<h2><br></h2>", "H2[BR]"},
        {"<h3 align=\"center\">Title</h3>", "Div[H3[T\"Title\"]]"},
        {"<div align=\"CENTER\"><p>x</p></div>", "Div[P[T\"x\"]]"},
        {"<p style=\"color: red; text-align: center\">c</p>", "Div[P[T\"c\"]]"},
        {"<div>text<h1>T</h1>more</div>", "P[T\"text\"] H1[T\"T\"] P[T\"more\"]"},
        {"<p>  two\n words  </p>", "P[T\"two words\"]"},
        {"<div align=\"center\">   </div>", ""},
        {"<script>var x = 1;</script>", "P[T\"var x = 1;\"]"},
        {"<b></b>", ""},
        {"<p><img src=\"a.png\"></p>", "P[Img(a.png,)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(dump(html_block_to_blocks(c.html)), c.expected);
    }
}

TEST(HasCenterAlignment, ReadsAlignThenStyle) {
    struct AlignCase {
        std::vector<HtmlAttribute> attributes;
        bool centred;
    };
    // Either attribute is enough, so a centring style counts even beside align left. Of repeated
    // align attributes the first decides: center then left is centred, left then center is not. A
    // style without a value and an empty list must both give false.
    const AlignCase cases[] = {
        {{{"align", " Center "}}, true},
        {{{"align", "left"}, {"style", "text-align:center"}}, true},
        {{{"style", "TEXT-ALIGN : CENTER;"}}, true},
        {{{"style", "text-align:centered"}}, true},
        {{{"align", "center"}, {"align", "left"}}, true},
        {{{"align", "left"}, {"align", "center"}}, false},
        {{{"style", std::nullopt}}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_center_alignment(c.attributes), c.centred);
}

} // namespace
} // namespace nubex::markdown
