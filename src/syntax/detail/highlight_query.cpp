/*
 * Turns a language's injections, locals and highlights texts into compiled tree-sitter queries
 * with their predicates already parsed, and tests matches against those predicates.
 * compile_highlight_query joins the three texts and hands them to compile_query, which has
 * read_pattern collect the predicates of each pattern. The joined query is then divided by byte
 * offset into three runs of pattern indexes, and the injection patterns are compiled again on
 * their own. satisfies_text_predicates later checks a match against the PatternInfo of its
 * pattern, so patterns[i] must stay in step with pattern index i of the query stored beside it.
 */
#include "syntax/detail/highlight_query.h"

#include "syntax/highlight_class.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nubex::syntax::detail {

// Linear search in which the first entry wins if a key was set twice. The pointer refers into
// settings, so it is valid only while that vector is unchanged; null means the key is absent,
// which differs from a key set without a value.
const PropertySetting* PatternInfo::setting(std::string_view key) const {
    for (const auto& s : settings) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

namespace {

const char* query_error_kind(TSQueryError error) {
    switch (error) {
    case TSQueryErrorSyntax:
        return "Invalid syntax";
    case TSQueryErrorNodeType:
        return "Invalid node type";
    case TSQueryErrorField:
        return "Invalid field name";
    case TSQueryErrorCapture:
        return "Invalid capture name";
    // The names used in the pattern exist, but the grammar can never produce nodes nested that
    // way.
    case TSQueryErrorStructure:
        return "Impossible pattern";
    case TSQueryErrorLanguage:
        return "Incompatible language";
    default:
        return "Query error";
    }
}

// Row and column (both 1-based) of a byte offset, for error texts.
std::string position_of(std::string_view source, std::uint32_t offset) {
    // Clamping keeps the loop inside the text when the offset points past its end. Columns count
    // bytes: for "ab\ncd" and offset 4 the result is row 2, column 2.
    offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(source.size()));
    std::size_t row = 1, column = 1;
    for (std::uint32_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++row;
            column = 1;
        } else {
            ++column;
        }
    }
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

// The view points into memory owned by the query, so it must not outlive the query. The length
// comes from the out parameter.
std::string_view capture_name(const TSQuery* query, std::uint32_t id) {
    std::uint32_t length = 0;
    const char* name = ts_query_capture_name_for_id(query, id, &length);
    return {name, length};
}

// Takes the value_id of a string step. The value_id of a capture step belongs to a different
// table, so callers check the step type first.
std::string_view string_value(const TSQuery* query, std::uint32_t id) {
    std::uint32_t length = 0;
    const char* value = ts_query_string_value_for_id(query, id, &length);
    return {value, length};
}

// Scans the capture table by name. An empty result means that the query text never mentions the
// capture, which is normal for a language without locals or injections.
std::optional<std::uint32_t> capture_id(const TSQuery* query, std::string_view name) {
    const auto count = ts_query_capture_count(query);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (capture_name(query, i) == name) return i;
    }
    return std::nullopt;
}

// Compiles the expression once at load time, so that matching can reuse it. The shared pointer
// remembers its deleter from here, which is why the header can hold it with RE2 only
// forward-declared.
Result<std::shared_ptr<const re2::RE2>> compile_regex(const std::string& pattern) {
    re2::RE2::Options options;
    // The failure is reported through the Result below, so RE2 need not write it to its log as
    // well.
    options.set_log_errors(false);
    auto regex = std::make_shared<re2::RE2>(pattern, options);
    if (!regex->ok()) {
        return fail("invalid regular expression \"" + pattern + "\": " + regex->error());
    }
    return std::shared_ptr<const re2::RE2>(std::move(regex));
}

