#include "markdown/core/model.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

TEST(InlinesPlainText, ConcatenatesTextsCodeAltTextsAndChildren) {
    MarkdownImage badge;
    badge.src = "https://example.com/b.svg";
    badge.alt = "build";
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

} // namespace
} // namespace nubex::markdown
