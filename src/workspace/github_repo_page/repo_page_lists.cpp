/*
 * Holds the issue and pull request lists of the page's repository, with their filters, searches,
 * pages, counts and failures. A change of repository goes through reset_for_repository, which
 * cancels running loads and empties everything, and then load_for_repository, which starts the
 * requests. Searches work on the rows already held by the list delegates, while a page change asks
 * for new rows. Issues have more lists than requests: Closed and Not Planned share one request, so
 * their page and failure state is shared too. Changes end in notify, which the page passes on to
 * its own listeners.
 */
#include "workspace/github_repo_page/repo_page_lists.h"

#include <algorithm>

#include "api/github_shared.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "ui/github_rows.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_repo_page {

namespace {

// The tab's enum value doubles as its place in the arrays of lists and delegates. The constructor
// casts the other way, from index to tab, so the enum order and the array order must stay the
// same.
std::size_t index_of(IssueStateTab tab) { return static_cast<std::size_t>(tab); }
std::size_t index_of(PrListTab tab) { return static_cast<std::size_t>(tab); }

// A state list's count: none until its request has answered (the list is loading or its load
// failed); then while searching the matching rows, otherwise the total the request reported.
template <typename Row>
std::optional<std::uint64_t> list_count(const StateLists<Row>& tab, std::size_t list,
                                        std::size_t request) {
    if (!tab.counts[request]) return std::nullopt;
    // With a reported total of 120 and 4 held rows that match the search, the count is 4. A search
    // of only spaces counts as no search and gives 120.
    if (!utf8::trim_whitespace(tab.search_text).empty())
        return static_cast<std::uint64_t>(tab.delegates[list]->matched_items().size());
    return tab.counts[request];
}

// The sum of the totals; none while any of them is not known.
template <typename Row> std::optional<std::uint64_t> total_count(const StateLists<Row>& tab) {
    std::uint64_t total = 0;
    for (const auto& count : tab.counts) {
        // One unknown count makes the whole sum unknown, so a partial total such as 12 of 12 plus
        // something is never passed off as complete.
        if (!count) return std::nullopt;
        total += *count;
    }
    return total;
}

// The search box's text, applied trimmed to every state list of the tab; each list highlights
// its first matching row (none without one), so Enter opens the first match.
template <typename Row> void apply_search_text(StateLists<Row>& tab, std::string text) {
    // The text is stored as typed, so spaces in the search box survive, and only the query handed
    // to the delegates is trimmed.
    tab.search_text = std::move(text);
    const std::string query(utf8::trim_whitespace(tab.search_text));
    for (std::size_t i = 0; i < ListKind<Row>::LISTS; ++i) {
        // The query has to be set before the selection, because first_row looks at the rows that
        // match it.
        tab.delegates[i]->set_query(query);
        tab.lists[i]->select_index(first_row(*tab.delegates[i]));
    }
}

// True as soon as one list of the tab is loading, even if the others have their rows.
template <typename Row> bool any_list_loading(const StateLists<Row>& tab) {
    return std::any_of(tab.delegates.begin(), tab.delegates.end(),
                       [](const auto* delegate) { return delegate->loading(); });
}

// Turns a stored failure, the attempted action and its error, into the text to show; no failure
// gives no text.
std::optional<FailureText> text_of(const std::optional<Failure>& failure) {
    if (!failure) return std::nullopt;
    return failure_text(failure->what, failure->error);
}

} // namespace

// Builds one list state with its delegate for each state tab and joins their events to the
// handlers below. All delegates share the one AvatarImages object, so a picture that arrives
// concerns every list.
RepoPageLists::RepoPageLists(GithubRepoPage& page, QObject* parent)
    : fw::Model(parent), page_(page), avatars_(new ui::github_rows::AvatarImages(this)) {
    // The page's tab bar shows the lists' counts.
    connect(this, &RepoPageLists::changed, &page_, [this] { page_.notify(); });
    for (std::size_t i = 0; i < ISSUE_STATE_COUNT; ++i) {
        auto delegate = std::make_unique<GithubRepoIssueListDelegate>(avatars_);
        // The plain pointer is taken before the unique_ptr is moved into the list state. It stays
        // valid only while that state lives, so lists and delegates must be kept as pairs and
        // never replaced singly.
        issues_.delegates[i] = delegate.get();
        issues_.lists[i] = new ui::VariableListState(std::move(delegate), this);
        const auto tab = static_cast<IssueStateTab>(i);
        // The tab is captured by value, which tells the one shared handler whose list sent the
        // event.
        connect(
            issues_.lists[i], &ui::VariableListState::list_event, this,
            [this, tab](const ui::VariableListEvent& event) { on_issue_list_event(tab, event); });
    }
    for (std::size_t i = 0; i < PR_STATE_COUNT; ++i) {
        auto delegate = std::make_unique<GithubRepoPullRequestListDelegate>(avatars_);
        pull_requests_.delegates[i] = delegate.get();
        pull_requests_.lists[i] = new ui::VariableListState(std::move(delegate), this);
        const auto tab = static_cast<PrListTab>(i);
        connect(pull_requests_.lists[i], &ui::VariableListState::list_event, this,
                [this, tab](const ui::VariableListEvent& event) { on_pr_list_event(tab, event); });
    }
    // A picture that arrived repaints the rows that show it.
    connect(avatars_, &ui::github_rows::AvatarImages::image_ready, this, [this] {
        for (auto* list : issues_.lists)
            list->notify();
        for (auto* list : pull_requests_.lists)
            list->notify();
    });
}

