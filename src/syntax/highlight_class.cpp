/*
 * Maps the capture names written in highlight queries to style classes in two steps.
 * resolve_capture_name reduces a free-form dotted name to an index into CAPTURE_NAMES, and
 * CAPTURE_CLASSES turns that index into the class to paint with. The two tables run in parallel,
 * so an entry added, removed or moved in one needs the same change in the other, along with
 * CAPTURE_NAME_COUNT and, if "none" moves, NONE_CAPTURE_INDEX. The order of the names also settles
 * ties between equally long matches.
 */
#include "syntax/highlight_class.h"

#include <vector>

namespace nubex::syntax {

using enum HighlightClass;

const std::array<std::string_view, CAPTURE_NAME_COUNT> CAPTURE_NAMES = {
    "keyword",
    "keyword.control",
    "keyword.operator.regex",
    "function",
    "function.definition",
    "function.method",
    "function.special",
    "function.special.definition",
    "type",
    "type.builtin",
    "type.interface",
    "type.class",
    "type.name",
    "string",
    "string.escape",
    "escape",
    "string.regex",
    "string.special.key",
    "number",
    "boolean",
    "comment",
    "comment.doc",
    "variable",
    "variable.special",
    "variable.parameter",
    "property",
    "property.name",
    "constant",
    "constant.builtin",
    "operator",
    "punctuation",
    "punctuation.bracket",
    "punctuation.delimiter",
    "punctuation.special",
    "attribute",
    "lifetime",
    "embedded",
    "constructor",
    "nested",
    "text.title",
    "text.literal",
    "text.uri",
    "text.reference",
    "none",
    "tag",
    "tag.error",
    "string.special",
    "label",
    "character.special",
    "tag.delimiter",
    "tag.attribute",
};

// A list that is too short still compiles: the missing tail becomes zero, which is Keyword, and
// the rows after a forgotten one shift by one name.
const std::array<HighlightClass, CAPTURE_NAME_COUNT> CAPTURE_CLASSES = {
    Keyword,              // keyword
    KeywordControl,       // keyword.control
    KeywordControl,       // keyword.operator.regex
    Function,             // function
    Function,             // function.definition
    Method,               // function.method
    FunctionSpecial,      // function.special
    FunctionSpecial,      // function.special.definition
    Type,                 // type
    TypeBuiltin,          // type.builtin
    TypeInterface,        // type.interface
    TypeClass,            // type.class
    Type,                 // type.name
    String,               // string
    StringEscape,         // string.escape
    StringEscape,         // escape
    StringRegex,          // string.regex
    Property,             // string.special.key
    Number,               // number
    Boolean,              // boolean
    Comment,              // comment
    CommentDoc,           // comment.doc
    Variable,             // variable
    VariableSpecial,      // variable.special
    VariableParameter,    // variable.parameter
    Property,             // property
    Property,             // property.name
    Constant,             // constant
    ConstantBuiltin,      // constant.builtin
    Operator,             // operator
    Punctuation,          // punctuation
    PunctuationBracket,   // punctuation.bracket
    PunctuationDelimiter, // punctuation.delimiter
    PunctuationSpecial,   // punctuation.special
    Attribute,            // attribute
    Lifetime,             // lifetime
    Embedded,             // embedded
    Type,                 // constructor
    Variable,             // nested
    Keyword,              // text.title
    String,               // text.literal
    String,               // text.uri
    Constant,             // text.reference
    None,                 // none
    Keyword,              // tag
    VariableSpecial,      // tag.error
    String,               // string.special
    VariableSpecial,      // label
    PunctuationSpecial,   // character.special
    Punctuation,          // tag.delimiter
    Attribute,            // tag.attribute
};

namespace {

// The parts are views into `name`, so its text must outlive them. There is one part more than
// there are dots: "string.special.key" gives three, and an empty name gives a single empty part,
// which equals no part of a recognised name.
std::vector<std::string_view> split_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = name.find('.', start);
        // Without a further dot the length is npos, which substr cuts to the rest of the name.
        parts.push_back(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

} // namespace

// Neither the order of the parts nor extra parts in the capture matter. "function.method.builtin"
// first fits "function" (index 3, one part), then "function.method" (index 5, two parts), and ends
// at 5. "keyword.operator" fits both "keyword" and "operator" with one part each, so the earlier
// index 0 stays.
std::optional<std::uint32_t> resolve_capture_name(std::string_view capture_name) {
    const auto capture_parts = split_parts(capture_name);
    std::optional<std::uint32_t> best;
    std::size_t best_parts = 0;
    // The scan runs through the whole table, since a longer name can stand after a shorter one
    // that already fits.
    for (std::uint32_t i = 0; i < CAPTURE_NAMES.size(); ++i) {
        const auto parts = split_parts(CAPTURE_NAMES[i]);
        bool all_found = true;
        for (const auto part : parts) {
            bool found = false;
            for (const auto cp : capture_parts) {
                if (cp == part) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                all_found = false;
                break;
            }
        }
        // Strictly more parts replaces: an earlier name keeps a tie.
        if (all_found && parts.size() > best_parts) {
            best = i;
            best_parts = parts.size();
        }
    }
    return best;
}

} // namespace nubex::syntax
