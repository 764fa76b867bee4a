/*
 * Runs whole Markdown sources through the parser and compares a compact text dump of the resulting
 * blocks with the expected one. The tables go from plain block and inline conversion to the HTML
 * that gets special treatment: anchors, details sections and centred divisions. They share one
 * case type and one checking loop; only the line ending test compares the block trees themselves.
 * In the dump, P is a paragraph, T a text run, SB a soft break and BR a hard one.
 */
#include "dump.h"
#include "markdown/core/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace nubex::markdown {
namespace {

using test::dump;

// The views point at string literals, which outlive the table.
struct Case {
    std::string_view name;
    std::string_view source;
    // Compared character by character, so spacing and order in the dump matter.
    std::string_view expected;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is streamed too, because the trace carries only the case name.
        EXPECT_EQ(dump(parse_markdown(c.source)), c.expected) << c.source;
    }
}

TEST(ParseMarkdown, BlockKindsComeOutOfTheGfmTree) {
    // Only the first word of a fence's info string is kept, so "rust  linenos x" becomes
    // Code(rust). An ordered list carries its first number, zero included, while a bullet list has
    // none. A comment block leaves no trace between its neighbours.
    expect_cases({
        {"empty source", "", ""},
        {"blank lines", "\n  \n\n", ""},
        {"atx and setext headings", "# One\n\nTwo\n---\n", "H1[T\"One\"] H2[T\"Two\"]"},
        {"bullet list has no start", "- a\n- b\n", "UL[I[P[T\"a\"]] I[P[T\"b\"]]]"},
        {"ordered list keeps its first number", "3. a\n4. b\n", "OL3[I[P[T\"a\"]] I[P[T\"b\"]]]"},
        {"ordered list from zero", "0. a\n", "OL0[I[P[T\"a\"]]]"},
        {"fenced code takes the first word of the info string",
         "```rust  linenos x\nfn a() {}\n```\n", "Code(rust)\"fn a() {}\n\""},
        {"code without info string", "```\nx\n```\n", "Code()\"x\n\""},
        {"indented code", "    a\n    b\n", "Code()\"a\nb\n\""},
        {"quote and rule", "> a\n\n---\n", "Q[P[T\"a\"]] HR"},
        {"alert stays a block quote with its marker text", "> [!WARNING]\n> Careful\n",
         "Q[P[T\"[!WARNING]\" SB T\"Careful\"]]"},
        {"html comment block gives nothing", "a\n\n<!-- hidden -->\n\nb\n", "P[T\"a\"] P[T\"b\"]"},
    });
}

// Neighbouring pieces of text must end up in a single T. Entities, escapes and dropped tags would
// otherwise split a run, so "a <b>bold</b> c" has to come out as one text, not three.
TEST(ParseMarkdown, InlinesAreConvertedAndNeighbouringTextsMerged) {
    // Quotes and dashes are made typographic, so -- turns into an en dash. An empty link title
    // counts as no title. An image's description is flattened, so "a *b* `c`" gives the alt text
    // "a b c".
    expect_cases({
        {"emphasis kinds", "*e* **s** ~~x~~ `c`",
         "P[E[T\"e\"] T\" \" S[T\"s\"] T\" \" X[T\"x\"] T\" \" `c`]"},
        {"entities and escapes merge into one run", "a &amp; b \\* c &copy;",
         "P[T\"a & b * c ©\"]"},
        {"smart punctuation", "\"word\" -- it's", "P[T\"“word” – it’s\"]"},
        {"soft and hard breaks", "a\nb  \nc\\\nd", "P[T\"a\" SB T\"b\" BR T\"c\" BR T\"d\"]"},
        {"raw br tag is a line break", "a<br>b<br/>c", "P[T\"a\" BR T\"b\" BR T\"c\"]"},
        {"link title only when not empty", "[a](/u \"t\") [b](/v \"\")",
         "P[Link(/u,t)[T\"a\"] T\" \" Link(/v)[T\"b\"]]"},
        {"badge: a link around an image", "[![build](b.svg \"T\")](https://ci)",
         "P[Link(https://ci)[Img(b.svg,build,title=T)]]"},
        {"image alt is the description's plain text", "![a *b* `c`](i.png)", "P[Img(i.png,a b c)]"},
        {"bare web address becomes a link", "see https://example.com/x now",
         "P[T\"see \" Link(https://example.com/x)[T\"https://example.com/x\"] T\" now\"]"},
        {"a bare pasted address is one link run", "https://github.com/user-attachments/assets/a1",
         "P[Link(https://github.com/user-attachments/assets/a1)[T\"https://github.com/"
         "user-attachments/assets/a1\"]]"},
        {"inline bold tags are transparent", "a <b>bold</b> c", "P[T\"a bold c\"]"},
        {"inline img tag", "x <img src=\"a.png\" alt=\"A\" width=\"20\"> y",
         "P[T\"x \" Img(a.png,A,w=20) T\" y\"]"},
    });
}