RepoPageLists::~RepoPageLists() = default;

// GitHub treats owner and repository names as case-insensitive, so "Octo/Repo" and "octo/repo" are
// the same here. Late answers and the open issue sheet are matched with this test.
bool RepoPageLists::is_same_repository(const std::string& owner, const std::string& repo) const {
    return text_case::equal_ignoring_ascii_case(owner_, owner) &&
           text_case::equal_ignoring_ascii_case(repo_, repo);
}

// Both names must have something other than whitespace in them; one alone is not enough to ask for
// anything.
bool RepoPageLists::has_repository() const {
    return !utf8::trim_whitespace(owner_).empty() && !utf8::trim_whitespace(repo_).empty();
}

// ---- repository ----

void RepoPageLists::reset_for_repository() {
    // Dropping the loads runs their hooks, which clear the marks they set.
    issues_.task.cancel();
    pull_requests_.task.cancel();
    filter_options_task_.cancel();
    // The names are copied from the page, and later requests are built from these copies. An
    // answer is compared with them to see whether it still belongs to the repository on show.
    owner_ = page_.owner();
    repo_ = page_.repo();
    ++issues_.generation;
    ++pull_requests_.generation;

    // Every filter of both tabs starts from its default: a label chosen in one repository would
    // quietly hide most of the next one's issues or pull requests.
    pull_requests_.filters = {};
    issues_.filters = {};
    pr_list_tab_ = PrListTab::Open;
    // The state tab too: Closed or Not Planned of one repository says nothing about the next.
    issue_state_tab_ = IssueStateTab::Open;
    pull_requests_.pages = {};
    issues_.pages = {};
    pull_requests_.counts = {};
    issues_.counts = {};
    issues_.failure.reset();
    pull_requests_.failure.reset();
    issues_.request_failed = {};
    pull_requests_.request_failed = {};
    issues_.arrived.clear();
    pull_requests_.arrived.clear();
    // Both searches and every filter input start empty, for the same reason.
    pull_requests_.search_text.clear();
    issues_.search_text.clear();
    for (auto& input : pull_requests_.filter_inputs)
        input.clear();
    for (auto& input : issues_.filter_inputs)
        input.clear();
    filter_options_ = {};
    filter_options_loading_ = false;
    filter_options_failure_.reset();
    branch_names_.clear();

    // Lists of a real repository are marked as loading at once, so that emptied lists do not pass
    // for finished ones without rows. No request is started here; that is left to
    // load_for_repository. Without a repository the lists are simply empty.
    const bool will_load = has_repository();
    for (std::size_t i = 0; i < PR_STATE_COUNT; ++i) {
        pull_requests_.delegates[i]->set_items({});
        pull_requests_.delegates[i]->set_query(
            std::string(utf8::trim_whitespace(pull_requests_.search_text)));
        pull_requests_.delegates[i]->set_loading(will_load);
        pull_requests_.lists[i]->select_index(std::nullopt);
    }
    for (std::size_t i = 0; i < ISSUE_STATE_COUNT; ++i) {
        issues_.delegates[i]->set_items({});
        issues_.delegates[i]->set_query(issues_.search_text);
        issues_.delegates[i]->set_loading(will_load);
        issues_.lists[i]->select_index(std::nullopt);
    }
    // The delegates keep their own failure text, so clearing the members above is not enough; this
    // takes the old repository's text out of the lists as well.
    show_failures();
    notify();
}

// Belongs after reset_for_repository, which sets the owner and repository names the requests use.
void RepoPageLists::load_for_repository() {
    load_pull_requests();
    load_filter_options();
    load_issues();
}

