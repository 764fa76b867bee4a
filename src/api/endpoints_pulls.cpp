/*
 * Carries out the pull request calls of ApiClient. A method hands its arguments to the builder of
 * the same name in endpoint_request, sends the finished request, and turns the reply into a Result
 * or a Status. Calls that return data go through send_and_read, which is told the response record
 * and usually the one member to take out of it; calls that return only success or failure go
 * through send_for_status. Paths, query pairs and JSON bodies are settled in the builders, so a
 * change to what goes over the wire belongs there. The methods are const and keep nothing between
 * calls.
 */
#include "api/client.h"
#include "api/client_reply.h"
#include "api/endpoints_requests.h"
#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/search_filters.h"

namespace nubex::api {

namespace rq = endpoint_request;

Result<GithubPullRequestDetails> ApiClient::get_pull_request(std::string_view owner,
                                                             std::string_view repo,
                                                             std::uint64_t number) const {
    // The member pointer names both the record the reply is read as and the member that becomes
    // the result. That member's type must therefore fit the return type declared above.
    return send_and_read<&GithubPullRequestDetailsResponse::pull_request>(
        *this, rq::get_pull_request(*this, owner, repo, number), ReplyRule::B);
}

Result<std::vector<GithubPullRequestFile>>
ApiClient::list_pull_request_files(std::string_view owner, std::string_view repo,
                                   std::uint64_t number,
                                   const std::optional<std::string>& commit_sha) const {
    // The optional commit_sha is passed on as it is. The builder turns it into the commitSha query
    // pair, beside the pairs for the repository.
    return send_and_read<&GithubPullRequestFilesResponse::files>(
        *this, rq::list_pull_request_files(*this, owner, repo, number, commit_sha), ReplyRule::B);
}

Result<std::vector<GithubPullRequestCommit>>
ApiClient::list_pull_request_commits(std::string_view owner, std::string_view repo,
                                     std::uint64_t number) const {
    // No page argument exists here, so the caller gets the list that one reply holds.
    return send_and_read<&GithubPullRequestCommitsResponse::commits>(
        *this, rq::list_pull_request_commits(*this, owner, repo, number), ReplyRule::B);
}

Result<GithubPullRequestChecksSummary>
ApiClient::get_pull_request_checks(std::string_view owner, std::string_view repo,
                                   std::uint64_t number) const {
    // This read and get_merge_readiness pass ReplyRule::A, while the other reads in these methods
    // pass ReplyRule::B. Keep the difference in mind when copying one of them as a pattern.
    return send_and_read<&GithubPullRequestChecksSummaryResponse::checks>(
        *this, rq::get_pull_request_checks(*this, owner, repo, number), ReplyRule::A);
}

Result<GithubPullRequestConversation>
ApiClient::get_pull_request_conversation(std::string_view owner, std::string_view repo,
                                         std::uint64_t number) const {
    // The conversation comes back as one record from one request, so its parts belong to the same
    // reply.
    return send_and_read<&GithubPullRequestConversationResponse::conversation>(
        *this, rq::get_pull_request_conversation(*this, owner, repo, number), ReplyRule::B);
}

Result<GithubPullRequestMergeReadiness> ApiClient::get_merge_readiness(std::string_view owner,
                                                                       std::string_view repo,
                                                                       std::uint64_t number) const {
    // Readiness is a separate request from get_pull_request, so the two results can describe
    // different moments.
    return send_and_read<&GithubPullRequestMergeReadinessResponse::merge_readiness>(
        *this, rq::get_merge_readiness(*this, owner, repo, number), ReplyRule::A);
}

// The head commit the caller expects is a required argument, while the two commit texts are
// optional. A text of only spaces leads to the same request as no text, because the builder drops
// both.
Result<GithubPullRequestMergeResult>
ApiClient::merge_pull_request(std::string_view owner, std::string_view repo, std::uint64_t number,
                              GithubPullRequestMergeMethod method,
                              std::string_view expected_head_sha,
                              const std::optional<std::string>& commit_title,
                              const std::optional<std::string>& commit_message) const {
    return send_and_read<&GithubPullRequestMergeResultResponse::merge_result>(
        *this,
        rq::merge_pull_request(*this, owner, repo, number, method, expected_head_sha, commit_title,
                               commit_message),
        ReplyRule::A);
}

Result<GithubPullRequestDescriptionUpdate>
ApiClient::update_pull_request_description(std::string_view owner, std::string_view repo,
                                           std::uint64_t number, std::string_view body) const {
    // The member is called pull_request, but what it yields is the smaller description update
    // record, not the full details that get_pull_request returns.
    return send_and_read<&GithubPullRequestDescriptionUpdateResponse::pull_request>(
        *this, rq::update_pull_request_description(*this, owner, repo, number, body), ReplyRule::A);
}

Result<std::vector<GithubReactionGroup>>
ApiClient::add_pull_request_reaction(std::string_view owner, std::string_view repo,
                                     std::uint64_t number, std::string_view subject_id,
                                     GithubReactionContent content) const {
    // The pull request number goes into the path and subject_id into the body. The reply's list of
    // reaction groups is handed back, so a caller can show the new state without a second request.
    return send_and_read<&GithubReactionGroupsResponse::reactions>(
        *this, rq::add_pull_request_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
}

Result<std::vector<GithubReactionGroup>>
ApiClient::remove_pull_request_reaction(std::string_view owner, std::string_view repo,
                                        std::uint64_t number, std::string_view subject_id,
                                        GithubReactionContent content) const {
    // Reads the same response record as the add call. The two requests differ only in their HTTP
    // method, so path and body must change together in both builders.
    return send_and_read<&GithubReactionGroupsResponse::reactions>(
        *this, rq::remove_pull_request_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
}

Result<GithubPullRequestReview>
ApiClient::submit_pull_request_review(std::string_view owner, std::string_view repo,
                                      std::uint64_t number, GithubPullRequestReviewEvent event,
                                      std::string_view body) const {
    // The text may be left out for an approval only. The builder makes that choice after trimming,
    // so an approval with "  " counts as one without words.
    return send_and_read<&GithubPullRequestReviewResponse::review>(
        *this, rq::submit_pull_request_review(*this, owner, repo, number, event, body),
        ReplyRule::A);
}

// start_line and start_side are optional and are passed on separately. Nothing here checks that
// they come as a pair or that start_line lies before line, so the caller has to supply a
// consistent range.
Result<GithubPullRequestReviewComment> ApiClient::create_review_comment(
    std::string_view owner, std::string_view repo, std::uint64_t number, std::string_view path,
    std::string_view commit_id, std::uint64_t line, std::string_view side,
    std::optional<std::uint64_t> start_line, const std::optional<std::string>& start_side,
    std::string_view body) const {
    return send_and_read<&GithubPullRequestCommentResponse::comment>(
        *this,
        rq::create_review_comment(*this, owner, repo, number, path, commit_id, line, side,
                                  start_line, start_side, body),
        ReplyRule::A);
}

Result<GithubPullRequestReviewComment>
ApiClient::reply_to_review_comment(std::string_view owner, std::string_view repo,
                                   std::uint64_t number, std::uint64_t comment_id,
                                   std::string_view body) const {
    // comment_id is the comment being answered, and the reply's record describes the newly written
    // answer.
    return send_and_read<&GithubPullRequestCommentResponse::comment>(
        *this, rq::reply_to_review_comment(*this, owner, repo, number, comment_id, body),
        ReplyRule::A);
}

Result<GithubPullRequestReviewComment>
ApiClient::update_review_comment(std::string_view owner, std::string_view repo,
                                 std::uint64_t number, std::uint64_t comment_id,
                                 std::string_view body) const {
    // Uses the same response record as creating and replying, so the three give callers one
    // comment type to handle.
    return send_and_read<&GithubPullRequestCommentResponse::comment>(
        *this, rq::update_review_comment(*this, owner, repo, number, comment_id, body),
        ReplyRule::A);
}

Result<GithubPullRequest>
ApiClient::create_pull_request(std::string_view owner, std::string_view repo,
                               std::string_view head_branch, std::string_view title,
                               std::string_view base, const std::optional<std::string>& body,
                               bool draft) const {
    // The whole response is read here instead of one member, because pull_request may be absent
    // and has to be tested before it is unwrapped.
    auto r = send_and_read<GithubPullRequestResponse>(
        *this, rq::create_pull_request(*this, owner, repo, head_branch, title, base, body, draft),
        ReplyRule::A);
    // r holds a different value type from the method's own Result, so it cannot be returned
    // directly. The error is moved out and wrapped again.
    if (!r) return std::unexpected(std::move(r).error());
    // A reply can be read successfully and still hold no pull request. Without this test the next
    // line would dereference an empty value.
    if (!r->pull_request) return fail("Missing pull request in response");
    // r is local and not used again, so the record is moved out instead of copied.
    return std::move(*r->pull_request);
}

Result<std::vector<GithubPullRequest>>
ApiClient::search_pull_requests(const GithubPullRequestSearchFilters& filters) const {
    // The filters travel in a JSON body, unlike those of the per-repository list, which become
    // query pairs.
    return send_and_read<&GithubPullRequestsResponse::pull_requests>(
        *this, rq::search_pull_requests(*this, filters), ReplyRule::B);
}

Result<GithubPullRequestFilterOptions>
ApiClient::get_pull_request_filter_options(std::span<const std::string> repos) const {
    // The builder writes the names behind the span into the body text, so the request does not
    // refer to the caller's strings afterwards.
    return send_and_read<&GithubPullRequestFilterOptionsResponse::options>(
        *this, rq::get_pull_request_filter_options(*this, repos), ReplyRule::B);
}

Status ApiClient::update_pull_request_branch(std::string_view owner, std::string_view repo,
                                             std::uint64_t number) const {
    // Success carries no new head commit. A caller that needs it has to fetch the pull request
    // again.
    return send_for_status(*this, rq::update_pull_request_branch(*this, owner, repo, number),
                           ReplyRule::A);
}

Status ApiClient::convert_pull_request_to_draft(std::string_view owner, std::string_view repo,
                                                std::uint64_t number,
                                                std::string_view pull_request_id) const {
    // Both identifiers are needed: number selects the path, and pull_request_id goes into the
    // body. They must belong to the same pull request, which is not checked here.
    return send_for_status(
        *this, rq::convert_pull_request_to_draft(*this, owner, repo, number, pull_request_id),
        ReplyRule::A);
}

Status ApiClient::mark_ready_for_review(std::string_view owner, std::string_view repo,
                                        std::uint64_t number,
                                        std::string_view pull_request_id) const {
    // The counterpart of convert_pull_request_to_draft, with the same arguments and body but
    // another path.
    return send_for_status(*this,
                           rq::mark_ready_for_review(*this, owner, repo, number, pull_request_id),
                           ReplyRule::A);
}

Status ApiClient::add_pull_request_labels(std::string_view owner, std::string_view repo,
                                          std::uint64_t number, std::string_view label) const {
    // Takes one label per call; the builder wraps it in a list of one. Three labels therefore mean
    // three requests, and a later one can fail after earlier ones succeeded.
    return send_for_status(*this, rq::add_pull_request_labels(*this, owner, repo, number, label),
                           ReplyRule::A);
}

Status ApiClient::remove_pull_request_labels(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view label) const {
    // The label to remove is named in the request body, not in the path.
    return send_for_status(*this, rq::remove_pull_request_labels(*this, owner, repo, number, label),
                           ReplyRule::A);
}

Status ApiClient::add_pull_request_assignees(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view login) const {
    // Only a status comes back, so the caller does not learn the resulting list of assignees from
    // this call.
    return send_for_status(*this, rq::add_pull_request_assignees(*this, owner, repo, number, login),
                           ReplyRule::A);
}

Status ApiClient::remove_pull_request_assignees(std::string_view owner, std::string_view repo,
                                                std::uint64_t number,
                                                std::string_view login) const {
    // Sends the same body as the add call; only the HTTP method tells the two apart.
    return send_for_status(
        *this, rq::remove_pull_request_assignees(*this, owner, repo, number, login), ReplyRule::A);
}

Status ApiClient::request_reviewers(std::string_view owner, std::string_view repo,
                                    std::uint64_t number, std::string_view login) const {
    // Takes a single login, which the builder sends under the key "users", as it does for
    // assignees.
    return send_for_status(*this, rq::request_reviewers(*this, owner, repo, number, login),
                           ReplyRule::A);
}

Status ApiClient::remove_requested_reviewers(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view login) const {
    // Must keep the same path and body shape as request_reviewers, since it addresses the same
    // resource.
    return send_for_status(*this, rq::remove_requested_reviewers(*this, owner, repo, number, login),
                           ReplyRule::A);
}

Status ApiClient::delete_review_comment(std::string_view owner, std::string_view repo,
                                        std::uint64_t number, std::uint64_t comment_id) const {
    // There is no comment to return after a delete, so this goes through send_for_status, unlike
    // the other review comment calls.
    return send_for_status(*this, rq::delete_review_comment(*this, owner, repo, number, comment_id),
                           ReplyRule::A);
}

} // namespace nubex::api
