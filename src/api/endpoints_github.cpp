/*
 * Carries out the client's GitHub calls: endpoint_request builds the request, the helpers of
 * client_reply.h send it under a reply rule, and the 2xx body is read into a record. Fetching
 * calls pass rule B; calls that star, edit, react, mark or delete pass rule A, as does
 * resolve_asset_url. A member pointer as template argument hands back just that member of the
 * record, while a plain type hands back the whole body. get_repository_readme and get_file_asset
 * add steps of their own, and the calls returning Status leave the body unread.
 */
#include "api/client.h"
#include "api/client_reply.h"
#include "api/endpoints_requests.h"
#include "api/records/issues.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/repositories.h"
#include "core/base64.h"

namespace nubex::api {

namespace rq = endpoint_request;

// The member pointer also names the record to read: the body must be a whole
// GithubNotificationsResponse, from which the list is then moved out.
Result<std::vector<GithubNotification>> ApiClient::list_notifications() const {
    return send_and_read<&GithubNotificationsResponse::notifications>(
        *this, rq::list_notifications(*this), ReplyRule::B);
}

Result<std::vector<GithubUserRepository>> ApiClient::list_my_repositories() const {
    return send_and_read<&GithubUserRepositoriesResponse::repositories>(
        *this, rq::list_my_repositories(*this), ReplyRule::B);
}

Result<GithubRepositoryDetails> ApiClient::get_repository(std::string_view owner,
                                                          std::string_view repo) const {
    return send_and_read<GithubRepositoryDetails>(*this, rq::get_repository(*this, owner, repo),
                                                  ReplyRule::B);
}

// Has three outcomes: an error, an empty optional for a repository without a README, and the
// README. Callers have to test the Result before the optional inside it.
Result<std::optional<GithubRepositoryReadme>>
ApiClient::get_repository_readme(std::string_view owner, std::string_view repo,
                                 const std::optional<std::string>& ref) const {
    // Uses plain send instead of send_and_read, so that the status can be looked at before a reply
    // rule is applied.
    auto reply = send(rq::get_repository_readme(*this, owner, repo, ref));
    if (!reply) return std::unexpected(std::move(reply).error());
    // A repository without a README answers 404; that is no README, not a failure.
    if (reply->status == 404) return std::optional<GithubRepositoryReadme>();
    // Has to come after the 404 test, so that the rule does not get to judge that status. Other
    // statuses are handled as in the remaining fetching calls.
    auto checked = apply_reply_rule(std::move(*reply), ReplyRule::B);
    if (!checked) return std::unexpected(std::move(checked).error());
    // The first star opens the Result, the second the reply inside it. That reply is present
    // because rule B always yields one on success.
    auto readme = read_reply<GithubRepositoryReadme>(**checked);
    if (!readme) return std::unexpected(std::move(readme).error());
    return std::optional<GithubRepositoryReadme>(std::move(*readme));
}

// The body is read directly as a list, with no record around it, so a reply that wraps the
// branches in an object would be a decoding error.
Result<std::vector<GithubRepositoryBranch>>
ApiClient::list_repository_branches(std::string_view owner, std::string_view repo) const {
    return send_and_read<std::vector<GithubRepositoryBranch>>(
        *this, rq::list_repository_branches(*this, owner, repo), ReplyRule::B);
}

Result<GithubRepositoryTree> ApiClient::get_repository_tree(std::string_view owner,
                                                            std::string_view repo,
                                                            std::string_view sha) const {
    return send_and_read<GithubRepositoryTree>(
        *this, rq::get_repository_tree(*this, owner, repo, sha), ReplyRule::B);
}

// The reply is read, not just its status: a 2xx whose body is no GithubStarResult comes back as a
// decoding error although the server reported success.
Result<GithubStarResult> ApiClient::star_repository(std::string_view owner, std::string_view repo,
                                                    std::string_view node_id) const {
    return send_and_read<GithubStarResult>(*this, rq::star_repository(*this, owner, repo, node_id),
                                           ReplyRule::A);
}

Result<GithubStarResult> ApiClient::unstar_repository(std::string_view owner, std::string_view repo,
                                                      std::string_view node_id) const {
    return send_and_read<GithubStarResult>(
        *this, rq::unstar_repository(*this, owner, repo, node_id), ReplyRule::A);
}

// Hands back the whole response record, whereas get_issue takes one member out of its own.
Result<GithubRepositoryIssuesResponse>
ApiClient::list_repository_issues(std::string_view owner, std::string_view repo,
                                  std::string_view state, const IssueListFilters& filters,
                                  std::uint64_t page) const {
    return send_and_read<GithubRepositoryIssuesResponse>(
        *this, rq::list_repository_issues(*this, owner, repo, state, filters, page), ReplyRule::B);
}

Result<GithubIssueDetails> ApiClient::get_issue(std::string_view owner, std::string_view repo,
                                                std::uint64_t number) const {
    return send_and_read<&GithubIssueDetailsResponse::issue>(
        *this, rq::get_issue(*this, owner, repo, number), ReplyRule::B);
}

// What comes back is the issue member of the server's reply, not an echo of the body passed in.
Result<GithubIssueDescriptionUpdate>
ApiClient::update_issue_description(std::string_view owner, std::string_view repo,
                                    std::uint64_t number, std::string_view body) const {
    return send_and_read<&GithubIssueDescriptionUpdateResponse::issue>(
        *this, rq::update_issue_description(*this, owner, repo, number, body), ReplyRule::A);
}

// A decoding error here follows a 2xx reply, so the comment may already exist and sending the
// request again could post a second one.
Result<GithubIssueDetailsComment> ApiClient::create_issue_comment(std::string_view owner,
                                                                  std::string_view repo,
                                                                  std::uint64_t number,
                                                                  std::string_view body) const {
    return send_and_read<&GithubIssueCommentResponse::comment>(
        *this, rq::create_issue_comment(*this, owner, repo, number, body), ReplyRule::A);
}

// The issue number and the comment id have the same type and stand side by side, so the compiler
// accepts them swapped. The number comes first, here and in delete_issue_comment.
Result<GithubIssueDetailsComment>
ApiClient::update_issue_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id, std::string_view body) const {
    return send_and_read<&GithubIssueCommentResponse::comment>(
        *this, rq::update_issue_comment(*this, owner, repo, number, comment_id, body),
        ReplyRule::A);
}

