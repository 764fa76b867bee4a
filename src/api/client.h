#pragma once

#include "api/client_core.h"
#include "api/client_errors.h"
#include "api/http_client.h"
#include "api/records/enums.h"
#include "api/request.h"
#include "core/error.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::api {

// Reply records (api/records/*.h); callers include the headers of the records they use.
struct User;
struct DesktopUpdateCheckResponse;
struct StartupCrashReport;
struct GithubNotification;
struct GithubUserRepository;
struct GithubRepositoryDetails;
struct GithubRepositoryReadme;
struct GithubRepositoryBranch;
struct GithubRepositoryTree;
struct GithubStarResult;
struct GithubRepositoryIssuesResponse;
struct GithubIssueDetails;
struct GithubIssueDescriptionUpdate;
struct GithubIssueDetailsComment;
struct GithubReactionGroup;
struct GithubRepositoryPullRequestsResponse;
struct GithubPullRequest;
struct GithubFileCommit;
struct GithubPullRequestDetails;
struct GithubPullRequestFile;
struct GithubPullRequestCommit;
struct GithubPullRequestChecksSummary;
struct GithubPullRequestConversation;
struct GithubPullRequestMergeReadiness;
struct GithubPullRequestMergeResult;
struct GithubPullRequestDescriptionUpdate;
struct GithubPullRequestReview;
struct GithubPullRequestReviewComment;
struct GithubPullRequestFilterOptions;
struct GithubPullRequestSearchFilters;
struct IssueListFilters;

// The backend client. Copies are cheap and share the HTTP client (connections, cookies,
// TLS sessions), the token slot and the status sink; each copy has its own base-URL text.
// Every endpoint function blocks: run it on the pool, never on the UI thread.
class ApiClient {
  public:
    // Base URL from API_BASE_URL (see choose_base_url) or the built-in one. Stops the
    // program with "failed to build api client" when the HTTP client cannot be made.
    ApiClient();
    explicit ApiClient(ApiClientOptions options);

    const std::string& base_url() const { return base_url_; }
    const std::string& user_agent() const;

    // A request to base URL + "/" + path (leading slashes of the path dropped), with the
    // bearer token the slot holds now. A token holding a control character is refused:
    // the request carries the error and is never sent.
    ApiRequest request(Method method, std::string_view path) const;
    // The same from a built path; a refused path makes a request that is never sent.
    ApiRequest request(Method method, const PathBuilder& path) const;
    // The same without the bearer token, whatever the slot holds (update check, sign-in
    // code exchange).
    ApiRequest request_without_token(Method method, std::string_view path) const;

    // The token slot is shared by every copy, so these work through a const copy too.
    void set_token(std::string token) const;
    void clear_token() const;
    bool has_token() const;

    // base URL + "/auth/desktop/start"; no request is sent.
    std::string desktop_sign_in_url() const;

    // Where every reply status goes (the crash-report context); shared by all copies.
    void set_http_status_sink(HttpStatusSink sink);

    // Sends the request and records the reply's status. Errors: the request's own error,
    // or the transport error when no reply arrived (nothing is recorded then).
    [[nodiscard]] Result<HttpResponse> send(const ApiRequest& request) const;

    // The reply rule applied to a received reply: the 2xx reply, or none under rule E for a
    // 401 (signed out), or the rule's error.
    [[nodiscard]] static Result<std::optional<HttpResponse>>
    apply_reply_rule(HttpResponse reply, ReplyRule rule, ReplyBody body = ReplyBody::Read);

    // send, then the reply rule.
    [[nodiscard]] Result<std::optional<HttpResponse>>
    send_with_rule(const ApiRequest& request, ReplyRule rule,
                   ReplyBody body = ReplyBody::Read) const;
    // send_with_rule for rules A to D, whose success is always a reply.
    [[nodiscard]] Result<HttpResponse> send_checked(const ApiRequest& request, ReplyRule rule,
                                                    ReplyBody body = ReplyBody::Read) const;

