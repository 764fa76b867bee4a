/*
 * Keeps the pull request filters of the repository page's lists and decides when they cause a new
 * load. Text typed into a filter box is only stored and announced; submitting it, or picking a
 * suggestion, turns it into a filter value. The sort, review, base and drafts setters return early
 * when the value is unchanged; a real change goes through one reload that resets the pages, loads
 * and notifies.
 */
#include "workspace/github_repo_page/repo_page_lists.h"

#include "api/github_shared.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/config/pull_request_tabs.h"

namespace nubex::workspace::github_repo_page {

namespace {

// The enumerator is the index into filter_inputs, so its value must stay below that array's size.
std::size_t slot(FilterKind kind) { return static_cast<std::size_t>(kind); }

} // namespace

// The filters are shared by the state tabs, so all their pages go back to 1, not just the shown
// one: page 5 of the old result may not exist in the new.
void RepoPageLists::reload_pull_requests_from_first_page() {
    for (auto& p : pull_requests_.pages)
        p.page = 1;
    load_pull_requests();
    notify();
}

const std::string& RepoPageLists::pr_filter_input(FilterKind kind) const {
    return pull_requests_.filter_inputs[slot(kind)];
}

void RepoPageLists::set_pr_filter_input(FilterKind kind, std::string text) {
    pull_requests_.filter_inputs[slot(kind)] = std::move(text);
    notify();
}

void RepoPageLists::submit_pr_filter_input(FilterKind kind) {
    pick_pr_suggestion(kind, pull_requests_.filter_inputs[slot(kind)]);
}

// A blank or already chosen value returns before the clear, so the typed text stays. From
// submit_pr_filter_input, value refers to the very slot cleared here and must not be read
// afterwards.
void RepoPageLists::pick_pr_suggestion(FilterKind kind, const std::string& value) {
    const std::string trimmed(utf8::trim_whitespace(value));
    if (trimmed.empty()) return;
    auto& list = filter_values(pull_requests_.filters, kind);
    if (has_filter_value(list, trimmed)) return;
    list.push_back(trimmed);
    pull_requests_.filters = normalized(pull_requests_.filters);
    pull_requests_.filter_inputs[slot(kind)].clear();
    reload_pull_requests_from_first_page();
}

void RepoPageLists::remove_pr_filter_value(FilterKind kind, const std::string& value) {
    auto& list = filter_values(pull_requests_.filters, kind);
    const std::size_t before = list.size();
    std::erase_if(list, [&](const std::string& v) {
        return text_case::equal_ignoring_ascii_case(v, value);
    });
    if (list.size() == before) return;
    reload_pull_requests_from_first_page();
}

std::vector<std::string> RepoPageLists::pr_suggestions(FilterKind kind) const {
    return filter_suggestions(filter_options_, kind, pr_filter_input(kind),
                              filter_values(pull_requests_.filters, kind));
}

void RepoPageLists::set_pr_sort(api::PullRequestSortOrder sort) {
    if (sort == pull_requests_.filters.sort) return;
    pull_requests_.filters.sort = sort;
    reload_pull_requests_from_first_page();
}

void RepoPageLists::set_pr_review_status(api::PullRequestReviewStatusFilter status) {
    if (status == pull_requests_.filters.review_status) return;
    pull_requests_.filters.review_status = status;
    reload_pull_requests_from_first_page();
}

// A blank name counts as no base: "  " becomes nullopt, " main " becomes "main".
void RepoPageLists::set_pr_base_branch(std::optional<std::string> base) {
    std::optional<std::string> trimmed;
    if (base) {
        if (const auto t = utf8::trim_whitespace(*base); !t.empty()) trimmed = std::string(t);
    }
    if (trimmed == pull_requests_.filters.base) return;
    pull_requests_.filters.base = std::move(trimmed);
    reload_pull_requests_from_first_page();
}

void RepoPageLists::set_include_drafts(bool include) {
    if (include == pull_requests_.filters.include_drafts) return;
    pull_requests_.filters.include_drafts = include;
    reload_pull_requests_from_first_page();
}

void RepoPageLists::clear_pr_filters() {
    if (active_pr_filters(pull_requests_.filters).empty()) return;
    pull_requests_.filters = {};
    reload_pull_requests_from_first_page();
}

} // namespace nubex::workspace::github_repo_page
