#pragma once

#include "api/client.h"
#include "api/endpoints_requests.h"
#include "api/records/issues.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The repository page's list fetches, one per state. Each is the body of one pool task: it
// calls the list endpoint with its own fixed state and hands back exactly what the endpoint
// returned. The page awaits them one after another (open, merged, closed; open, closed).
namespace nubex::api {

[[nodiscard]] Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_open(const ApiClient& client, const std::string& owner,
                             const std::string& repo, const GithubPullRequestSearchFilters& filters,
                             std::uint64_t page);
[[nodiscard]] Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_merged(const ApiClient& client, const std::string& owner,
                               const std::string& repo,
                               const GithubPullRequestSearchFilters& filters, std::uint64_t page);
[[nodiscard]] Result<GithubRepositoryPullRequestsResponse>
repo_pull_requests_task_closed(const ApiClient& client, const std::string& owner,
                               const std::string& repo,
                               const GithubPullRequestSearchFilters& filters, std::uint64_t page);

[[nodiscard]] Result<GithubRepositoryIssuesResponse>
repo_issues_task_open(const ApiClient& client, const std::string& owner, const std::string& repo,
                      const IssueListFilters& filters, std::uint64_t page);
[[nodiscard]] Result<GithubRepositoryIssuesResponse>
repo_issues_task_closed(const ApiClient& client, const std::string& owner, const std::string& repo,
                        const IssueListFilters& filters, std::uint64_t page);

// One load of the Pull Requests tab: a page of each state, open, merged and closed, one request
// after another whatever the one before returned. Once `is_cancelled` says so, the requests not
// yet sent fail with "cancelled" instead.
struct RepoPullRequestListsResult {
    Result<GithubRepositoryPullRequestsResponse> open;
    Result<GithubRepositoryPullRequestsResponse> merged;
    Result<GithubRepositoryPullRequestsResponse> closed;
};
[[nodiscard]] RepoPullRequestListsResult
load_repo_pull_request_lists(const ApiClient& client, const std::string& owner,
                             const std::string& repo, const GithubPullRequestSearchFilters& filters,
                             const std::array<std::uint64_t, 3>& pages,
                             const std::function<bool()>& is_cancelled = {});

// One load of the Issues tab: the open page, then the closed page (not planned issues come
// with the closed ones), as above.
struct RepoIssueListsResult {
    Result<GithubRepositoryIssuesResponse> open;
    Result<GithubRepositoryIssuesResponse> closed;
};
[[nodiscard]] RepoIssueListsResult
load_repo_issue_lists(const ApiClient& client, const std::string& owner, const std::string& repo,
                      const IssueListFilters& filters, const std::array<std::uint64_t, 2>& pages,
                      const std::function<bool()>& is_cancelled = {});

} // namespace nubex::api
