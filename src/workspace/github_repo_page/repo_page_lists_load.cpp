// The loads of the issue and pull-request tabs: one shape over the row type; what differs
// between the two (the requests, the reply's fields, the state a row goes to) is the row type's
// `ListKind`.

#include "workspace/github_repo_page/repo_page_lists.h"

#include <type_traits>

#include "core/utf8.h"
#include "workspace/github_repo_page/github_repo_page.h"

namespace nubex::workspace::github_repo_page {

void RepoPageLists::load_issues() {
    load(issues_);
}

void RepoPageLists::load_pull_requests() {
    load(pull_requests_);
}

template <typename Row> void RepoPageLists::load(StateLists<Row>& tab) {
    using Kind = ListKind<Row>;
    if (!has_repository()) return;
    tab.failure.reset();
    tab.request_failed = {};
    tab.arrived.clear();
    const std::uint64_t generation = ++tab.generation;
    LoadPlan<Row> plan{owner_, repo_, tab.filters, {}, generation};
    for (std::size_t i = 0; i < Kind::REQUESTS; ++i)
        plan.pages[i] = tab.pages[i].page;
    tab.task.replace(request(tab, std::move(plan), 0),
                     [this, &tab] { set_lists_loading(tab, false); });
    // After the replacement: the hook of the load it replaced clears the marks.
    set_lists_loading(tab, true);
}

template <typename Row>
fw::Task<void> RepoPageLists::request(StateLists<Row>& tab, LoadPlan<Row> plan, std::size_t index) {
    using Kind = ListKind<Row>;
    return fw::spawn_blocking([api = page_.api(), owner = plan.owner, repo = plan.repo,
                               filters = plan.filters, index, page = plan.pages[index]] {
               return Kind::fetch(api, owner, repo, filters, index, page);
           })
        .then(this, [this, &tab, plan = std::move(plan),
                     index](Result<typename Kind::Reply> reply) mutable {
            if (!is_same_repository(plan.owner, plan.repo) || plan.generation != tab.generation)
                return fw::ready_task();
            apply_reply(tab, index, std::move(reply));
            // The next state is asked for only once this one answered: one request at a time.
            if (index + 1 == Kind::REQUESTS) return fw::ready_task();
            return request(tab, std::move(plan), index + 1);
        });
}

template <typename Row>
void RepoPageLists::apply_reply(StateLists<Row>& tab, std::size_t index,
                                Result<typename ListKind<Row>::Reply> reply) {
    using Kind = ListKind<Row>;
    tab.request_failed[index] = !reply;
    std::array<bool, Kind::LISTS> got_rows{};
    if (!reply) {
        // The open request's failure wins over the others'. Its total and its page count go: the
        // figures shown are those this load's replies gave, never an earlier load's. The page
        // asked for stays, so the next load asks for it again.
        if (index == 0 || !tab.failure) tab.failure = Failure{Kind::LOAD, reply.error()};
        tab.counts[index].reset();
        tab.pages[index].total_pages = 1;
    } else {
        tab.counts[index] = Kind::count(*reply);
        tab.pages[index].total_pages = reply->total_pages;
        for (auto& record : Kind::records(*reply)) {
            auto row = std::make_shared<const typename Row::element_type>(std::move(record));
            got_rows[Kind::list_of(*row)] = true;
            tab.arrived.push_back(std::move(row));
        }
    }
    // Each row goes to the list of its own state. A list shows its rows once the request it
    // waits for has answered, and again when a later reply brought rows of its state.
    std::array<std::vector<Row>, Kind::LISTS> split;
    for (const auto& row : tab.arrived)
        split[Kind::list_of(*row)].push_back(row);
    const std::string query(utf8::trim_whitespace(tab.search_text));
    for (std::size_t i = 0; i < Kind::LISTS; ++i) {
        const std::size_t waits_for = Kind::request_of(i);
        if (waits_for > index || (waits_for < index && !got_rows[i])) continue;
        tab.delegates[i]->set_items(std::move(split[i]));
        tab.delegates[i]->set_loading(false);
        tab.delegates[i]->set_query(query);
        tab.lists[i]->select_index(first_row(*tab.delegates[i]));
    }
    if (index + 1 == Kind::REQUESTS) tab.arrived.clear();
    // Beside an open issue sheet the highlight stays on the issue it shows.
    if constexpr (std::is_same_v<Row, IssueRow>) follow_issue_sheet();
    show_failures();
    notify();
}

template <typename Row> void RepoPageLists::set_lists_loading(StateLists<Row>& tab, bool loading) {
    for (std::size_t i = 0; i < ListKind<Row>::LISTS; ++i) {
        if (tab.delegates[i]->loading() == loading) continue;
        tab.delegates[i]->set_loading(loading);
        tab.lists[i]->notify();
    }
    notify();
}

} // namespace nubex::workspace::github_repo_page
