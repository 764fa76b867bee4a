/*
 * Exercises the readers for raw HTML details blocks and centred divisions. Results are compared as
 * dump strings, with "none" standing for a refused block, so that refusal and an empty result stay
 * apart. The search for the end of the details content and the recognition of a lone opening tag
 * are tested on their own.
 */
#include "dump.h"
#include "markdown/core/html_details.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nubex::markdown {
namespace {

using test::dump;

// The result goes into a one-block list because dump takes whole lists.
std::string details_of(std::string_view html) {
    const auto details = parse_details_html(html);
    if (!details) return "none";
    return dump(Blocks{MarkdownBlock{*details}});
}

TEST(ParseDetailsHtml, ReadsSummaryBodyAndOpenFlag) {
    struct Case {
        std::string_view html;
        std::string_view expected;
    };
    // Without a summary the title falls back to "Details", and an unterminated summary leaves its
    // text in the body. The open flag needs an attribute named exactly open, in either case, so
    // data-open and openness do not count. Markdown in a summary is parsed, while HTML tags in it
    // are reduced to their text. Two blocks in a row come out nested, since the first runs on to
    // the last closing tag.
    const Case cases[] = {
        {"<details>\nbody\n</details>", "Details<T\"Details\">[P[T\"body\"]]"},
        {"<details open><summary>S</summary>\nx\n</details>", "Details(open)<T\"S\">[P[T\"x\"]]"},
        {"<details OPEN=\"true\"><summary>S</summary></details>", "Details(open)<T\"S\">[]"},
        {"<details data-open><summary>S</summary></details>", "Details<T\"S\">[]"},
        {"<details openness><summary>S</summary></details>", "Details<T\"S\">[]"},
        {"<details><summary>**strong**</summary></details>", "Details<S[T\"strong\"]>[]"},
        {"<details><summary><b>bold</b> tag</summary></details>", "Details<T\"bold tag\">[]"},
        {"<details><summary></summary></details>", "Details<T\"\">[]"},
        {"<details>before<summary>S</summary>after</details>",
         "Details<T\"S\">[P[T\"beforeafter\"]]"},
        {"<details><summary>S</summary>  \n </details>", "Details<T\"S\">[]"},
        {"<details><summary>S</summary>\n\n<details><summary>I</summary>\n\nin\n\n</details>\n\n</"
         "details>",
         "Details<T\"S\">[Details<T\"I\">[P[T\"in\"]]]"},
        {"<details><summary>A</summary>one</details>\n<details><summary>B</summary>two</details>",
         "Details<T\"A\">[P[T\"one\"] Details<T\"B\">[P[T\"two\"]]]"},
        {"lead <details><summary>S</summary>x</details> trail", "Details<T\"S\">[P[T\"x\"]]"},
        {"<details><summary>unterminated", "Details<T\"Details\">[P[T\"unterminated\"]]"},
        {"<details", "none"},
        {"<div>no details</div>", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(details_of(c.html), c.expected);
    }
}

// The offset is one past the closing tag: 9 + 1 + 10 + 1 + 10 = 31 with two complete tags, and 20
// when the second lacks its bracket. Without a complete closing tag there is no end.
TEST(DetailsContentEnd, EndsAfterTheLastCompleteClosingTag) {
    EXPECT_EQ(details_content_end("<details>a</details>b</details>c"), 31u);
    EXPECT_EQ(details_content_end("<details>a</details>b</details"), 20u);
    EXPECT_EQ(details_content_end("<details>a</details"), std::nullopt);
    EXPECT_EQ(details_content_end("<details>a"), std::nullopt);
}

TEST(ParseCentredDivHtml, ConsumesCentredDivisionsOnly) {
    struct Case {
        std::string_view html;
        std::string_view expected; // "none" when the block is not a centred division
    };
    // Blank content still consumes the block and gives an empty list, which prints as an empty
    // string and not as none. Text after the closing tag is dropped, but a division without a
    // closing tag is refused.
    const Case cases[] = {
        {"<div align=\"CENTER\">\n**b**\n</div>", "Div[P[S[T\"b\"]]]"},
        {"<div style=\"text-align : center\">x</div>", "Div[P[T\"x\"]]"},
        {"<div align=\"center\">   </div>", ""},
        {"<div align=\"center\">x</div> trailing text", "Div[P[T\"x\"]]"},
        {"<div align=\"left\">x</div>", "none"},
        {"<div align=\"center\">no closing tag", "none"},
        {"<p align=\"center\">x</p>", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto blocks = parse_centered_div_html(c.html);
        EXPECT_EQ(blocks ? dump(*blocks) : "none", c.expected);
    }
}

TEST(IsCenteredDivOpenTag, WantsALoneCentredOpeningTag) {
    struct Case {
        std::string_view text;
        bool centred;
    };
    // Case and quoting of the attribute do not matter, and a text-align style works as well. A
    // self-closing tag, or content after the tag, is refused.
    const Case cases[] = {
        {"<div align=\"center\">", true},
        {"<DIV ALIGN=Center>", true},
        {"<div style=\"TEXT-ALIGN: CENTER\">", true},
        {"<div align=\"center\"/>", false},
        {"<div align=\"center\">x</div>", false},
        {"<div>", false},
        {"<divider align=center>", true},
        {"<p align=center>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_centered_div_open_tag(c.text), c.centred);
    }
}

} // namespace
} // namespace nubex::markdown
