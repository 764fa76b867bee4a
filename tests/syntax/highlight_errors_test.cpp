// Run failures need a grammar the parser rejects; a copy of the JSON grammar's language
// record with an impossible version is one. The record's layout comes from the grammar's
// own parser header.
#include "syntax/detail/highlight_query.h"
#include "syntax/highlighter.h"
#include "syntax/language_config.h"

#include <tree_sitter/parser.h>

#include <gtest/gtest.h>

extern "C" const TSLanguage* tree_sitter_json();

namespace nubex::syntax {
namespace {

TEST(HighlightErrors, AGrammarTheParserRejectsFailsTheRunAtItsStart) {
    static TSLanguage rejected = *tree_sitter_json();
    rejected.version = 1;
    auto query = detail::compile_highlight_query(tree_sitter_json(), "json", "(number) @number", {}, {});
    ASSERT_TRUE(query);
    (*query)->language = &rejected;
    const LanguageConfig config("json", std::move(*query));
    auto highlighter = new_highlighter(config);
    auto spans = highlight(highlighter, "[1]");
    ASSERT_FALSE(spans);
    EXPECT_EQ(spans.error().message(), "Highlight failed: Invalid language");
}

} // namespace
} // namespace nubex::syntax