// Returns the reaction groups as the reply lists them, so a caller need not work out the new state
// from the reaction it added.
Result<std::vector<GithubReactionGroup>>
ApiClient::add_issue_reaction(std::string_view owner, std::string_view repo, std::uint64_t number,
                              std::string_view subject_id, GithubReactionContent content) const {
    return send_and_read<&GithubReactionGroupsResponse::reactions>(
        *this, rq::add_issue_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
}

// Reads the same record as add_issue_reaction, so the results of both can be handled alike.
Result<std::vector<GithubReactionGroup>>
ApiClient::remove_issue_reaction(std::string_view owner, std::string_view repo,
                                 std::uint64_t number, std::string_view subject_id,
                                 GithubReactionContent content) const {
    return send_and_read<&GithubReactionGroupsResponse::reactions>(
        *this, rq::remove_issue_reaction(*this, owner, repo, number, subject_id, content),
        ReplyRule::A);
}

Result<GithubRepositoryPullRequestsResponse>
ApiClient::list_repository_pull_requests(std::string_view owner, std::string_view repo,
                                         const GithubPullRequestSearchFilters& filters,
                                         std::string_view state, std::uint64_t page) const {
    return send_and_read<GithubRepositoryPullRequestsResponse>(
        *this, rq::list_repository_pull_requests(*this, owner, repo, filters, state, page),
        ReplyRule::B);
}

// Callers unwrap twice: the Result tells whether the request and the reading worked, the optional
// inside it whether there is a pull request.
Result<std::optional<GithubPullRequest>>
ApiClient::find_pull_request_for_branch(std::string_view owner, std::string_view repo,
                                        std::string_view branch) const {
    return send_and_read<&GithubPullRequestResponse::pull_request>(
        *this, rq::find_pull_request_for_branch(*this, owner, repo, branch), ReplyRule::B);
}

// Hands the content on as the reply holds it, with no decoding step; get_file_asset is the call
// that undoes base64.
Result<std::optional<std::string>> ApiClient::get_file_content(std::string_view org,
                                                               std::string_view repo,
                                                               std::string_view path,
                                                               std::string_view ref) const {
    return send_and_read<&GithubFileContentResponse::content>(
        *this, rq::get_file_content(*this, org, repo, path, ref), ReplyRule::B);
}

// The string returned holds raw bytes, which may include zeros, so its length must be taken from
// size(). A reply with "SGk=" gives the two bytes "Hi".
Result<std::optional<std::string>> ApiClient::get_file_asset(std::string_view org,
                                                             std::string_view repo,
                                                             std::string_view path,
                                                             std::string_view ref) const {
    auto r = send_and_read<GithubFileAssetResponse>(
        *this, rq::get_file_asset(*this, org, repo, path, ref), ReplyRule::B);
    if (!r) return std::unexpected(std::move(r).error());
    // Absent content is a success with no value, and it must be ruled out before the decoder
    // dereferences it.
    if (!r->content_base64) return std::optional<std::string>();
    auto bytes = decode_base64_strict(*r->content_base64);
    // Bytes that fail to decode fail the whole call. The decoder's error is passed on as it is,
    // not wrapped by decode_error.
    if (!bytes) return std::unexpected(std::move(bytes).error());
    return std::optional<std::string>(std::move(*bytes));
}

Result<GithubFileCommit> ApiClient::get_file_last_commit(std::string_view org,
                                                         std::string_view repo,
                                                         std::string_view path,
                                                         std::string_view ref) const {
    return send_and_read<GithubFileCommit>(
        *this, rq::get_file_last_commit(*this, org, repo, path, ref), ReplyRule::B);
}

// The address to resolve goes into the request; the one returned is the url member of the reply.
Result<std::string> ApiClient::resolve_asset_url(std::string_view url) const {
    return send_and_read<&GithubAssetResolveResponse::url>(*this, rq::resolve_asset_url(*this, url),
                                                           ReplyRule::A);
}

// Succeeds on the status alone, so an empty or cut-short 2xx body does no harm. The same holds for
// the two calls below.
Status ApiClient::mark_notification_read(std::string_view id) const {
    return send_for_status(*this, rq::mark_notification_read(*this, id), ReplyRule::A);
}

Status ApiClient::mark_notification_done(std::string_view id) const {
    return send_for_status(*this, rq::mark_notification_done(*this, id), ReplyRule::A);
}

Status ApiClient::delete_issue_comment(std::string_view owner, std::string_view repo,
                                       std::uint64_t number, std::uint64_t comment_id) const {
    return send_for_status(*this, rq::delete_issue_comment(*this, owner, repo, number, comment_id),
                           ReplyRule::A);
}

} // namespace nubex::api
