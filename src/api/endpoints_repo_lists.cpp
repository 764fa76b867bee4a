#include "api/endpoints_repo_lists.h"

namespace nubex::api {

Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_open(const ApiClient& client, const std::string& owner,
                             const std::string& repo, const GithubPullRequestSearchFilters& filters,
                             std::uint64_t page) {
    return client.list_repository_pull_requests(owner, repo, filters, "open", page);
}

Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_merged(const ApiClient& client, const std::string& owner,
                               const std::string& repo,
                               const GithubPullRequestSearchFilters& filters, std::uint64_t page) {
    return client.list_repository_pull_requests(owner, repo, filters, "merged", page);
}

Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_closed(const ApiClient& client, const std::string& owner,
                               const std::string& repo,
                               const GithubPullRequestSearchFilters& filters, std::uint64_t page) {
    return client.list_repository_pull_requests(owner, repo, filters, "closed", page);
}

Result<GithubRepositoryIssuesResponse>
repo_issues_task_open(const ApiClient& client, const std::string& owner, const std::string& repo,
                      const IssueListFilters& filters, std::uint64_t page) {
    return client.list_repository_issues(owner, repo, "open", filters, page);
}

Result<GithubRepositoryIssuesResponse>
repo_issues_task_closed(const ApiClient& client, const std::string& owner, const std::string& repo,
                        const IssueListFilters& filters, std::uint64_t page) {
    return client.list_repository_issues(owner, repo, "closed", filters, page);
}

namespace {

template <typename T, typename F>
Result<T> unless_cancelled(const std::function<bool()>& is_cancelled, F&& request) {
    if (is_cancelled && is_cancelled()) return fail("cancelled");
    return std::forward<F>(request)();
}

} // namespace

RepoPullRequestListsResult
load_repo_pull_request_lists(const ApiClient& client, const std::string& owner,
                             const std::string& repo, const GithubPullRequestSearchFilters& filters,
                             const std::array<std::uint64_t, 3>& pages,
                             const std::function<bool()>& is_cancelled) {
    using Reply = GithubRepositoryPullRequestsResponse;
    RepoPullRequestListsResult out;
    out.open = unless_cancelled<Reply>(is_cancelled, [&] {
        return repo_pull_requests_task_open(client, owner, repo, filters, pages[0]);
    });
    out.merged = unless_cancelled<Reply>(is_cancelled, [&] {
        return repo_pull_requests_task_merged(client, owner, repo, filters, pages[1]);
    });
    out.closed = unless_cancelled<Reply>(is_cancelled, [&] {
        return repo_pull_requests_task_closed(client, owner, repo, filters, pages[2]);
    });
    return out;
}

RepoIssueListsResult load_repo_issue_lists(const ApiClient& client, const std::string& owner,
                                           const std::string& repo, const IssueListFilters& filters,
                                           const std::array<std::uint64_t, 2>& pages,
                                           const std::function<bool()>& is_cancelled) {
    using Reply = GithubRepositoryIssuesResponse;
    RepoIssueListsResult out;
    out.open = unless_cancelled<Reply>(is_cancelled, [&] {
        return repo_issues_task_open(client, owner, repo, filters, pages[0]);
    });
    out.closed = unless_cancelled<Reply>(is_cancelled, [&] {
        return repo_issues_task_closed(client, owner, repo, filters, pages[1]);
    });
    return out;
}

} // namespace nubex::api