// The whole text must be a number that fits 32 bits: "-1" gives -1, while "1x", "+1" and an empty
// text give nothing.
std::optional<std::int32_t> parse_int(std::string_view text) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Reads the predicates of one pattern. Unknown predicates are left alone: the highlight
// loop has no use for them.
Result<PatternInfo> read_pattern(const TSQuery* query, std::uint32_t pattern) {
    PatternInfo info;
    std::uint32_t step_count = 0;
    // The library returns the predicates of a pattern as one flat array, where a Done step closes
    // each predicate. For (#eq? @a "x") the steps are String, Capture, String, Done: i is 0, end
    // becomes 3, argc is 2, and the next predicate starts at 4.
    const TSQueryPredicateStep* steps =
        ts_query_predicates_for_pattern(query, pattern, &step_count);
    std::uint32_t i = 0;
    while (i < step_count) {
        std::uint32_t end = i;
        while (end < step_count && steps[end].type != TSQueryPredicateStepTypeDone)
            ++end;
        const TSQueryPredicateStep* args = steps + i + 1;
        const std::uint32_t argc = end - i - 1;
        // The operator is the first step of a predicate; args starts right after it, so args[0] is
        // usually the capture.
        const std::string_view op = steps[i].type == TSQueryPredicateStepTypeString
                                        ? string_value(query, steps[i].value_id)
                                        : std::string_view();
        // These two helpers check the bound before the type, so they can be asked about an
        // argument that was not given.
        const auto is_capture = [&](std::uint32_t k) {
            return k < argc && args[k].type == TSQueryPredicateStepTypeCapture;
        };
        const auto is_string = [&](std::uint32_t k) {
            return k < argc && args[k].type == TSQueryPredicateStepTypeString;
        };
        const auto str = [&](std::uint32_t k) {
            return std::string(string_value(query, args[k].value_id));
        };
        const auto bad = [&]() {
            return fail("malformed #" + std::string(op) + " predicate in pattern " +
                        std::to_string(pattern));
        };

        if (op == "eq?" || op == "not-eq?" || op == "any-eq?" || op == "any-not-eq?") {
            if (argc != 2 || !is_capture(0)) return bad();
            TextPredicate p;
            p.kind = TextPredicate::Kind::Eq;
            p.capture = args[0].value_id;
            // Searched for anywhere in the name, because in "any-not-eq?" the "not-" follows the
            // "any-" prefix.
            p.positive = op.find("not-") == std::string_view::npos;
            p.any = op.starts_with("any-");
            if (is_capture(1)) {
                p.other_capture = args[1].value_id;
            } else {
                // With exactly two arguments and the second not a capture, it has to be a string.
                p.literal = str(1);
            }
            info.text_predicates.push_back(std::move(p));
        } else if (op == "match?" || op == "not-match?" || op == "any-match?" ||
                   op == "any-not-match?" || op == "lua-match?" || op == "not-lua-match?") {
            if (argc != 2 || !is_capture(0) || !is_string(1)) return bad();
            TextPredicate p;
            p.kind = TextPredicate::Kind::Match;
            p.capture = args[0].value_id;
            p.positive = op.find("not-") == std::string_view::npos;
            p.any = op.starts_with("any-");
            std::string pattern_text = str(1);
            if (op.find("lua-") != std::string_view::npos) {
                // Lua patterns are rewritten first and then take the same path as match?, so both
                // kinds are evaluated by one RE2 branch in node_passes.
                auto converted = lua_pattern_to_regex(pattern_text);
                if (!converted) return fail("invalid Lua pattern \"" + pattern_text + "\"");
                pattern_text = std::move(*converted);
            }
            auto regex = compile_regex(pattern_text);
            if (!regex) return std::unexpected(std::move(regex).error());
            p.regex = std::move(*regex);
            info.text_predicates.push_back(std::move(p));
        } else if (op == "any-of?" || op == "not-any-of?") {
            // A list without values is accepted: any-of? then never passes for a captured node,
            // and not-any-of? passes for each one.
            if (argc < 1 || !is_capture(0)) return bad();
            TextPredicate p;
            p.kind = TextPredicate::Kind::AnyOf;
            p.capture = args[0].value_id;
            p.positive = op == "any-of?";
            for (std::uint32_t k = 1; k < argc; ++k) {
                if (!is_string(k)) return bad();
                p.values.push_back(str(k));
            }
            info.text_predicates.push_back(std::move(p));
        } else if (op == "has-ancestor?" || op == "not-has-ancestor?") {
            // Unlike any-of?, at least one node type is required after the capture.
            if (argc < 2 || !is_capture(0)) return bad();
            TextPredicate p;
            p.kind = TextPredicate::Kind::HasAncestor;
            p.capture = args[0].value_id;
            p.positive = op == "has-ancestor?";
            for (std::uint32_t k = 1; k < argc; ++k) {
                if (!is_string(k)) return bad();
                p.values.push_back(str(k));
            }
            info.text_predicates.push_back(std::move(p));
        } else if (op == "set!") {
            // "#set! key [value]" or "#set! @capture key [value]": the capture is not needed here.
            std::uint32_t k = is_capture(0) ? 1 : 0;
            // k is the position of the key, so at most k + 2 arguments fit. A key with a value
            // gives argc 2 with k 0, or argc 3 with k 1 when a capture comes first.
            if (!is_string(k) || argc > k + 2) return bad();
            PropertySetting s{str(k), std::nullopt};
            // Without a second string the value stays empty, which marks a bare flag such as
            // injection.combined.
            if (is_string(k + 1)) s.value = str(k + 1);
            info.settings.push_back(std::move(s));
        } else if (op == "is?" || op == "is-not?") {
            std::uint32_t k = is_capture(0) ? 1 : 0;
            if (!is_string(k)) return bad();
            PropertyPredicate p{str(k), op == "is?"};
            // The "local" property is also kept as a flag, so that testing it needs no search
            // through the property predicates.
            if (p.key == "local") {
                (p.positive ? info.only_for_locals : info.skip_for_locals) = true;
            }
            info.property_predicates.push_back(std::move(p));
        } else if (op == "offset!") {
            if (argc != 5 || !is_capture(0)) return bad();
            RangeOffset o;
            o.capture = args[0].value_id;
            // The order of these pointers is the order of the four numbers in the query text, so
            // it must not be changed on its own.
            std::int32_t* fields[] = {&o.start_row, &o.start_column, &o.end_row, &o.end_column};
            for (std::uint32_t k = 0; k < 4; ++k) {
                if (!is_string(k + 1)) return bad();
                const auto v = parse_int(string_value(query, args[k + 1].value_id));
                if (!v) return bad();
                *fields[k] = *v;
            }
            info.offsets.push_back(o);
        }
        // Skips the Done step. This runs for unknown operators too, which is how they are passed
        // over.
        i = end + 1;
    }
    return info;
}

