/*
 * Builds line links and search entries from plain strings, and merges a changed label or review
 * into a list. The merges scan from the front and stop at the first match, so a replaced item
 * keeps its position.
 */
#include "workspace/github_pr_page/page_helpers.h"

#include <algorithm>

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_pr_page/github_pr_types.h"

namespace nubex::workspace::github_pr_page {

std::string thread_permalink(std::string_view owner, std::string_view repo, std::string_view sha,
                             std::string_view path, std::uint64_t start_line,
                             std::uint64_t end_line) {
    std::string url = github_web_origin() + "/";
    url.append(owner).append("/").append(repo).append("/blob/").append(sha).append("/").append(path);
    url += "#L" + std::to_string(start_line);
    if (start_line != end_line) url += "-L" + std::to_string(end_line);
    return url;
}

void upsert_label(std::vector<api::GithubPullRequestLabel>& labels, api::GithubPullRequestLabel label) {
    for (auto& existing : labels) {
        if (text_case::equal_ignoring_ascii_case(existing.name, label.name)) {
            // The whole label is replaced, spelling included: "bug" arriving for "Bug" leaves
            // "bug" in the list.
            existing = std::move(label);
            return;
        }
    }
    labels.push_back(std::move(label));
}

void upsert_review(std::vector<api::GithubPullRequestReview>& reviews, api::GithubPullRequestReview review) {
    for (auto& existing : reviews) {
        if (existing.id != review.id) continue;
        // Both rescues must run before the assignment below, which overwrites the old review. An
        // empty value in the new review counts as not given, so it cannot clear what is stored.
        if (review.node_id.empty()) review.node_id = std::move(existing.node_id);
        if (review.reactions.empty()) review.reactions = std::move(existing.reactions);
        existing = std::move(review);
        return;
    }
    reviews.push_back(std::move(review));
}

std::string file_search_item(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path)
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

} // namespace nubex::workspace::github_pr_page