bool RepoPageLists::issues_loading() const {
    return any_list_loading(issues_);
}

bool RepoPageLists::pull_requests_loading() const {
    return any_list_loading(pull_requests_);
}

// ---- lists ----

ui::VariableListState& RepoPageLists::issue_list(IssueStateTab tab) const {
    return *issues_.lists[index_of(tab)];
}
ui::VariableListState& RepoPageLists::pr_list(PrListTab tab) const {
    return *pull_requests_.lists[index_of(tab)];
}
GithubRepoIssueListDelegate& RepoPageLists::issue_delegate(IssueStateTab tab) const {
    return *issues_.delegates[index_of(tab)];
}
GithubRepoPullRequestListDelegate& RepoPageLists::pr_delegate(PrListTab tab) const {
    return *pull_requests_.delegates[index_of(tab)];
}

std::optional<std::uint64_t> RepoPageLists::issue_tab_count(IssueStateTab tab) const {
    // Open and Closed are their requests' lists; Not Planned comes with the closed issues.
    if (tab == IssueStateTab::NotPlanned) return std::nullopt;
    // For Open and Closed the list and the request have the same index, so one value serves for
    // both.
    return list_count(issues_, index_of(tab), index_of(tab));
}

std::optional<std::uint64_t> RepoPageLists::pr_tab_count(PrListTab tab) const {
    return list_count(pull_requests_, index_of(tab), index_of(tab));
}

// Adds the reported totals, so a search does not change it, unlike the count of a single tab.
std::optional<std::uint64_t> RepoPageLists::issue_count() const {
    return total_count(issues_);
}

std::optional<std::uint64_t> RepoPageLists::pull_request_count() const {
    return total_count(pull_requests_);
}

// ---- state tabs and pages ----

void RepoPageLists::set_issue_state_tab(std::uint64_t index) {
    issue_state_tab_ = issue_state_tab_of(index);
    notify();
}

void RepoPageLists::set_pr_list_tab(std::uint64_t index) {
    const PrListTab tab = pr_list_tab_of(index);
    // Choosing the current tab again does nothing, so it does not pull the focus to the list
    // either. On a real change the tab is stored before the focus signal goes out, and a receiver
    // that asks for the current tab gets the new one.
    if (tab == pr_list_tab_) return;
    pr_list_tab_ = tab;
    notify();
    Q_EMIT pr_list_focus_requested(tab);
}

void RepoPageLists::go_to_issue_page(std::uint64_t page) {
    // Page entry 0 belongs to open issues and entry 1 to the shared request for closed ones. Going
    // to page 3 under Not Planned therefore moves Closed to page 3 as well.
    const std::size_t entry = issue_state_tab_ == IssueStateTab::Open ? 0 : 1;
    issues_.pages[entry].page = page;
    load_issues();
}

void RepoPageLists::go_to_pr_page(std::uint64_t page) {
    // Each pull request tab has its own page entry, so paging in one leaves the position of the
    // others alone. The number is stored as given and is clamped only when it is read for display.
    pull_requests_.pages[index_of(pr_list_tab_)].page = page;
    load_pull_requests();
}

namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> pagination_of(const ListPagination& pages,
                                                                     const std::string& search) {
    // A search covers only the rows already held, so paging is hidden while there is one, and also
    // when there is just one page or none. The test also guarantees at least 2 pages for the clamp
    // below, whose lower bound must not exceed its upper one.
    if (!utf8::trim_whitespace(search).empty() || pages.total_pages < 2) return std::nullopt;
    // With 4 pages in total, a stored page of 9 is reported as 4 of 4 and a stored page of 0 as 1
    // of 4.
    return std::pair{std::clamp<std::uint64_t>(pages.page, 1, pages.total_pages), pages.total_pages};
}

} // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> RepoPageLists::issue_pagination() const {
    return pagination_of(issues_.pages[issue_state_tab_ == IssueStateTab::Open ? 0 : 1],
                         issues_.search_text);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> RepoPageLists::pr_pagination() const {
    return pagination_of(pull_requests_.pages[index_of(pr_list_tab_)], pull_requests_.search_text);
}

// ---- search ----

void RepoPageLists::set_issue_search_text(std::string text) {
    // Applying the text selects the first match in every list. The sheet is followed afterwards,
    // so that an open issue of this repository gets its row selected again; in the other order the
    // first match would win.
    apply_search_text(issues_, std::move(text));
    follow_issue_sheet();
    notify();
}

void RepoPageLists::set_pr_search_text(std::string text) {
    apply_search_text(pull_requests_, std::move(text));
    notify();
}

// ---- filter options and branches ----

