/*
 * Checks how a capture name from a query is resolved to an index, and what the parallel tables
 * CAPTURE_NAMES and CAPTURE_CLASSES hold at that index. One test resolves sample captures, with
 * and without a match; the other walks the whole table to keep names, classes and the none entry
 * consistent.
 */
#include "syntax/highlight_class.h"

#include <gtest/gtest.h>

#include <set>

namespace nubex::syntax {
namespace {

TEST(CaptureNames, QueryCapturesResolveToTheRecognisedNameWithTheMostMatchingParts) {
    struct Case {
        std::string_view capture;
        // Both optionals are empty for a capture that must not resolve.
        std::optional<std::string_view> recognised;
        std::optional<HighlightClass> class_;
    };
    using enum HighlightClass;
    // For example, string.special.symbol takes string.special, whose two parts both occur in it,
    // rather than a match on one part.
    const Case cases[] = {
        {"variable.member", "variable", Variable},
        {"tag.doctype", "tag", Keyword},
        {"function.builtin", "function", Function},
        {"string.special.key", "string.special.key", Property},
        {"string.special.symbol", "string.special", String},
        {"keyword.control.conditional", "keyword.control", KeywordControl},
        {"function.method.call", "function.method", Method},
        {"punctuation.bracket", "punctuation.bracket", PunctuationBracket},
        {"type.builtin", "type.builtin", TypeBuiltin},
        {"comment.doc", "comment.doc", CommentDoc},
        {"constructor", "constructor", Type},
        {"text.title", "text.title", Keyword},
        {"tag.attribute", "tag.attribute", Attribute},
        {"none", "none", None},
        // Every part of the recognised name must occur, in any order.
        {"special.function", "function.special", FunctionSpecial},
        {"keyword.operator.regex", "keyword.operator.regex", KeywordControl},
        {"injection.content", std::nullopt, std::nullopt},
        {"local.scope", std::nullopt, std::nullopt},
        {"spell", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        const auto index = resolve_capture_name(c.capture);
        ASSERT_EQ(index.has_value(), c.recognised.has_value());
        if (!index) continue;
        EXPECT_EQ(CAPTURE_NAMES[*index], *c.recognised);
        EXPECT_EQ(CAPTURE_CLASSES[*index], *c.class_);
    }
}

TEST(CaptureNames, FiftyOneNamesFoldIntoThirtyOneClassesWithNoneOnlyForTheNoneCapture) {
    // The set is ordered by enum value, so rbegin below is the greatest class in use: None has to
    // come after the others.
    std::set<HighlightClass> classes(CAPTURE_CLASSES.begin(), CAPTURE_CLASSES.end());
    EXPECT_EQ(classes.size(), 31u);
    EXPECT_EQ(*classes.rbegin(), HighlightClass::None);
    for (std::uint32_t i = 0; i < CAPTURE_NAME_COUNT; ++i) {
        SCOPED_TRACE(CAPTURE_NAMES[i]);
        EXPECT_EQ(resolve_capture_name(CAPTURE_NAMES[i]), i); // each name resolves to itself
        // Compares two booleans, so it fails both when another name folds into None and when the
        // none name does not.
        EXPECT_EQ(CAPTURE_CLASSES[i] == HighlightClass::None, i == NONE_CAPTURE_INDEX);
    }
}

} // namespace
} // namespace nubex::syntax