    // ---- query steps ----
    static ApiRequest with_single_query(ApiRequest request, std::string_view key,
                                        std::string_view value);
    static ApiRequest with_org_repo_query(ApiRequest request, std::string_view owner,
                                          std::string_view repo);
    static ApiRequest with_file_query(ApiRequest request, std::string_view org,
                                      std::string_view repo, std::string_view path,
                                      std::string_view ref);
    static ApiRequest with_query_list(ApiRequest request, std::span<const QueryPair> pairs);

    // ---- session, feedback, crash report, update check ----
    // Rule D; the token of the new session. Sent without the bearer token.
    [[nodiscard]] Result<std::string> exchange_auth_code(std::string_view code) const;
    // Rule E: none when the backend answers 401 (signed out).
    [[nodiscard]] Result<std::optional<User>> get_current_user() const;
    // Rule D, status only. Empties the token slot once any reply has arrived.
    [[nodiscard]] Status sign_out() const;
    // Rule A, status only. `type` is "bug" or "feature".
    [[nodiscard]] Status submit_feedback(std::string_view type, std::string_view title,
                                         std::string_view description) const;
    // Rule C, status only: the report as compact JSON.
    [[nodiscard]] Status send_crash_report(const StartupCrashReport& report) const;
    // Rule D. Sent without the bearer token.
    [[nodiscard]] Result<DesktopUpdateCheckResponse>
    check_for_update(std::string_view current_version, std::string_view platform,
                     std::string_view arch) const;

    // ---- status-only GitHub endpoints ----
    [[nodiscard]] Status mark_notification_read(std::string_view id) const; // B
    [[nodiscard]] Status mark_notification_done(std::string_view id) const; // B
    [[nodiscard]] Status delete_issue_comment(std::string_view owner, std::string_view repo,
                                              std::uint64_t number,
                                              std::uint64_t comment_id) const; // B
    [[nodiscard]] Status update_pull_request_branch(std::string_view owner, std::string_view repo,
                                                    std::uint64_t number) const; // A
    [[nodiscard]] Status convert_pull_request_to_draft(std::string_view owner,
                                                       std::string_view repo, std::uint64_t number,
                                                       std::string_view pull_request_id) const; // A
    [[nodiscard]] Status mark_ready_for_review(std::string_view owner, std::string_view repo,
                                               std::uint64_t number,
                                               std::string_view pull_request_id) const; // A
    [[nodiscard]] Status add_pull_request_labels(std::string_view owner, std::string_view repo,
                                                 std::uint64_t number,
                                                 std::string_view label) const; // A
    [[nodiscard]] Status remove_pull_request_labels(std::string_view owner, std::string_view repo,
                                                    std::uint64_t number,
                                                    std::string_view label) const; // A
    [[nodiscard]] Status add_pull_request_assignees(std::string_view owner, std::string_view repo,
                                                    std::uint64_t number,
                                                    std::string_view login) const; // A
    [[nodiscard]] Status remove_pull_request_assignees(std::string_view owner,
                                                       std::string_view repo, std::uint64_t number,
                                                       std::string_view login) const; // A
    [[nodiscard]] Status request_reviewers(std::string_view owner, std::string_view repo,
                                           std::uint64_t number,
                                           std::string_view login) const; // A
    [[nodiscard]] Status remove_requested_reviewers(std::string_view owner, std::string_view repo,
                                                    std::uint64_t number,
                                                    std::string_view login) const; // A
    [[nodiscard]] Status delete_review_comment(std::string_view owner, std::string_view repo,
                                               std::uint64_t number,
                                               std::uint64_t comment_id) const; // B

