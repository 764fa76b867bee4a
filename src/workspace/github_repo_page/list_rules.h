#pragma once

// The rules of the repository page's issue and pull-request lists, as plain functions over the
// records: which state list a row belongs to, the search that narrows the loaded rows, the
// author texts and the state icons of issue rows. No Qt here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issues.h"
#include "api/records/pull_requests.h"

namespace nubex::workspace::github_repo_page {

// The state lists of the two tabs, in tab order.
enum class IssueStateTab : std::uint8_t { Open = 0, Closed = 1, NotPlanned = 2 };
enum class PrListTab : std::uint8_t { Open = 0, Merged = 1, Closed = 2 };

inline constexpr std::size_t ISSUE_STATE_COUNT = 3;
inline constexpr std::size_t PR_STATE_COUNT = 3;

// A tab bar's index as a state: 1 and 2 are the second and third tab, anything else the first.
IssueStateTab issue_state_tab_of(std::uint64_t index);
PrListTab pr_list_tab_of(std::uint64_t index);

// The paging of one state: the 1-based page the next load asks for and the page count the
// last load of that state reported (0 until one did).
struct ListPagination {
    std::uint64_t page = 1;
    std::uint64_t total_pages = 0;
    bool operator==(const ListPagination&) const = default;
};

// Rows are shared and never changed in place: the loaded rows and the matched rows of a list
// hold the same records.
using IssueRow = std::shared_ptr<const api::GithubIssue>;
using PullRequestRow = std::shared_ptr<const api::GithubPullRequest>;

// The list a loaded issue goes to: "open" (exactly) is Open; a closed issue that was not
// planned or is a duplicate is Not Planned; everything else is Closed.
IssueStateTab issue_state_list(const api::GithubIssue& issue);
// Merged when it has a merge time, else Closed when closed, else Open: the row decides, not the
// request that returned it.
PrListTab pull_request_state_list(const api::GithubPullRequest& pull_request);

// The author text of an issue or comment: the user's name when it is not blank (shown as
// stored), else the login when not blank, else "unknown".
std::string issue_user_display_name(const std::optional<api::GithubIssueUser>& user);

// What a row's texts are searched in, lower-cased once when rows arrive: the fields in the
// order they are tried, each ended by a NUL byte so that a query never matches across two
// fields. Issues: title, label names, login, name. Pull requests: title, author display name,
// label names. The number is searched apart (`github_shared::number_matches_query`).
std::string issue_search_text(const api::GithubIssue& issue);
std::string pull_request_search_text(const api::GithubPullRequest& pull_request);

// `lower_query` is the trimmed query after Unicode lower-casing; an empty one matches all. The
// row matches when a text holds the query or its number matches it.
bool search_text_matches(std::string_view search_text, std::uint64_t number,
                         std::string_view lower_query);
bool issue_matches_query(const api::GithubIssue& issue, std::string_view query);
bool pull_request_matches_query(const api::GithubPullRequest& pull_request,
                                std::string_view query);

// The branch pickers' rule: the trimmed, lower-cased typed text occurs in the lower-cased title;
// a blank text matches every title.
bool searchable_item_matches(std::string_view title, std::string_view typed);

// The state icon of an issue row and its colour role.
enum class IssueIconKind : std::uint8_t { Open, NotPlanned, Closed };
// Open for "open" in any ASCII case or a reopened issue; Not Planned for not planned and
// duplicates; Closed for the rest.
IssueIconKind issue_icon_kind(const api::GithubIssue& issue);

} // namespace nubex::workspace::github_repo_page
