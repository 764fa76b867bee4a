#include "api/endpoints_requests.h"

#include "api/json_writer.h"
#include "api/records/crash_report.h"
#include "api/records/search_filters.h"

namespace nubex::api {

namespace {

PathBuilder repo_path(std::string_view owner, std::string_view repo) {
    PathBuilder path("/github/repos");
    path.segment(owner).segment(repo);
    return path;
}

PathBuilder pr_path(std::uint64_t number) {
    PathBuilder path("/github/pr");
    path.number(number);
    return path;
}

// A "/github/pr/{number}..." request with the org and repo pairs every such endpoint sends
// before anything else.
ApiRequest pr_request(const ApiClient& client, Method method, std::string_view owner,
                      std::string_view repo, std::uint64_t number, std::string_view rest = {}) {
    PathBuilder path = pr_path(number);
    path.fixed(rest);
    return ApiClient::with_org_repo_query(client.request(method, path), owner, repo);
}

ApiRequest with_json(ApiRequest request, JsonWriter& w) {
    request.set_json_body(w.take());
    return request;
}

std::string_view sort_query_value(PullRequestSortOrder sort) {
    return json_variant_text(sort);
}

} // namespace

namespace endpoint_request {

ApiRequest exchange_auth_code(const ApiClient& client, std::string_view code) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "code", code);
    w.end_object();
    return with_json(client.request_without_token(Method::Post, "/auth/exchange"), w);
}

ApiRequest get_current_user(const ApiClient& client) {
    return client.request(Method::Get, "/users/me");
}

ApiRequest sign_out(const ApiClient& client) {
    ApiRequest request = client.request(Method::Post, "/api/auth/sign-out");
    request.set_json_body("{}");
    return request;
}

ApiRequest submit_feedback(const ApiClient& client, std::string_view type, std::string_view title,
                           std::string_view description) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "type", type);
    json_write_field_str(w, "title", title);
    json_write_field_str(w, "description", description);
    w.end_object();
    return with_json(client.request(Method::Post, "/feedback"), w);
}

ApiRequest send_crash_report(const ApiClient& client, const StartupCrashReport& report) {
    JsonWriter w;
    report.write_json(w);
    return with_json(client.request(Method::Post, "/crash-reports"), w);
}

ApiRequest check_for_update(const ApiClient& client, std::string_view current_version,
                            std::string_view platform, std::string_view arch) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "currentVersion", current_version);
    json_write_field_str(w, "platform", platform);
    json_write_field_str(w, "arch", arch);
    w.end_object();
    return with_json(client.request_without_token(Method::Post, "/desktop/update/check"), w);
}

ApiRequest list_notifications(const ApiClient& client) {
    return client.request(Method::Get, "/github/notifications");
}

ApiRequest mark_notification_read(const ApiClient& client, std::string_view id) {
    return client.request(Method::Patch,
                          PathBuilder("/github/notifications").segment(id).fixed("/read"));
}

ApiRequest mark_notification_done(const ApiClient& client, std::string_view id) {
    return client.request(Method::Delete,
                          PathBuilder("/github/notifications").segment(id).fixed("/done"));
}

ApiRequest list_my_repositories(const ApiClient& client) {
    return client.request(Method::Get, "/github/repos/me");
}

ApiRequest get_repository(const ApiClient& client, std::string_view owner, std::string_view repo) {
    return client.request(Method::Get, repo_path(owner, repo));
}

ApiRequest get_repository_readme(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, const std::optional<std::string>& ref) {
    ApiRequest request = client.request(Method::Get, repo_path(owner, repo).fixed("/readme"));
    if (ref) {
        const std::string_view trimmed = trim_white_space(*ref);
        if (!trimmed.empty())
            return ApiClient::with_single_query(std::move(request), "ref", trimmed);
    }
    return request;
}

ApiRequest list_repository_branches(const ApiClient& client, std::string_view owner,
                                    std::string_view repo) {
    return client.request(Method::Get, repo_path(owner, repo).fixed("/branches"));
}

ApiRequest get_repository_tree(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view sha) {
    return ApiClient::with_single_query(
        client.request(Method::Get, repo_path(owner, repo).fixed("/trees").segment(sha)),
        "recursive", "1");
}

ApiRequest star_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                           std::string_view node_id) {
    return ApiClient::with_single_query(
        client.request(Method::Put, repo_path(owner, repo).fixed("/star")), "node_id", node_id);
}

ApiRequest unstar_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::string_view node_id) {
    return ApiClient::with_single_query(
        client.request(Method::Delete, repo_path(owner, repo).fixed("/star")), "node_id", node_id);
}

