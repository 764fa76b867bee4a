#pragma once

#include "markdown/core/model.h"

#include <optional>
#include <string_view>
#include <vector>

namespace nubex::markdown {

// True when `url` starts with "https://" + the code host + "/user-attachments/assets/".
bool is_user_attachment_url(std::string_view url);

// The picture an inline yields: an image (without its title), a pasted attachment link, or the
// first picture inside a link (whose url becomes the title when the picture has none) or inside
// emphasis runs.
std::optional<MarkdownImage> inline_as_image(const MarkdownInline& run);

// True for an image, a pasted attachment link, and a container run whose children hold one.
bool inline_contains_image(const MarkdownInline& run);

// Cuts the inlines at hard breaks (dropped); n breaks give n + 1 lines, possibly empty.
std::vector<Inlines> split_inlines_at_line_breaks(const Inlines& inlines);

// A width or height attribute of an HTML image: pixels, or a fraction of the parent (0, 1].
struct HtmlLength {
    enum class Unit { Pixels, Fraction };
    Unit unit = Unit::Pixels;
    float value = 0;
    bool operator==(const HtmlLength&) const = default;
};
std::optional<HtmlLength> parse_html_length(const std::optional<std::string>& value);

} // namespace nubex::markdown