void RepoPageLists::load_filter_options() {
    if (!has_repository()) return;
    filter_options_ = {};
    filter_options_failure_.reset();
    filter_options_task_.replace(
        fw::spawn_blocking([api = page_.api(), full_name = owner_ + "/" + repo_] {
            const std::vector<std::string> repos{full_name};
            return api.get_pull_request_filter_options(repos);
        }).then(this, [this, owner = owner_, repo = repo_](OptionsOutcome outcome) {
            apply_filter_options_result(owner, repo, std::move(outcome));
        }),
        [this] { filter_options_loading_ = false; });
    // Set after replace, not before: replacing drops an earlier load, whose hook clears this very
    // mark.
    filter_options_loading_ = true;
    notify();
}

void RepoPageLists::apply_filter_options_result(const std::string& owner, const std::string& repo,
                                            OptionsOutcome outcome) {
    // An answer for a repository that has been left is dropped whole, without touching the mark or
    // the task of the load that now runs.
    if (!is_same_repository(owner, repo)) return;
    filter_options_task_.cancel();
    filter_options_loading_ = false;
    if (outcome) {
        filter_options_ = std::move(*outcome);
        filter_options_failure_.reset();
    } else {
        // A failed load leaves no suggestions behind. The failure is kept, and on_issues_tab_shown
        // uses it as a reason to try again.
        filter_options_ = {};
        filter_options_failure_ = Failure{"load the filter suggestions", outcome.error()};
    }
    show_failures();
    notify();
}

std::optional<FailureText> RepoPageLists::issues_error() const {
    return text_of(issues_.failure);
}

std::optional<FailureText> RepoPageLists::pull_requests_error() const {
    return text_of(pull_requests_.failure);
}

std::optional<FailureText> RepoPageLists::filter_options_error() const {
    return text_of(filter_options_failure_);
}

// Gives the text for a failed list, or nothing if the list itself did not fail. The suggestions'
// failure is passed along so that failure_texts can join the two; if they stay separate, only the
// list's text is kept and the panel shows the other.
std::vector<FailureText> RepoPageLists::list_failures(const std::optional<Failure>& list) const {
    if (!list) return {};
    std::vector<Failure> failures{*list};
    if (filter_options_failure_) failures.push_back(*filter_options_failure_);
    auto texts = failure_texts(failures);
    // The filter suggestions' own reason is the panel's to say.
    if (texts.size() > 1) texts.resize(1);
    return texts;
}

// Decides whether the filter panel must report its own failure. If the list's text differs from
// what the list's failure alone would give, it already speaks for both and the panel stays silent.
// If the two are equal, or the list did not fail, the panel reports it. Taking the front is valid
// because a failed list yields at least one text.
std::optional<FailureText> RepoPageLists::filter_panel_failure(const std::optional<Failure>& list) const {
    if (!filter_options_failure_) return std::nullopt;
    if (list && list_failures(list).front() != failure_text(list->what, list->error)) return std::nullopt;
    return filter_options_error();
}

std::vector<FailureText> RepoPageLists::issue_list_failures() const {
    return list_failures(issues_.failure);
}
std::vector<FailureText> RepoPageLists::pr_list_failures() const {
    return list_failures(pull_requests_.failure);
}
std::optional<FailureText> RepoPageLists::issue_filter_panel_failure() const {
    return filter_panel_failure(issues_.failure);
}
std::optional<FailureText> RepoPageLists::pr_filter_panel_failure() const {
    return filter_panel_failure(pull_requests_.failure);
}

// Hands the failure texts to the delegates. Call it after any change to a failure or to
// request_failed, including that of the filter suggestions, because the list's text may depend on
// both. Lists whose request did not fail get an empty value, which removes an older text.
void RepoPageLists::show_failures() {
    const auto first = [](std::vector<FailureText> texts) {
        return texts.empty() ? std::nullopt : std::optional<FailureText>(std::move(texts.front()));
    };
    const auto issues = first(issue_list_failures());
    for (std::size_t i = 0; i < ISSUE_STATE_COUNT; ++i) {
        // Closed and Not Planned come from the one request for closed issues.
        const bool failed = issues_.request_failed[i == 0 ? 0 : 1];
        issues_.delegates[i]->set_failure(failed ? issues : std::nullopt);
        issues_.lists[i]->notify();
    }
    const auto pulls = first(pr_list_failures());
    for (std::size_t i = 0; i < PR_STATE_COUNT; ++i) {
        pull_requests_.delegates[i]->set_failure(pull_requests_.request_failed[i] ? pulls
                                                                                  : std::nullopt);
        pull_requests_.lists[i]->notify();
    }
}