ApiRequest list_repository_issues(const ApiClient& client, std::string_view owner,
                                  std::string_view repo, std::string_view state,
                                  const IssueListFilters& filters, std::uint64_t page) {
    const auto pairs = issue_list_query(filters, state, page);
    return ApiClient::with_query_list(
        client.request(Method::Get, repo_path(owner, repo).fixed("/issues")), pairs);
}

ApiRequest get_issue(const ApiClient& client, std::string_view owner, std::string_view repo,
                     std::uint64_t number) {
    return client.request(Method::Get, repo_path(owner, repo).fixed("/issues").number(number));
}

ApiRequest update_issue_description(const ApiClient& client, std::string_view owner,
                                    std::string_view repo, std::uint64_t number,
                                    std::string_view body) {
    return ApiClient::with_comment_body(
        client.request(Method::Patch, repo_path(owner, repo).fixed("/issues").number(number)),
        body);
}

ApiRequest create_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::string_view body) {
    return ApiClient::with_comment_body(
        client.request(Method::Post,
                       repo_path(owner, repo).fixed("/issues").number(number).fixed("/comments")),
        body);
}

ApiRequest update_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id, std::string_view body) {
    return ApiClient::with_comment_body(client.request(Method::Patch, repo_path(owner, repo)
                                                                          .fixed("/issues")
                                                                          .number(number)
                                                                          .fixed("/comments")
                                                                          .number(comment_id)),
                                        body);
}

ApiRequest delete_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id) {
    return client.request(Method::Delete, repo_path(owner, repo)
                                              .fixed("/issues")
                                              .number(number)
                                              .fixed("/comments")
                                              .number(comment_id));
}

ApiRequest add_issue_reaction(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              std::string_view subject_id, GithubReactionContent content) {
    return ApiClient::with_reaction_body(
        client.request(Method::Post,
                       repo_path(owner, repo).fixed("/issues").number(number).fixed("/reactions")),
        subject_id, content);
}

ApiRequest remove_issue_reaction(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view subject_id, GithubReactionContent content) {
    return ApiClient::with_reaction_body(
        client.request(Method::Delete,
                       repo_path(owner, repo).fixed("/issues").number(number).fixed("/reactions")),
        subject_id, content);
}

ApiRequest find_pull_request_for_branch(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::string_view branch) {
    return ApiClient::with_single_query(
        client.request(Method::Get, repo_path(owner, repo).fixed("/pr/branch")), "branch", branch);
}

ApiRequest get_file_content(const ApiClient& client, std::string_view org, std::string_view repo,
                            std::string_view path, std::string_view ref) {
    return ApiClient::with_file_query(client.request(Method::Get, "/github/file"), org, repo, path,
                                      ref);
}

ApiRequest get_file_asset(const ApiClient& client, std::string_view org, std::string_view repo,
                          std::string_view path, std::string_view ref) {
    return ApiClient::with_file_query(client.request(Method::Get, "/github/file/asset"), org, repo,
                                      path, ref);
}

ApiRequest get_file_last_commit(const ApiClient& client, std::string_view org,
                                std::string_view repo, std::string_view path,
                                std::string_view ref) {
    return ApiClient::with_file_query(client.request(Method::Get, "/github/file/commit"), org, repo,
                                      path, ref);
}

ApiRequest resolve_asset_url(const ApiClient& client, std::string_view url) {
    return ApiClient::with_single_query(client.request(Method::Get, "/github/asset/resolve"), "url",
                                        url);
}

ApiRequest get_pull_request(const ApiClient& client, std::string_view owner, std::string_view repo,
                            std::uint64_t number) {
    return pr_request(client, Method::Get, owner, repo, number);
}

ApiRequest list_pull_request_files(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   const std::optional<std::string>& commit_sha) {
    ApiRequest request = pr_request(client, Method::Get, owner, repo, number, "/files");
    if (commit_sha)
        return ApiClient::with_single_query(std::move(request), "commitSha", *commit_sha);
    return request;
}

ApiRequest list_pull_request_commits(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number) {
    return pr_request(client, Method::Get, owner, repo, number, "/commits");
}

ApiRequest get_pull_request_checks(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number) {
    return pr_request(client, Method::Get, owner, repo, number, "/checks");
}

ApiRequest get_pull_request_conversation(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number) {
    return pr_request(client, Method::Get, owner, repo, number, "/conversation");
}

ApiRequest get_merge_readiness(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::uint64_t number) {
    return pr_request(client, Method::Get, owner, repo, number, "/merge-readiness");
}

