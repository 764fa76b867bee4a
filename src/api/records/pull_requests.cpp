/*
 * Maps the JSON of pull-request lists, details, merging, conversations, commits and changed files
 * onto the header's structs. Each constexpr table pairs JSON keys with the members they fill, and
 * the defines at the end turn each table into a reader and a key list. Reading starts at a reply's
 * envelope and goes down through read_json_value of each member's type, so nested records use
 * their own tables. Table order matters, because it gives the element positions when a record
 * arrives as a JSON array. A missing required key or a repeated known key fails the read, while
 * unknown keys are skipped.
 */
#include "api/records/pull_requests.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::field;
using detail::record;

namespace {

using Author = GithubPullRequestAuthor;
// As an object, even {} reads: login stays empty, avatar_url none, is_bot false. The array form is
// stricter, since an optional element must be present: ["x"] fails at index 1, while ["x", null]
// reads and leaves is_bot false.
constexpr auto AUTHOR =
    record<Author>("GithubPullRequestAuthor", defaulted("login", &Author::login),
                   field("avatar_url", &Author::avatar_url), defaulted("is_bot", &Author::is_bot));

using Label = GithubPullRequestLabel;
// The colour is an std::optional yet bound with defaulted, which matters only in array form:
// ["bug"] reads with no colour, whereas field would reject it as too short.
constexpr auto LABEL = record<Label>("GithubPullRequestLabel", field("name", &Label::name),
                                     defaulted("color", &Label::color));

// Both members are strings, so swapping the two entries would still compile but would exchange
// owner and repo in records sent as arrays.
constexpr auto REPOSITORY =
    record<GithubRepository>("GithubRepository", field("owner", &GithubRepository::owner),
                             field("repo", &GithubRepository::repo));

using Pr = GithubPullRequest;
// The defaulted keys may be missing from an object, but an array needs all twelve elements,
// because the last one, repository, is required. An absent "labels" fails; an empty list is
// accepted.
constexpr auto PULL_REQUEST =
    record<Pr>("GithubPullRequest", field("number", &Pr::number), field("title", &Pr::title),
               field("state", &Pr::state), defaulted("created_at", &Pr::created_at),
               field("closed_at", &Pr::closed_at), field("merged_at", &Pr::merged_at),
               field("draft", &Pr::draft), field("updated_at", &Pr::updated_at),
               defaulted("comments_count", &Pr::comments_count), defaulted("author", &Pr::author),
               field("labels", &Pr::labels), field("repository", &Pr::repository));

using RepoPrs = GithubRepositoryPullRequestsResponse;
// The paging keys may be missing: {"pullRequests": [], "pullRequestCount": 0} reads as page 1 of 1
// with 30 per page. The count itself is required, so it cannot silently stay 0.
constexpr auto REPOSITORY_PULL_REQUESTS_RESPONSE = record<RepoPrs>(
    "GithubRepositoryPullRequestsResponse", field("pullRequests", &RepoPrs::pull_requests),
    field("pullRequestCount", &RepoPrs::pull_request_count), defaulted("page", &RepoPrs::page),
    defaulted("perPage", &RepoPrs::per_page), defaulted("totalPages", &RepoPrs::total_pages));

// The member is optional, so {} and {"pullRequest": null} both give none and a caller cannot tell
// them apart.
constexpr auto PULL_REQUEST_RESPONSE = record<GithubPullRequestResponse>(
    "GithubPullRequestResponse", field("pullRequest", &GithubPullRequestResponse::pull_request));

// An outer JSON array is taken as the record's positional form, not as the list itself, so an
// empty result in that form is [[]] rather than [].
constexpr auto PULL_REQUESTS_RESPONSE = record<GithubPullRequestsResponse>(
    "GithubPullRequestsResponse",
    field("pullRequests", &GithubPullRequestsResponse::pull_requests));

using OptionUser = GithubPullRequestFilterOptionUser;
// Here login is required, unlike in GithubPullRequestAuthor. The details record reads its
// assignees and requested reviewers through this table too, so a change here reaches both.
constexpr auto FILTER_OPTION_USER =
    record<OptionUser>("GithubPullRequestFilterOptionUser", field("login", &OptionUser::login),
                       field("avatar_url", &OptionUser::avatar_url));

constexpr auto FILTER_OPTION_LABEL = record<GithubPullRequestFilterOptionLabel>(
    "GithubPullRequestFilterOptionLabel", field("name", &GithubPullRequestFilterOptionLabel::name));

using Options = GithubPullRequestFilterOptions;
// Every list is defaulted, so {} gives three empty lists. Authors and assignees have the same
// type, so the compiler would not notice their members being exchanged.
constexpr auto FILTER_OPTIONS = record<Options>(
    "GithubPullRequestFilterOptions", defaulted("labels", &Options::labels),
    defaulted("authors", &Options::authors), defaulted("assignees", &Options::assignees));

// The wrapper is stricter than its content: {} fails for the missing "options", while {"options":
// {}} gives three empty lists.
constexpr auto FILTER_OPTIONS_RESPONSE = record<GithubPullRequestFilterOptionsResponse>(
    "GithubPullRequestFilterOptionsResponse",
    field("options", &GithubPullRequestFilterOptionsResponse::options));

using Details = GithubPullRequestDetails;
// Stricter than the list record: created_at and author must be present here, though an author of
// {} still reads. A missing head_repository gives none, while repository is required. The six
// counters from comments to changed_files share one type, so a key paired with the wrong member
// would compile and fill the wrong count.
constexpr auto DETAILS = record<Details>(
    "GithubPullRequestDetails", field("node_id", &Details::node_id),
    defaulted("reactions", &Details::reactions), field("number", &Details::number),
    field("title", &Details::title), field("state", &Details::state),
    field("draft", &Details::draft), field("created_at", &Details::created_at),
    field("updated_at", &Details::updated_at), field("merged_at", &Details::merged_at),
    field("merge_base_sha", &Details::merge_base_sha), field("base_sha", &Details::base_sha),
    field("head_sha", &Details::head_sha), field("base_ref_name", &Details::base_ref_name),
    field("head_ref_name", &Details::head_ref_name), field("body", &Details::body),
    field("author", &Details::author), defaulted("assignees", &Details::assignees),
    defaulted("requested_reviewers", &Details::requested_reviewers),
    field("comments", &Details::comments), field("review_comments", &Details::review_comments),
    field("commits", &Details::commits), field("additions", &Details::additions),
    field("deletions", &Details::deletions), field("changed_files", &Details::changed_files),
    field("labels", &Details::labels), field("repository", &Details::repository),
    field("head_repository", &Details::head_repository));

// The key "pullRequest" also appears in two other envelopes with different record types, so the
// reply type has to be chosen by the request made, not by the key.
constexpr auto DETAILS_RESPONSE = record<GithubPullRequestDetailsResponse>(
    "GithubPullRequestDetailsResponse",
    field("pullRequest", &GithubPullRequestDetailsResponse::pull_request));

using Readiness = GithubPullRequestMergeReadiness;
// Status is required, so its initial value Checking never survives a successful read. The optional
// rebaseable has three states, and none must not be treated as false. Each key is read on its own;
// nothing here ties default_method to the entries of available_methods.
constexpr auto MERGE_READINESS = record<Readiness>(
    "GithubPullRequestMergeReadiness", field("status", &Readiness::status),
    field("message", &Readiness::message), field("current_head_sha", &Readiness::current_head_sha),
    field("available_methods", &Readiness::available_methods),
    field("default_method", &Readiness::default_method),
    field("can_merge_now", &Readiness::can_merge_now),
    field("viewer_can_merge", &Readiness::viewer_can_merge),
    field("mergeable_state", &Readiness::mergeable_state),
    field("rebaseable", &Readiness::rebaseable),
    field("auto_merge_enabled", &Readiness::auto_merge_enabled));

// Envelope keys such as this one are camelCase while the keys of the record inside are snake_case;
// keys are compared exactly, so the spelling must be kept.
constexpr auto MERGE_READINESS_RESPONSE = record<GithubPullRequestMergeReadinessResponse>(
    "GithubPullRequestMergeReadinessResponse",
    field("mergeReadiness", &GithubPullRequestMergeReadinessResponse::merge_readiness));

using DescriptionUpdate = GithubPullRequestDescriptionUpdate;
// A missing or null body gives none, which stays distinct from an empty string.
constexpr auto DESCRIPTION_UPDATE = record<DescriptionUpdate>(
    "GithubPullRequestDescriptionUpdate", field("number", &DescriptionUpdate::number),
    field("body", &DescriptionUpdate::body), field("updated_at", &DescriptionUpdate::updated_at));

constexpr auto DESCRIPTION_UPDATE_RESPONSE = record<GithubPullRequestDescriptionUpdateResponse>(
    "GithubPullRequestDescriptionUpdateResponse",
    field("pullRequest", &GithubPullRequestDescriptionUpdateResponse::pull_request));

using ConversationPr = GithubPullRequestConversationPullRequest;
// node_id is required once this object is present, although the conversation may leave the whole
// object out.
constexpr auto CONVERSATION_PULL_REQUEST = record<ConversationPr>(
    "GithubPullRequestConversationPullRequest", field("node_id", &ConversationPr::node_id),
    defaulted("reactions", &ConversationPr::reactions));

using Conversation = GithubPullRequestConversation;
// Without "pull_request" the conversation reads with an empty node id and no reactions, but
// {"pull_request": {}} inside it fails for the missing node_id. The three lists must be present,
// even if empty.
constexpr auto CONVERSATION = record<Conversation>(
    "GithubPullRequestConversation", defaulted("pull_request", &Conversation::pull_request),
    field("issue_comments", &Conversation::issue_comments),
    field("reviews", &Conversation::reviews),
    field("review_comments", &Conversation::review_comments));

constexpr auto CONVERSATION_RESPONSE = record<GithubPullRequestConversationResponse>(
    "GithubPullRequestConversationResponse",
    field("conversation", &GithubPullRequestConversationResponse::conversation));

constexpr auto REVIEW_RESPONSE = record<GithubPullRequestReviewResponse>(
    "GithubPullRequestReviewResponse", field("review", &GithubPullRequestReviewResponse::review));

// Carries a review comment on the diff, not a conversation comment, so its user is required.
constexpr auto COMMENT_RESPONSE = record<GithubPullRequestCommentResponse>(
    "GithubPullRequestCommentResponse",
    field("comment", &GithubPullRequestCommentResponse::comment));

using CommitUser = GithubPullRequestCommitUser;
// Has the same fields as the filter option user, but its own type and record name, and that name
// is passed on when an array is too short.
constexpr auto COMMIT_USER =
    record<CommitUser>("GithubPullRequestCommitUser", field("login", &CommitUser::login),
                       field("avatar_url", &CommitUser::avatar_url));

using Commit = GithubPullRequestCommit;
// Only sha and message are required. {"sha": "a1", "message": "m"} reads with the other five as
// none, but ["a1", "m"] fails at index 2, since an array needs all seven elements with null for
// each none.
constexpr auto COMMIT = record<Commit>(
    "GithubPullRequestCommit", field("sha", &Commit::sha), field("message", &Commit::message),
    field("authored_at", &Commit::authored_at), field("committed_at", &Commit::committed_at),
    field("parent_sha", &Commit::parent_sha), field("author", &Commit::author),
    field("committer", &Commit::committer));

constexpr auto COMMITS_RESPONSE = record<GithubPullRequestCommitsResponse>(
    "GithubPullRequestCommitsResponse",
    field("commits", &GithubPullRequestCommitsResponse::commits));

using File = GithubPullRequestFile;
// The status is read as plain text, not as an enum, so a word unknown to this program does not
// fail the read.
constexpr auto PR_FILE = record<File>("GithubPullRequestFile", field("filename", &File::filename),
                                      field("status", &File::status), field("patch", &File::patch),
                                      field("previous_filename", &File::previous_filename));

constexpr auto FILES_RESPONSE = record<GithubPullRequestFilesResponse>(
    "GithubPullRequestFilesResponse", field("files", &GithubPullRequestFilesResponse::files));

using MergeResult = GithubPullRequestMergeResult;
// All four keys are required, so the initial method Merge never stands in for a missing one.
constexpr auto MERGE_RESULT =
    record<MergeResult>("GithubPullRequestMergeResult", field("merged", &MergeResult::merged),
                        field("sha", &MergeResult::sha), field("message", &MergeResult::message),
                        field("method", &MergeResult::method));

constexpr auto MERGE_RESULT_RESPONSE = record<GithubPullRequestMergeResultResponse>(
    "GithubPullRequestMergeResultResponse",
    field("mergeResult", &GithubPullRequestMergeResultResponse::merge_result));

} // namespace

