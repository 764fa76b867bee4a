/*
 * Pins down how the HTML helpers read short pieces of raw tag text, called directly on literals
 * with no Markdown parsing around them. Apart from the tag stripping checks, the tests walk a
 * local table and put the current input in a SCOPED_TRACE, so a failing comparison names its row.
 */
#include "dump.h"
#include "markdown/core/html_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace nubex::markdown {
namespace {

// The search does not step over quoted values: in the row with alt="src=inner" the first match
// lies inside alt, and its unquoted value runs to the next space, giving inner with the closing
// quote. A name preceded by other name characters, as in data-src or my_align, does not match.
TEST(HtmlAttributeValue, ScansTheWholeTagText) {
    struct Case {
        std::string_view tag;
        std::string_view name;
        // Absent and empty differ: src= at the end of the text gives nullopt, while src=> gives an
        // empty string.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"<img data-src=\"a\" src=\"b\">", "src", "b"},
        {"<img src=x.png/>", "src", "x.png"},
        {"<img src='x y'>", "src", "x y"},
        {"<img src=\"open", "src", "open"},
        {"<img src = \"x\">", "src", std::nullopt},
        {"<img SRC=\"Case\">", "src", "Case"},
        {"<img src=\n \"spaced\">", "src", "spaced"},
        {"<img src=", "src", std::nullopt},
        {"<img src=>", "src", ""},
        {"<img alt=\"src=inner\" src=\"outer\">", "src", "inner\""},
        {"<div my_align=center align=left>", "align", "left"},
        {"<img alt=x>", "src", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(html_attribute_value(c.tag, c.name), c.value);
    }
}

// A blank size counts as absent, so width="  " height=" 20 " dumps as h=20 alone. Without a
// closing > or without src there is no image.
TEST(ParseImgTag, TakesValuesAsWrittenButTrimsSizes) {
    struct Case {
        std::string_view text;
        std::string_view expected; // dump of the image, empty for none
    };
    const Case cases[] = {
        {"<img src=\" a.png \" alt=\"A\" title=\"T\">", "Img( a.png ,A,title=T)"},
        {"<img src=\"a.png\" width=\"  \" height=\" 20 \">", "Img(a.png,,h=20)"},
        {"<IMG SRC=a.png>", "Img(a.png,)"},
        {"<imgx src=a.png>", "Img(a.png,)"},
        {"<img alt=\"no source\">", ""},
        {"<img src=a.png", ""},
        {"text only", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = parse_img_tag(c.text);
        EXPECT_EQ(image ? test::dump(Inlines{MarkdownInline{*image}}) : "", c.expected);
    }
}

TEST(IsBrTag, AcceptsOnlyBareLineBreakTags) {
    struct Case {
        std::string_view text;
        bool br;
    };
    const Case cases[] = {{"<br>", true},   {"<BR>", true},        {"<br/>", true},
                          {"<br />", true}, {"  < br  >  ", true}, {"<br class=\"x\">", false},
                          {"<b>", false},   {"<>", false},         {"br", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_br_tag(c.text), c.br);
    }
}

// A lone > goes by itself, so "1 > 0" keeps both its spaces, while an unclosed < takes the rest of
// the text with it. Entities and line ends pass through unchanged.
TEST(StripHtmlTags, DropsTagsAndLoneBrackets) {
    EXPECT_EQ(strip_html_tags("a <b>bold</b> c"), "a bold c");
    EXPECT_EQ(strip_html_tags("1 > 0"), "1  0");
    EXPECT_EQ(strip_html_tags("keep <unclosed rest"), "keep ");
    EXPECT_EQ(strip_html_tags("&amp; \n x"), "&amp; \n x");
}

TEST(IsCommentOnlyHtml, RequiresCompleteCommentsAndWhitespace) {
    struct Case {
        std::string_view text;
        bool comment_only;
    };
    // Empty and blank texts are false: at least one complete comment is needed.
    const Case cases[] = {{"<!-- a -->", true},  {"<!-- a -->\n  <!-- b -->\n", true},
                          {"<!-- open", false},  {"<!-- a --> text", false},
                          {"", false},           {"   ", false},
                          {"<div></div>", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_comment_only_html(c.text), c.comment_only);
    }
}

TEST(IsDetailsClosingOnlyHtml, RequiresCompleteClosingTags) {
    struct Case {
        std::string_view text;
        bool closing_only;
    };
    const Case cases[] = {{"</details>", true}, {"</details>\n </DETAILS>", true},
                          {"</details", false}, {"</details> x", false},
                          {"</div>", false},    {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_details_closing_only_html(c.text), c.closing_only);
    }
}

} // namespace
} // namespace nubex::markdown