// Several grammar packages name captures in an older style ("@method", "@parameter",
// "@conditional") that shares no part with a recognised name. Rather than rewrite their
// query files, a capture that resolves to nothing is tried once more under the
// recognised name it means.
std::optional<std::uint32_t> resolve_with_aliases(std::string_view name) {
    // The name as written takes precedence, so an alias can never override a name that is
    // recognised directly.
    if (auto index = resolve_capture_name(name)) return index;
    static constexpr std::pair<std::string_view, std::string_view> WHOLE[] = {
        {"markup.heading", "text.title"},
        {"markup.link", "text.uri"},
        {"markup.raw", "text.literal"},
        {"method.call", "function.method"},
        {"identifier.parameter", "variable.parameter"},
    };
    for (const auto& [from, to] : WHOLE) {
        if (name == from) return resolve_capture_name(to);
    }
    static constexpr std::pair<std::string_view, std::string_view> FIRST_PART[] = {
        {"method", "function.method"},
        {"parameter", "variable.parameter"},
        {"field", "property"},
        {"float", "number"},
        {"conditional", "keyword.control"},
        {"repeat", "keyword.control"},
        {"exception", "keyword.control"},
        {"include", "keyword"},
        {"preproc", "keyword"},
        {"storageclass", "keyword"},
        {"namespace", "type"},
        {"module", "type"},
        {"character", "string"},
        {"delimiter", "punctuation.delimiter"},
    };
    // Without a dot, find returns npos and the whole name is compared. "conditional.ternary" is
    // cut to "conditional" and so resolves as "keyword.control".
    const auto first = name.substr(0, name.find('.'));
    for (const auto& [from, to] : FIRST_PART) {
        if (first == from) return resolve_capture_name(to);
    }
    return std::nullopt;
}

} // namespace

