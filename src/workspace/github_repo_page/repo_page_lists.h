#pragma once

// The repository page's issue and pull-request lists: the filters of both tabs, their loads by
// state and page, the counts and page totals, the search over the loaded rows, the filter
// suggestions and the select options. The page points it at a repository and shows its state;
// the tab views mirror it and forward input to it. It reads the page's repository and backend
// client; the page calls it at fixed points of its lifecycle.
//
// Every load follows the page's protocol: it stores its task in its own slot (a newer load of
// the same kind cancels the older one), carries a generation, and its result is applied only
// while the repository (ASCII case ignored) and the generation still match. A cancelled or
// superseded load clears the loading marks it set, so they never stay on.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/endpoints_repo_lists.h"
#include "api/records/pull_requests.h"
#include "framework/model.h"
#include "framework/task.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/list_delegates.h"
#include "workspace/github_repo_page/list_filters.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/github_repo_page/state_lists.h"
#include "workspace/services/failure_text.h"

namespace nubex::ui::github_rows {
class AvatarImages;
}

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;

class RepoPageLists final : public fw::Model {
    Q_OBJECT
public:
    explicit RepoPageLists(GithubRepoPage& page, QObject* parent = nullptr);
    ~RepoPageLists() override;

    // ---- repository ----
    // The page was pointed at another repository: running loads are dropped; the filters of
    // both tabs, every page, count, error, row and highlight, both state tabs and the filter
    // options, both searches and every filter input start over.
    // The lists show their loading look only when a load can follow (owner and name not blank).
    void reset_for_repository();
    // The loads of a newly shown repository: pull requests, filter options, issues.
    void load_for_repository();
    const std::string& owner() const { return owner_; }
    const std::string& repo() const { return repo_; }

    // ---- loads ----
    // One page of every state with the current filters; nothing with a blank owner or name.
    void load_issues();
    void load_pull_requests();
    void load_filter_options();
    // The Issues tab was shown: loads the filter options when none are held or loading.
    void on_issues_tab_shown();
    // Any issue list is loading.
    bool issues_loading() const;
    // Any pull-request list is loading.
    bool pull_requests_loading() const;

    // ---- lists ----
    ui::VariableListState& issue_list(IssueStateTab tab) const;
    ui::VariableListState& pr_list(PrListTab tab) const;
    GithubRepoIssueListDelegate& issue_delegate(IssueStateTab tab) const;
    GithubRepoPullRequestListDelegate& pr_delegate(PrListTab tab) const;
    // Last totals per request: issues open, closed; pull requests open, merged, closed.
    const std::array<std::optional<std::uint64_t>, 2>& issue_total_counts() const {
        return issues_.counts;
    }
    const std::array<std::optional<std::uint64_t>, 3>& pr_total_counts() const {
        return pull_requests_.counts;
    }
    const std::array<ListPagination, 2>& issue_pages() const { return issues_.pages; }
    const std::array<ListPagination, 3>& pr_pages() const { return pull_requests_.pages; }
    // The failures of the last loads, named ("Couldn't load the issues. …").
    std::optional<FailureText> issues_error() const;
    std::optional<FailureText> pull_requests_error() const;
    // What a tab says above its lists, once: its lists' failure, joined by the filter
    // suggestions' failure when that has the same reason (the filter panel then says nothing).
    std::vector<FailureText> issue_list_failures() const;
    std::vector<FailureText> pr_list_failures() const;
    // The filter suggestions' failure where the panel shows it: none when the tab's list line
    // says it already.
    std::optional<FailureText> issue_filter_panel_failure() const;
    std::optional<FailureText> pr_filter_panel_failure() const;
    // A state tab's count: none until its request answered in this repository (loading, or
    // failed); then while searching the matching rows, otherwise the server's total. Not
    // Planned has no count of its own (none).
    std::optional<std::uint64_t> issue_tab_count(IssueStateTab tab) const;
    std::optional<std::uint64_t> pr_tab_count(PrListTab tab) const;
    // The page's tab bar: the sum of the totals, none until every state's total is known.
    std::optional<std::uint64_t> issue_count() const;
    std::optional<std::uint64_t> pull_request_count() const;

