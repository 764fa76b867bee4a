/*
 * Declares free functions that turn an ApiClient and typed arguments into an ApiRequest, plus two
 * helpers that build the query pairs of the paged repository lists. In the session endpoints, an
 * ApiClient method passes itself and its own arguments to the function of the same name, then
 * hands the result to a send helper, usually together with a ReplyRule. Reply handling therefore
 * stays out of these signatures. The client comes in by const reference and the request goes out
 * by value, so a test can build the same request as the application and inspect it.
 */
#pragma once

#include "api/client.h"
#include "api/records/enums.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::api {

// Forward declarations are enough because both types appear here only as references. A source file
// that fills in or reads one of them must include the header with its full definition.
struct GithubPullRequestSearchFilters;
struct StartupCrashReport;

// The repository page's issue filter.
struct IssueListFilters {
    std::vector<std::string> labels;
    std::vector<std::string> authors;
    std::vector<std::string> assignees;
    // A default-constructed filter has three empty lists and this sort order, so a caller sets
    // only the fields it wants to change.
    PullRequestSortOrder sort = PullRequestSortOrder::UpdatedDesc;
};

// The request side of every endpoint: method, path, query and body, built but not sent.
// The endpoint functions of ApiClient send these and read the replies; tests send them to
// the fake backend to check what goes on the wire.
namespace endpoint_request {

// ---- session, feedback, crash report, update check ----
ApiRequest exchange_auth_code(const ApiClient& client, std::string_view code);
// Inside an ApiClient method of the same name, the call must be written
// endpoint_request::get_current_user. The unqualified name would find the member function first.
ApiRequest get_current_user(const ApiClient& client);
// ApiClient::sign_out builds this request before it clears the token. Keep that order: after
// clear_token the builder would be given a client that is already signed out.
ApiRequest sign_out(const ApiClient& client);
ApiRequest submit_feedback(const ApiClient& client, std::string_view type, std::string_view title,
                           std::string_view description);
ApiRequest send_crash_report(const ApiClient& client, const StartupCrashReport& report);
// Three string_view arguments in a row compile in any order, so keep version, platform, arch in
// step with ApiClient::check_for_update, which forwards them by position.
ApiRequest check_for_update(const ApiClient& client, std::string_view current_version,
                            std::string_view platform, std::string_view arch);

// ---- notifications, repositories, issues, files ----
ApiRequest list_notifications(const ApiClient& client);
// Has the same signature as mark_notification_done, so the compiler cannot catch a call to the
// wrong one of the two.
ApiRequest mark_notification_read(const ApiClient& client, std::string_view id);
ApiRequest mark_notification_done(const ApiClient& client, std::string_view id);
ApiRequest list_my_repositories(const ApiClient& client);
ApiRequest get_repository(const ApiClient& client, std::string_view owner, std::string_view repo);
// The optional separates "no ref given" (std::nullopt) from a ref that is an empty string. A
// string_view does not convert to it implicitly, so a caller holding one has to build a
// std::string first.
ApiRequest get_repository_readme(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, const std::optional<std::string>& ref);
ApiRequest list_repository_branches(const ApiClient& client, std::string_view owner,
                                    std::string_view repo);
// The sha is required here, unlike the optional ref of the readme request, so a caller must know
// which tree it wants before asking.
ApiRequest get_repository_tree(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view sha);
// Needs the repository's node_id as well as owner and repo, so a caller that knows only the
// "owner/repo" pair must obtain the id first. unstar_repository takes the same three values.
ApiRequest star_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                           std::string_view node_id);
ApiRequest unstar_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::string_view node_id);
// The state is a separate argument because IssueListFilters has no field for it. Here it comes
// before the filters, while list_repository_pull_requests takes the filters first.
ApiRequest list_repository_issues(const ApiClient& client, std::string_view owner,
                                  std::string_view repo, std::string_view state,
                                  const IssueListFilters& filters, std::uint64_t page);
ApiRequest get_issue(const ApiClient& client, std::string_view owner, std::string_view repo,
                     std::uint64_t number);
ApiRequest update_issue_description(const ApiClient& client, std::string_view owner,
                                    std::string_view repo, std::uint64_t number,
                                    std::string_view body);
ApiRequest create_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number, std::string_view body);
// The issue number and comment_id are both std::uint64_t and sit side by side. Swapping them
// compiles and names a different comment, so check the order at each call: number first, then
// comment_id.
ApiRequest update_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id, std::string_view body);
ApiRequest delete_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id);
// The target of the reaction is named by subject_id, a text id, in addition to the numeric issue
// number. The content is an enum, so free text cannot be passed as a reaction.
ApiRequest add_issue_reaction(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              std::string_view subject_id, GithubReactionContent content);
ApiRequest remove_issue_reaction(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view subject_id, GithubReactionContent content);
// Filters come before state and page, the same order as in pull_request_list_query but not as in
// the issue list functions.
ApiRequest list_repository_pull_requests(const ApiClient& client, std::string_view owner,
                                         std::string_view repo,
                                         const GithubPullRequestSearchFilters& filters,
                                         std::string_view state, std::uint64_t page);
