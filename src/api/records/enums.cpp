/*
 * Ties each enumeration to its JSON texts and writes enumeration values as fields of a JSON
 * object. The link is position alone: matching a text yields its index, which is cast to the
 * enumeration. The field writers put out the key first and then the value's text, some through a
 * helper that writes the value without a key.
 */
#include "api/records/enums.h"

#include "api/records/record_binding.h"

namespace nubex::api {

// Texts must stand in the order of the variants in enums.h. For the merge readiness status,
// "draft" is at index 4 and so becomes Draft; swapping two texts would still compile but silently
// exchange their meanings. Case counts too: "APPROVED" belongs to the review state and "approved"
// to the filter, and neither matches the other.
NUBEX_JSON_ENUM_DEFINE(GithubPullRequestState, "open", "closed")
NUBEX_JSON_ENUM_DEFINE(GithubPullRequestMergeMethod, "merge", "squash", "rebase")
NUBEX_JSON_ENUM_DEFINE(GithubPullRequestMergeReadinessStatus, "checking", "ready", "blocked",
                       "forbidden", "draft", "closed", "merged")
NUBEX_JSON_ENUM_DEFINE(GithubPullRequestReviewState, "COMMENTED", "APPROVED", "CHANGES_REQUESTED",
                       "DISMISSED", "PENDING")
NUBEX_JSON_ENUM_DEFINE(GithubReactionContent, "CONFUSED", "EYES", "HEART", "HOORAY", "LAUGH",
                       "ROCKET", "THUMBS_DOWN", "THUMBS_UP")
NUBEX_JSON_ENUM_DEFINE(GithubCheckState, "success", "pending", "failure")
NUBEX_JSON_ENUM_DEFINE(GithubIssueStateReason, "completed", "reopened", "not_planned", "duplicate")
NUBEX_JSON_ENUM_DEFINE(PullRequestSortOrder, "updated_desc", "created_desc", "created_asc",
                       "comments_desc")
NUBEX_JSON_ENUM_DEFINE(PullRequestReviewStatusFilter, "any", "none", "required", "approved",
                       "changes_requested")
NUBEX_JSON_ENUM_DEFINE(GithubPullRequestReviewEvent, "COMMENT", "APPROVE", "REQUEST_CHANGES")

void write_reaction_content(JsonWriter& w, GithubReactionContent value) {
    json_write_value(w, value);
}

void write_review_status_filter(JsonWriter& w, PullRequestReviewStatusFilter value) {
    json_write_value(w, value);
}

void json_write_field_merge_method(JsonWriter& w, std::string_view key,
                                   GithubPullRequestMergeMethod value) {
    // The key has to come before the value, since a JSON object member is a name followed by its
    // value.
    w.key(key);
    json_write_value(w, value);
}

void json_write_field_review_event(JsonWriter& w, std::string_view key,
                                   GithubPullRequestReviewEvent value) {
    w.key(key);
    json_write_value(w, value);
}

void json_write_field_reaction_content(JsonWriter& w, std::string_view key,
                                       GithubReactionContent value) {
    w.key(key);
    write_reaction_content(w, value);
}

void json_write_field_sort_order(JsonWriter& w, std::string_view key, PullRequestSortOrder value) {
    w.key(key);
    json_write_value(w, value);
}

// Any is not left out: the key is written with the text "any", just as None gives "none".
void json_write_field_review_status(JsonWriter& w, std::string_view key,
                                    PullRequestReviewStatusFilter value) {
    w.key(key);
    write_review_status_filter(w, value);
}

} // namespace nubex::api