// These stand outside the unnamed namespace because they define functions the header declares in
// nubex::api; inside it they would be separate functions and the declared ones would stay
// undefined. Pairing a type with another type's table does not compile. A new record needs its
// struct and declaration in the header, a table above and a line here.
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestAuthor, AUTHOR)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestLabel, LABEL)
NUBEX_JSON_RECORD_DEFINE(GithubRepository, REPOSITORY)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequest, PULL_REQUEST)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryPullRequestsResponse, REPOSITORY_PULL_REQUESTS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestResponse, PULL_REQUEST_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestsResponse, PULL_REQUESTS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFilterOptionUser, FILTER_OPTION_USER)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFilterOptionLabel, FILTER_OPTION_LABEL)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFilterOptions, FILTER_OPTIONS)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFilterOptionsResponse, FILTER_OPTIONS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestDetails, DETAILS)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestDetailsResponse, DETAILS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestMergeReadiness, MERGE_READINESS)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestMergeReadinessResponse, MERGE_READINESS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestDescriptionUpdate, DESCRIPTION_UPDATE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestDescriptionUpdateResponse, DESCRIPTION_UPDATE_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestConversationPullRequest, CONVERSATION_PULL_REQUEST)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestConversation, CONVERSATION)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestConversationResponse, CONVERSATION_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestReviewResponse, REVIEW_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestCommentResponse, COMMENT_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestCommitUser, COMMIT_USER)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestCommit, COMMIT)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestCommitsResponse, COMMITS_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFile, PR_FILE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestFilesResponse, FILES_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestMergeResult, MERGE_RESULT)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestMergeResultResponse, MERGE_RESULT_RESPONSE)

} // namespace nubex::api
