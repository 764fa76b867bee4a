#pragma once

#include "api/records/enums.h"
#include "api/records/json_record.h"
#include "api/records/reactions_comments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// The account that opened a pull request; every field has a default.
struct GithubPullRequestAuthor {
    std::string login;                     // defaulted: empty
    std::optional<std::string> avatar_url; // optional
    bool is_bot = false;                   // defaulted: false
    bool operator==(const GithubPullRequestAuthor&) const = default;
};

// A label: its name and its hex colour as GitHub sends it (with or without "#").
struct GithubPullRequestLabel {
    std::string name;
    std::optional<std::string> color; // defaulted: none
    bool operator==(const GithubPullRequestLabel&) const = default;
};

// A repository reference: owner login and repository name.
struct GithubRepository {
    std::string owner;
    std::string repo;
    bool operator==(const GithubRepository&) const = default;
};

// One pull request of a list.
struct GithubPullRequest {
    std::uint64_t number = 0;
    std::string title;
    GithubPullRequestState state = GithubPullRequestState::Open;
    std::string created_at; // defaulted: empty
    std::optional<std::string> closed_at;
    std::optional<std::string> merged_at;
    bool draft = false;
    std::string updated_at;
    std::uint64_t comments_count = 0; // defaulted: 0
    GithubPullRequestAuthor author;   // defaulted: empty login, no avatar, not a bot
    std::vector<GithubPullRequestLabel> labels;
    GithubRepository repository;
    bool operator==(const GithubPullRequest&) const = default;
};

// One page of one repository's pull requests in one state.
struct GithubRepositoryPullRequestsResponse {
    std::vector<GithubPullRequest> pull_requests;
    std::uint64_t pull_request_count = 0;
    std::uint64_t page = 1;        // defaulted
    std::uint64_t per_page = 30;   // defaulted
    std::uint64_t total_pages = 1; // defaulted
    bool operator==(const GithubRepositoryPullRequestsResponse&) const = default;
};

// Reply of creating a pull request and of finding a branch's pull request.
struct GithubPullRequestResponse {
    std::optional<GithubPullRequest> pull_request;
    bool operator==(const GithubPullRequestResponse&) const = default;
};

// Reply of the pull-request search.
struct GithubPullRequestsResponse {
    std::vector<GithubPullRequest> pull_requests;
    bool operator==(const GithubPullRequestsResponse&) const = default;
};

// A small account record: filter suggestions, assignees and requested reviewers.
struct GithubPullRequestFilterOptionUser {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubPullRequestFilterOptionUser&) const = default;
};

struct GithubPullRequestFilterOptionLabel {
    std::string name;
    bool operator==(const GithubPullRequestFilterOptionLabel&) const = default;
};

// Candidate values of the pull-request filters; each list is empty when absent.
struct GithubPullRequestFilterOptions {
    std::vector<GithubPullRequestFilterOptionLabel> labels;
    std::vector<GithubPullRequestFilterOptionUser> authors;
    std::vector<GithubPullRequestFilterOptionUser> assignees;
    bool operator==(const GithubPullRequestFilterOptions&) const = default;
};

struct GithubPullRequestFilterOptionsResponse {
    GithubPullRequestFilterOptions options;
    bool operator==(const GithubPullRequestFilterOptionsResponse&) const = default;
};

// One pull request as the pull-request page shows it.
struct GithubPullRequestDetails {
    std::string node_id;
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    std::uint64_t number = 0;
    std::string title;
    GithubPullRequestState state = GithubPullRequestState::Open;
    bool draft = false;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> merged_at;
    std::string merge_base_sha;
    std::string base_sha;
    std::string head_sha;
    std::string base_ref_name;
    std::string head_ref_name;
    std::optional<std::string> body;
    GithubPullRequestAuthor author;
    std::vector<GithubPullRequestFilterOptionUser> assignees;           // defaulted: empty
    std::vector<GithubPullRequestFilterOptionUser> requested_reviewers; // defaulted: empty
    std::uint64_t comments = 0;
    std::uint64_t review_comments = 0;
    std::uint64_t commits = 0;
    std::uint64_t additions = 0;
    std::uint64_t deletions = 0;
    std::uint64_t changed_files = 0;
    std::vector<GithubPullRequestLabel> labels;
    GithubRepository repository;
    std::optional<GithubRepository> head_repository;
    bool operator==(const GithubPullRequestDetails&) const = default;
};

struct GithubPullRequestDetailsResponse {
    GithubPullRequestDetails pull_request;
    bool operator==(const GithubPullRequestDetailsResponse&) const = default;
};

// Whether, and by which methods, a pull request can be merged now.
struct GithubPullRequestMergeReadiness {
    GithubPullRequestMergeReadinessStatus status = GithubPullRequestMergeReadinessStatus::Checking;
    std::string message;
    std::string current_head_sha;
    std::vector<GithubPullRequestMergeMethod> available_methods;
    std::optional<GithubPullRequestMergeMethod> default_method;
    bool can_merge_now = false;
    bool viewer_can_merge = false;
    std::optional<std::string> mergeable_state; // free text
    std::optional<bool> rebaseable;
    bool auto_merge_enabled = false;
    bool operator==(const GithubPullRequestMergeReadiness&) const = default;
};

struct GithubPullRequestMergeReadinessResponse {
    GithubPullRequestMergeReadiness merge_readiness;
    bool operator==(const GithubPullRequestMergeReadinessResponse&) const = default;
};

