#pragma once

#include "api/records/enums.h"
#include "api/records/json_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// One reaction kind on a subject (a pull request, an issue, a comment or a review).
struct GithubReactionGroup {
    GithubReactionContent content = GithubReactionContent::Confused;
    std::uint64_t count = 0;
    bool viewer_has_reacted = false;
    bool operator==(const GithubReactionGroup&) const = default;
};

// Reply of the reaction endpoints: the subject's reaction groups after the change.
struct GithubReactionGroupsResponse {
    std::vector<GithubReactionGroup> reactions;
    bool operator==(const GithubReactionGroupsResponse&) const = default;
};

// Three account records with the same fields; they differ in the name their errors carry.
struct GithubPullRequestReviewUser {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubPullRequestReviewUser&) const = default;
};
struct GithubPullRequestIssueCommentUser {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubPullRequestIssueCommentUser&) const = default;
};
struct GithubPullRequestReviewCommentUser {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubPullRequestReviewCommentUser&) const = default;
};

// A conversation comment on a pull request.
struct GithubPullRequestIssueComment {
    std::string node_id;                        // defaulted: empty
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t id = 0;
    std::string body;
    std::string created_at;
    std::string updated_at;
    std::optional<GithubPullRequestIssueCommentUser> user;
    bool operator==(const GithubPullRequestIssueComment&) const = default;
};

// A submitted review of a pull request.
struct GithubPullRequestReview {
    std::string node_id;                        // defaulted: empty
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t id = 0;
    std::optional<std::string> body;
    GithubPullRequestReviewState state = GithubPullRequestReviewState::Commented;
    std::optional<std::string> submitted_at;
    std::optional<std::string> commit_id;
    std::string html_url;
    std::optional<GithubPullRequestReviewUser> user;
    bool operator==(const GithubPullRequestReview&) const = default;
};

// A comment on one line or a range of lines of a pull request's diff. Line numbers and diff
// positions are signed; `side` and `start_side` are free texts ("LEFT", "RIGHT").
struct GithubPullRequestReviewComment {
    std::string node_id;                        // defaulted: empty
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t id = 0;
    std::optional<std::uint64_t> pull_request_review_id;
    std::string diff_hunk;
    std::string path;
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> original_position;
    std::string commit_id;
    std::string original_commit_id;
    std::optional<std::uint64_t> in_reply_to_id;
    GithubPullRequestReviewCommentUser user; // required, never null
    std::string body;
    std::string created_at;
    std::string updated_at;
    std::optional<std::int64_t> start_line;
    std::optional<std::int64_t> original_start_line;
    std::optional<std::string> start_side;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> original_line;
    std::optional<std::string> side;
    bool operator==(const GithubPullRequestReviewComment&) const = default;
};

NUBEX_JSON_RECORD(GithubReactionGroup);
NUBEX_JSON_RECORD(GithubReactionGroupsResponse);
NUBEX_JSON_RECORD(GithubPullRequestReviewUser);
NUBEX_JSON_RECORD(GithubPullRequestIssueCommentUser);
NUBEX_JSON_RECORD(GithubPullRequestReviewCommentUser);
NUBEX_JSON_RECORD(GithubPullRequestIssueComment);
NUBEX_JSON_RECORD(GithubPullRequestReview);
NUBEX_JSON_RECORD(GithubPullRequestReviewComment);

} // namespace nubex::api
