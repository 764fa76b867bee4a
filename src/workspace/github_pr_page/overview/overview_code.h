#pragma once

// Code shown on the Overview: the lines a review thread is about, read from the pull request's
// fetched file texts and drawn as a permalink preview, and the permalinks in the
// conversation's bodies whose snippets the page fetches. Plain C++.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/code_reference.h"
#include "workspace/github_pr_page/changes_types.h"

namespace nubex::workspace::github_pr_page {

// The lines a comment covers: (start_line, line), else (original_start_line, original_line),
// so an outdated comment shows its original lines; first <= last. None without a positive line.
std::optional<std::pair<std::uint64_t, std::uint64_t>>
comment_line_range(const api::GithubPullRequestReviewComment& comment);

// The code of the thread headed by `head`: its lines from the fetched text of its file, on the
// side it was made on ("left" in any case: the base text) or else the other side, with the
// permalink of that side's repository and revision. None while the file's texts, the sources
// or a line are missing, or when the lines lie outside the text.
std::optional<markdown::CodeReferenceSnippet>
thread_code_context(const api::GithubPullRequestReviewComment& head, const ChangedFiles& files,
                    const std::unordered_map<std::string, GithubPrFileContents>& contents,
                    const std::optional<GithubPrFileSources>& sources);

// The code of the thread whose entry is `thread_id`: the lines of its head comment, as above,
// but only when that comment is loaded and is the root of its thread (`thread_root_id`).
std::optional<markdown::CodeReferenceSnippet>
thread_code_preview(std::uint64_t thread_id, const CommentsById& by_id, const ChangedFiles& files,
            const std::unordered_map<std::string, GithubPrFileContents>& contents,
            const std::optional<GithubPrFileSources>& sources);

// The permalinks of the bodies of the conversation, distinct, in order: at most `per_body` of
// one body and `total` in all.
std::vector<markdown::CodeReference> conversation_code_references(
    const std::vector<api::GithubPullRequestIssueComment>& issue_comments,
    const std::vector<api::GithubPullRequestReview>& reviews,
    const std::vector<api::GithubPullRequestReviewComment>& review_comments, std::size_t per_body,
    std::size_t total);

} // namespace nubex::workspace::github_pr_page