// Either each pattern is read successfully or the whole compilation fails; a query with some of
// its predicates missing is never returned. The QueryPtr frees the query on the early returns.
Result<CompiledQuery> compile_query(const TSLanguage* language, std::string_view source) {
    std::uint32_t error_offset = 0;
    TSQueryError error_type = TSQueryErrorNone;
    QueryPtr query(ts_query_new(language, source.data(), static_cast<std::uint32_t>(source.size()),
                                &error_offset, &error_type));
    if (!query) {
        // The message quotes the rest of the offending line, at most 60 bytes. Both ends are
        // limited to the size of the text, since the error may lie at its very end, where substr
        // must not be given a larger start.
        std::size_t line_end = source.find('\n', error_offset);
        if (line_end == std::string_view::npos) line_end = source.size();
        const auto at = std::min<std::size_t>(error_offset, source.size());
        return fail(std::string(query_error_kind(error_type)) + " at " +
                    position_of(source, error_offset) + ": " +
                    std::string(source.substr(at, std::min<std::size_t>(line_end - at, 60))));
    }
    CompiledQuery compiled;
    const auto pattern_count = ts_query_pattern_count(query.get());
    compiled.patterns.reserve(pattern_count);
    // Entries are appended in pattern order, which makes the index of a match's pattern a valid
    // index into patterns.
    for (std::uint32_t p = 0; p < pattern_count; ++p) {
        auto info = read_pattern(query.get(), p);
        if (!info) return std::unexpected(std::move(info).error());
        compiled.patterns.push_back(std::move(*info));
    }
    compiled.query = std::move(query);
    return compiled;
}

// Builds the main query from the joined text, then up to two injection queries from the injections
// text alone. Error positions count from the start of the joined text, so a row in the highlights
// text is raised by the rows of the two texts before it.
Result<std::unique_ptr<HighlightQuery>>
compile_highlight_query(const TSLanguage* language, std::string name, std::string_view highlights,
                        std::string_view injections, std::string_view locals) {
    std::string source;
    // The extra 2 bytes are the separating newlines. They keep a comment on the last line of one
    // text from swallowing the start of the next.
    source.reserve(injections.size() + locals.size() + highlights.size() + 2);
    source.append(injections);
    source.push_back('\n');
    const auto locals_offset = static_cast<std::uint32_t>(source.size());
    source.append(locals);
    source.push_back('\n');
    const auto highlights_offset = static_cast<std::uint32_t>(source.size());
    source.append(highlights);

    auto compiled = compile_query(language, source);
    if (!compiled) return std::unexpected(std::move(compiled).error());

    auto result = std::make_unique<HighlightQuery>();
    result->language = language;
    result->language_name = std::move(name);
    // This raw pointer stays usable after the unique_ptr is moved into the result, as the query
    // object itself does not move.
    TSQuery* query = compiled->query.get();
    const auto pattern_count = ts_query_pattern_count(query);
    for (std::uint32_t p = 0; p < pattern_count; ++p) {
        const auto offset = ts_query_start_byte_for_pattern(query, p);
        // Patterns are numbered in text order, so counting those that start before an offset gives
        // the first index of the next part. With 2 injection, 3 locals and 10 highlight patterns,
        // locals_pattern_index becomes 2 and highlights_pattern_index 5.
        if (offset < highlights_offset) {
            ++result->highlights_pattern_index;
            if (offset < locals_offset) ++result->locals_pattern_index;
        }
    }

    // Injections are read as whole matches before a layer's highlights run, because the
    // capture stream can hand over an injection's content before its match has found the
    // language. Combined injections get a query of their own and the others another; both
    // are disabled in the main query.
    bool has_combined = false;
    bool has_single = false;
    for (std::uint32_t p = 0; p < result->locals_pattern_index; ++p) {
        (compiled->patterns[p].setting("injection.combined") ? has_combined : has_single) = true;
        ts_query_disable_pattern(query, p);
    }
    // Compiles the injections text afresh and disables the patterns of the other kind. Since that
    // text comes first in the joined source, pattern p is the same pattern in both queries, and
    // the settings already parsed for the main query can be used here.
    const auto injection_query = [&](bool combined) -> Result<CompiledQuery> {
        auto q = compile_query(language, injections);
        if (!q) return q;
        for (std::uint32_t p = 0; p < result->locals_pattern_index; ++p) {
            if ((compiled->patterns[p].setting("injection.combined") != nullptr) != combined) {
                ts_query_disable_pattern(q->query.get(), p);
            }
        }
        return q;
    };
    // A query is built only if it would have an enabled pattern; otherwise the optional stays
    // empty.
    if (has_combined) {
        auto combined = injection_query(true);
        if (!combined) return std::unexpected(std::move(combined).error());
        result->combined_injections = std::move(*combined);
    }
    if (has_single) {
        auto single = injection_query(false);
        if (!single) return std::unexpected(std::move(single).error());
        result->injections = std::move(*single);
    }

    const auto capture_count = ts_query_capture_count(query);
    // Entries start out empty, meaning no highlight, and the vector has a slot for each capture
    // id, so an id from a match can index it directly.
    result->highlight_indices.resize(capture_count);
    for (std::uint32_t c = 0; c < capture_count; ++c) {
        const auto cname = capture_name(query, c);
        // Helper captures (a leading "_") only feed predicates.
        if (!cname.starts_with('_')) result->highlight_indices[c] = resolve_with_aliases(cname);
    }
    result->injection_content_capture = capture_id(query, "injection.content");
    result->injection_language_capture = capture_id(query, "injection.language");
    result->local_definition_capture = capture_id(query, "local.definition");
    result->local_definition_value_capture = capture_id(query, "local.definition-value");
    result->local_reference_capture = capture_id(query, "local.reference");
    result->local_scope_capture = capture_id(query, "local.scope");
    // Special captures never highlight, even where a recognised name's parts occur in them.
    for (const auto& special :
         {result->injection_content_capture, result->injection_language_capture,
          result->local_definition_capture, result->local_definition_value_capture,
          result->local_reference_capture, result->local_scope_capture}) {
        if (special) result->highlight_indices[*special] = std::nullopt;
    }
    // Has to come last: the injection lambda above reads compiled->patterns, which this move
    // empties.
    result->query = std::move(*compiled);
    return result;
}

