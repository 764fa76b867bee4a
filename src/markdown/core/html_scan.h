#pragma once

// Scanners that read raw HTML text without building a tree: single tags and short HTML blocks.
// Matching is ASCII-case-insensitive; values are cut from the text in its own case.

#include "markdown/core/model.h"

#include <optional>
#include <string>
#include <string_view>

namespace nubex::markdown {

// The value of attribute `name` (lower case) as written, or nothing. The search sees the whole
// text, so `name=` inside an earlier quoted value is what it finds.
std::optional<std::string> html_attribute_value(std::string_view tag, std::string_view name);

// The first "<img ...>" tag of the text as an image; nothing without a tag or without src.
std::optional<MarkdownImage> parse_img_tag(std::string_view text);

// A bare line-break tag ("<br>", "<BR/>", "< br />"); a tag with attributes is not.
bool is_br_tag(std::string_view text);

// The text with every stretch from "<" to the next ">" removed; a lone ">" goes as well.
std::string strip_html_tags(std::string_view text);

// Nothing but complete comments and whitespace.
bool is_comment_only_html(std::string_view text);

// Nothing but details closing tags and whitespace.
bool is_details_closing_only_html(std::string_view text);

} // namespace nubex::markdown