    // ---- state tabs and pages ----
    IssueStateTab issue_state_tab() const { return issue_state_tab_; }
    void set_issue_state_tab(std::uint64_t index);
    PrListTab pr_list_tab() const { return pr_list_tab_; }
    // Another tab: stored and its list asked to take the focus; the same tab changes nothing.
    void set_pr_list_tab(std::uint64_t index);
    // The page of the shown state's request, then a reload of every state of the tab.
    void go_to_issue_page(std::uint64_t page);
    void go_to_pr_page(std::uint64_t page);
    // The page selector of the shown state: none while searching or with fewer than two pages;
    // else (current page, total pages), the current page kept within 1 and the total.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> issue_pagination() const;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> pr_pagination() const;

    // ---- search ----
    // The search box's text: applied, trimmed, to the three lists of the tab (no request).
    void set_issue_search_text(std::string text);
    void set_pr_search_text(std::string text);
    const std::string& issue_search_text() const { return issues_.search_text; }
    const std::string& pr_search_text() const { return pull_requests_.search_text; }

    // ---- filters ----
    const IssueFilters& issue_filters() const { return issues_.filters; }
    const api::GithubPullRequestSearchFilters& pr_filters() const { return pull_requests_.filters; }
    // The text typed into a filter section's input (mirrored by the view).
    const std::string& issue_filter_input(FilterKind kind) const;
    const std::string& pr_filter_input(FilterKind kind) const;
    void set_issue_filter_input(FilterKind kind, std::string text);
    void set_pr_filter_input(FilterKind kind, std::string text);
    // Enter in an issue input: a non-blank text is added (unless present), the input empties
    // and the issues reload from page 1, also when the value was there already.
    void submit_issue_filter_input(FilterKind kind);
    // Enter in a pull-request input: a new value is added, the input empties and the pull
    // requests reload from page 1; a value already chosen changes nothing (the text stays).
    void submit_pr_filter_input(FilterKind kind);
    // A suggestion row: added; issue inputs keep their text, pull-request inputs empty.
    void pick_issue_suggestion(FilterKind kind, const std::string& value);
    void pick_pr_suggestion(FilterKind kind, const std::string& value);
    // A chip's remove button: every equal value (ASCII case) goes. Issues reload always, pull
    // requests only when something was removed.
    void remove_issue_filter_value(FilterKind kind, const std::string& value);
    void remove_pr_filter_value(FilterKind kind, const std::string& value);
    std::vector<std::string> issue_suggestions(FilterKind kind) const;
    std::vector<std::string> pr_suggestions(FilterKind kind) const;
    // The issue sort reloads even when unchanged; the pull-request selects only on a change.
    void set_issue_sort(api::PullRequestSortOrder sort);
    void set_pr_sort(api::PullRequestSortOrder sort);
    void set_pr_review_status(api::PullRequestReviewStatusFilter status);
    // Trimmed; a blank name is no base. Unchanged: nothing.
    void set_pr_base_branch(std::optional<std::string> base);
    void set_include_drafts(bool include);
    bool can_clear_issue_filters() const { return issue_filters_active(issues_.filters); }
    bool can_clear_pr_filters() const { return !active_pr_filters(pull_requests_.filters).empty(); }
    // Back to the defaults and a reload from page 1; the inputs keep their texts.
    void clear_issue_filters();
    void clear_pr_filters();