namespace {

// Both ends are limited to the source, so substr cannot throw when a node reaches past the text;
// an inverted range gives an empty view.
std::string_view node_text(TSNode node, std::string_view source) {
    const auto start = std::min<std::size_t>(ts_node_start_byte(node), source.size());
    const auto end = std::min<std::size_t>(ts_node_end_byte(node), source.size());
    return source.substr(start, end > start ? end - start : 0);
}

// Answers the plain question for one node, without regard to "not-" or "any-".
// satisfies_text_predicates applies those, so a negation added here would be undone there.
bool node_passes(const TextPredicate& p, TSNode node, const TSQueryMatch& match,
                 std::string_view source) {
    switch (p.kind) {
    case TextPredicate::Kind::Eq: {
        const auto text = node_text(node, source);
        if (!p.other_capture) return text == p.literal;
        // Against another capture: equal to its first node (every node for "any-" forms
        // is not needed by our queries).
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index == *p.other_capture) {
                return text == node_text(match.captures[i].node, source);
            }
        }
        // The other capture has no node in this match. That counts as unequal, so a not-eq?
        // predicate passes.
        return false;
    }
    case TextPredicate::Kind::Match: {
        const auto text = node_text(node, source);
        // The expression may match anywhere in the text; a pattern has to carry its own ^ and $ to
        // cover the whole of it.
        return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *p.regex);
    }
    case TextPredicate::Kind::AnyOf: {
        const auto text = node_text(node, source);
        return std::find(p.values.begin(), p.values.end(), text) != p.values.end();
    }
    case TextPredicate::Kind::HasAncestor: {
        // The walk begins at the parent, so the node's own type does not count. It climbs to the
        // root if no listed type is found, which makes this the costliest kind on deep trees.
        for (TSNode n = ts_node_parent(node); !ts_node_is_null(n); n = ts_node_parent(n)) {
            const std::string_view type = ts_node_type(n);
            if (std::find(p.values.begin(), p.values.end(), type) != p.values.end()) return true;
        }
        return false;
    }
    }
    return false;
}

} // namespace

// The predicates of a pattern are joined by "and": the first one that fails rejects the match.
bool satisfies_text_predicates(const PatternInfo& pattern, const TSQueryMatch& match,
                               std::string_view source) {
    for (const auto& p : pattern.text_predicates) {
        bool seen = false;
        bool result = !p.any; // "all" forms pass vacuously; "any" forms need one node
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != p.capture) continue;
            seen = true;
            // Comparing with positive applies the negation per node. For not-eq? and an equal text
            // this is true == false, so the node fails; any-not-eq? therefore asks for one node
            // that differs.
            const bool passes = node_passes(p, match.captures[i].node, match, source) == p.positive;
            if (p.any && passes) {
                result = true;
                break;
            }
            if (!p.any && !passes) {
                result = false;
                break;
            }
        }
        // A capture with no node in the match, such as an optional one, does not reject it, not
        // even for an "any-" form whose result started as false.
        if (!seen) result = true;
        if (!result) return false;
    }
    return true;
}

