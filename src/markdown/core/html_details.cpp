/*
 * Recognises details sections and centred divisions in raw HTML text and turns them into blocks.
 * Tags are located by plain text search in a lower-cased copy, whose positions also index the
 * original because ASCII lowering keeps lengths. What lies between the tags goes to parse_markdown
 * one level deeper, which is how nesting stays counted. parse_details_html builds on the helpers
 * before it, parse_centered_div_html on is_centered_div_open_tag.
 */
#include "markdown/core/html_details.h"

#include "core/text_case.h"
#include "markdown/core/detail/text.h"
#include "markdown/core/html_reader.h"
#include "markdown/core/html_scan.h"
#include "markdown/core/parse.h"

namespace nubex::markdown {

bool details_has_open_attribute(std::string_view tag) {
    const std::size_t gt = tag.find('>');
    if (gt == std::string_view::npos) return false;
    const std::string lower = text_case::to_lower_ascii(tag.substr(0, gt));
    bool found = false;
    detail::for_each_word(lower, [&](std::string_view piece) {
        // Comparing whole words keeps names such as "data-open" from counting, while "open" and
        // "open=\"\"" both do.
        if (piece == "open" || piece.starts_with("open=")) found = true;
    });
    return found;
}

std::optional<std::size_t> details_content_end(std::string_view lower) {
    std::size_t close = lower.find("</details");
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t gt = lower.find('>', close);
    if (gt == std::string_view::npos) return std::nullopt;
    std::size_t end = gt + 1;
    // Goes on to the last closing tag so that an inner section does not end the outer one. A
    // closing tag without its ">" is ignored and the previous end stands.
    while (end < lower.size()) {
        close = lower.find("</details", end);
        if (close == std::string_view::npos) break;
        gt = lower.find('>', close);
        if (gt == std::string_view::npos) break;
        end = gt + 1;
    }
    return end;
}

std::pair<std::optional<std::string>, std::string> split_summary(std::string_view content) {
    const std::size_t open = detail::ifind(content, "<summary");
    const std::size_t gt = open == std::string_view::npos ? open : content.find('>', open);
    // A failed search hands npos on to the next step, so one test below covers a missing opening
    // tag, a missing ">" and a missing closing tag.
    const std::size_t close =
        gt == std::string_view::npos ? gt : detail::ifind(content, "</summary>", gt);
    if (close == std::string_view::npos) return {std::nullopt, std::string(content)};
    std::string summary(content.substr(gt + 1, close - gt - 1));
    std::string body(content.substr(0, open));
    // 10 is the length of "</summary>". "x<summary>T</summary>y" gives the summary "T" and the
    // body "xy".
    body.append(content.substr(close + 10));
    return {std::move(summary), std::move(body)};
}

Inlines parse_summary_inlines(std::string_view summary, std::size_t depth) {
    if (summary.find('<') != std::string_view::npos) {
        // Three attempts in order: HTML runs, then the first Markdown paragraph if it has text,
        // then the summary with its tags stripped. The last one makes sure that the caller gets a
        // run in any case.
        if (auto nodes = parse_html_fragment(summary)) {
            Inlines runs = html_nodes_to_inlines(*nodes, depth);
            if (!runs.empty()) return runs;
        }
    }
    for (auto& block : parse_markdown(summary, depth)) {
        auto* paragraph = block.get<MarkdownBlock::Paragraph>();
        if (!paragraph) continue;
        if (!inlines_plain_text(paragraph->inlines).empty()) return std::move(paragraph->inlines);
        break;
    }
    return Inlines{text_inline(strip_html_tags(summary))};
}

std::optional<MarkdownDetails> parse_details_html(std::string_view text, std::size_t depth) {
    text = detail::trim(text);
    const std::string lower = text_case::to_lower_ascii(text);
    const std::size_t open = lower.find("<details");
    if (open == std::string::npos) return std::nullopt;
    const std::size_t gt = lower.find('>', open);
    if (gt == std::string::npos) return std::nullopt;
    MarkdownDetails details;
    details.open = details_has_open_attribute(text.substr(open, gt - open + 1));
    // A section that is never closed reaches to the end of the text.
    const std::size_t end = details_content_end(lower).value_or(text.size());
    // Happens when the closing tag stands before the opening one; without this test the length
    // below would wrap.
    if (end <= gt) return std::nullopt;
    auto [summary, rest] = split_summary(text.substr(gt + 1, end - gt - 1));
    details.summary = parse_summary_inlines(summary ? *summary : "Details", depth + 1);
    if (!detail::trim(rest).empty()) details.blocks = parse_markdown(rest, depth + 1);
    return details;
}

bool is_centered_div_open_tag(std::string_view text) {
    text = detail::trim(text);
    if (text.empty()) return false;
    if (text.size() < 4 || !text_case::equal_ignoring_ascii_case(text.substr(0, 4), "<div")) return false;
    // A closing tag or "/>" means that this is not an opening tag standing alone.
    if (detail::ifind(text, "</div") != std::string_view::npos) return false;
    if (text.ends_with("/>")) return false;
    if (auto align = html_attribute_value(text, "align");
        align && text_case::equal_ignoring_ascii_case(detail::trim(*align), "center"))
        return true;
    if (auto style = html_attribute_value(text, "style")) {
        // Whitespace is removed first, so "text-align : center" is found as well.
        const std::string compact = text_case::to_lower_ascii(detail::remove_whitespace(*style));
        if (compact.find("text-align:center") != std::string::npos) return true;
    }
    return false;
}

std::optional<Blocks> parse_centered_div_html(std::string_view text, std::size_t depth) {
    text = detail::trim(text);
    if (text.empty()) return std::nullopt;
    const std::string lower = text_case::to_lower_ascii(text);
    if (lower.size() < 4 || !lower.starts_with("<div") || lower.find("</div>") == std::string::npos)
        return std::nullopt;
    const std::size_t gt = lower.find('>');
    // The tag is cut out before the check, since is_centered_div_open_tag turns down text that
    // contains a closing tag.
    if (gt == std::string::npos || !is_centered_div_open_tag(text.substr(0, gt + 1)))
        return std::nullopt;
    // The last closing tag is taken, which leaves inner divisions inside the body.
    const std::size_t close = lower.rfind("</div>");
    if (close == std::string::npos || close <= gt) return std::nullopt;
    Blocks inner = parse_markdown(text.substr(gt + 1, close - gt - 1), depth + 1);
    Blocks out;
    if (!inner.empty()) out.push_back({MarkdownBlock::Div{std::move(inner), true}});
    return out;
}

} // namespace nubex::markdown