    // ---- filter options and branches ----
    const api::GithubPullRequestFilterOptions& filter_options() const { return filter_options_; }
    bool filter_options_loading() const { return filter_options_loading_; }
    std::optional<FailureText> filter_options_error() const;
    // A refresh: the pull requests, the issues (each on the pages shown) and the filter
    // suggestions load again.
    void reload_all();
    // The last load of the tab's lists failed for at least one state.
    bool issues_failed() const { return issues_.failure.has_value(); }
    bool pull_requests_failed() const { return pull_requests_.failure.has_value(); }
    // A branch list arrived: the base-branch choices follow it.
    void set_branch_names(const std::vector<std::string>& names);
    // The branches the base select offers after "Any base branch" (the chosen base included).
    std::vector<std::string> base_branch_choices() const;

    // ---- rows ----
    // Highlights, in every issue list, the row of the issue the page's sheet shows, or no row
    // where that issue is not listed; nothing without a sheet on an issue of this repository.
    void follow_issue_sheet();
    // Asks for the issue's details sheet (a confirmed row, or the page's pending issue).
    void open_issue(const std::string& owner, const std::string& repo, std::uint64_t number,
                    std::optional<std::uint64_t> comment_id = std::nullopt);

Q_SIGNALS:
    // The Issues tab opens the sheet for it.
    void issue_sheet_requested(const std::string& owner, const std::string& repo,
                               std::uint64_t number, std::optional<std::uint64_t> comment_id);
    // The shown pull-request list should take the keyboard focus (after a state-tab switch).
    void pr_list_focus_requested(nubex::workspace::github_repo_page::PrListTab tab);

private:
    using OptionsOutcome = Result<api::GithubPullRequestFilterOptions>;

    bool is_same_repository(const std::string& owner, const std::string& repo) const;
    bool has_repository() const;
    // What one load of a tab asks for, copied when it starts.
    template <typename Row> struct LoadPlan {
        std::string owner;
        std::string repo;
        typename ListKind<Row>::Filters filters;
        std::array<std::uint64_t, ListKind<Row>::REQUESTS> pages;
        std::uint64_t generation = 0;
    };
    // A tab's load: every request of the tab with its filters and pages, one after another, each
    // reply's rows split into the tab's state lists as it comes.
    template <typename Row> void load(StateLists<Row>& tab);
    // Request `index` of the load, then (once it answered) the next one.
    template <typename Row>
    fw::Task<void> request(StateLists<Row>& tab, LoadPlan<Row> plan, std::size_t index);
    template <typename Row>
    void apply_reply(StateLists<Row>& tab, std::size_t index,
                     Result<typename ListKind<Row>::Reply> reply);
    template <typename Row> void set_lists_loading(StateLists<Row>& tab, bool loading);
    void apply_filter_options_result(const std::string& owner, const std::string& repo,
                                     OptionsOutcome outcome);
    void reload_issues_from_first_page();
    void reload_pull_requests_from_first_page();
    void on_issue_list_event(IssueStateTab tab, const ui::VariableListEvent& event);
    std::vector<FailureText> list_failures(const std::optional<Failure>& list) const;
    std::optional<FailureText> filter_panel_failure(const std::optional<Failure>& list) const;
    // The lists of a tab show their failure in place of their empty text.
    void show_failures();
    void on_pr_list_event(PrListTab tab, const ui::VariableListEvent& event);

    GithubRepoPage& page_;
    ui::github_rows::AvatarImages* avatars_;
    std::string owner_;
    std::string repo_;

    // Issues.
    StateLists<IssueRow> issues_;
    IssueStateTab issue_state_tab_ = IssueStateTab::Open;

    // Pull requests.
    StateLists<PullRequestRow> pull_requests_;
    PrListTab pr_list_tab_ = PrListTab::Open;

    // Filter options and branches.
    api::GithubPullRequestFilterOptions filter_options_;
    bool filter_options_loading_ = false;
    std::optional<Failure> filter_options_failure_;
    fw::TaskSlot filter_options_task_;
    std::vector<std::string> branch_names_;
};

} // namespace nubex::workspace::github_repo_page
