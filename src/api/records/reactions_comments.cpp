/*
 * Reads reaction groups, conversation comments, reviews and diff comments from JSON through one
 * field table per struct. The defines at the end turn the tables into readers, which the
 * pull-request conversation and reply records reach through read_json_value for their nested
 * members. Table order is also the element order of the array form, so entries must not be moved
 * or inserted casually.
 */
#include "api/records/reactions_comments.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::field;
using detail::record;

namespace {

// All three keys are required, so the initial content value Confused never passes for a reaction
// that was actually sent.
constexpr auto REACTION_GROUP = record<GithubReactionGroup>(
    "GithubReactionGroup", field("content", &GithubReactionGroup::content),
    field("count", &GithubReactionGroup::count),
    field("viewer_has_reacted", &GithubReactionGroup::viewer_has_reacted));

constexpr auto REACTION_GROUPS_RESPONSE = record<GithubReactionGroupsResponse>(
    "GithubReactionGroupsResponse", field("reactions", &GithubReactionGroupsResponse::reactions));

// Builds one table for any struct with login and avatar_url members. Presence follows the member
// types, so login is required and avatar_url optional for the three users below; the name is
// passed in because it differs per type.
template <typename U> constexpr auto user_record(std::string_view name) {
    return record<U>(name, field("login", &U::login), field("avatar_url", &U::avatar_url));
}
constexpr auto REVIEW_USER =
    user_record<GithubPullRequestReviewUser>("GithubPullRequestReviewUser");
constexpr auto ISSUE_COMMENT_USER =
    user_record<GithubPullRequestIssueCommentUser>("GithubPullRequestIssueCommentUser");
constexpr auto REVIEW_COMMENT_USER =
    user_record<GithubPullRequestReviewCommentUser>("GithubPullRequestReviewCommentUser");

using IssueComment = GithubPullRequestIssueComment;
// In an object node_id and reactions may be missing, but in an array they hold positions 0 and 1
// and must be there for id to land at 2. A null user gives none.
constexpr auto ISSUE_COMMENT = record<IssueComment>(
    "GithubPullRequestIssueComment", defaulted("node_id", &IssueComment::node_id),
    defaulted("reactions", &IssueComment::reactions), field("id", &IssueComment::id),
    field("body", &IssueComment::body), field("created_at", &IssueComment::created_at),
    field("updated_at", &IssueComment::updated_at), field("user", &IssueComment::user));

using Review = GithubPullRequestReview;
// State and html_url are required, while body, submitted_at, commit_id and user may be null or
// absent, so callers must check them before use.
constexpr auto REVIEW = record<Review>(
    "GithubPullRequestReview", defaulted("node_id", &Review::node_id),
    defaulted("reactions", &Review::reactions), field("id", &Review::id),
    field("body", &Review::body), field("state", &Review::state),
    field("submitted_at", &Review::submitted_at), field("commit_id", &Review::commit_id),
    field("html_url", &Review::html_url), field("user", &Review::user));

using ReviewComment = GithubPullRequestReviewComment;
// The two optional ids use field rather than optional_size, so they go through the ordinary value
// reader. Unlike in the other two records, user is required.
constexpr auto REVIEW_COMMENT = record<ReviewComment>(
    "GithubPullRequestReviewComment", defaulted("node_id", &ReviewComment::node_id),
    defaulted("reactions", &ReviewComment::reactions), field("id", &ReviewComment::id),
    field("pull_request_review_id", &ReviewComment::pull_request_review_id),
    field("diff_hunk", &ReviewComment::diff_hunk), field("path", &ReviewComment::path),
    field("position", &ReviewComment::position),
    field("original_position", &ReviewComment::original_position),
    field("commit_id", &ReviewComment::commit_id),
    field("original_commit_id", &ReviewComment::original_commit_id),
    field("in_reply_to_id", &ReviewComment::in_reply_to_id), field("user", &ReviewComment::user),
    field("body", &ReviewComment::body), field("created_at", &ReviewComment::created_at),
    field("updated_at", &ReviewComment::updated_at),
    field("start_line", &ReviewComment::start_line),
    field("original_start_line", &ReviewComment::original_start_line),
    field("start_side", &ReviewComment::start_side), field("line", &ReviewComment::line),
    field("original_line", &ReviewComment::original_line), field("side", &ReviewComment::side));

} // namespace

NUBEX_JSON_RECORD_DEFINE(GithubReactionGroup, REACTION_GROUP)
NUBEX_JSON_RECORD_DEFINE(GithubReactionGroupsResponse, REACTION_GROUPS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestReviewUser, REVIEW_USER)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestIssueCommentUser, ISSUE_COMMENT_USER)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestReviewCommentUser, REVIEW_COMMENT_USER)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestIssueComment, ISSUE_COMMENT)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestReview, REVIEW)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestReviewComment, REVIEW_COMMENT)

} // namespace nubex::api
