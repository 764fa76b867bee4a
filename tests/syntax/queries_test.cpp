/*
 * Compiles the queries of each registry row against its grammar, then builds the configurations
 * the registry shares. A query that does not compile fails the test, while a capture without a
 * recognised highlight name is only printed. Rows are visited by index, so a failure can name the
 * 1-based row.
 */
#include "syntax/detail/highlight_query.h"
#include "syntax/detail/registry_rows.h"
#include "syntax/language_registry.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

namespace nubex::syntax {
namespace {

// Captures with these prefixes are not meant to carry a colour, so a missing highlight index is no
// loss for them.
bool is_special_capture(std::string_view name) {
    return name.starts_with('_') || name.starts_with("injection.") || name.starts_with("local.");
}

// Every built-in query must compile against its grammar: a query error must never reach a
// highlight run. Captures that resolve to no recognised name are listed, so a new query
// that silently loses its colours shows up in the test log.
TEST(Queries, EveryRowCompilesAgainstItsGrammarAndUnresolvedCapturesAreListed) {
    const auto entries = language_entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto source = detail::row_source(i);
        SCOPED_TRACE(std::string(source.config_name) + " (row " + std::to_string(i + 1) + ")");
        // A row without a grammar has nothing to compile against, so it must not carry highlights
        // either.
        if (!source.grammar) {
            EXPECT_TRUE(source.highlights.empty());
            continue;
        }
        EXPECT_FALSE(source.highlights.empty());
        auto query =
            detail::compile_highlight_query(source.grammar(), std::string(source.config_name),
                                            source.highlights, source.injections, source.locals);
        if (!query) {
            ADD_FAILURE() << query.error().message();
            continue;
        }
        const TSQuery* q = (*query)->query.query.get();
        std::set<std::string> unresolved;
        // Capture ids run from 0 to the count less one, and the same id indexes highlight_indices,
        // where an empty entry means no recognised name.
        for (std::uint32_t c = 0; c < ts_query_capture_count(q); ++c) {
            std::uint32_t length = 0;
            const char* name = ts_query_capture_name_for_id(q, c, &length);
            const std::string_view capture(name, length);
            if (!is_special_capture(capture) && !(*query)->highlight_indices[c]) {
                unresolved.emplace(capture);
            }
        }
        if (!unresolved.empty()) {
            std::cout << "[ unresolved ] " << source.config_name << " (row " << i + 1 << "):";
            for (const auto& name : unresolved)
                std::cout << ' ' << name;
            std::cout << '\n';
        }
    }
}

TEST(Queries, EveryRowBuildsItsSharedConfigurationUnderItsName) {
    for (const auto& entry : language_entries()) {
        const auto& config = entry.config();
        // Asking twice must give the same object and not just an equal one, as other tests compare
        // configurations by address.
        EXPECT_EQ(&config, &entry.config());
        EXPECT_EQ(config.name(), detail::row_source(entry.index).config_name);
    }
}

} // namespace
} // namespace nubex::syntax
