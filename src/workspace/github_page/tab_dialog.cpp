/*
 * Holds the state behind a dialog that creates or edits a pull request tab: a list of chosen
 * values and an input text per field, plus the name, review status and draft choice. Changes are
 * announced through `notify`. Changing the repositories fetches new filter options in the
 * background, and label and user suggestions are drawn from those. `submit` checks the name,
 * builds the tab from this state, hands it to the page in a later step and then asks for the
 * dialog to be closed.
 */
#include "workspace/github_page/tab_dialog.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_page/github_page.h"

namespace nubex::workspace::github_page {

namespace {

constexpr std::size_t SUGGESTION_LIMIT = 6;

// The number of a field is its index in both `values_` and `inputs_`.
std::size_t slot(GithubPullRequestTabDialog::Field field) { return static_cast<std::size_t>(field); }

bool contains_value(const std::vector<std::string>& list, std::string_view value) {
    for (const auto& entry : list)
        if (text_case::equal_ignoring_ascii_case(entry, value)) return true;
    return false;
}

// The first `SUGGESTION_LIMIT` candidates, in order, not chosen and holding the typed text.
template <typename Range, typename Name>
std::vector<std::string> text_suggestions(const Range& candidates, Name name, std::string_view typed,
                                          const std::vector<std::string>& chosen) {
    const std::string query = text_case::to_lower(utf8::trim_whitespace(typed));
    std::vector<std::string> out;
    for (const auto& candidate : candidates) {
        if (out.size() == SUGGESTION_LIMIT) break;
        const std::string& text = name(candidate);
        if (contains_value(chosen, text)) continue;
        if (query.empty() || text_case::lower_contains(text, query)) out.push_back(text);
    }
    return out;
}

// Inverse of `review_status_item`; the two must change together. No selection counts as item 0,
// and an index above 4 also means `Any`.
api::PullRequestReviewStatusFilter review_status_of(std::optional<std::size_t> index) {
    using S = api::PullRequestReviewStatusFilter;
    switch (index.value_or(0)) {
    case 1: return S::Required;
    case 2: return S::Approved;
    case 3: return S::ChangesRequested;
    case 4: return S::None;
    default: return S::Any;
    }
}

std::size_t review_status_item(api::PullRequestReviewStatusFilter status) {
    using S = api::PullRequestReviewStatusFilter;
    switch (status) {
    case S::Any: return 0;
    case S::Required: return 1;
    case S::Approved: return 2;
    case S::ChangesRequested: return 3;
    case S::None: return 4;
    }
    // Reached only by a value outside the enumerators. Leaving out a `default` lets the compiler
    // warn when a new status has no case.
    return 0;
}

} // namespace

// Stores the text trimmed but with its case as typed. Returns false and leaves the list alone for
// blank text or a value that differs only in ASCII case: " Bug " is refused when "bug" is there.
bool add_filter_value(std::vector<std::string>& list, std::string_view text) {
    const std::string_view trimmed = utf8::trim_whitespace(text);
    if (trimmed.empty() || contains_value(list, trimmed)) return false;
    list.emplace_back(trimmed);
    return true;
}

void remove_filter_value(std::vector<std::string>& list, std::string_view text) {
    std::erase_if(list, [&](const std::string& entry) {
        return text_case::equal_ignoring_ascii_case(entry, text);
    });
}

std::vector<UserFilterSuggestion>
user_filter_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                        std::string_view typed, const std::vector<std::string>& chosen) {
    const std::string query = text_case::to_lower(utf8::trim_whitespace(typed));
    std::vector<UserFilterSuggestion> out;
    // "@me" is offered first when the typed text is part of it, as "", "@" and "ME" are. It counts
    // towards the limit, leaving room for five logins.
    if (!contains_value(chosen, "@me") && std::string_view("@me").find(query) != std::string_view::npos)
        out.push_back({"@me", std::nullopt});
    // A login the options name twice is offered once, and the cut comes after: six distinct
    // suggestions whenever the options hold that many.
    for (const auto& user : users) {
        if (out.size() >= SUGGESTION_LIMIT) break;
        if (contains_value(chosen, user.login)) continue;
        if (!query.empty() && !text_case::lower_contains(user.login, query)) continue;
        bool seen = false;
        for (const auto& kept : out) seen = seen || text_case::equal_ignoring_ascii_case(kept.login, user.login);
        if (!seen) out.push_back({user.login, user.avatar_url});
    }
    return out;
}

