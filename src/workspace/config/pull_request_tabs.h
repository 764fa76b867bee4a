#pragma once

#include <string>
#include <vector>

#include "api/records/search_filters.h"
#include "workspace/config/sqlite.h"

namespace nubex::workspace {

// One saved pull-request list of the GitHub home page.
struct GithubHomePullRequestTab {
    std::string id;
    std::string name;
    api::GithubPullRequestSearchFilters filters;

    // Id and name trimmed, filter values normalised.
    GithubHomePullRequestTab normalized() const;
    bool operator==(const GithubHomePullRequestTab&) const = default;
};

// Every list value trimmed, empty values dropped, later values equal to an earlier one (ASCII
// case ignored) dropped in first-seen order; `base` trimmed, blank meaning none.
api::GithubPullRequestSearchFilters normalized(const api::GithubPullRequestSearchFilters& filters);

// "My Open PRs" (authors "@me") and "Need Review" (requested reviewers "@me").
std::vector<GithubHomePullRequestTab> default_pull_request_tabs();

namespace config {

// The saved tabs in position order; rows that do not read, or whose id or name is blank, are
// left out.
std::vector<GithubHomePullRequestTab> read_github_home_pr_tabs(Database& db);

// The saved tabs, or the two default tabs (written when nothing usable is stored, returned
// without writing when the file cannot be opened, and returned when it cannot be written).
std::vector<GithubHomePullRequestTab> load_github_home_pr_tabs();

// Replaces the saved tabs with `tabs` in display order, in one transaction: a failure part of
// the way leaves the previous tabs as they were, and is printed and returned.
[[nodiscard]] Status save_github_home_pr_tabs(Database& db,
                                              const std::vector<GithubHomePullRequestTab>& tabs);
// The same on a connection of its own (a failed open is printed and returned).
[[nodiscard]] Status save_github_home_pr_tabs(const std::vector<GithubHomePullRequestTab>& tabs);

} // namespace config
} // namespace nubex::workspace
