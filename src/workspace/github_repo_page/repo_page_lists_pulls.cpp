#include "workspace/github_repo_page/repo_page_lists.h"

#include "api/github_shared.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/config/pull_request_tabs.h"

namespace nubex::workspace::github_repo_page {

namespace {

std::size_t slot(FilterKind kind) { return static_cast<std::size_t>(kind); }

} // namespace

void RepoPageLists::load_pull_requests() {
    if (!has_repository()) return;
    pull_requests_failure_.reset();
    pr_request_failed_ = {};
    const std::uint64_t generation = ++pull_requests_generation_;
    pull_requests_task_.replace(
        fw::spawn_blocking([api = page_.api(), owner = owner_, repo = repo_, filters = pr_filters_,
                            pages = std::array<std::uint64_t, 3>{pr_pages_[0].page, pr_pages_[1].page,
                                                                 pr_pages_[2].page}](
                               const fw::CancelToken& token) {
            return api::load_repo_pull_request_lists(api, owner, repo, filters, pages,
                                                     [&token] { return token.is_cancelled(); });
        }).then(this, [this, owner = owner_, repo = repo_, generation](PullRequestsOutcome outcome) {
            apply_pull_requests_result(owner, repo, generation, std::move(outcome));
        }),
        [this] { set_pr_lists_loading(false); });
    set_pr_lists_loading(true);
}

void RepoPageLists::apply_pull_requests_result(const std::string& owner, const std::string& repo,
                                           std::uint64_t generation, PullRequestsOutcome outcome) {
    if (!is_same_repository(owner, repo) || generation != pull_requests_generation_) return;
    pull_requests_task_.cancel();
    std::vector<PullRequestRow> rows;
    auto take = [&](Result<api::GithubRepositoryPullRequestsResponse>& reply, std::size_t entry) {
        if (!reply) {
            // The open request's failure wins over the others'.
            if (entry == 0 || !pull_requests_failure_)
                pull_requests_failure_ = Failure{"load the pull requests", reply.error()};
            return;
        }
        pr_counts_[entry] = reply->pull_request_count;
        pr_pages_[entry].total_pages = reply->total_pages;
        for (auto& pr : reply->pull_requests)
            rows.push_back(std::make_shared<const api::GithubPullRequest>(std::move(pr)));
    };
    pr_request_failed_ = {!outcome.open, !outcome.merged, !outcome.closed};
    take(outcome.open, 0);
    take(outcome.merged, 1);
    take(outcome.closed, 2);
    apply_loaded_pull_requests(std::move(rows));
}

void RepoPageLists::apply_loaded_pull_requests(std::vector<PullRequestRow> rows) {
    std::array<std::vector<PullRequestRow>, PR_STATE_COUNT> split;
    for (auto& row : rows)
        split[static_cast<std::size_t>(pull_request_state_list(*row))].push_back(std::move(row));
    const std::string query(utf8::trim_whitespace(pr_search_text_));
    for (std::size_t i = 0; i < PR_STATE_COUNT; ++i) {
        pr_delegates_[i]->set_items(std::move(split[i]));
        pr_delegates_[i]->set_loading(false);
        pr_delegates_[i]->set_query(query);
        pr_lists_[i]->select_index(pr_delegates_[i]->items_count() > 0 ? std::optional<int>(0)
                                                                       : std::nullopt);
    }
    show_failures();
    notify();
}

void RepoPageLists::reload_pull_requests_from_first_page() {
    for (auto& p : pr_pages_) p.page = 1;
    load_pull_requests();
    notify();
}

const std::string& RepoPageLists::pr_filter_input(FilterKind kind) const {
    return pr_filter_inputs_[slot(kind)];
}

void RepoPageLists::set_pr_filter_input(FilterKind kind, std::string text) {
    pr_filter_inputs_[slot(kind)] = std::move(text);
    notify();
}

void RepoPageLists::submit_pr_filter_input(FilterKind kind) {
    pick_pr_suggestion(kind, pr_filter_inputs_[slot(kind)]);
}

void RepoPageLists::pick_pr_suggestion(FilterKind kind, const std::string& value) {
    const std::string trimmed(utf8::trim_whitespace(value));
    if (trimmed.empty()) return;
    auto& list = filter_values(pr_filters_, kind);
    if (has_filter_value(list, trimmed)) return;
    list.push_back(trimmed);
    pr_filters_ = normalized(pr_filters_);
    pr_filter_inputs_[slot(kind)].clear();
    reload_pull_requests_from_first_page();
}

void RepoPageLists::remove_pr_filter_value(FilterKind kind, const std::string& value) {
    auto& list = filter_values(pr_filters_, kind);
    const std::size_t before = list.size();
    std::erase_if(list, [&](const std::string& v) {
        return text_case::equal_ignoring_ascii_case(v, value);
    });
    if (list.size() == before) return;
    reload_pull_requests_from_first_page();
}

std::vector<std::string> RepoPageLists::pr_suggestions(FilterKind kind) const {
    const auto& chosen = filter_values(pr_filters_, kind);
    const std::string& typed = pr_filter_input(kind);
    switch (kind) {
    case FilterKind::Labels: return label_filter_suggestions(filter_options_.labels, typed, chosen);
    case FilterKind::Authors: return user_filter_suggestions(filter_options_.authors, typed, chosen);
    case FilterKind::Assignees:
    case FilterKind::RequestedReviewers: break;
    }
    // Requested reviewers are suggested from the assignee candidates too.
    return user_filter_suggestions(filter_options_.assignees, typed, chosen);
}

void RepoPageLists::set_pr_sort(api::PullRequestSortOrder sort) {
    if (sort == pr_filters_.sort) return;
    pr_filters_.sort = sort;
    reload_pull_requests_from_first_page();
}

void RepoPageLists::set_pr_review_status(api::PullRequestReviewStatusFilter status) {
    if (status == pr_filters_.review_status) return;
    pr_filters_.review_status = status;
    reload_pull_requests_from_first_page();
}

void RepoPageLists::set_pr_base_branch(std::optional<std::string> base) {
    std::optional<std::string> trimmed;
    if (base) {
        if (const auto t = utf8::trim_whitespace(*base); !t.empty()) trimmed = std::string(t);
    }
    if (trimmed == pr_filters_.base) return;
    pr_filters_.base = std::move(trimmed);
    reload_pull_requests_from_first_page();
}

void RepoPageLists::set_include_drafts(bool include) {
    if (include == pr_filters_.include_drafts) return;
    pr_filters_.include_drafts = include;
    reload_pull_requests_from_first_page();
}

void RepoPageLists::clear_pr_filters() {
    if (active_pr_filters(pr_filters_).empty()) return;
    pr_filters_ = {};
    reload_pull_requests_from_first_page();
}

} // namespace nubex::workspace::github_repo_page