// A pull request's description after an edit.
struct GithubPullRequestDescriptionUpdate {
    std::uint64_t number = 0;
    std::optional<std::string> body;
    std::string updated_at;
    bool operator==(const GithubPullRequestDescriptionUpdate&) const = default;
};

struct GithubPullRequestDescriptionUpdateResponse {
    GithubPullRequestDescriptionUpdate pull_request;
    bool operator==(const GithubPullRequestDescriptionUpdateResponse&) const = default;
};

// The pull request's own node id and reactions inside its conversation.
struct GithubPullRequestConversationPullRequest {
    std::string node_id;
    std::vector<GithubReactionGroup> reactions; // defaulted: empty
    bool operator==(const GithubPullRequestConversationPullRequest&) const = default;
};

struct GithubPullRequestConversation {
    GithubPullRequestConversationPullRequest pull_request; // defaulted: empty node id
    std::vector<GithubPullRequestIssueComment> issue_comments;
    std::vector<GithubPullRequestReview> reviews;
    std::vector<GithubPullRequestReviewComment> review_comments;
    bool operator==(const GithubPullRequestConversation&) const = default;
};

struct GithubPullRequestConversationResponse {
    GithubPullRequestConversation conversation;
    bool operator==(const GithubPullRequestConversationResponse&) const = default;
};

struct GithubPullRequestReviewResponse {
    GithubPullRequestReview review;
    bool operator==(const GithubPullRequestReviewResponse&) const = default;
};

struct GithubPullRequestCommentResponse {
    GithubPullRequestReviewComment comment;
    bool operator==(const GithubPullRequestCommentResponse&) const = default;
};

struct GithubPullRequestCommitUser {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubPullRequestCommitUser&) const = default;
};

// One commit of a pull request.
struct GithubPullRequestCommit {
    std::string sha;
    std::string message;
    std::optional<std::string> authored_at;
    std::optional<std::string> committed_at;
    std::optional<std::string> parent_sha;
    std::optional<GithubPullRequestCommitUser> author;
    std::optional<GithubPullRequestCommitUser> committer;
    bool operator==(const GithubPullRequestCommit&) const = default;
};

struct GithubPullRequestCommitsResponse {
    std::vector<GithubPullRequestCommit> commits;
    bool operator==(const GithubPullRequestCommitsResponse&) const = default;
};

// One changed file of a pull request; `status` is GitHub's word ("added", "removed", ...).
struct GithubPullRequestFile {
    std::string filename;
    std::string status;
    std::optional<std::string> patch;
    std::optional<std::string> previous_filename;
    bool operator==(const GithubPullRequestFile&) const = default;
};

struct GithubPullRequestFilesResponse {
    std::vector<GithubPullRequestFile> files;
    bool operator==(const GithubPullRequestFilesResponse&) const = default;
};

// The outcome of a merge request.
struct GithubPullRequestMergeResult {
    bool merged = false;
    std::string sha;
    std::string message;
    GithubPullRequestMergeMethod method = GithubPullRequestMergeMethod::Merge;
    bool operator==(const GithubPullRequestMergeResult&) const = default;
};

struct GithubPullRequestMergeResultResponse {
    GithubPullRequestMergeResult merge_result;
    bool operator==(const GithubPullRequestMergeResultResponse&) const = default;
};

NUBEX_JSON_RECORD(GithubPullRequestAuthor);
NUBEX_JSON_RECORD(GithubPullRequestLabel);
NUBEX_JSON_RECORD(GithubRepository);
NUBEX_JSON_RECORD(GithubPullRequest);
NUBEX_JSON_RECORD(GithubRepositoryPullRequestsResponse);
NUBEX_JSON_RECORD(GithubPullRequestResponse);
NUBEX_JSON_RECORD(GithubPullRequestsResponse);
NUBEX_JSON_RECORD(GithubPullRequestFilterOptionUser);
NUBEX_JSON_RECORD(GithubPullRequestFilterOptionLabel);
NUBEX_JSON_RECORD(GithubPullRequestFilterOptions);
NUBEX_JSON_RECORD(GithubPullRequestFilterOptionsResponse);
NUBEX_JSON_RECORD(GithubPullRequestDetails);
NUBEX_JSON_RECORD(GithubPullRequestDetailsResponse);
NUBEX_JSON_RECORD(GithubPullRequestMergeReadiness);
NUBEX_JSON_RECORD(GithubPullRequestMergeReadinessResponse);
NUBEX_JSON_RECORD(GithubPullRequestDescriptionUpdate);
NUBEX_JSON_RECORD(GithubPullRequestDescriptionUpdateResponse);
NUBEX_JSON_RECORD(GithubPullRequestConversationPullRequest);
NUBEX_JSON_RECORD(GithubPullRequestConversation);
NUBEX_JSON_RECORD(GithubPullRequestConversationResponse);
NUBEX_JSON_RECORD(GithubPullRequestReviewResponse);
NUBEX_JSON_RECORD(GithubPullRequestCommentResponse);
NUBEX_JSON_RECORD(GithubPullRequestCommitUser);
NUBEX_JSON_RECORD(GithubPullRequestCommit);
NUBEX_JSON_RECORD(GithubPullRequestCommitsResponse);
NUBEX_JSON_RECORD(GithubPullRequestFile);
NUBEX_JSON_RECORD(GithubPullRequestFilesResponse);
NUBEX_JSON_RECORD(GithubPullRequestMergeResult);
NUBEX_JSON_RECORD(GithubPullRequestMergeResultResponse);

} // namespace nubex::api