ApiRequest merge_pull_request(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              GithubPullRequestMergeMethod method,
                              std::string_view expected_head_sha,
                              const std::optional<std::string>& commit_title,
                              const std::optional<std::string>& commit_message) {
    JsonWriter w;
    w.begin_object();
    json_write_field_merge_method(w, "method", method);
    json_write_field_str(w, "expectedHeadSha", expected_head_sha);
    // Commit texts go trimmed, and not at all when blank.
    if (commit_title) {
        if (const auto t = trim_white_space(*commit_title); !t.empty())
            json_write_field_str(w, "commitTitle", t);
    }
    if (commit_message) {
        if (const auto t = trim_white_space(*commit_message); !t.empty())
            json_write_field_str(w, "commitMessage", t);
    }
    w.end_object();
    return with_json(pr_request(client, Method::Put, owner, repo, number, "/merge"), w);
}

ApiRequest update_pull_request_branch(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number) {
    return pr_request(client, Method::Put, owner, repo, number, "/update-branch");
}

ApiRequest convert_pull_request_to_draft(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view pull_request_id) {
    return ApiClient::with_pull_request_id_body(
        pr_request(client, Method::Post, owner, repo, number, "/convert-to-draft"),
        pull_request_id);
}

ApiRequest mark_ready_for_review(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view pull_request_id) {
    return ApiClient::with_pull_request_id_body(
        pr_request(client, Method::Post, owner, repo, number, "/ready-for-review"),
        pull_request_id);
}

ApiRequest update_pull_request_description(const ApiClient& client, std::string_view owner,
                                           std::string_view repo, std::uint64_t number,
                                           std::string_view body) {
    return ApiClient::with_comment_body(pr_request(client, Method::Patch, owner, repo, number),
                                        body);
}

ApiRequest add_pull_request_labels(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::string_view label) {
    const std::string_view labels[] = {label};
    return ApiClient::with_labels_body(
        pr_request(client, Method::Post, owner, repo, number, "/labels"), labels);
}

ApiRequest remove_pull_request_labels(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view label) {
    const std::string_view labels[] = {label};
    return ApiClient::with_labels_body(
        pr_request(client, Method::Delete, owner, repo, number, "/labels"), labels);
}

ApiRequest add_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login) {
    const std::string_view users[] = {login};
    return ApiClient::with_users_body(
        pr_request(client, Method::Post, owner, repo, number, "/assignees"), users);
}

ApiRequest remove_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view login) {
    const std::string_view users[] = {login};
    return ApiClient::with_users_body(
        pr_request(client, Method::Delete, owner, repo, number, "/assignees"), users);
}

ApiRequest request_reviewers(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::uint64_t number, std::string_view login) {
    const std::string_view users[] = {login};
    return ApiClient::with_users_body(
        pr_request(client, Method::Post, owner, repo, number, "/requested-reviewers"), users);
}

ApiRequest remove_requested_reviewers(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login) {
    const std::string_view users[] = {login};
    return ApiClient::with_users_body(
        pr_request(client, Method::Delete, owner, repo, number, "/requested-reviewers"), users);
}

ApiRequest add_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number,
                                     std::string_view subject_id, GithubReactionContent content) {
    return ApiClient::with_reaction_body(
        pr_request(client, Method::Post, owner, repo, number, "/reactions"), subject_id, content);
}

ApiRequest remove_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::uint64_t number,
                                        std::string_view subject_id,
                                        GithubReactionContent content) {
    return ApiClient::with_reaction_body(
        pr_request(client, Method::Delete, owner, repo, number, "/reactions"), subject_id, content);
}

ApiRequest submit_pull_request_review(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      GithubPullRequestReviewEvent event, std::string_view body) {
    JsonWriter w;
    w.begin_object();
    json_write_field_review_event(w, "event", event);
    // An approval may come without words; a comment or change request always sends its text.
    const std::string_view trimmed = trim_white_space(body);
    if (!(event == GithubPullRequestReviewEvent::Approve && trimmed.empty())) {
        json_write_field_str(w, "body", trimmed);
    }
    w.end_object();
    return with_json(pr_request(client, Method::Post, owner, repo, number, "/reviews"), w);
}

ApiRequest create_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number, std::string_view path,
                                 std::string_view commit_id, std::uint64_t line,
                                 std::string_view side, std::optional<std::uint64_t> start_line,
                                 const std::optional<std::string>& start_side,
                                 std::string_view body) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "body", body);
    json_write_field_str(w, "path", path);
    json_write_field_str(w, "commitId", commit_id);
    json_write_field_integer(w, "line", line);
    json_write_field_str(w, "side", side);
    if (start_line) write_start_line_field(w, start_line);
    if (start_side) json_write_field_optional_str(w, "startSide", start_side);
    w.end_object();
    return with_json(pr_request(client, Method::Post, owner, repo, number, "/comments"), w);
}

