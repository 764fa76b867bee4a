/*
 * Checks two texts derived from the model: the flat text of an inline list and the slug of a
 * heading. The inputs are built by hand, so no parser is involved.
 */
#include "markdown/core/model.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

TEST(InlinesPlainText, ConcatenatesTextsCodeAltTextsAndChildren) {
    MarkdownImage badge;
    badge.src = "https://example.com/b.svg";
    badge.alt = "build";
    // A soft break adds a space and a line break a newline; nothing else separates the parts, so
    // build and deep run together.
    const Inlines inlines{
        text_inline("a"),
        {MarkdownInline::SoftBreak{}},
        {MarkdownInline::Code{"x"}},
        {MarkdownInline::LineBreak{}},
        {MarkdownInline::Link{"https://example.com", std::nullopt, {MarkdownInline{badge}}}},
        {MarkdownInline::Strong{{{MarkdownInline::Emphasis{{text_inline("deep")}}}}}},
    };
    EXPECT_EQ(inlines_plain_text(inlines), "a x\nbuilddeep");
}

TEST(HeadingSlug, LowerCasesTurnsSpacesToHyphensAndDropsPunctuation) {
    // Hyphens are neither merged nor trimmed: in "C++ & Qt" the & goes but the spaces on both
    // sides stay, giving c--qt.
    const std::pair<std::string, std::string> cases[] = {
        {"Getting Started", "getting-started"},
        {"Testing, at last!", "testing-at-last"},
        {"C++ & Qt 6.5", "c--qt-65"},
        {"snake_case and kebab-case", "snake_case-and-kebab-case"},
        {"  Padded  ", "--padded--"},
        {"Écran Über", "écran-über"},
        {"", ""},
    };
    for (const auto& [text, slug] : cases) EXPECT_EQ(heading_slug(text), slug) << text;
}

} // namespace
} // namespace nubex::markdown
