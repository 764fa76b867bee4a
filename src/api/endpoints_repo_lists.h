#pragma once

#include "api/client.h"
#include "api/endpoints_requests.h"
#include "api/records/issues.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"

#include <cstdint>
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

} // namespace nubex::api
