#pragma once

// A language's compiled queries, prepared for the highlight loop: one query made of the
// injections, locals and highlights texts (in that order, so pattern indexes tell the three
// parts apart), the predicates of every pattern parsed once, and each capture mapped to a
// recognised capture name.

#include "core/error.h"
#include "syntax/detail/handles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace nubex::syntax::detail {

// A predicate that reads the text (or the ancestry) of captured nodes.
struct TextPredicate {
    enum class Kind { Eq, Match, AnyOf, HasAncestor };
    Kind kind = Kind::Eq;
    std::uint32_t capture = 0;
    bool positive = true;
    // "any-" forms need one node to pass; the plain forms need every node of the capture.
    bool any = false;
    std::optional<std::uint32_t> other_capture; // eq? against a second capture
    std::string literal;                        // eq? against a string
    std::vector<std::string> values;            // any-of?, or node types of has-ancestor?
    std::shared_ptr<const re2::RE2> regex;      // match?, lua-match?
};

// "#set! key value" or "#set! @capture key value".
struct PropertySetting {
    std::string key;
    std::optional<std::string> value;
};

// "#is? key" / "#is-not? key".
struct PropertyPredicate {
    std::string key;
    bool positive = true;
};

// "#offset! @capture start-row start-column end-row end-column".
struct RangeOffset {
    std::uint32_t capture = 0;
    std::int32_t start_row = 0, start_column = 0, end_row = 0, end_column = 0;
};

struct PatternInfo {
    std::vector<TextPredicate> text_predicates;
    std::vector<PropertySetting> settings;
    std::vector<PropertyPredicate> property_predicates;
    std::vector<RangeOffset> offsets;
    // Set by "#is-not? local": the pattern does not apply to local variables.
    bool skip_for_locals = false;
    // Set by "#is? local": the pattern applies only to local variables.
    bool only_for_locals = false;

    const PropertySetting* setting(std::string_view key) const;
};

struct CompiledQuery {
    QueryPtr query;
    std::vector<PatternInfo> patterns;
};

struct HighlightQuery {
    const TSLanguage* language = nullptr;
    std::string language_name;
    CompiledQuery query;
    // Injection patterns that ask for all their matches to be parsed as one document.
    std::optional<CompiledQuery> combined_injections;
    // The other injection patterns, each match its own embedded document.
    std::optional<CompiledQuery> injections;
    std::uint32_t locals_pattern_index = 0; // patterns below this are injections
    std::uint32_t highlights_pattern_index =
        0; // patterns below this (and above the last) are locals
    // Recognised-name index of each capture of `query`, by capture id.
    std::vector<std::optional<std::uint32_t>> highlight_indices;
    std::optional<std::uint32_t> injection_content_capture;
    std::optional<std::uint32_t> injection_language_capture;
    std::optional<std::uint32_t> local_definition_capture;
    std::optional<std::uint32_t> local_definition_value_capture;
    std::optional<std::uint32_t> local_reference_capture;
    std::optional<std::uint32_t> local_scope_capture;
};

// Compiles the three query texts against the grammar. The error text is the library's
// query error (kind and position) or the predicate that could not be read.
[[nodiscard]] Result<std::unique_ptr<HighlightQuery>>
compile_highlight_query(const TSLanguage* language, std::string name, std::string_view highlights,
                        std::string_view injections, std::string_view locals);

// Compiles one query text and parses its predicates.
[[nodiscard]] Result<CompiledQuery> compile_query(const TSLanguage* language,
                                                  std::string_view source);

// True when the match passes every text predicate of its pattern.
bool satisfies_text_predicates(const PatternInfo& pattern, const TSQueryMatch& match,
                               std::string_view source);

// Converts a Lua pattern to an RE2 regular expression; absent for a malformed pattern.
std::optional<std::string> lua_pattern_to_regex(std::string_view pattern);

} // namespace nubex::syntax::detail
