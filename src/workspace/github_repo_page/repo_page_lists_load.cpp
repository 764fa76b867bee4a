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
    const std::uint64_t generation = ++tab.generation;
    std::array<std::uint64_t, Kind::REQUESTS> pages{};
    for (std::size_t i = 0; i < Kind::REQUESTS; ++i)
        pages[i] = tab.pages[i].page;
    tab.task.replace(
        fw::spawn_blocking([api = page_.api(), owner = owner_, repo = repo_, filters = tab.filters,
                            pages](const fw::CancelToken& token) {
            return Kind::fetch(api, owner, repo, filters, pages,
                               [&token] { return token.is_cancelled(); });
        })
            .then(this,
                  [this, &tab, owner = owner_, repo = repo_,
                   generation](typename Kind::Outcome outcome) {
                      apply_result(tab, owner, repo, generation, std::move(outcome));
                  }),
        [this, &tab] { set_lists_loading(tab, false); });
    // After the replacement: the hook of the load it replaced clears the marks.
    set_lists_loading(tab, true);
}

template <typename Row>
void RepoPageLists::apply_result(StateLists<Row>& tab, const std::string& owner,
                                 const std::string& repo, std::uint64_t generation,
                                 typename ListKind<Row>::Outcome outcome) {
    using Kind = ListKind<Row>;
    if (!is_same_repository(owner, repo) || generation != tab.generation) return;
    tab.task.cancel();
    const auto replies = Kind::replies(outcome);
    for (std::size_t i = 0; i < Kind::REQUESTS; ++i)
        tab.request_failed[i] = !*replies[i];
    std::vector<Row> rows;
    for (std::size_t i = 0; i < Kind::REQUESTS; ++i) {
        auto& reply = *replies[i];
        if (!reply) {
            // The open request's failure wins over the others'. Its total and its page count
            // go: the figures shown are those this load's replies gave, never an earlier load's.
            // The page asked for stays, so the next load asks for it again.
            if (i == 0 || !tab.failure) tab.failure = Failure{Kind::LOAD, reply.error()};
            tab.counts[i].reset();
            tab.pages[i].total_pages = 1;
            continue;
        }
        tab.counts[i] = Kind::count(*reply);
        tab.pages[i].total_pages = reply->total_pages;
        for (auto& record : Kind::records(*reply))
            rows.push_back(std::make_shared<const typename Row::element_type>(std::move(record)));
    }
    apply_loaded_rows(tab, std::move(rows));
}

template <typename Row>
void RepoPageLists::apply_loaded_rows(StateLists<Row>& tab, std::vector<Row> rows) {
    using Kind = ListKind<Row>;
    std::array<std::vector<Row>, Kind::LISTS> split;
    for (auto& row : rows)
        split[Kind::list_of(*row)].push_back(std::move(row));
    const std::string query(utf8::trim_whitespace(tab.search_text));
    for (std::size_t i = 0; i < Kind::LISTS; ++i) {
        tab.delegates[i]->set_items(std::move(split[i]));
        tab.delegates[i]->set_loading(false);
        tab.delegates[i]->set_query(query);
        tab.lists[i]->select_index(tab.delegates[i]->items_count() > 0 ? std::optional<int>(0)
                                                                       : std::nullopt);
    }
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
