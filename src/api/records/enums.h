#pragma once

#include "api/records/json_record.h"

#include <cstdint>

namespace nubex::api {

// The closed sets that travel in JSON as fixed texts (see enums.cpp for the texts, in variant
// order). Texts match exactly and case-sensitively.

enum class GithubPullRequestState : std::uint8_t { Open, Closed };
enum class GithubPullRequestMergeMethod : std::uint8_t { Merge, Squash, Rebase };
enum class GithubPullRequestMergeReadinessStatus : std::uint8_t {
    Checking,
    Ready,
    Blocked,
    Forbidden,
    Draft,
    Closed,
    Merged,
};
enum class GithubPullRequestReviewState : std::uint8_t {
    Commented,
    Approved,
    ChangesRequested,
    Dismissed,
    Pending,
};
// Declared in alphabetical order of the texts; views choose their own display order.
enum class GithubReactionContent : std::uint8_t {
    Confused,
    Eyes,
    Heart,
    Hooray,
    Laugh,
    Rocket,
    ThumbsDown,
    ThumbsUp,
};
enum class GithubCheckState : std::uint8_t { Success, Pending, Failure };
enum class GithubIssueStateReason : std::uint8_t { Completed, Reopened, NotPlanned, Duplicate };
enum class PullRequestSortOrder : std::uint8_t {
    UpdatedDesc,
    CreatedDesc,
    CreatedAsc,
    CommentsDesc
};
enum class PullRequestReviewStatusFilter : std::uint8_t {
    Any,
    None,
    Required,
    Approved,
    ChangesRequested,
};
// Written only, as the "event" of a submitted review.
enum class GithubPullRequestReviewEvent : std::uint8_t { Comment, Approve, RequestChanges };

NUBEX_JSON_ENUM(GithubPullRequestState);
NUBEX_JSON_ENUM(GithubPullRequestMergeMethod);
NUBEX_JSON_ENUM(GithubPullRequestMergeReadinessStatus);
NUBEX_JSON_ENUM(GithubPullRequestReviewState);
NUBEX_JSON_ENUM(GithubReactionContent);
NUBEX_JSON_ENUM(GithubCheckState);
NUBEX_JSON_ENUM(GithubIssueStateReason);
NUBEX_JSON_ENUM(PullRequestSortOrder);
NUBEX_JSON_ENUM(PullRequestReviewStatusFilter);
NUBEX_JSON_ENUM(GithubPullRequestReviewEvent);

// Enumeration field steps of the request bodies and the saved filters.
void write_reaction_content(JsonWriter& w, GithubReactionContent value);
void write_review_status_filter(JsonWriter& w, PullRequestReviewStatusFilter value);
void json_write_field_merge_method(JsonWriter& w, std::string_view key,
                                   GithubPullRequestMergeMethod value);
void json_write_field_review_event(JsonWriter& w, std::string_view key,
                                   GithubPullRequestReviewEvent value);
void json_write_field_reaction_content(JsonWriter& w, std::string_view key,
                                       GithubReactionContent value);
void json_write_field_sort_order(JsonWriter& w, std::string_view key, PullRequestSortOrder value);
void json_write_field_review_status(JsonWriter& w, std::string_view key,
                                    PullRequestReviewStatusFilter value);

} // namespace nubex::api
