#include "api/client.h"
#include "api/client_reply.h"
#include "api/endpoints_requests.h"
#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/search_filters.h"

namespace nubex::api {

namespace rq = endpoint_request;

namespace {

Status status_only(Result<HttpResponse> reply) {
    if (!reply) return std::unexpected(std::move(reply).error());
    return {};
}

} // namespace

Result<GithubPullRequestDetails> ApiClient::get_pull_request(std::string_view owner,
                                                             std::string_view repo,
                                                             std::uint64_t number) const {
    auto r = send_and_read<GithubPullRequestDetailsResponse>(
        *this, rq::get_pull_request(*this, owner, repo, number), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->pull_request);
}

Result<std::vector<GithubPullRequestFile>>
ApiClient::list_pull_request_files(std::string_view owner, std::string_view repo,
                                   std::uint64_t number,
                                   const std::optional<std::string>& commit_sha) const {
    auto r = send_and_read<GithubPullRequestFilesResponse>(
        *this, rq::list_pull_request_files(*this, owner, repo, number, commit_sha), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->files);
}

Result<std::vector<GithubPullRequestCommit>>
ApiClient::list_pull_request_commits(std::string_view owner, std::string_view repo,
                                     std::uint64_t number) const {
    auto r = send_and_read<GithubPullRequestCommitsResponse>(
        *this, rq::list_pull_request_commits(*this, owner, repo, number), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->commits);
}

Result<GithubPullRequestChecksSummary>
ApiClient::get_pull_request_checks(std::string_view owner, std::string_view repo,
                                   std::uint64_t number) const {
    auto r = send_and_read<GithubPullRequestChecksSummaryResponse>(
        *this, rq::get_pull_request_checks(*this, owner, repo, number), ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->checks);
}

Result<GithubPullRequestConversation>
ApiClient::get_pull_request_conversation(std::string_view owner, std::string_view repo,
                                         std::uint64_t number) const {
    auto r = send_and_read<GithubPullRequestConversationResponse>(
        *this, rq::get_pull_request_conversation(*this, owner, repo, number), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->conversation);
}

Result<GithubPullRequestMergeReadiness> ApiClient::get_merge_readiness(std::string_view owner,
                                                                       std::string_view repo,
                                                                       std::uint64_t number) const {
    auto r = send_and_read<GithubPullRequestMergeReadinessResponse>(
        *this, rq::get_merge_readiness(*this, owner, repo, number), ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->merge_readiness);
}

Result<GithubPullRequestMergeResult>
ApiClient::merge_pull_request(std::string_view owner, std::string_view repo, std::uint64_t number,
                              GithubPullRequestMergeMethod method,
                              std::string_view expected_head_sha,
                              const std::optional<std::string>& commit_title,
                              const std::optional<std::string>& commit_message) const {
    auto r = send_and_read<GithubPullRequestMergeResultResponse>(
        *this,
        rq::merge_pull_request(*this, owner, repo, number, method, expected_head_sha, commit_title,
                               commit_message),
        ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->merge_result);
}

Result<GithubPullRequestDescriptionUpdate>
ApiClient::update_pull_request_description(std::string_view owner, std::string_view repo,
                                           std::uint64_t number, std::string_view body) const {
    auto r = send_and_read<GithubPullRequestDescriptionUpdateResponse>(
        *this, rq::update_pull_request_description(*this, owner, repo, number, body), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->pull_request);
}

Result<std::vector<GithubReactionGroup>>
ApiClient::add_pull_request_reaction(std::string_view owner, std::string_view repo,
                                     std::uint64_t number, std::string_view subject_id,
                                     GithubReactionContent content) const {
    auto r = send_and_read<GithubReactionGroupsResponse>(
        *this, rq::add_pull_request_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->reactions);
}

Result<std::vector<GithubReactionGroup>>
ApiClient::remove_pull_request_reaction(std::string_view owner, std::string_view repo,
                                        std::uint64_t number, std::string_view subject_id,
                                        GithubReactionContent content) const {
    auto r = send_and_read<GithubReactionGroupsResponse>(
        *this, rq::remove_pull_request_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->reactions);
}

Result<GithubPullRequestReview>
ApiClient::submit_pull_request_review(std::string_view owner, std::string_view repo,
                                      std::uint64_t number, GithubPullRequestReviewEvent event,
                                      std::string_view body) const {
    auto r = send_and_read<GithubPullRequestReviewResponse>(
        *this, rq::submit_pull_request_review(*this, owner, repo, number, event, body),
        ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->review);
}

Result<GithubPullRequestReviewComment> ApiClient::create_review_comment(
    std::string_view owner, std::string_view repo, std::uint64_t number, std::string_view path,
    std::string_view commit_id, std::uint64_t line, std::string_view side,
    std::optional<std::uint64_t> start_line, const std::optional<std::string>& start_side,
    std::string_view body) const {
    auto r = send_and_read<GithubPullRequestCommentResponse>(
        *this,
        rq::create_review_comment(*this, owner, repo, number, path, commit_id, line, side,
                                  start_line, start_side, body),
        ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->comment);
}

Result<GithubPullRequestReviewComment>
ApiClient::reply_to_review_comment(std::string_view owner, std::string_view repo,
                                   std::uint64_t number, std::uint64_t comment_id,
                                   std::string_view body) const {
    auto r = send_and_read<GithubPullRequestCommentResponse>(
        *this, rq::reply_to_review_comment(*this, owner, repo, number, comment_id, body),
        ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->comment);
}

Result<GithubPullRequestReviewComment>
ApiClient::update_review_comment(std::string_view owner, std::string_view repo,
                                 std::uint64_t number, std::uint64_t comment_id,
                                 std::string_view body) const {
    auto r = send_and_read<GithubPullRequestCommentResponse>(
        *this, rq::update_review_comment(*this, owner, repo, number, comment_id, body),
        ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->comment);
}

Result<GithubPullRequest>
ApiClient::create_pull_request(std::string_view owner, std::string_view repo,
                               std::string_view head_branch, std::string_view title,
                               std::string_view base, const std::optional<std::string>& body,
                               bool draft) const {
    auto r = send_and_read<GithubPullRequestResponse>(
        *this, rq::create_pull_request(*this, owner, repo, head_branch, title, base, body, draft),
        ReplyRule::A);
    if (!r) return std::unexpected(std::move(r).error());
    if (!r->pull_request) return fail("Missing pull request in response");
    return std::move(*r->pull_request);
}

Result<std::vector<GithubPullRequest>>
ApiClient::search_pull_requests(const GithubPullRequestSearchFilters& filters) const {
    auto r = send_and_read<GithubPullRequestsResponse>(
        *this, rq::search_pull_requests(*this, filters), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->pull_requests);
}

Result<GithubPullRequestFilterOptions>
ApiClient::get_pull_request_filter_options(std::span<const std::string> repos) const {
    auto r = send_and_read<GithubPullRequestFilterOptionsResponse>(
        *this, rq::get_pull_request_filter_options(*this, repos), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    return std::move(r->options);
}

Status ApiClient::update_pull_request_branch(std::string_view owner, std::string_view repo,
                                             std::uint64_t number) const {
    return status_only(
        send_checked(rq::update_pull_request_branch(*this, owner, repo, number), ReplyRule::A));
}

Status ApiClient::convert_pull_request_to_draft(std::string_view owner, std::string_view repo,
                                                std::uint64_t number,
                                                std::string_view pull_request_id) const {
    return status_only(
        send_checked(rq::convert_pull_request_to_draft(*this, owner, repo, number, pull_request_id),
                     ReplyRule::A));
}

Status ApiClient::mark_ready_for_review(std::string_view owner, std::string_view repo,
                                        std::uint64_t number,
                                        std::string_view pull_request_id) const {
    return status_only(send_checked(
        rq::mark_ready_for_review(*this, owner, repo, number, pull_request_id), ReplyRule::A));
}

Status ApiClient::add_pull_request_labels(std::string_view owner, std::string_view repo,
                                          std::uint64_t number, std::string_view label) const {
    return status_only(
        send_checked(rq::add_pull_request_labels(*this, owner, repo, number, label), ReplyRule::A));
}

Status ApiClient::remove_pull_request_labels(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view label) const {
    return status_only(send_checked(
        rq::remove_pull_request_labels(*this, owner, repo, number, label), ReplyRule::A));
}

Status ApiClient::add_pull_request_assignees(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view login) const {
    return status_only(send_checked(
        rq::add_pull_request_assignees(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::remove_pull_request_assignees(std::string_view owner, std::string_view repo,
                                                std::uint64_t number,
                                                std::string_view login) const {
    return status_only(send_checked(
        rq::remove_pull_request_assignees(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::request_reviewers(std::string_view owner, std::string_view repo,
                                    std::uint64_t number, std::string_view login) const {
    return status_only(
        send_checked(rq::request_reviewers(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::remove_requested_reviewers(std::string_view owner, std::string_view repo,
                                             std::uint64_t number, std::string_view login) const {
    return status_only(send_checked(
        rq::remove_requested_reviewers(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::delete_review_comment(std::string_view owner, std::string_view repo,
                                        std::uint64_t number, std::uint64_t comment_id) const {
    return status_only(send_checked(
        rq::delete_review_comment(*this, owner, repo, number, comment_id), ReplyRule::B));
}

} // namespace nubex::api
