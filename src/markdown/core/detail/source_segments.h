#pragma once

// The pre-pass of the Markdown parser: details sections are cut out of the source before the
// parser sees it, so that their bodies parse as Markdown of their own.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nubex::markdown::detail {

struct MarkdownSection {
    std::string text;
};
struct DetailsSection {
    std::string body;
    std::optional<std::string> summary;
    bool open = false;
};
using SourceSegment = std::variant<MarkdownSection, DetailsSection>;

// The source as Markdown text and the details sections in it, in order. A details opening tag
// inside a fenced code block stays text.
std::vector<SourceSegment> cut_segments(std::string_view source);

// CR-only and CRLF sources are read as LF sources.
std::string normalize_line_endings(std::string_view source);

} // namespace nubex::markdown::detail