ApiRequest find_pull_request_for_branch(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::string_view branch);
// The ref is a plain string_view, so there is no way to leave it out as the readme request allows.
// path and ref are neighbours of the same type, so swapping them compiles.
ApiRequest get_file_content(const ApiClient& client, std::string_view org, std::string_view repo,
                            std::string_view path, std::string_view ref);
ApiRequest get_file_asset(const ApiClient& client, std::string_view org, std::string_view repo,
                          std::string_view path, std::string_view ref);
ApiRequest get_file_last_commit(const ApiClient& client, std::string_view org,
                                std::string_view repo, std::string_view path, std::string_view ref);
// Takes a whole url instead of the org, repo, path and ref that the other file requests are built
// from.
ApiRequest resolve_asset_url(const ApiClient& client, std::string_view url);

// ---- pull requests ----
ApiRequest get_pull_request(const ApiClient& client, std::string_view owner, std::string_view repo,
                            std::uint64_t number);
// With std::nullopt no commit is named; a value names one commit of the pull request. Pass
// std::nullopt and not an empty string when there is no commit, because the two are different
// values of the optional.
ApiRequest list_pull_request_files(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   const std::optional<std::string>& commit_sha);
ApiRequest list_pull_request_commits(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number);
ApiRequest get_pull_request_checks(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number);
ApiRequest get_pull_request_conversation(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number);
ApiRequest get_merge_readiness(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::uint64_t number);
// expected_head_sha is required while title and message are optional, so a caller must state which
// head commit it means to merge. The sha, title and message are all text, but only the last two
// accept std::nullopt, which keeps "not given" apart from an empty text.
ApiRequest merge_pull_request(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              GithubPullRequestMergeMethod method,
                              std::string_view expected_head_sha,
                              const std::optional<std::string>& commit_title,
                              const std::optional<std::string>& commit_message);
ApiRequest update_pull_request_branch(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number);
// The pull request is identified twice, by number and by the text pull_request_id, and both must
// belong to the same pull request. mark_ready_for_review, the opposite step, takes the same
// arguments.
ApiRequest convert_pull_request_to_draft(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view pull_request_id);
ApiRequest mark_ready_for_review(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view pull_request_id);
ApiRequest update_pull_request_description(const ApiClient& client, std::string_view owner,
                                           std::string_view repo, std::uint64_t number,
                                           std::string_view body);
// Despite the plural name, the signature takes one label. The remove function and the assignee and
// reviewer functions also take a single string per request.
ApiRequest add_pull_request_labels(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::string_view label);
ApiRequest remove_pull_request_labels(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view label);
ApiRequest add_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login);
ApiRequest remove_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view login);
ApiRequest request_reviewers(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::uint64_t number, std::string_view login);
ApiRequest remove_requested_reviewers(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login);
ApiRequest add_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number,
                                     std::string_view subject_id, GithubReactionContent content);
ApiRequest remove_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::uint64_t number,
                                        std::string_view subject_id, GithubReactionContent content);
// The body is a plain string_view, so a review without text is expressed as an empty view; there
// is no separate "absent" value as in create_pull_request.
ApiRequest submit_pull_request_review(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      GithubPullRequestReviewEvent event, std::string_view body);
// line and side are required; start_line and start_side are optional and describe the other end of
// a range. The two optionals are independent types, so nothing in the signature forces them to be
// set together: a caller has to keep them paired. path and commit_id are both string_view and
// compile when swapped.
ApiRequest create_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number, std::string_view path,
                                 std::string_view commit_id, std::uint64_t line,
                                 std::string_view side, std::optional<std::uint64_t> start_line,
                                 const std::optional<std::string>& start_side,
                                 std::string_view body);
// comment_id names the comment being answered and follows the pull request number. Both have the
// same integer type, so their order matters here too.
ApiRequest reply_to_review_comment(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::uint64_t comment_id, std::string_view body);
ApiRequest update_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id, std::string_view body);
ApiRequest delete_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id);
// The title stands between the two branch names: head_branch, title, base. All three are
// string_view, so a call that lists both branches first still compiles with the wrong meaning.
// Only the body may be absent.
ApiRequest create_pull_request(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view head_branch,
                               std::string_view title, std::string_view base,
                               const std::optional<std::string>& body, bool draft);
// Has no owner, repo or page argument, so whatever narrows the search has to travel in the
// filters.
ApiRequest search_pull_requests(const ApiClient& client,
                                const GithubPullRequestSearchFilters& filters);
// The span only borrows the repository names. The strings behind it must stay alive and unmoved
// until the call returns; a std::vector<std::string> converts to it directly.
ApiRequest get_pull_request_filter_options(const ApiClient& client,
                                           std::span<const std::string> repos);

} // namespace endpoint_request

// The query pairs of the two repository list endpoints, in the order the backend expects.
std::vector<QueryPair> issue_list_query(const IssueListFilters& filters, std::string_view state,
                                        std::uint64_t page);
// Returns a vector because the order of the pairs matters; a map would reorder them and could not
// hold a repeated key.
std::vector<QueryPair> pull_request_list_query(const GithubPullRequestSearchFilters& filters,
                                               std::string_view state, std::uint64_t page);

} // namespace nubex::api
