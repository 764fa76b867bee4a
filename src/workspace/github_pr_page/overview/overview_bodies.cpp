/*
 * Keeps parsed Markdown keyed by its exact text and fills such stores from a conversation or from
 * preview pieces. Both builders return a separate store, which merge can fold into another one.
 */
#include "workspace/github_pr_page/overview/overview_bodies.h"

#include "core/utf8.h"
#include "markdown/core/parse_cache.h"
#include "workspace/github_pr_page/overview/overview_timeline.h"

namespace nubex::workspace::github_pr_page {

markdown::ParsedMarkdown BodyParses::find(std::string_view text) const {
    // The transparent hash finds a string_view without building a std::string.
    const auto it = parsed_.find(text);
    return it == parsed_.end() ? nullptr : it->second;
}

void BodyParses::insert(std::string text, markdown::ParsedMarkdown parsed) {
    parsed_.insert_or_assign(std::move(text), std::move(parsed));
}

void BodyParses::parse(std::string_view text) {
    // Tested first, since emplace would evaluate the parse even for a known text.
    if (parsed_.find(text) != parsed_.end()) return;
    parsed_.emplace(std::string(text), markdown::parse_markdown_shared(text));
}

void BodyParses::merge(BodyParses other) {
    // Map keys are const, so the text is copied; on a duplicate, the incoming parse wins.
    for (auto& [text, parsed] : other.parsed_)
        parsed_.insert_or_assign(text, std::move(parsed));
}

BodyParses parse_conversation_bodies(const api::GithubPullRequestConversation& conversation) {
    BodyParses out;
    for (const auto& c : conversation.issue_comments)
        out.parse(shown_comment_body(c.body));
    for (const auto& r : conversation.reviews) {
        if (!r.body) continue;
        const auto text = utf8::trim_whitespace(*r.body);
        // The trimmed text is the key, so a lookup must trim too.
        if (!text.empty()) out.parse(text);
    }
    for (const auto& c : conversation.review_comments)
        out.parse(shown_comment_body(c.body));
    return out;
}

BodyParses parse_preview_pieces(const std::vector<std::string>& texts,
                                const markdown::CodeReferenceTable& table,
                                const BodyParses& known) {
    BodyParses out;
    for (const auto& text : texts) {
        auto segments = markdown::split_at_code_references(text, &table);
        // Fewer than two segments means nothing was cut.
        if (segments.size() < 2) continue;
        for (const auto& segment : segments) {
            // Snippets are code, not Markdown to parse.
            if (!segment.snippet && !known.find(segment.text)) out.parse(segment.text);
        }
    }
    return out;
}

} // namespace nubex::workspace::github_pr_page
