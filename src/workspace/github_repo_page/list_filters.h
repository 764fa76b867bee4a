#pragma once

// The filter sets of the repository page's two lists and their rules: the value kinds, adding
// and removing values, the active pull-request filters that "Clear" resets, the suggestion rows
// of a section and the options of the sort, review-state and base-branch selects. No Qt here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints_requests.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"

namespace nubex::workspace::github_repo_page {

// The value filters in display order; requested reviewers exist on the pull-request side only.
enum class FilterKind : std::uint8_t { Labels = 0, Authors = 1, Assignees = 2, RequestedReviewers = 3 };

inline constexpr std::array<FilterKind, 3> ISSUE_FILTER_KINDS = {
    FilterKind::Labels, FilterKind::Authors, FilterKind::Assignees};
inline constexpr std::array<FilterKind, 4> PR_FILTER_KINDS = {
    FilterKind::Labels, FilterKind::Authors, FilterKind::Assignees, FilterKind::RequestedReviewers};

// "Labels", "Authors", "Assignees", "Requested reviewers".
std::string_view filter_title(FilterKind kind);
// "Add label...", "Add author...", "Add assignee...", "Add reviewer...".
std::string_view filter_placeholder(FilterKind kind);

// The issue filter set is the one the issue request takes.
using IssueFilters = api::IssueListFilters;

std::vector<std::string>& filter_values(IssueFilters& filters, FilterKind kind);
const std::vector<std::string>& filter_values(const IssueFilters& filters, FilterKind kind);
std::vector<std::string>& filter_values(api::GithubPullRequestSearchFilters& filters, FilterKind kind);
const std::vector<std::string>& filter_values(const api::GithubPullRequestSearchFilters& filters,
                                              FilterKind kind);

// True when `list` holds a value equal to `value` with ASCII letters compared without case.
bool has_filter_value(const std::vector<std::string>& list, std::string_view value);
// Appends `value` as it is unless an equal value (ASCII case) is there; true when appended.
bool insert_filter_value(std::vector<std::string>& list, std::string value);

// Any issue value chosen or a sort other than "Recently updated": "Clear" has work.
bool issue_filters_active(const IssueFilters& filters);

// One active pull-request filter, as "Clear" sees it.
struct PrFilterEntry {
    enum class Kind : std::uint8_t {
        Label,
        Author,
        Assignee,
        RequestedReviewer,
        ReviewStatus,
        DraftsExcluded,
        Base,
        Sort
    };
    Kind kind = Kind::Label;
    std::string text; // the value of a token, the trimmed base; empty otherwise
    bool operator==(const PrFilterEntry&) const = default;
};

// Every token in kind order, then the review state when not "any", drafts when excluded, the
// base when set and not blank (trimmed), the sort when not the default.
std::vector<PrFilterEntry> active_pr_filters(const api::GithubPullRequestSearchFilters& filters);

// ---- suggestions ----

inline constexpr std::size_t FILTER_SUGGESTION_LIMIT = 6;

// The first `limit` label names, in option order, that hold the typed text (trimmed, Unicode
// lower case; a blank text takes every name) and are not chosen (ASCII case).
std::vector<std::string> label_filter_suggestions(
    const std::vector<api::GithubPullRequestFilterOptionLabel>& labels, std::string_view typed,
    const std::vector<std::string>& chosen, std::size_t limit = FILTER_SUGGESTION_LIMIT);
// "@me" first when not chosen and it holds the typed text, then the matching logins; six in all.
std::vector<std::string>
user_filter_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                        std::string_view typed, const std::vector<std::string>& chosen);
// A section's suggestion rows from the filter options: labels from the labels, authors from the
// authors; assignees and requested reviewers both from the assignee candidates.
std::vector<std::string> filter_suggestions(const api::GithubPullRequestFilterOptions& options,
                                            FilterKind kind, std::string_view typed,
                                            const std::vector<std::string>& chosen);

// ---- select options ----

struct SortOption {
    std::string_view title;
    api::PullRequestSortOrder value;
};
// "Recently updated", "Newest", "Oldest", "Most commented".
const std::array<SortOption, 4>& sort_options();

struct ReviewStatusOption {
    std::string_view title;
    api::PullRequestReviewStatusFilter value;
};
// "Any review state", "Review required", "Approved", "Changes requested", "No review".
const std::array<ReviewStatusOption, 5>& review_status_options();

// The base-branch select's branches after "Any base branch": the branch names and the chosen
// base (so it stays choosable when the branch is gone), sorted stably by their Unicode lower
// case as bytes, each run of names equal in ASCII case kept once (its first); the default
// branch (ASCII case ignored), when listed, first.
std::vector<std::string>
base_branch_options(const std::vector<std::string>& branch_names,
                    const std::optional<std::string>& base,
                    const std::optional<std::string>& default_branch = std::nullopt);

} // namespace nubex::workspace::github_repo_page