// The opening and closing tags arrive as separate pieces of inline HTML, so the content between
// them has to be gathered into the link, with its emphasis and pictures intact.
TEST(ParseMarkdown, AnInlineAnchorMakesALinkOfTheTextUpToItsClosingTag) {
    // The address is trimmed and tag names match in any case. An empty anchor shows its address,
    // so the link has something to display. Without a closing tag no link forms and the address is
    // put in front of the text, giving "See /xdocs"; without an address only the text remains.
    expect_cases({
        {"anchor inside a paragraph", "See <a href=\"/x\">docs</a> now.",
         "P[T\"See \" Link(/x)[T\"docs\"] T\" now.\"]"},
        {"title and any case of the closing tag", "<A HREF=' /x ' title=\"T\">a <b>b</b> *c*</A >",
         "P[Link(/x,T)[T\"a b \" E[T\"c\"]]]"},
        {"a picture inside", "<a href=\"https://ci\"><img src=\"b.svg\" alt=\"build\"></a>",
         "P[Link(https://ci)[Img(b.svg,build)]]"},
        {"two anchors on one line", "<a href=\"/a\">A</a> and <a href=\"/b\">B</a>",
         "P[Link(/a)[T\"A\"] T\" and \" Link(/b)[T\"B\"]]"},
        {"nothing between the tags shows the address", "x <a href=\"/p?a&amp;b\"></a>",
         "P[T\"x \" Link(/p?a&amp;b)[T\"/p?a&b\"]]"},
        {"no closing tag keeps the rule of a lone tag", "See <a href=\"/x\">docs",
         "P[T\"See /xdocs\"]"},
        {"no address: the text stays text", "<a name=\"top\">Top</a>", "P[T\"Top\"]"},
    });
}

TEST(ParseMarkdown, TaskItemsKeepTheirOwnCheckedState) {
    // Brackets holding anything but a space, x or X are not a task marker and stay in the item as
    // text.
    expect_cases({
        {"unchecked, checked, upper-case, plain", "- [ ] a\n- [x] b\n- [X] c\n- d\n",
         "UL[I?[P[T\"a\"]] Ix[P[T\"b\"]] Ix[P[T\"c\"]] I[P[T\"d\"]]]"},
        {"ordered task list", "1. [x] done\n", "OL1[Ix[P[T\"done\"]]]"},
        {"other markers are not tasks", "- [-] a\n- [] b\n",
         "UL[I[P[T\"[-] a\"]] I[P[T\"[] b\"]]]"},
    });
}

// Cells are separated by ; and rows by |. The colons of the delimiter row leave nothing in the
// model, as the aligned case shows.
TEST(ParseMarkdown, TablesKeepHeaderAndRowsButNotAlignment) {
    // The short row ends in a bare ; because its missing second cell is present but empty.
    expect_cases({
        {"aligned columns", "| a | b | c |\n|:--|:-:|--:|\n| 1 | *2* | 3 |\n| 4 | 5 | 6 |\n",
         "Table{T\"a\";T\"b\";T\"c\"|T\"1\";E[T\"2\"];T\"3\"|T\"4\";T\"5\";T\"6\"}"},
        {"header only", "| h |\n|---|\n", "Table{T\"h\"}"},
        {"short row keeps the cells the parser gives", "| a | b |\n|---|---|\n| 1 |\n",
         "Table{T\"a\";T\"b\"|T\"1\";}"},
    });
}