GithubPullRequestTabDialog::GithubPullRequestTabDialog(
    api::ApiClient api, fw::WeakHandle<GithubPage> page, bool editing,
    std::optional<GithubHomePullRequestTab> tab, std::vector<api::GithubUserRepository> repositories,
    QObject* parent)
    : fw::Model(parent), api_(std::move(api)), page_(std::move(page)), is_editing_(editing),
      available_repositories_(std::move(repositories)) {
    if (tab) {
        editing_tab_id_ = tab->id;
        const auto& f = tab->filters;
        // The order must match the numbers of the `Field` enumerators, because the array is read
        // through `slot`.
        values_ = {f.repos, f.labels, f.authors, f.assignees, f.requested_reviewers};
        include_drafts_ = f.include_drafts;
        // Base and sort are held only so that `submit` can put them back; without this, editing a
        // tab would reset them.
        kept_base_ = f.base;
        kept_sort_ = f.sort;
        name_text_ = tab->name;
        review_status_index_ = review_status_item(f.review_status);
    } else {
        review_status_index_ = 0;
    }
    // An edited tab already has repositories, so its options are fetched at once instead of after
    // the first change.
    if (!values_[slot(Field::Repos)].empty()) load_filter_options();
}

const std::vector<std::string>& GithubPullRequestTabDialog::values(Field field) const {
    return values_[slot(field)];
}

std::vector<std::string>& GithubPullRequestTabDialog::values_mut(Field field) {
    return values_[slot(field)];
}

const std::string& GithubPullRequestTabDialog::input_text(Field field) const {
    return inputs_[slot(field)];
}

void GithubPullRequestTabDialog::set_name_text(std::string text) {
    name_text_ = std::move(text);
    notify();
}

void GithubPullRequestTabDialog::set_input_text(Field field, std::string text) {
    inputs_[slot(field)] = std::move(text);
    notify();
}

void GithubPullRequestTabDialog::press_enter(Field field) {
    std::string value = inputs_[slot(field)];
    // For repositories Enter takes the first suggestion rather than the typed text: "core" adds
    // "org/core-lib" when that is the first match. The text itself is used only when nothing is
    // suggested. An empty input matches everything, so Enter then adds the first repository not
    // yet chosen.
    if (field == Field::Repos) {
        if (auto suggestions = repository_suggestions(); !suggestions.empty())
            value = std::move(suggestions.front());
    }
    // A blank or repeated value leaves the input as it is and announces nothing.
    if (!add_filter_value(values_mut(field), value)) return;
    inputs_[slot(field)].clear();
    if (field == Field::Repos) load_filter_options();
    notify();
}

bool GithubPullRequestTabDialog::add_suggestion(Field field, const std::string& value) {
    if (!add_filter_value(values_mut(field), value)) return false;
    inputs_[slot(field)].clear();
    if (field == Field::Repos) load_filter_options();
    notify();
    return true;
}

void GithubPullRequestTabDialog::remove_value(Field field, const std::string& value) {
    remove_filter_value(values_mut(field), value);
    if (field == Field::Repos) load_filter_options();
    notify();
}

void GithubPullRequestTabDialog::select_review_status(std::optional<std::size_t> index) {
    // An index past the items becomes no selection, which `review_status_of` reads as `Any`.
    if (index && *index >= REVIEW_STATUS_ITEMS.size()) index.reset();
    review_status_index_ = index;
    notify();
}

void GithubPullRequestTabDialog::set_include_drafts(bool include) {
    include_drafts_ = include;
    notify();
}

