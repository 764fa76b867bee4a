#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nubex::syntax {

// The style class of a highlighted range: the only thing painting code sees.
enum class HighlightClass : std::uint8_t {
    Keyword = 0,
    KeywordControl = 1,
    Function = 2,
    Method = 3,
    FunctionSpecial = 4,
    Type = 5,
    TypeBuiltin = 6,
    TypeInterface = 7,
    TypeClass = 8,
    String = 9,
    StringEscape = 10,
    StringRegex = 11,
    Number = 12,
    Boolean = 13,
    Comment = 14,
    CommentDoc = 15,
    Operator = 16,
    Variable = 17,
    VariableSpecial = 18,
    VariableParameter = 19,
    Property = 20,
    Constant = 21,
    ConstantBuiltin = 22,
    Punctuation = 23,
    PunctuationBracket = 24,
    PunctuationDelimiter = 25,
    PunctuationSpecial = 26,
    Attribute = 27,
    Lifetime = 28,
    Embedded = 29,
    None = 30,
};

inline constexpr std::size_t CAPTURE_NAME_COUNT = 51;

// The recognised capture names; a name's index is the capture index a highlight run reports.
extern const std::array<std::string_view, CAPTURE_NAME_COUNT> CAPTURE_NAMES;

// The style class of each recognised capture name, by index.
extern const std::array<HighlightClass, CAPTURE_NAME_COUNT> CAPTURE_CLASSES;

// Index of the capture "none": its bytes stay unstyled even inside an outer capture.
inline constexpr std::uint32_t NONE_CAPTURE_INDEX = 43;

// Resolves a query capture name to a recognised name: every "."-part of the recognised
// name must occur among the capture's parts; the recognised name with the most parts wins,
// and among equals the earlier one. Absent when nothing matches.
std::optional<std::uint32_t> resolve_capture_name(std::string_view capture_name);

} // namespace nubex::syntax