// A section may start in the middle of a line, so the source is split there and the pieces are
// parsed on their own. Text before and after a section therefore becomes separate paragraphs, and
// a list holding one ends before it and starts again as a new list afterwards.
TEST(ParseMarkdown, DetailsSectionsAreCutOutOfTheSource) {
    // The summary is read as inline Markdown, and a missing one is replaced by the word Details.
    // Nested sections are matched in pairs, so the inner closing tag does not end the outer one.
    // As each piece is parsed alone, the definition of [r] after the section does not reach its
    // use before it, and [r] stays text.
    expect_cases({
        {"word, section, words on one line",
         "Hello <details><summary>Sum</summary>body</details> after",
         "P[T\"Hello\"] Details<T\"Sum\">[P[T\"body\"]] P[T\"after\"]"},
        {"no summary gives Details", "<details>\n\ntext\n\n</details>\n",
         "Details<T\"Details\">[P[T\"text\"]]"},
        {"markdown inside the body",
         "<details>\n<summary>More</summary>\n\n- **a**\n- b\n\n</details>\n",
         "Details<T\"More\">[UL[I[P[S[T\"a\"]]] I[P[T\"b\"]]]]"},
        {"markdown summary", "<details><summary>**S** `c`</summary>\nx\n</details>",
         "Details<S[T\"S\"] T\" \" `c`>[P[T\"x\"]]"},
        {"nested sections",
         "<details><summary>O</summary>\n\n<details><summary>I</summary>\n\nin\n\n</"
         "details>\n\nout\n\n</details>\nend\n",
         "Details<T\"O\">[Details<T\"I\">[P[T\"in\"]] P[T\"out\"]] P[T\"end\"]"},
        {"never closed runs to the end", "<details><summary>S</summary>\n\na\n\nb\n",
         "Details<T\"S\">[P[T\"a\"] P[T\"b\"]]"},
        {"opening tag without > stays markdown", "<details\n\ntext\n",
         "P[T\"<details\"] P[T\"text\"]"},
        {"inside a list item", "- one <details><summary>S</summary>b</details> tail\n- two\n",
         "UL[I[P[T\"one\"]]] Details<T\"S\">[P[T\"b\"]] P[T\"tail\"] UL[I[P[T\"two\"]]]"},
        {"inside a quote", "> q <details>b</details>\n",
         "Q[P[T\"q\"]] Details<T\"Details\">[P[T\"b\"]]"},
        {"segments resolve references independently",
         "[r]\n\n<details>x</details>\n\n[r]: https://example.com\n",
         "P[T\"[r]\"] Details<T\"Details\">[P[T\"x\"]]"},
    });
}

// The attribute has to stand as a word of its own, with or without a value and in any case. The
// letters open inside class="open", data-open or opened must not expand the section.
TEST(ParseMarkdown, DetailsOpenAttributeIsASeparateWord) {
    expect_cases({
        {"bare open", "<details open>x</details>", "Details(open)<T\"Details\">[P[T\"x\"]]"},
        {"open with value", "<details open=\"\">x</details>",
         "Details(open)<T\"Details\">[P[T\"x\"]]"},
        {"capitals", "<DETAILS OPEN>x</DETAILS>", "Details(open)<T\"Details\">[P[T\"x\"]]"},
        {"inside another value", "<details class=\"open\">x</details>",
         "Details<T\"Details\">[P[T\"x\"]]"},
        {"data-prefixed", "<details data-open>x</details>", "Details<T\"Details\">[P[T\"x\"]]"},
        {"longer name", "<details opened>x</details>", "Details<T\"Details\">[P[T\"x\"]]"},
        {"> on a later line", "<details\nopen>\nx\n</details>", "Details<T\"Details\">[P[T\"x\"]]"},
    });
}

