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

} // namespace nubex::api