// Asks for everything again but, unlike reset_for_repository, does not itself clear filters,
// searches or the chosen tabs.
void RepoPageLists::reload_all() {
    load_pull_requests();
    load_issues();
    load_filter_options();
}

// Loads the suggestions when there are none or the last attempt failed, unless a load is already
// running. A repository that truly has no labels, authors or assignees is asked again each time
// the tab is shown.
void RepoPageLists::on_issues_tab_shown() {
    const bool empty = filter_options_.labels.empty() && filter_options_.authors.empty() &&
                       filter_options_.assignees.empty();
    if ((empty || filter_options_failure_) && !filter_options_loading_) load_filter_options();
}

void RepoPageLists::set_branch_names(const std::vector<std::string>& names) {
    branch_names_ = names;
    notify();
}

// Combines the known branch names with the base chosen in the filter and the default branch. The
// default is passed as absent until the repository details are there.
std::vector<std::string> RepoPageLists::base_branch_choices() const {
    const auto& details = page_.details();
    return base_branch_options(branch_names_, pull_requests_.filters.base,
                               details ? std::optional<std::string>(details->default_branch)
                                       : std::nullopt);
}

// ---- rows ----

void RepoPageLists::on_issue_list_event(IssueStateTab tab, const ui::VariableListEvent& event) {
    // Only a confirmed row opens an issue, and a negative index means that there is no row. The
    // upper bound is tested against the matching rows, since the index counts what is shown and
    // not every row held.
    if (event.kind != ui::VariableListEvent::Kind::Confirm || event.index < 0) return;
    const auto& rows = issue_delegate(tab).matched_items();
    if (static_cast<std::size_t>(event.index) >= rows.size()) return;
    // The row is copied out of the vector, because the signal sent by open_issue may lead a
    // receiver to change the list while its values are still in use.
    const IssueRow row = rows[static_cast<std::size_t>(event.index)];
    open_issue(row->repository.owner, row->repository.repo, row->number);
}

// Keeps the selection on the issue whose sheet is open. Without a sheet, or with one for another
// repository, the selections stay as they are.
void RepoPageLists::follow_issue_sheet() {
    const GithubIssueDetailsSheetView* sheet = page_.issue_sheet();
    if (!sheet || !is_same_repository(sheet->owner(), sheet->repo())) return;
    // Every state list, not only the one on show: a switch of the state tab must not bring up
    // another issue's row either.
    for (std::size_t i = 0; i < ISSUE_STATE_COUNT; ++i) {
        const auto& rows = issues_.delegates[i]->matched_items();
        // Starts empty and is set by the first row with the sheet's number. For issue 42 and rows
        // 50, 42, 7 it becomes 1; in a list without 42 it stays empty, and the selection there is
        // cleared.
        std::optional<int> row;
        for (std::size_t r = 0; r < rows.size() && !row; ++r)
            if (rows[r]->number == sheet->issue_number()) row = static_cast<int>(r);
        // A selection that is already right is left alone, so the list is not asked to select the
        // same row again.
        if (issues_.lists[i]->selected_index() != row) issues_.lists[i]->select_index(row);
    }
}

// Opens nothing itself but asks for the sheet by signal. A comment id is optional, and a click on
// a list row passes none.
void RepoPageLists::open_issue(const std::string& owner, const std::string& repo, std::uint64_t number,
                               std::optional<std::uint64_t> comment_id) {
    Q_EMIT issue_sheet_requested(owner, repo, number, comment_id);
}

void RepoPageLists::on_pr_list_event(PrListTab tab, const ui::VariableListEvent& event) {
    if (event.kind != ui::VariableListEvent::Kind::Confirm || event.index < 0) return;
    const auto& rows = pr_delegate(tab).matched_items();
    if (static_cast<std::size_t>(event.index) >= rows.size()) return;
    const PullRequestRow row = rows[static_cast<std::size_t>(event.index)];
    // A pull request row without an owner or repository name cannot be addressed, so confirming it
    // does nothing.
    if (utf8::trim_whitespace(row->repository.owner).empty() ||
        utf8::trim_whitespace(row->repository.repo).empty())
        return;
    ui::GithubPrTarget target;
    target.owner = row->repository.owner;
    target.repo = row->repository.repo;
    target.number = row->number;
    // The target is filled from the row's own repository, not from owner_ and repo_, and the page
    // supplies the origin that is handed over with it.
    GithubPrDetailsPageHandle::open_pull_request(page_.stores(), target, page_.pull_request_origin());
}

} // namespace nubex::workspace::github_repo_page