// The search for sections has to follow code fences, or a tag shown as sample code would be cut
// out of its block.
TEST(ParseMarkdown, DetailsInsideFencesStaysCode) {
    // A fence closes only on a run of its own character that is at least as long: three backticks
    // do not end a fence of four, five end one of three, and tildes never end a backtick fence.
    // The last case applies this inside a section, where the fenced closing tag is skipped and the
    // later one ends it.
    expect_cases({
        {"backtick fence", "```\n<details>\n```\n", "Code()\"<details>\n\""},
        {"tilde fence", "~~~html\n<details open>\n~~~\n", "Code(html)\"<details open>\n\""},
        {"indented fence", "  ```\n  <details>\n  ```\n", "Code()\"<details>\n\""},
        {"fence inside a list item", "- x\n  ```\n  <details>\n  ```\n",
         "UL[I[P[T\"x\"] Code()\"<details>\n\"]]"},
        {"four backticks are not closed by three", "````\n```\n<details>\n````\n",
         "Code()\"```\n<details>\n\""},
        {"a longer run closes", "```\na\n`````\n<details>x</details>\n",
         "Code()\"a\n\" Details<T\"Details\">[P[T\"x\"]]"},
        {"a tilde line never closes a backtick fence", "```\n~~~\n<details>\n```\n",
         "Code()\"~~~\n<details>\n\""},
        {"indented code does not protect", "    <details>\n    x\n    </details>\n",
         "Details<T\"Details\">[Code()\"x\n</details>\n\"]"},
        {"fence inside a section protects the closing tag",
         "<details>\n\n```\n</details>\n```\n\n</details>\nafter\n",
         "Details<T\"Details\">[Code()\"</details>\n\"] P[T\"after\"]"},
    });
}

// Blank lines split the opening tag, the content and the closing tag into separate blocks, so the
// group has to be collected across them until its closing tag or the end of the source.
TEST(ParseMarkdown, CentredDivisionsGroupTheirBlocks) {
    // Openings inside a group are counted but add no level: the inner closing tag does not end the
    // group, so c still belongs to it. A closing tag without an opening gives nothing, and a div
    // without centring leaves its blocks ungrouped.
    expect_cases({
        {"div across blocks", "<div align=\"center\">\n\n# T\n\ntext\n\n</div>\n\nafter\n",
         "Div[H1[T\"T\"] P[T\"text\"]] P[T\"after\"]"},
        {"style with spaces", "<div style=\"text-align : center\">\n\nx\n\n</div>\n",
         "Div[P[T\"x\"]]"},
        {"whole div in one block", "<div align=\"CENTER\">\n**b**\n</div>\n", "Div[P[S[T\"b\"]]]"},
        {"never closed", "<div align=center>\n\na\n\nb\n", "Div[P[T\"a\"] P[T\"b\"]]"},
        {"stray closing div", "a\n\n</div>\n\nb\n", "P[T\"a\"] P[T\"b\"]"},
        {"nested opening joins the outer group",
         "<div align=\"center\">\n\na\n\n<div align=\"center\">\n\nb\n\n</div>\n\nc\n\n</div>\n",
         "Div[P[T\"a\"] P[T\"b\"] P[T\"c\"]]"},
        {"content after the opening tag joins the group",
         "<div align=\"center\">\n  <img src=\"logo.png\" width=\"100\">\n\n# Name\n\n</div>\n",
         "Div[P[Img(logo.png,,w=100)] H1[T\"Name\"]]"},
        {"plain div is not centred", "<div>\n\nx\n\n</div>\n", "P[T\"x\"]"},
    });
}

TEST(ParseMarkdown, LineEndingsDoNotChangeTheResult) {
    // The sample mixes a heading, tasks, a fence, a section and a table, since all of these depend
    // on where lines end.
    const std::string lf =
        "# T\n\n- [x] a\n- "
        "b\n\n```\ncode\n```\n\n<details><summary>S</summary>\n\nbody\n\n</details>\n"
        "| a |\n|---|\n| 1 |\n";
    std::string crlf, cr;
    for (const char c : lf) {
        // Each newline becomes two characters here and a lone carriage return in the other copy;
        // other characters are copied as they are.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    const Blocks expected = parse_markdown(lf);
    // Without this check, three empty results would compare equal and the test would prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(parse_markdown(crlf), expected);
    EXPECT_EQ(parse_markdown(cr), expected);
}

} // namespace
} // namespace nubex::markdown
