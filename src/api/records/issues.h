#pragma once

#include "api/records/enums.h"
#include "api/records/json_record.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// The author of an issue or of an issue comment.
struct GithubIssueUser {
    std::string login;
    std::optional<std::string> name;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubIssueUser&) const = default;
};

// One issue of a repository's issue list. `state` is "open" or any other text (closed).
struct GithubIssue {
    std::uint64_t id = 0;
    std::uint64_t number = 0;
    std::string title;
    std::string state;
    std::optional<GithubIssueStateReason> state_reason;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> closed_at;
    std::vector<GithubPullRequestLabel> labels;
    std::uint64_t comments_count = 0;
    std::optional<GithubIssueUser> user;
    GithubRepository repository;
    bool operator==(const GithubIssue&) const = default;
};

// One page of a repository's issues.
struct GithubRepositoryIssuesResponse {
    std::vector<GithubIssue> issues;
    std::uint64_t issue_count = 0;
    std::uint64_t page = 1;        // defaulted
    std::uint64_t per_page = 30;   // defaulted
    std::uint64_t total_pages = 1; // defaulted
    bool operator==(const GithubRepositoryIssuesResponse&) const = default;
};

// One comment of an issue (also a pull request's conversation comment as the comment
// endpoints return it).
struct GithubIssueDetailsComment {
    std::string node_id;                        // defaulted: empty
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t id = 0;
    std::optional<std::string> body;
    std::string created_at;
    std::string updated_at;
    std::optional<GithubIssueUser> user;
    bool operator==(const GithubIssueDetailsComment&) const = default;
};

// One issue with its comments, as the issue sheet shows it.
struct GithubIssueDetails {
    std::string node_id;                        // defaulted: empty
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t id = 0;
    std::uint64_t number = 0;
    std::string title;
    std::optional<std::string> body;
    std::string state;
    std::optional<GithubIssueStateReason> state_reason;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> closed_at;
    std::vector<GithubPullRequestLabel> labels;
    std::vector<GithubIssueDetailsComment> comments;
    std::optional<GithubIssueUser> user;
    GithubRepository repository;
    bool operator==(const GithubIssueDetails&) const = default;
};

struct GithubIssueDetailsResponse {
    GithubIssueDetails issue;
    bool operator==(const GithubIssueDetailsResponse&) const = default;
};

struct GithubIssueCommentResponse {
    GithubIssueDetailsComment comment;
    bool operator==(const GithubIssueCommentResponse&) const = default;
};

// An issue after its description was replaced.
struct GithubIssueDescriptionUpdate {
    std::uint64_t id = 0;
    std::uint64_t number = 0;
    std::optional<std::string> body;
    std::string updated_at;
    bool operator==(const GithubIssueDescriptionUpdate&) const = default;
};

struct GithubIssueDescriptionUpdateResponse {
    GithubIssueDescriptionUpdate issue;
    bool operator==(const GithubIssueDescriptionUpdateResponse&) const = default;
};

NUBEX_JSON_RECORD(GithubIssueUser);
NUBEX_JSON_RECORD(GithubIssue);
NUBEX_JSON_RECORD(GithubRepositoryIssuesResponse);
NUBEX_JSON_RECORD(GithubIssueDetailsComment);
NUBEX_JSON_RECORD(GithubIssueDetails);
NUBEX_JSON_RECORD(GithubIssueDetailsResponse);
NUBEX_JSON_RECORD(GithubIssueCommentResponse);
NUBEX_JSON_RECORD(GithubIssueDescriptionUpdate);
NUBEX_JSON_RECORD(GithubIssueDescriptionUpdateResponse);

} // namespace nubex::api
