/*
 * Finds the image an inline run stands for, splits runs into lines and reads HTML width and height
 * values. Both image searches walk down through nested runs with a depth counter starting at 0 and
 * give up at MAX_NESTING_DEPTH, which bounds the recursion. They share one test for pasted
 * attachments, so a bare attachment link counts as an image in either.
 */
#include "markdown/core/inline_images.h"

#include "core/text_case.h"
#include "markdown/core/code_host.h"
#include "markdown/core/detail/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace nubex::markdown {
namespace {

// The link's only child must be text equal to its URL; a link with a label of its own stays an
// ordinary link.
bool is_pasted_attachment(const MarkdownInline::Link& link) {
    if (!is_user_attachment_url(link.url) || link.children.size() != 1) return false;
    const auto* text = link.children.front().get<MarkdownInline::Text>();
    return text && text->text == link.url;
}

std::optional<MarkdownImage> image_of(const MarkdownInline& run, std::size_t depth) {
    if (depth >= MAX_NESTING_DEPTH) return std::nullopt;
    if (const auto* image = run.get<MarkdownImage>()) {
        MarkdownImage picture = *image;
        // The image's own title is dropped because the result's title carries the target of the
        // link around it, and a leftover title would block that below.
        picture.title.reset();
        return picture;
    }
    if (const auto* link = run.get<MarkdownInline::Link>()) {
        if (is_pasted_attachment(*link)) {
            MarkdownImage picture;
            picture.src = link->url;
            picture.alt = "Attachment";
            picture.title = link->url;
            return picture;
        }
        for (const auto& child : link->children) {
            if (auto picture = image_of(child, depth + 1)) {
                // Links are left from the inside out, so the innermost one sets the title and
                // outer ones leave it alone.
                if (!picture->title) picture->title = link->url;
                return picture;
            }
        }
        return std::nullopt;
    }
    if (run.kind() == InlineKind::Strong || run.kind() == InlineKind::Emphasis ||
        run.kind() == InlineKind::Strikethrough) {
        // The first child that yields an image wins; later ones are ignored. The dereference
        // relies on these three kinds having a child list.
        for (const auto& child : *run.children()) {
            if (auto picture = image_of(child, depth + 1)) return picture;
        }
    }
    return std::nullopt;
}

bool contains_image(const MarkdownInline& run, std::size_t depth) {
    if (depth >= MAX_NESTING_DEPTH) return false;
    if (run.kind() == InlineKind::Image) return true;
    if (const auto* link = run.get<MarkdownInline::Link>(); link && is_pasted_attachment(*link))
        return true;
    if (const auto* children = run.children()) {
        return std::any_of(children->begin(), children->end(), [&](const MarkdownInline& child) {
            return contains_image(child, depth + 1);
        });
    }
    return false;
}

// A 32-bit float in decimal or exponent form with an optional sign; nothing else may follow.
std::optional<float> parse_float(std::string_view text) {
    // std::from_chars does not accept a leading plus, so one is removed here; a second one, as in
    // `++5`, is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to reach the end refuses `12abc`, and a number out of float range fails
    // through the error code.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

bool is_user_attachment_url(std::string_view url) {
    const std::string prefix = "https://" + std::string(CODE_HOST) + "/user-attachments/assets/";
    return url.starts_with(prefix);
}

std::optional<MarkdownImage> inline_as_image(const MarkdownInline& run) {
    return image_of(run, 0);
}

bool inline_contains_image(const MarkdownInline& run) {
    return contains_image(run, 0);
}

std::vector<Inlines> split_inlines_at_line_breaks(const Inlines& inlines) {
    // Starting with one line means empty input gives one empty line, and n breaks give n + 1
    // lines. Only top-level breaks split; one nested inside another run stays there.
    std::vector<Inlines> lines(1);
    for (const auto& run : inlines) {
        if (run.kind() == InlineKind::LineBreak) {
            lines.emplace_back();
        } else {
            lines.back().push_back(run);
        }
    }
    return lines;
}

std::optional<HtmlLength> parse_html_length(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = detail::trim(*value);
    if (trimmed.empty()) return std::nullopt;
    std::string_view lower_view;
    // This string owns the characters the view refers to, so it has to live until parsing ends.
    const std::string lower = text_case::to_lower_ascii(trimmed);
    lower_view = lower;
    if (lower_view.ends_with('%')) {
        const auto number = parse_float(detail::trim(lower_view.substr(0, lower_view.size() - 1)));
        // Percentages become fractions capped at 1: `50%` gives 0.5 and `150%` gives 1. A refused
        // one such as `0%` falls through, where the remaining `%` makes the pixel parse fail too.
        if (number && std::isfinite(*number) && *number > 0)
            return HtmlLength{HtmlLength::Unit::Fraction, std::min(*number / 100.0f, 1.0f)};
    }
    if (lower_view.size() >= 2 && lower_view.ends_with("px")) lower_view.remove_suffix(2);
    const auto number = parse_float(detail::trim(lower_view));
    // std::from_chars also reads `inf` and `nan`, hence the finite check; zero and negative
    // lengths count as no length.
    if (number && std::isfinite(*number) && *number > 0)
        return HtmlLength{HtmlLength::Unit::Pixels, *number};
    return std::nullopt;
}

} // namespace nubex::markdown