// Translates one item at a time from left to right. For example, "^%u[%w_]*$" becomes
// "^[A-Z][A-Za-z0-9_]*$".
std::optional<std::string> lua_pattern_to_regex(std::string_view pattern) {
    // Lua's character classes, as RE2 class bodies.
    const auto class_body = [](char c) -> std::optional<std::string> {
        switch (c) {
        case 'a':
            return "A-Za-z";
        case 'c':
            return "\\x00-\\x1f\\x7f";
        case 'd':
            return "0-9";
        case 'g':
            return "!-~";
        case 'l':
            return "a-z";
        case 'p':
            // ASCII punctuation lies in four runs between the digits and letters. The "[" is
            // escaped so that it is not read as the start of a nested class.
            return "!-/:-@\\[-`{-~";
        case 's':
            return "\\t\\n\\v\\f\\r ";
        case 'u':
            return "A-Z";
        case 'w':
            return "A-Za-z0-9";
        case 'x':
            return "0-9A-Fa-f";
        default:
            return std::nullopt;
        }
    };
    const auto escape = [](char c) {
        std::string out;
        if (std::string_view("\\^$.|?*+()[]{}-/").find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
        return out;
    };
    std::string out;
    std::size_t i = 0;
    const std::size_t n = pattern.size();
    while (i < n) {
        const char c = pattern[i];
        if (c == '%') {
            if (i + 1 >= n) return std::nullopt;
            const char k = pattern[i + 1];
            // Setting bit 0x20 lowers an ASCII letter, so one table serves both cases: %d gives
            // "[0-9]", and the capital %D gives "[^0-9]".
            const char lower = static_cast<char>(k | 0x20);
            if (auto body = class_body(lower);
                body && std::isalpha(static_cast<unsigned char>(k))) {
                out += (k == lower ? "[" : "[^") + *body + "]";
            } else if (std::isalnum(static_cast<unsigned char>(k))) {
                return std::nullopt; // %b, %f and back-references have no RE2 form
            } else {
                out += escape(k);
            }
            i += 2;
        } else if (c == '[') {
            std::string set = "[";
            ++i;
            if (i < n && pattern[i] == '^') {
                set += '^';
                ++i;
            }
            // A "]" directly after "[" or "[^" is a member of the set rather than its end, so
            // "[]]" is a set holding one bracket.
            bool first = true;
            while (i < n && (pattern[i] != ']' || first)) {
                first = false;
                if (pattern[i] == '%' && i + 1 < n) {
                    const char k = pattern[i + 1];
                    const char lower = static_cast<char>(k | 0x20);
                    auto body = class_body(lower);
                    if (body && std::isalpha(static_cast<unsigned char>(k)) && k == lower) {
                        // Only the body is added here, as the surrounding brackets are already
                        // open. A capital class such as %S is refused below, because a complement
                        // cannot be written as a plain body inside a set.
                        set += *body;
                    } else if (std::isalnum(static_cast<unsigned char>(k))) {
                        return std::nullopt;
                    } else {
                        set += escape(k);
                    }
                    i += 2;
                } else {
                    const char s = pattern[i];
                    // A backslash is an ordinary character in a Lua set but an escape in RE2, and
                    // "[" could open a named class there.
                    if (s == '\\' || s == '[') {
                        set += '\\';
                    }
                    set += s;
                    ++i;
                }
            }
            // The text ended before the closing bracket, so the pattern is malformed.
            if (i >= n) return std::nullopt;
            set += ']';
            out += set;
            ++i;
        } else if (c == '-') {
            out += "*?"; // Lua's lazy repetition
            ++i;
        } else if (c == '^' && i == 0) {
            // An anchor only in first position, as "$" is only in last. Elsewhere both reach the
            // final branch and are escaped as literals.
            out += '^';
            ++i;
        } else if (c == '$' && i + 1 == n) {
            out += '$';
            ++i;
        } else if (c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')') {
            out += c;
            ++i;
        } else {
            // Characters such as "|" and "{" are literal in Lua but operators in RE2, so "a|b" has
            // to become "a\|b".
            out += escape(c);
            ++i;
        }
    }
    return out;
}

} // namespace nubex::syntax::detail
