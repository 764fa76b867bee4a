#pragma once

// How the pull-request page reads links clicked in its Markdown: links to commits of the
// repository on show. No Qt here.

#include <optional>
#include <string>
#include <string_view>

namespace nubex::workspace::github_pr_page {

// The commit text of a link to GitHub's web site of the forms
// ".../{owner}/{repo}/commit/{sha}" and ".../{owner}/{repo}/pull/{number}/commits/{sha}" when
// owner and repo equal the given ones ignoring ASCII case; none otherwise. The link may name
// the web host over https, over http or without a scheme; fragment and query are ignored.
std::optional<std::string> commit_text_from_link(std::string_view link, std::string_view owner,
                                                 std::string_view repo);

} // namespace nubex::workspace::github_pr_page
