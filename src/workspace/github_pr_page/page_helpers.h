#pragma once

// Small pure helpers of the pull-request page: line permalinks and the in-place updates of
// labels and reviews. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"

namespace nubex::workspace::github_pr_page {

// The web address of lines of a file at a commit: "#L7" for one line, "#L7-L9" for a range.
std::string thread_permalink(std::string_view owner, std::string_view repo, std::string_view sha,
                             std::string_view path, std::uint64_t start_line,
                             std::uint64_t end_line);

// Replaces the label of the same name (ASCII case ignored) in place, else appends it.
void upsert_label(std::vector<api::GithubPullRequestLabel>& labels, api::GithubPullRequestLabel label);

// Replaces the review with the same id, else appends it; a replacement without a node id or
// reactions keeps the old ones.
void upsert_review(std::vector<api::GithubPullRequestReview>& reviews, api::GithubPullRequestReview review);

// The file-search palette's entry for a path: the path without carriage returns and line feeds,
// used both as the shown label and as the value.
std::string file_search_item(std::string_view path);

} // namespace nubex::workspace::github_pr_page
