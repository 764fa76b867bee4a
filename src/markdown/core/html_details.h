#pragma once

// Details sections and centred divisions: HTML containers whose content is Markdown. The tags
// are read from the raw text and the enclosed text goes back to parse_markdown.

#include "markdown/core/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nubex::markdown {

// A details element from the raw text of one HTML block; nothing when the text holds no details
// opening tag with its ">". `depth` is the nesting level the Details block goes into.
std::optional<MarkdownDetails> parse_details_html(std::string_view text, std::size_t depth = 0);

// The opening tag (cut at its first ">") carries a separate word "open", alone or with "=".
bool details_has_open_attribute(std::string_view tag);

// In lower-cased text: the position just after the ">" of the last complete details closing tag.
std::optional<std::size_t> details_content_end(std::string_view lower);

// Cuts the first summary element out of a details element's content: the summary text, if any,
// and the content before and after the summary joined.
std::pair<std::optional<std::string>, std::string> split_summary(std::string_view content);

// The runs of a summary: HTML rules when it holds tags that yield runs, Markdown otherwise.
Inlines parse_summary_inlines(std::string_view summary, std::size_t depth = 0);

// A centred division from the raw text of one HTML block: nothing when it is not one; a present,
// empty list when the block is consumed without output.
std::optional<Blocks> parse_centered_div_html(std::string_view text, std::size_t depth = 0);

// A lone division opening tag centred through its "align" or "style" attribute.
bool is_centered_div_open_tag(std::string_view text);

} // namespace nubex::markdown
