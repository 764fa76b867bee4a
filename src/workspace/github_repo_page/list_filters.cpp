/*
 * Treats the issue filters and the pull-request filters alike: a kind picks the value list inside
 * either set, and checking, adding and suggesting then work on plain lists of strings. Chosen
 * values are compared without ASCII case, so the duplicate test on insert and the skipping of
 * chosen labels agree. Whether a sort counts as active is judged on both sides against the same
 * default, UpdatedDesc. Nothing is kept between calls but two constant option tables, so the
 * functions need no order among themselves.
 */
#include "workspace/github_repo_page/list_filters.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_page/tab_dialog.h"

#include <algorithm>

namespace nubex::workspace::github_repo_page {

namespace {

// Filters is deduced as const for a const set, so this one body serves all four filter_values
// overloads, and the reference it returns can be written through only where the caller's set can.
// The requested reviewers leave the switch because not both sets have that field: the test after
// it is made at compile time, and the branch not taken is dropped for that set.
template <typename Filters> auto& values_of(Filters& filters, FilterKind kind) {
    switch (kind) {
    case FilterKind::Labels: return filters.labels;
    case FilterKind::Authors: return filters.authors;
    case FilterKind::Assignees: return filters.assignees;
    case FilterKind::RequestedReviewers: break;
    }
    if constexpr (requires { filters.requested_reviewers; }) {
        return filters.requested_reviewers;
    } else {
        // The issue set has no reviewers; its assignees stand in so the call is still safe.
        return filters.assignees;
    }
}

} // namespace

std::string_view filter_title(FilterKind kind) {
    switch (kind) {
    case FilterKind::Labels: return "Labels";
    case FilterKind::Authors: return "Authors";
    case FilterKind::Assignees: return "Assignees";
    case FilterKind::RequestedReviewers: return "Requested reviewers";
    }
    // Reached only by a value outside the four enumerators, such as a number cast to FilterKind.
    return "Labels";
}

std::string_view filter_placeholder(FilterKind kind) {
    switch (kind) {
    case FilterKind::Labels: return "Add label...";
    case FilterKind::Authors: return "Add author...";
    case FilterKind::Assignees: return "Add assignee...";
    case FilterKind::RequestedReviewers: return "Add reviewer...";
    }
    return "Add label...";
}

std::vector<std::string>& filter_values(IssueFilters& filters, FilterKind kind) {
    return values_of(filters, kind);
}
const std::vector<std::string>& filter_values(const IssueFilters& filters, FilterKind kind) {
    return values_of(filters, kind);
}
std::vector<std::string>& filter_values(api::GithubPullRequestSearchFilters& filters,
                                        FilterKind kind) {
    return values_of(filters, kind);
}
const std::vector<std::string>& filter_values(const api::GithubPullRequestSearchFilters& filters,
                                              FilterKind kind) {
    return values_of(filters, kind);
}

bool has_filter_value(const std::vector<std::string>& list, std::string_view value) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        return text_case::equal_ignoring_ascii_case(entry, value);
    });
}

bool insert_filter_value(std::vector<std::string>& list, std::string value) {
    // With "Bug" in the list, "bug" is refused and the first spelling stays.
    if (has_filter_value(list, value)) return false;
    list.push_back(std::move(value));
    return true;
}

bool issue_filters_active(const IssueFilters& filters) {
    return !filters.labels.empty() || !filters.authors.empty() || !filters.assignees.empty() ||
           filters.sort != api::PullRequestSortOrder::UpdatedDesc;
}

// Labels {"bug"}, drafts excluded and the base " main ", with any review state and the default
// sort, give three entries: Label "bug", DraftsExcluded, Base "main". Entries of the on/off kinds
// carry no text, so their kind alone tells what to reset.
std::vector<PrFilterEntry> active_pr_filters(const api::GithubPullRequestSearchFilters& filters) {
    using K = PrFilterEntry::Kind;
    std::vector<PrFilterEntry> out;
    for (const auto& v : filters.labels) out.push_back({K::Label, v});
    for (const auto& v : filters.authors) out.push_back({K::Author, v});
    for (const auto& v : filters.assignees) out.push_back({K::Assignee, v});
    for (const auto& v : filters.requested_reviewers) out.push_back({K::RequestedReviewer, v});
    if (filters.review_status != api::PullRequestReviewStatusFilter::Any)
        out.push_back({K::ReviewStatus, {}});
    if (!filters.include_drafts) out.push_back({K::DraftsExcluded, {}});
    if (filters.base) {
        // A base of blanks only counts as not set.
        if (const auto base = utf8::trim_whitespace(*filters.base); !base.empty())
            out.push_back({K::Base, std::string(base)});
    }
    if (filters.sort != api::PullRequestSortOrder::UpdatedDesc) out.push_back({K::Sort, {}});
    return out;
}

