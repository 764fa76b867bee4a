/*
 * Changes the Issues tab's filters and reloads after each change. Typed text waits in an input per
 * filter kind until it is submitted. The filters change before the reload starts, because a load
 * copies filters and pages at its start.
 */
#include "workspace/github_repo_page/repo_page_lists.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_repo_page/github_repo_page.h"

namespace nubex::workspace::github_repo_page {

namespace {

// Caps the index at 2: a kind with the value 5 would use input 2.
std::size_t slot(FilterKind kind) { return std::min<std::size_t>(static_cast<std::size_t>(kind), 2); }

} // namespace

// Open and closed issues are separate requests with their own pages, so both restart: page 4 under
// the old filters may not exist under the new ones.
void RepoPageLists::reload_issues_from_first_page() {
    issues_.pages[0].page = 1;
    issues_.pages[1].page = 1;
    load_issues();
}

const std::string& RepoPageLists::issue_filter_input(FilterKind kind) const {
    return issues_.filter_inputs[slot(kind)];
}

void RepoPageLists::set_issue_filter_input(FilterKind kind, std::string text) {
    issues_.filter_inputs[slot(kind)] = std::move(text);
    notify();
}

void RepoPageLists::submit_issue_filter_input(FilterKind kind) {
    std::string& input = issues_.filter_inputs[slot(kind)];
    const std::string value(utf8::trim_whitespace(input));
    // Blank input returns before the clear, so typed spaces stay and nothing reloads.
    if (value.empty()) return;
    insert_filter_value(filter_values(issues_.filters, kind), value);
    input.clear();
    reload_issues_from_first_page();
}

void RepoPageLists::pick_issue_suggestion(FilterKind kind, const std::string& value) {
    insert_filter_value(filter_values(issues_.filters, kind), value);
    reload_issues_from_first_page();
}

void RepoPageLists::remove_issue_filter_value(FilterKind kind, const std::string& value) {
    std::erase_if(filter_values(issues_.filters, kind), [&](const std::string& v) {
        return text_case::equal_ignoring_ascii_case(v, value);
    });
    reload_issues_from_first_page();
}

std::vector<std::string> RepoPageLists::issue_suggestions(FilterKind kind) const {
    return filter_suggestions(filter_options_, kind, issue_filter_input(kind),
                              filter_values(issues_.filters, kind));
}

void RepoPageLists::set_issue_sort(api::PullRequestSortOrder sort) {
    issues_.filters.sort = sort;
    reload_issues_from_first_page();
}

// The search text stays, so the reloaded rows are still narrowed by it.
void RepoPageLists::clear_issue_filters() {
    issues_.filters.labels.clear();
    issues_.filters.authors.clear();
    issues_.filters.assignees.clear();
    issues_.filters.sort = api::PullRequestSortOrder::UpdatedDesc;
    reload_issues_from_first_page();
}

} // namespace nubex::workspace::github_repo_page
