#pragma once

// A tab of the repository page's lists, over its row type: what one load of the tab asks the
// server for and how its replies become rows (`ListKind`), and what the tab holds between loads
// (`StateLists`). The issue tab asks for two states, open and closed (not planned issues come
// with the closed ones); the pull-request tab for three, open, merged and closed. A list shows
// its rows once the request it waits for has answered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/endpoints_repo_lists.h"
#include "framework/task.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/list_delegates.h"
#include "workspace/github_repo_page/list_filters.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_repo_page {

template <typename Row> struct ListKind;

template <> struct ListKind<IssueRow> {
    using Filters = IssueFilters;
    using Reply = api::GithubRepositoryIssuesResponse;
    static constexpr std::size_t LISTS = ISSUE_STATE_COUNT;
    static constexpr std::size_t REQUESTS = api::REPO_ISSUE_STATES;
    static constexpr std::size_t FILTER_INPUTS = ISSUE_FILTER_KINDS.size();
    static constexpr const char* LOAD = "load the issues";

    // One request of a load: the page of one state, by request index.
    static constexpr auto fetch = &api::load_repo_issue_list;
    static std::uint64_t count(const Reply& reply) { return reply.issue_count; }
    static std::vector<api::GithubIssue>& records(Reply& reply) { return reply.issues; }
    static std::size_t list_of(const api::GithubIssue& issue) {
        return static_cast<std::size_t>(issue_state_list(issue));
    }
    // The request whose reply a list waits for: Closed and Not Planned share the closed one.
    static std::size_t request_of(std::size_t list) { return list == 0 ? 0 : 1; }
};

template <> struct ListKind<PullRequestRow> {
    using Filters = api::GithubPullRequestSearchFilters;
    using Reply = api::GithubRepositoryPullRequestsResponse;
    static constexpr std::size_t LISTS = PR_STATE_COUNT;
    static constexpr std::size_t REQUESTS = api::REPO_PULL_REQUEST_STATES;
    static constexpr std::size_t FILTER_INPUTS = PR_FILTER_KINDS.size();
    static constexpr const char* LOAD = "load the pull requests";

    static constexpr auto fetch = &api::load_repo_pull_request_list;
    static std::size_t request_of(std::size_t list) { return list; }
    static std::uint64_t count(const Reply& reply) { return reply.pull_request_count; }
    static std::vector<api::GithubPullRequest>& records(Reply& reply) {
        return reply.pull_requests;
    }
    static std::size_t list_of(const api::GithubPullRequest& pull_request) {
        return static_cast<std::size_t>(pull_request_state_list(pull_request));
    }
};

// The three state lists of a tab and what their loads keep: the filters and the texts typed
// into their inputs, per request the page asked for, the total and the failure, and the
// running load with its generation.
template <typename Row> struct StateLists {
    using Kind = ListKind<Row>;

    std::array<ui::VariableListState*, Kind::LISTS> lists{};
    std::array<RowListDelegate<Row>*, Kind::LISTS> delegates{};
    typename Kind::Filters filters;
    std::array<std::string, Kind::FILTER_INPUTS> filter_inputs;
    std::array<ListPagination, Kind::REQUESTS> pages{};
    std::array<std::optional<std::uint64_t>, Kind::REQUESTS> counts;
    // The tab's failure, and which requests of the last load failed.
    std::optional<Failure> failure;
    std::array<bool, Kind::REQUESTS> request_failed{};
    // The rows the running load's replies brought so far, in request order.
    std::vector<Row> arrived;
    std::string search_text;
    std::uint64_t generation = 0;
    fw::TaskSlot task;
};

} // namespace nubex::workspace::github_repo_page