ApiRequest reply_to_review_comment(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::uint64_t comment_id, std::string_view body) {
    PathBuilder path = pr_path(number);
    path.fixed("/comments").number(comment_id).fixed("/replies");
    return ApiClient::with_comment_body(
        ApiClient::with_org_repo_query(client.request(Method::Post, path), owner, repo), body);
}

ApiRequest update_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id, std::string_view body) {
    PathBuilder path = pr_path(number);
    path.fixed("/comments").number(comment_id);
    return ApiClient::with_comment_body(
        ApiClient::with_org_repo_query(client.request(Method::Patch, path), owner, repo), body);
}

ApiRequest delete_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id) {
    PathBuilder path = pr_path(number);
    path.fixed("/comments").number(comment_id);
    return ApiClient::with_org_repo_query(client.request(Method::Delete, path), owner, repo);
}

ApiRequest create_pull_request(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view head_branch,
                               std::string_view title, std::string_view base,
                               const std::optional<std::string>& body, bool draft) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "title", trim_white_space(title));
    json_write_field_str(w, "base", trim_white_space(base));
    if (body) {
        if (const auto t = trim_white_space(*body); !t.empty()) json_write_field_str(w, "body", t);
    }
    if (draft) json_write_field_optional_bool(w, "draft", true);
    w.end_object();
    return with_json(ApiClient::with_single_query(
                         client.request(Method::Post, repo_path(owner, repo).fixed("/pr")),
                         "branch", head_branch),
                     w);
}

ApiRequest list_repository_pull_requests(const ApiClient& client, std::string_view owner,
                                         std::string_view repo,
                                         const GithubPullRequestSearchFilters& filters,
                                         std::string_view state, std::uint64_t page) {
    const auto pairs = pull_request_list_query(filters, state, page);
    return ApiClient::with_query_list(
        client.request(Method::Get, repo_path(owner, repo).fixed("/pr")), pairs);
}

ApiRequest search_pull_requests(const ApiClient& client,
                                const GithubPullRequestSearchFilters& filters) {
    JsonWriter w;
    w.begin_object();
    json_write_field_search_filters(w, "filters", filters);
    w.end_object();
    return with_json(client.request(Method::Post, "/github/pr/search"), w);
}

ApiRequest get_pull_request_filter_options(const ApiClient& client,
                                           std::span<const std::string> repos) {
    JsonWriter w;
    w.begin_object();
    json_write_field_string_list(w, "repos", repos);
    w.end_object();
    return with_json(client.request(Method::Post, "/github/pr/filter-options"), w);
}

} // namespace endpoint_request

void write_start_line_field(JsonWriter& w, std::optional<std::uint64_t> start_line) {
    json_write_field_optional_integer(w, "startLine", start_line);
}

std::vector<QueryPair> issue_list_query(const IssueListFilters& filters, std::string_view state,
                                        std::uint64_t page) {
    std::vector<QueryPair> pairs;
    for (const auto& v : filters.labels)
        pairs.emplace_back("label", v);
    for (const auto& v : filters.authors)
        pairs.emplace_back("author", v);
    for (const auto& v : filters.assignees)
        pairs.emplace_back("assignee", v);
    if (filters.sort != PullRequestSortOrder::UpdatedDesc) {
        pairs.emplace_back("sort", std::string(sort_query_value(filters.sort)));
    }
    pairs.emplace_back("state", std::string(state));
    pairs.emplace_back("page", std::to_string(page));
    return pairs;
}

std::vector<QueryPair> pull_request_list_query(const GithubPullRequestSearchFilters& filters,
                                               std::string_view state, std::uint64_t page) {
    std::vector<QueryPair> pairs;
    for (const auto& v : filters.labels)
        pairs.emplace_back("label", v);
    for (const auto& v : filters.authors)
        pairs.emplace_back("author", v);
    for (const auto& v : filters.assignees)
        pairs.emplace_back("assignee", v);
    for (const auto& v : filters.requested_reviewers)
        pairs.emplace_back("requested_reviewer", v);
    if (filters.review_status != PullRequestReviewStatusFilter::Any) {
        pairs.emplace_back("review_status", std::string(json_variant_text(filters.review_status)));
    }
    if (!filters.include_drafts) pairs.emplace_back("include_drafts", "false");
    if (filters.base) {
        if (const auto base = trim_white_space(*filters.base); !base.empty())
            pairs.emplace_back("base", std::string(base));
    }
    if (filters.sort != PullRequestSortOrder::UpdatedDesc) {
        pairs.emplace_back("sort", std::string(sort_query_value(filters.sort)));
    }
    pairs.emplace_back("state", std::string(state));
    pairs.emplace_back("page", std::to_string(page));
    return pairs;
}

} // namespace nubex::api