void GithubPullRequestTabDialog::load_filter_options() {
    // The background job captures a copy of this list, so edits made while it runs do not reach
    // it.
    const auto& repos = values_[slot(Field::Repos)];
    if (repos.empty()) {
        // Cancelled before the options are emptied, so that a late reply does not bring back
        // options for repositories no longer chosen.
        filter_options_task_.cancel();
        filter_options_ = {};
        loading_filter_options_ = false;
        notify();
        return;
    }
    loading_filter_options_ = true;
    // Replacing the task drops the earlier request: only the newest reply is applied.
    filter_options_task_ =
        fw::spawn_blocking([api = api_, repos] { return api.get_pull_request_filter_options(repos); })
            .then(this, [this](Result<api::GithubPullRequestFilterOptions> options) {
                loading_filter_options_ = false;
                // A failure keeps the options received before; it shows nothing.
                if (options) filter_options_ = std::move(*options);
                notify();
            });
    // Announces the loading state now; the reply announces itself separately.
    notify();
}

void GithubPullRequestTabDialog::submit() {
    // The flag stays set until the deferred step below has run, so a second submit in between does
    // not save twice.
    if (submitting_) return;
    const std::string name(utf8::trim_whitespace(name_text_));
    if (name.empty()) {
        error_ = "List name is required.";
        notify();
        return;
    }
    std::string id;
    // An edited tab keeps its id. A new one gets the clock's milliseconds, so 1700000000000 gives
    // "github-home-tab-1700000000000"; a clock before the epoch counts as 0.
    if (editing_tab_id_) {
        id = *editing_tab_id_;
    } else {
        using namespace std::chrono;
        const auto ms = duration_cast<milliseconds>(now_().time_since_epoch()).count();
        id = "github-home-tab-" + std::to_string(ms > 0 ? ms : 0);
    }
    api::GithubPullRequestSearchFilters filters;
    filters.repos = values_[slot(Field::Repos)];
    filters.labels = values_[slot(Field::Labels)];
    filters.authors = values_[slot(Field::Authors)];
    filters.assignees = values_[slot(Field::Assignees)];
    filters.requested_reviewers = values_[slot(Field::RequestedReviewers)];
    filters.review_status = review_status_of(review_status_index_);
    filters.include_drafts = include_drafts_;
    filters.base = kept_base_;
    filters.sort = kept_sort_;
    GithubHomePullRequestTab tab = GithubHomePullRequestTab{id, name, filters}.normalized();

    error_.reset();
    submitting_ = true;
    // The page gets the tab after this call returns, on the UI thread.
    submit_task_ = fw::ready_task().then(this, [this, tab = std::move(tab)] {
        page_.update([&](GithubPage& page) { page.save_pull_request_tab(tab, editing_tab_id_); });
        submitting_ = false;
        notify();
        // Comes last, when the page update has been made and the flag is reset, since listeners
        // may close the dialog in response.
        Q_EMIT close_requested();
    });
    notify();
}

// `press_enter` takes the front of this list, so its order decides what Enter adds.
std::vector<std::string> GithubPullRequestTabDialog::repository_suggestions() const {
    return text_suggestions(
        available_repositories_,
        [](const api::GithubUserRepository& repo) -> const std::string& { return repo.full_name; },
        inputs_[slot(Field::Repos)], values_[slot(Field::Repos)]);
}

// Empty while no repository is chosen, because `load_filter_options` clears the options then.
std::vector<std::string> GithubPullRequestTabDialog::label_suggestions() const {
    return text_suggestions(
        filter_options_.labels,
        [](const api::GithubPullRequestFilterOptionLabel& label) -> const std::string& {
            return label.name;
        },
        inputs_[slot(Field::Labels)], values_[slot(Field::Labels)]);
}

std::vector<UserFilterSuggestion> GithubPullRequestTabDialog::user_suggestions(Field field) const {
    // There is no reviewer option list: reviewers are suggested from the assignees.
    const auto& users = field == Field::Authors ? filter_options_.authors : filter_options_.assignees;
    // The input and chosen values are the field's own even where the users are borrowed, so
    // someone picked as assignee is still suggested as reviewer.
    return user_filter_suggestions(users, inputs_[slot(field)], values_[slot(field)]);
}

} // namespace nubex::workspace::github_page
