/*
 * Loads the lists of a repository's pull requests and issues, one state and one page per call. The
 * two load functions turn a numeric tab state into one of the task functions, which add the
 * matching state text and call the client. Nothing is stored or merged here, and an error from the
 * client reaches the caller unchanged.
 */
#include "api/endpoints_repo_lists.h"

namespace nubex::api {

Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_open(const ApiClient& client, const std::string& owner,
                             const std::string& repo, const GithubPullRequestSearchFilters& filters,
                             std::uint64_t page) {
    // The state text comes after the filters here, while the issue calls below take it before
    // them.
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
    // Only the state text separates this from the closed variant; filters and page go through
    // untouched.
    return client.list_repository_issues(owner, repo, "open", filters, page);
}

Result<GithubRepositoryIssuesResponse>
repo_issues_task_closed(const ApiClient& client, const std::string& owner, const std::string& repo,
                        const IssueListFilters& filters, std::uint64_t page) {
    return client.list_repository_issues(owner, repo, "closed", filters, page);
}

Result<GithubRepositoryPullRequestsResponse>
load_repo_pull_request_list(const ApiClient& client, const std::string& owner,
                            const std::string& repo, const GithubPullRequestSearchFilters& filters,
                            std::size_t state, std::uint64_t page) {
    // The numbers must match the order of states the page counts through, up to
    // REPO_PULL_REQUEST_STATES. State 2 has no case of its own: it falls to default, as would 3 or
    // more, so a new state needs a case before that line.
    switch (state) {
    case 0: return repo_pull_requests_task_open(client, owner, repo, filters, page);
    case 1: return repo_pull_requests_task_merged(client, owner, repo, filters, page);
    default: return repo_pull_requests_task_closed(client, owner, repo, filters, page);
    }
}

Result<GithubRepositoryIssuesResponse>
load_repo_issue_list(const ApiClient& client, const std::string& owner, const std::string& repo,
                     const IssueListFilters& filters, std::size_t state, std::uint64_t page) {
    // Any state other than 0 loads the closed list, so 1 and 5 give the same request.
    if (state == 0) return repo_issues_task_open(client, owner, repo, filters, page);
    return repo_issues_task_closed(client, owner, repo, filters, page);
}

} // namespace nubex::api
