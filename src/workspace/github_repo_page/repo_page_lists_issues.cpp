#include "workspace/github_repo_page/repo_page_lists.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_repo_page/github_repo_page.h"

namespace nubex::workspace::github_repo_page {

namespace {

std::size_t slot(FilterKind kind) { return std::min<std::size_t>(static_cast<std::size_t>(kind), 2); }

} // namespace

void RepoPageLists::load_issues() {
    if (!has_repository()) return;
    issues_failure_.reset();
    issue_request_failed_ = {};
    const std::uint64_t generation = ++issues_generation_;
    issues_task_.replace(
        fw::spawn_blocking([api = page_.api(), owner = owner_, repo = repo_, filters = issue_filters_,
                            pages = std::array<std::uint64_t, 2>{issue_pages_[0].page,
                                                                 issue_pages_[1].page}](
                               const fw::CancelToken& token) {
            return api::load_repo_issue_lists(api, owner, repo, filters, pages,
                                              [&token] { return token.is_cancelled(); });
        }).then(this, [this, owner = owner_, repo = repo_, generation](IssuesOutcome outcome) {
            apply_issues_result(owner, repo, generation, std::move(outcome));
        }),
        [this] { set_issue_lists_loading(false); });
    // After the replacement: the hook of the load it replaced clears the marks.
    set_issue_lists_loading(true);
}

void RepoPageLists::apply_issues_result(const std::string& owner, const std::string& repo,
                                    std::uint64_t generation, IssuesOutcome outcome) {
    if (!is_same_repository(owner, repo) || generation != issues_generation_) return;
    issues_task_.cancel();
    std::vector<IssueRow> rows;
    auto take = [&](Result<api::GithubRepositoryIssuesResponse>& reply, std::size_t entry) {
        if (!reply) {
            // The open request's failure wins over the closed one's.
            if (entry == 0 || !issues_failure_) issues_failure_ = Failure{"load the issues", reply.error()};
            return;
        }
        issue_counts_[entry] = reply->issue_count;
        issue_pages_[entry].total_pages = reply->total_pages;
        for (auto& issue : reply->issues)
            rows.push_back(std::make_shared<const api::GithubIssue>(std::move(issue)));
    };
    issue_request_failed_ = {!outcome.open, !outcome.closed};
    take(outcome.open, 0);
    take(outcome.closed, 1);
    apply_loaded_issues(std::move(rows));
}

void RepoPageLists::apply_loaded_issues(std::vector<IssueRow> rows) {
    std::array<std::vector<IssueRow>, ISSUE_STATE_COUNT> split;
    for (auto& row : rows) split[static_cast<std::size_t>(issue_state_list(*row))].push_back(std::move(row));
    const std::string query(utf8::trim_whitespace(issue_search_text_));
    for (std::size_t i = 0; i < ISSUE_STATE_COUNT; ++i) {
        issue_delegates_[i]->set_items(std::move(split[i]));
        issue_delegates_[i]->set_loading(false);
        issue_delegates_[i]->set_query(query);
        issue_lists_[i]->select_index(issue_delegates_[i]->items_count() > 0 ? std::optional<int>(0)
                                                                             : std::nullopt);
    }
    show_failures();
    notify();
}

void RepoPageLists::reload_issues_from_first_page() {
    issue_pages_[0].page = 1;
    issue_pages_[1].page = 1;
    load_issues();
}

const std::string& RepoPageLists::issue_filter_input(FilterKind kind) const {
    return issue_filter_inputs_[slot(kind)];
}

void RepoPageLists::set_issue_filter_input(FilterKind kind, std::string text) {
    issue_filter_inputs_[slot(kind)] = std::move(text);
    notify();
}

void RepoPageLists::submit_issue_filter_input(FilterKind kind) {
    std::string& input = issue_filter_inputs_[slot(kind)];
    const std::string value(utf8::trim_whitespace(input));
    if (value.empty()) return;
    insert_filter_value(filter_values(issue_filters_, kind), value);
    input.clear();
    reload_issues_from_first_page();
}

void RepoPageLists::pick_issue_suggestion(FilterKind kind, const std::string& value) {
    insert_filter_value(filter_values(issue_filters_, kind), value);
    reload_issues_from_first_page();
}

void RepoPageLists::remove_issue_filter_value(FilterKind kind, const std::string& value) {
    std::erase_if(filter_values(issue_filters_, kind), [&](const std::string& v) {
        return text_case::equal_ignoring_ascii_case(v, value);
    });
    reload_issues_from_first_page();
}

std::vector<std::string> RepoPageLists::issue_suggestions(FilterKind kind) const {
    const auto& chosen = filter_values(issue_filters_, kind);
    const std::string& typed = issue_filter_input(kind);
    switch (kind) {
    case FilterKind::Labels: return label_filter_suggestions(filter_options_.labels, typed, chosen);
    case FilterKind::Authors: return user_filter_suggestions(filter_options_.authors, typed, chosen);
    case FilterKind::Assignees:
    case FilterKind::RequestedReviewers: break;
    }
    return user_filter_suggestions(filter_options_.assignees, typed, chosen);
}

void RepoPageLists::set_issue_sort(api::PullRequestSortOrder sort) {
    issue_filters_.sort = sort;
    reload_issues_from_first_page();
}

void RepoPageLists::clear_issue_filters() {
    issue_filters_.labels.clear();
    issue_filters_.authors.clear();
    issue_filters_.assignees.clear();
    issue_filters_.sort = api::PullRequestSortOrder::UpdatedDesc;
    reload_issues_from_first_page();
}

} // namespace nubex::workspace::github_repo_page
