#pragma once

// Where an embedded language's layer lies: the injection a query match asks for, and the
// byte ranges its content covers inside the host layer.

#include "syntax/detail/highlight_query.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::syntax::detail {

inline constexpr std::uint32_t MAX_BYTE = 0xffffffffu;

struct Injection {
    std::optional<std::string_view> language;
    std::optional<TSNode> content;
    std::optional<RangeOffset> offset;
    bool include_children = false;
};

// The language and content of an injection match: the language from the
// "injection.language" capture or the pattern's settings ("injection.self" and
// "injection.parent" name the host's or the root's language).
Injection injection_for_match(const HighlightQuery& config, std::string_view parent_name,
                              const PatternInfo& pattern,
                              const std::vector<TSQueryCapture>& captures, std::string_view source);

// The parts of the content nodes (without their named children unless asked) that lie
// inside the parent layer's ranges, each node first narrowed by its offset, if any.
std::vector<TSRange>
intersect_ranges(const std::vector<TSRange>& parent_ranges,
                 const std::vector<std::pair<TSNode, std::optional<RangeOffset>>>& nodes,
                 bool include_children);

} // namespace nubex::syntax::detail