std::vector<std::string> label_filter_suggestions(
    const std::vector<api::GithubPullRequestFilterOptionLabel>& labels, std::string_view typed,
    const std::vector<std::string>& chosen, std::size_t limit) {
    const std::string query = text_case::to_lower(utf8::trim_whitespace(typed));
    std::vector<std::string> out;
    for (const auto& label : labels) {
        // Tested before a name is added, so a limit of 0 gives no rows. Names skipped because they
        // are chosen do not use up the limit.
        if (out.size() >= limit) break;
        if (has_filter_value(chosen, label.name)) continue;
        if (query.empty() || text_case::lower_contains(label.name, query)) out.push_back(label.name);
    }
    return out;
}

std::vector<std::string>
user_filter_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                        std::string_view typed, const std::vector<std::string>& chosen) {
    std::vector<std::string> out;
    // Which users match, and in what order, is decided by the github_page rule; only the logins
    // are kept here.
    for (auto& s : github_page::user_filter_suggestions(users, typed, chosen))
        out.push_back(std::move(s.login));
    return out;
}

std::vector<std::string> filter_suggestions(const api::GithubPullRequestFilterOptions& options,
                                            FilterKind kind, std::string_view typed,
                                            const std::vector<std::string>& chosen) {
    switch (kind) {
    case FilterKind::Labels:
        return label_filter_suggestions(options.labels, typed, chosen);
    case FilterKind::Authors:
        return user_filter_suggestions(options.authors, typed, chosen);
    case FilterKind::Assignees:
    case FilterKind::RequestedReviewers:
        break;
    }
    // Also serves a kind outside the enumerators, which therefore gets the assignee candidates.
    return user_filter_suggestions(options.assignees, typed, chosen);
}

const std::array<SortOption, 4>& sort_options() {
    using S = api::PullRequestSortOrder;
    // Static, so the reference handed out stays valid after the call.
    static const std::array<SortOption, 4> options = {{{"Recently updated", S::UpdatedDesc},
                                                       {"Newest", S::CreatedDesc},
                                                       {"Oldest", S::CreatedAsc},
                                                       {"Most commented", S::CommentsDesc}}};
    return options;
}

const std::array<ReviewStatusOption, 5>& review_status_options() {
    using R = api::PullRequestReviewStatusFilter;
    static const std::array<ReviewStatusOption, 5> options = {{{"Any review state", R::Any},
                                                               {"Review required", R::Required},
                                                               {"Approved", R::Approved},
                                                               {"Changes requested", R::ChangesRequested},
                                                               {"No review", R::None}}};
    return options;
}

// Branches {"main", "Dev", "dev"}, base "gone" and default "main" sort to Dev, dev, gone, main;
// dropping the repeat leaves Dev, gone, main, and moving the default gives main, Dev, gone.
std::vector<std::string> base_branch_options(const std::vector<std::string>& branch_names,
                                             const std::optional<std::string>& base,
                                             const std::optional<std::string>& default_branch) {
    struct Keyed {
        std::string lower;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(branch_names.size() + 1);
    for (const auto& name : branch_names) keyed.push_back({text_case::to_lower(name), name});
    // Added last on purpose: the sort is stable, so a listed branch stays ahead of a base that
    // differs only in case, and the listed spelling is the one kept.
    if (base) keyed.push_back({text_case::to_lower(*base), *base});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.lower < b.lower; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) {
        // Looking at the last kept name is enough because the sort has put names with equal keys
        // side by side. Names that differ only in the case of a non-ASCII letter share a key too,
        // but both stay.
        if (!out.empty() && text_case::equal_ignoring_ascii_case(out.back(), k.name)) continue;
        out.push_back(std::move(k.name));
    }
    // The default branch, the usual base, comes first.
    if (default_branch) {
        const std::string_view wanted = utf8::trim_whitespace(*default_branch);
        const auto at = std::find_if(out.begin(), out.end(), [wanted](const std::string& name) {
            return text_case::equal_ignoring_ascii_case(name, wanted);
        });
        // Moves the one name to the front and shifts those before it back by one, so the others
        // keep their sorted order. A default branch that is not listed is not added.
        if (at != out.end()) std::rotate(out.begin(), at, at + 1);
    }
    return out;
}

} // namespace nubex::workspace::github_repo_page
