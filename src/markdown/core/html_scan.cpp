/*
 * Answers narrow questions about raw HTML by searching its characters directly, keeping no state
 * between calls. Image parsing cuts out one tag, then runs the attribute lookup on that slice once
 * per attribute. The two block checks eat whole items off the front of the text until it is empty
 * or something else turns up. Strings handed back are copies, so they outlive the view passed in.
 */
#include "markdown/core/html_scan.h"

#include "core/text_case.h"
#include "markdown/core/detail/text.h"

namespace nubex::markdown {
namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool is_tag_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Turns a blank value into an absent one, so `width=" "` counts as no width. The trimmed view
// points into the local parameter, which is why a new string is returned.
std::optional<std::string> trimmed_non_empty(std::optional<std::string> value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = detail::trim(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

} // namespace

std::optional<std::string> html_attribute_value(std::string_view tag, std::string_view name) {
    const std::string pattern = std::string(name) + "=";
    std::size_t from = 0;
    std::size_t match = std::string_view::npos;
    while (true) {
        const std::size_t found = detail::ifind(tag, pattern, from);
        if (found == std::string_view::npos) return std::nullopt;
        // The preceding character must not belong to a name, or `src` would match inside
        // `data-src=`. A rejected match moves the search on by one character.
        if (found == 0 || !is_name_char(tag[found - 1])) {
            match = found;
            break;
        }
        from = found + 1;
    }
    std::size_t pos = match + pattern.size();
    while (pos < tag.size() && is_tag_space(tag[pos]))
        ++pos;
    if (pos >= tag.size()) return std::nullopt;
    const char quote = tag[pos];
    if (quote == '"' || quote == '\'') {
        const std::size_t close = tag.find(quote, pos + 1);
        // Without a closing quote the value runs to the end of the text.
        const std::size_t end = close == std::string_view::npos ? tag.size() : close;
        return std::string(tag.substr(pos + 1, end - pos - 1));
    }
    std::size_t end = pos;
    while (end < tag.size() && !is_tag_space(tag[end]) && tag[end] != '/' && tag[end] != '>')
        ++end;
    return std::string(tag.substr(pos, end - pos));
}

std::optional<MarkdownImage> parse_img_tag(std::string_view text) {
    const std::size_t open = detail::ifind(text, "<img");
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = text.substr(open, close - open + 1);
    auto src = html_attribute_value(tag, "src");
    if (!src) return std::nullopt;
    MarkdownImage image;
    image.src = std::move(*src);
    // A missing alt becomes an empty string, while a missing title stays absent.
    image.alt = html_attribute_value(tag, "alt").value_or(std::string());
    image.title = html_attribute_value(tag, "title");
    image.width = trimmed_non_empty(html_attribute_value(tag, "width"));
    image.height = trimmed_non_empty(html_attribute_value(tag, "height"));
    return image;
}

bool is_br_tag(std::string_view text) {
    const std::string_view trimmed = detail::trim(text);
    // The size check guarantees at least one character between the brackets, so the substring
    // below is well formed.
    if (trimmed.size() <= 2 || trimmed.front() != '<' || trimmed.back() != '>') return false;
    std::string_view inside = detail::trim(trimmed.substr(1, trimmed.size() - 2));
    // One slash goes, then the space before it: `<br />` gives `br /`, then `br `, then `br`.
    if (inside.ends_with('/')) inside.remove_suffix(1);
    inside = detail::trim_end(inside);
    return text_case::equal_ignoring_ascii_case(inside, "br");
}

std::string strip_html_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A `<` that is never closed drops the rest: `a < b` gives `a `.
    bool in_tag = false;
    for (const char c : text) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            out += c;
        }
    }
    return out;
}

bool is_comment_only_html(std::string_view text) {
    std::string_view rest = detail::trim(text);
    if (rest.empty()) return false;
    while (true) {
        if (rest.size() <= 3 || !rest.starts_with("<!--")) return false;
        // The search starts at the opening itself, so `<!-->` counts as complete, its dashes
        // serving both ends.
        const std::size_t end = rest.find("-->");
        if (end == std::string_view::npos) return false;
        rest = detail::trim_start(rest.substr(end + 3));
        if (rest.empty()) return true;
    }
}

bool is_details_closing_only_html(std::string_view text) {
    std::string_view rest = detail::trim(text);
    if (rest.empty()) return false;
    while (true) {
        // Nine is the length of `</details`; whatever stands between that and the next `>` is
        // skipped.
        if (rest.size() < 9 || !text_case::equal_ignoring_ascii_case(rest.substr(0, 9), "</details")) return false;
        const std::size_t close = rest.find('>');
        if (close == std::string_view::npos) return false;
        rest = detail::trim_start(rest.substr(close + 1));
        if (rest.empty()) return true;
    }
}

} // namespace nubex::markdown