    // ---- notifications, repositories, issues, files (rule B unless marked) ----
    [[nodiscard]] Result<std::vector<GithubNotification>> list_notifications() const;
    [[nodiscard]] Result<std::vector<GithubUserRepository>> list_my_repositories() const;
    [[nodiscard]] Result<GithubRepositoryDetails> get_repository(std::string_view owner,
                                                                 std::string_view repo) const;
    // A 404 is no README, not an error. A blank ref sends none.
    [[nodiscard]] Result<std::optional<GithubRepositoryReadme>>
    get_repository_readme(std::string_view owner, std::string_view repo,
                          const std::optional<std::string>& ref) const;
    [[nodiscard]] Result<std::vector<GithubRepositoryBranch>>
    list_repository_branches(std::string_view owner, std::string_view repo) const;
    // Always the recursive tree.
    [[nodiscard]] Result<GithubRepositoryTree>
    get_repository_tree(std::string_view owner, std::string_view repo, std::string_view sha) const;
    [[nodiscard]] Result<GithubStarResult>
    star_repository(std::string_view owner, std::string_view repo, std::string_view node_id) const;
    [[nodiscard]] Result<GithubStarResult> unstar_repository(std::string_view owner,
                                                             std::string_view repo,
                                                             std::string_view node_id) const;
    [[nodiscard]] Result<GithubRepositoryIssuesResponse>
    list_repository_issues(std::string_view owner, std::string_view repo, std::string_view state,
                           const IssueListFilters& filters, std::uint64_t page) const;
    [[nodiscard]] Result<GithubIssueDetails>
    get_issue(std::string_view owner, std::string_view repo, std::uint64_t number) const;
    [[nodiscard]] Result<GithubIssueDescriptionUpdate>
    update_issue_description(std::string_view owner, std::string_view repo, std::uint64_t number,
                             std::string_view body) const;
    [[nodiscard]] Result<GithubIssueDetailsComment>
    create_issue_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                         std::string_view body) const;
    [[nodiscard]] Result<GithubIssueDetailsComment>
    update_issue_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                         std::uint64_t comment_id, std::string_view body) const;
    // Rule A.
    [[nodiscard]] Result<std::vector<GithubReactionGroup>>
    add_issue_reaction(std::string_view owner, std::string_view repo, std::uint64_t number,
                       std::string_view subject_id, GithubReactionContent content) const;
    // Rule A.
    [[nodiscard]] Result<std::vector<GithubReactionGroup>>
    remove_issue_reaction(std::string_view owner, std::string_view repo, std::uint64_t number,
                          std::string_view subject_id, GithubReactionContent content) const;
    [[nodiscard]] Result<GithubRepositoryPullRequestsResponse>
    list_repository_pull_requests(std::string_view owner, std::string_view repo,
                                  const GithubPullRequestSearchFilters& filters,
                                  std::string_view state, std::uint64_t page) const;
    // None when the branch has no pull request.
    [[nodiscard]] Result<std::optional<GithubPullRequest>>
    find_pull_request_for_branch(std::string_view owner, std::string_view repo,
                                 std::string_view branch) const;
    [[nodiscard]] Result<std::optional<std::string>> get_file_content(std::string_view org,
                                                                      std::string_view repo,
                                                                      std::string_view path,
                                                                      std::string_view ref) const;
    // The file's bytes, decoded from strict base64; none when the reply carries none.
    [[nodiscard]] Result<std::optional<std::string>> get_file_asset(std::string_view org,
                                                                    std::string_view repo,
                                                                    std::string_view path,
                                                                    std::string_view ref) const;
    [[nodiscard]] Result<GithubFileCommit> get_file_last_commit(std::string_view org,
                                                                std::string_view repo,
                                                                std::string_view path,
                                                                std::string_view ref) const;
    // Rule A.
    [[nodiscard]] Result<std::string> resolve_asset_url(std::string_view url) const;

    // ---- pull requests (rule B unless marked) ----
    [[nodiscard]] Result<GithubPullRequestDetails>
    get_pull_request(std::string_view owner, std::string_view repo, std::uint64_t number) const;
    [[nodiscard]] Result<std::vector<GithubPullRequestFile>>
    list_pull_request_files(std::string_view owner, std::string_view repo, std::uint64_t number,
                            const std::optional<std::string>& commit_sha) const;
    [[nodiscard]] Result<std::vector<GithubPullRequestCommit>>
    list_pull_request_commits(std::string_view owner, std::string_view repo,
                              std::uint64_t number) const;
    // Rule A.
    [[nodiscard]] Result<GithubPullRequestChecksSummary>
    get_pull_request_checks(std::string_view owner, std::string_view repo,
                            std::uint64_t number) const;
    [[nodiscard]] Result<GithubPullRequestConversation>
    get_pull_request_conversation(std::string_view owner, std::string_view repo,
                                  std::uint64_t number) const;
    // Rule A.
    [[nodiscard]] Result<GithubPullRequestMergeReadiness>
    get_merge_readiness(std::string_view owner, std::string_view repo, std::uint64_t number) const;
    // Rule A. Commit title and message go trimmed, and not at all when blank.
    [[nodiscard]] Result<GithubPullRequestMergeResult>
    merge_pull_request(std::string_view owner, std::string_view repo, std::uint64_t number,
                       GithubPullRequestMergeMethod method, std::string_view expected_head_sha,
                       const std::optional<std::string>& commit_title,
                       const std::optional<std::string>& commit_message) const;
    [[nodiscard]] Result<GithubPullRequestDescriptionUpdate>
    update_pull_request_description(std::string_view owner, std::string_view repo,
                                    std::uint64_t number, std::string_view body) const;
    // Rule A.
    [[nodiscard]] Result<std::vector<GithubReactionGroup>>
    add_pull_request_reaction(std::string_view owner, std::string_view repo, std::uint64_t number,
                              std::string_view subject_id, GithubReactionContent content) const;
    // Rule A.
    [[nodiscard]] Result<std::vector<GithubReactionGroup>>
    remove_pull_request_reaction(std::string_view owner, std::string_view repo,
                                 std::uint64_t number, std::string_view subject_id,
                                 GithubReactionContent content) const;
    [[nodiscard]] Result<GithubPullRequestReview>
    submit_pull_request_review(std::string_view owner, std::string_view repo, std::uint64_t number,
                               GithubPullRequestReviewEvent event, std::string_view body) const;
    [[nodiscard]] Result<GithubPullRequestReviewComment>
    create_review_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                          std::string_view path, std::string_view commit_id, std::uint64_t line,
                          std::string_view side, std::optional<std::uint64_t> start_line,
                          const std::optional<std::string>& start_side,
                          std::string_view body) const;
    [[nodiscard]] Result<GithubPullRequestReviewComment>
    reply_to_review_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                            std::uint64_t comment_id, std::string_view body) const;
    [[nodiscard]] Result<GithubPullRequestReviewComment>
    update_review_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                          std::uint64_t comment_id, std::string_view body) const;
    // Rule A; a success without "pullRequest" fails with "Missing pull request in response".
    [[nodiscard]] Result<GithubPullRequest>
    create_pull_request(std::string_view owner, std::string_view repo, std::string_view head_branch,
                        std::string_view title, std::string_view base,
                        const std::optional<std::string>& body, bool draft) const;
    [[nodiscard]] Result<std::vector<GithubPullRequest>>
    search_pull_requests(const GithubPullRequestSearchFilters& filters) const;
    [[nodiscard]] Result<GithubPullRequestFilterOptions>
    get_pull_request_filter_options(std::span<const std::string> repos) const;

  private:
    struct Shared;
    std::string base_url_;
    std::shared_ptr<Shared> shared_;
};

// The ApiError of a non-2xx reply: the body's "error" text, or "unexpected status: " and
// the status display when the body is not such an object (or was cut short).
Error error_from_response(const HttpResponse& response);

} // namespace nubex::api
