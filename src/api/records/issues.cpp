/*
 * Binds the issue records to their JSON keys, from the author up to the list and detail responses,
 * in constant tables that the macros at the end turn into readers. Larger records contain smaller
 * ones, so a details response leads to the issue, then to its comments and their authors. Only
 * reading is set up here; these records get no writer.
 */
#include "api/records/issues.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::field;
using detail::record;

namespace {

constexpr auto ISSUE_USER = record<GithubIssueUser>(
    "GithubIssueUser", field("login", &GithubIssueUser::login),
    field("name", &GithubIssueUser::name), field("avatar_url", &GithubIssueUser::avatar_url));

// `state` is kept as free text, while `state_reason` is an enumeration with four accepted texts. A
// new state can therefore be held as it is, but a new reason matches no variant.
constexpr auto ISSUE = record<GithubIssue>(
    "GithubIssue", field("id", &GithubIssue::id), field("number", &GithubIssue::number),
    field("title", &GithubIssue::title), field("state", &GithubIssue::state),
    field("state_reason", &GithubIssue::state_reason),
    field("created_at", &GithubIssue::created_at), field("updated_at", &GithubIssue::updated_at),
    field("closed_at", &GithubIssue::closed_at), field("labels", &GithubIssue::labels),
    field("comments_count", &GithubIssue::comments_count), field("user", &GithubIssue::user),
    field("repository", &GithubIssue::repository));

using Issues = GithubRepositoryIssuesResponse;
// This table mixes in camelCase keys, so `issue_count` is read from "issueCount". The paging
// members start at page 1, 30 per page and 1 page in total. Nothing derives the total from the
// count: 70 issues with no "totalPages" leave it at 1, not 3.
constexpr auto REPOSITORY_ISSUES_RESPONSE = record<Issues>(
    "GithubRepositoryIssuesResponse", field("issues", &Issues::issues),
    field("issueCount", &Issues::issue_count), defaulted("page", &Issues::page),
    defaulted("perPage", &Issues::per_page), defaulted("totalPages", &Issues::total_pages));

using Comment = GithubIssueDetailsComment;
// A field's number is its place in this table, not in the JSON text: `node_id` is 0, `reactions` 1
// and `id` 2.
constexpr auto DETAILS_COMMENT =
    record<Comment>("GithubIssueDetailsComment", defaulted("node_id", &Comment::node_id),
                    defaulted("reactions", &Comment::reactions), field("id", &Comment::id),
                    field("body", &Comment::body), field("created_at", &Comment::created_at),
                    field("updated_at", &Comment::updated_at), field("user", &Comment::user));

using Details = GithubIssueDetails;
// Carries the comments themselves, where the list's `GithubIssue` has just `comments_count`; code
// moving from one to the other has to take the size of `comments`.
constexpr auto DETAILS = record<Details>(
    "GithubIssueDetails", defaulted("node_id", &Details::node_id),
    defaulted("reactions", &Details::reactions), field("id", &Details::id),
    field("number", &Details::number), field("title", &Details::title),
    field("body", &Details::body), field("state", &Details::state),
    field("state_reason", &Details::state_reason), field("created_at", &Details::created_at),
    field("updated_at", &Details::updated_at), field("closed_at", &Details::closed_at),
    field("labels", &Details::labels), field("comments", &Details::comments),
    field("user", &Details::user), field("repository", &Details::repository));

constexpr auto DETAILS_RESPONSE = record<GithubIssueDetailsResponse>(
    "GithubIssueDetailsResponse", field("issue", &GithubIssueDetailsResponse::issue));

constexpr auto COMMENT_RESPONSE = record<GithubIssueCommentResponse>(
    "GithubIssueCommentResponse", field("comment", &GithubIssueCommentResponse::comment));

using Update = GithubIssueDescriptionUpdate;
// Holds just four fields, so a caller has to merge them into an issue it already has rather than
// replace that issue. An absent `body` is kept apart from an empty one.
constexpr auto DESCRIPTION_UPDATE = record<Update>(
    "GithubIssueDescriptionUpdate", field("id", &Update::id), field("number", &Update::number),
    field("body", &Update::body), field("updated_at", &Update::updated_at));

// Uses the same outer key, "issue", as `DETAILS_RESPONSE` but with the smaller record inside. The
// JSON does not tell the two apart; the caller picks by the type it reads into.
constexpr auto DESCRIPTION_UPDATE_RESPONSE = record<GithubIssueDescriptionUpdateResponse>(
    "GithubIssueDescriptionUpdateResponse",
    field("issue", &GithubIssueDescriptionUpdateResponse::issue));

} // namespace

NUBEX_JSON_RECORD_DEFINE(GithubIssueUser, ISSUE_USER)
NUBEX_JSON_RECORD_DEFINE(GithubIssue, ISSUE)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryIssuesResponse, REPOSITORY_ISSUES_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubIssueDetailsComment, DETAILS_COMMENT)
NUBEX_JSON_RECORD_DEFINE(GithubIssueDetails, DETAILS)
NUBEX_JSON_RECORD_DEFINE(GithubIssueDetailsResponse, DETAILS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubIssueCommentResponse, COMMENT_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubIssueDescriptionUpdate, DESCRIPTION_UPDATE)
NUBEX_JSON_RECORD_DEFINE(GithubIssueDescriptionUpdateResponse, DESCRIPTION_UPDATE_RESPONSE)

} // namespace nubex::api
