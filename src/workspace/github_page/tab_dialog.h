#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "api/records/repositories.h"
#include "framework/model.h"
#include "framework/task.h"
#include "workspace/config/pull_request_tabs.h"

namespace nubex::workspace::github_page {

class GithubPage;

// Adds the trimmed `text` to `list` unless it is empty or already there (ASCII letters
// compared without case); true when it was added.
bool add_filter_value(std::vector<std::string>& list, std::string_view text);
// Removes every entry equal to `text` under the same comparison.
void remove_filter_value(std::vector<std::string>& list, std::string_view text);

struct UserFilterSuggestion {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const UserFilterSuggestion&) const = default;
};

// "@me" first when it is not chosen and holds the typed text, then the matching option users
// not chosen, each login once (ASCII case ignored); six at most.
std::vector<UserFilterSuggestion>
user_filter_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                        std::string_view typed, const std::vector<std::string>& chosen);

// The dialog that creates a saved pull-request list or edits one: a name, five lists of filter
// values with suggestions, a review state and the drafts flag. It loads the filter options of
// the chosen repositories and hands the tab to the home page on submit, then asks to close.
// The view mirrors its inputs' texts into it.
class GithubPullRequestTabDialog final : public fw::Model {
    Q_OBJECT
public:
    enum class Field { Repos, Labels, Authors, Assignees, RequestedReviewers };
    static constexpr std::array<Field, 5> FIELDS = {Field::Repos, Field::Labels, Field::Authors,
                                                    Field::Assignees, Field::RequestedReviewers};
    // The review-state select's items, in order.
    static constexpr std::array<std::string_view, 5> REVIEW_STATUS_ITEMS = {
        "Any review state", "Review required", "Approved", "Changes requested", "No review"};

    GithubPullRequestTabDialog(api::ApiClient api, fw::WeakHandle<GithubPage> page, bool editing,
                               std::optional<GithubHomePullRequestTab> tab,
                               std::vector<api::GithubUserRepository> repositories,
                               QObject* parent = nullptr);

    bool is_editing() const { return is_editing_; }
    const std::optional<std::string>& error() const { return error_; }
    bool loading_filter_options() const { return loading_filter_options_; }
    bool submitting() const { return submitting_; }
    bool include_drafts() const { return include_drafts_; }
    const api::GithubPullRequestFilterOptions& filter_options() const { return filter_options_; }
    const std::vector<std::string>& values(Field field) const;
    const std::string& input_text(Field field) const;
    const std::string& name_text() const { return name_text_; }
    std::optional<std::size_t> review_status_index() const { return review_status_index_; }

    // ---- inputs (the view reports every change) ----
    void set_name_text(std::string text);
    void set_input_text(Field field, std::string text);
    // Enter in a token input: adds its value (for repositories the first suggestion, else the
    // typed text); on success the input empties.
    void press_enter(Field field);
    // A clicked suggestion; false (and nothing changes) when it was not added.
    bool add_suggestion(Field field, const std::string& value);
    // A chip's remove button.
    void remove_value(Field field, const std::string& value);
    void select_review_status(std::optional<std::size_t> index);
    void set_include_drafts(bool include);

    void submit();
    // Loads the filter options of the chosen repositories; with none, clears them and drops a
    // request still running, so its late reply cannot bring options of removed repositories.
    void load_filter_options();

    // ---- suggestions, computed from the current texts ----
    std::vector<std::string> repository_suggestions() const;
    std::vector<std::string> label_suggestions() const;
    std::vector<UserFilterSuggestion> user_suggestions(Field field) const;

    // The clock of new tab ids (tests set a fixed one).
    void set_clock(std::function<std::chrono::system_clock::time_point()> now) { now_ = std::move(now); }

Q_SIGNALS:
    // The dialog is done (saved): its window's dialog layer closes it.
    void close_requested();

private:
    std::vector<std::string>& values_mut(Field field);

    api::ApiClient api_;
    fw::WeakHandle<GithubPage> page_;
    bool is_editing_;
    std::optional<std::string> editing_tab_id_;
    // An edited tab keeps the base branch and order the dialog does not show.
    std::optional<std::string> kept_base_;
    api::PullRequestSortOrder kept_sort_ = api::PullRequestSortOrder::UpdatedDesc;
    std::vector<api::GithubUserRepository> available_repositories_;
    api::GithubPullRequestFilterOptions filter_options_;
    std::array<std::vector<std::string>, 5> values_;
    std::array<std::string, 5> inputs_;
    std::string name_text_;
    std::optional<std::size_t> review_status_index_;
    std::optional<std::string> error_;
    bool include_drafts_ = true;
    bool loading_filter_options_ = false;
    bool submitting_ = false;
    fw::Task<void> filter_options_task_;
    fw::Task<void> submit_task_;
    std::function<std::chrono::system_clock::time_point()> now_ = [] {
        return std::chrono::system_clock::now();
    };
};

} // namespace nubex::workspace::github_page
