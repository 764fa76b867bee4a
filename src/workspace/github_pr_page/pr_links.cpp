/*
 * Normalises the start of a link, splits it into owner, repository and remaining segments, and
 * picks the commit segment by position.
 */
#include "workspace/github_pr_page/pr_links.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "ui/github_url.h"

namespace nubex::workspace::github_pr_page {

std::optional<std::string> commit_text_from_link(std::string_view link, std::string_view owner,
                                                 std::string_view repo) {
    // The scheme and host compare in any ASCII case; the rest keeps its own.
    std::string text(utf8::trim_whitespace(link));
    const std::string lower = text_case::to_lower_ascii(text);
    const std::string host = std::string(ui::github_web_host) + "/";
    for (const std::string& prefix : {"https://" + host, "http://" + host, host}) {
        if (lower.starts_with(prefix)) {
            // Lowering ASCII keeps the length, so a prefix matched in the lowered copy covers the
            // same characters of text.
            text.replace(0, prefix.size(), prefix);
            break;
        }
    }
    const auto path = ui::strip_github_prefix(text);
    if (!path || !text_case::equal_ignoring_ascii_case(path->owner, owner) ||
        !text_case::equal_ignoring_ascii_case(path->repo, repo))
        return std::nullopt;
    const auto& rest = path->rest;
    if (rest.size() >= 2 && rest[0] == "commit") return rest[1];
    // For "pull/12/commits/abc" the result is rest[3], "abc"; further segments are ignored, and
    // the commit text is not checked to be hexadecimal.
    if (rest.size() >= 4 && rest[0] == "pull" && rest[2] == "commits") return rest[3];
    return std::nullopt;
}

} // namespace nubex::workspace::github_pr_page
