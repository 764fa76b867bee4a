#pragma once

#include "api/client.h"
#include "api/endpoints_requests.h"
#include "api/records/issues.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"

#include <cstddef>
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

// One request of a load of the Pull Requests tab: the page of the tab's state `state` (0
// open, 1 merged, 2 closed). The page asks for the states one after another.
inline constexpr std::size_t REPO_PULL_REQUEST_STATES = 3;
[[nodiscard]] Result<GithubRepositoryPullRequestsResponse>
load_repo_pull_request_list(const ApiClient& client, const std::string& owner,
                            const std::string& repo, const GithubPullRequestSearchFilters& filters,
                            std::size_t state, std::uint64_t page);

// One request of a load of the Issues tab: 0 the open page, 1 the closed page (not planned
// issues come with the closed ones).
inline constexpr std::size_t REPO_ISSUE_STATES = 2;
[[nodiscard]] Result<GithubRepositoryIssuesResponse>
load_repo_issue_list(const ApiClient& client, const std::string& owner, const std::string& repo,
                     const IssueListFilters& filters, std::size_t state, std::uint64_t page);

} // namespace nubex::api
