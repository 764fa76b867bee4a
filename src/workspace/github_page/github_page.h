#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "api/records/account.h"
#include "crash/json_value.h"
#include "framework/task.h"
#include "ui/command_palette.h"
#include "workspace/github_page/home_types.h"
#include "workspace/github_page/serial_writer.h"
#include "workspace/services/page.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw
namespace nubex::ui {
class VariableListState;
struct VariableListEvent;
namespace github_rows {
class AvatarImages;
}
} // namespace nubex::ui

namespace nubex::workspace::github_page {

class GithubPullRequestListDelegate;
class GithubNotificationListDelegate;
class GithubRepositoryListDelegate;
class GithubPullRequestTabDialog;

// What the sign-in card says after the backend stopped accepting the session.
inline constexpr std::string_view SESSION_ENDED_REASON =
    "Your GitHub session has expired or was revoked. Sign in again to continue.";

// "Good morning" (5–11 h), "Good afternoon" (12–17 h) or "Good evening", by the UTC hour, with
// ", " and the user's trimmed name, else the trimmed GitHub login, when there is one.
std::string greeting_line(std::chrono::system_clock::time_point now, const api::User* user);
// "Tuesday, December 15, 2026" for the UTC date of `now`.
std::string date_line(std::chrono::system_clock::time_point now);

// The GitHub home page: the pull requests of the saved tabs, the notifications inbox and
// "My Repositories". One instance lives as long as the workspace; `GithubPageHandle` points at
// it. UI thread only; the backend calls run on the pool with copies of the client.
class GithubPage final : public Page {
    Q_OBJECT
public:
    // Reads the backend client from `WorkspaceApi`; `platform` (may be null: nothing is opened
    // in the browser) outlives the page.
    GithubPage(fw::GlobalStores& stores, fw::PlatformServices* platform, QObject* parent = nullptr);
    ~GithubPage() override;

    // ---- what the workspace reads and calls ----
    // The handle's refresh: stores the sign-in state, asks for the list focus, and refreshes
    // every section when signed in.
    void refresh() override;
    bool is_refreshing() const override { return is_loading(); }
    // True while any of the three lists is loading.
    bool is_loading() const;

    // ---- refreshes ----
    void refresh_all();
    void refresh_pull_requests();
    void refresh_notifications();
    void refresh_repositories();
    // Refreshes the sections that show an error (the backend answered again elsewhere, say);
    // nothing while signed out.
    void retry_failed_sections();

    // ---- saved tabs ----
    // Index into the saved tabs; the count selects "Manage tabs".
    void select_pull_request_tab(std::size_t index);
    // Saves `tab` (normalised) over the tab with `edited_id`, or as a new tab at the end.
    void save_pull_request_tab(GithubHomePullRequestTab tab, std::optional<std::string> edited_id);
    void delete_pull_request_tab(const std::string& id);
    // Moves the tab at `from` to before the tab now at `to` (`to` = count: to the end).
    void move_pull_request_tab(std::size_t from, std::size_t to);

    // ---- list events ----
    void on_pull_request_list_event(const ui::VariableListEvent& event);
    void on_notification_list_event(const ui::VariableListEvent& event);
    void on_repository_list_event(const ui::VariableListEvent& event);
    // The done button of a notification: removes it here, then tells the backend.
    void mark_notification_done(const std::string& id);

    // ---- palette ----
    std::vector<ui::PaletteCommand> palette_commands() const;
    // "Send Feedback" runs `open_feedback` after the current update.
    ui::PaletteAnswer handle_command(const ui::GitPageCommand& command,
                                     const std::function<void()>& open_feedback = {});

    // ---- the tab dialog ----
    // A new dialog for a new tab (`tab` none) or for editing `tab`, owned by `parent`.
    GithubPullRequestTabDialog* make_tab_dialog(std::optional<GithubHomePullRequestTab> tab,
                                                QObject* parent);

    // ---- what the view reads ----
    fw::GlobalStores& stores() const { return stores_; }
    const api::ApiClient& api() const { return api_; }
    bool signed_in() const { return signed_in_; }
    // The signed-in user, or none.
    std::optional<api::User> user() const;
    // Why the program ended the last session, for the sign-in card; empty when it did not.
    std::string signed_out_reason() const;
    // True once: the view then focuses the pull-request search after the frame.
    bool take_pending_focus();
    const std::vector<PullRequestTabState>& pull_request_tabs() const { return tabs_; }
    const std::optional<std::string>& active_pull_request_tab_id() const { return active_tab_id_; }
    const PullRequestTabState* active_tab() const;
    bool manage_view_shown() const { return active_tab_id_ == MANAGE_TABS_ID; }
    // The tab bar's selection: the active saved tab, else "Manage tabs" (the count).
    std::size_t selected_tab_index() const;
    // "Search " + the active tab's lower-cased name + "...", else "Search pull requests...".
    std::string pull_request_search_placeholder() const;
    // The active tab's fetch error (each tab keeps its own).
    const std::optional<FailureText>& pull_requests_error() const;
    const std::optional<FailureText>& notifications_error() const { return notifications_error_; }
    const std::optional<FailureText>& repositories_error() const { return repositories_error_; }
    std::uint64_t unread_count() const;
    std::size_t notification_row_count() const;
    std::size_t repository_row_count() const;

    ui::VariableListState& pull_request_list() const { return *pull_request_list_; }
    ui::VariableListState& notification_list() const { return *notification_list_; }
    ui::VariableListState& repository_list() const { return *repository_list_; }
    GithubPullRequestListDelegate& pull_request_delegate() const { return *pull_request_delegate_; }
    GithubNotificationListDelegate& notification_delegate() const { return *notification_delegate_; }
    GithubRepositoryListDelegate& repository_delegate() const { return *repository_delegate_; }

Q_SIGNALS:
    // The user signed out: the view closes the page's dialogs.
    void signed_out();

private:
    using NotificationsResult = Result<std::vector<api::GithubNotification>>;
    using RepositoriesResult = Result<std::vector<api::GithubUserRepository>>;
    using PullRequestsResult = Result<std::vector<api::GithubPullRequest>>;

    void on_auth_changed();
    void clear_account_data();
    void apply_notifications_result(NotificationsResult result);
    void apply_repositories_result(RepositoriesResult result);
    void apply_pull_requests_result(PullRequestsResult result, const std::string& tab_name,
                                    const std::string& tab_id);
    // Reports a failed refresh; a 401 ends the session. Gives the section's error naming `what`
    // failed, or none when the session ended.
    std::optional<FailureText> refresh_failed(std::string_view operation, std::string_view what,
                                              const Error& error, crash::JsonMap data);
    void report_refresh_error(std::string_view operation, const Error& error, crash::JsonMap data);
    void show_active_tab_rows();
    void ensure_active_pull_request_tab();
    void persist_tabs();
    PullRequestTabState* find_tab(std::string_view id);
    std::string unique_tab_id(std::string id) const;
    void open_web_page(const std::string& url);

    fw::GlobalStores& stores_;
    fw::PlatformServices* platform_;
    api::ApiClient api_;
    ui::github_rows::AvatarImages* avatars_;
    GithubRepositoryListDelegate* repository_delegate_ = nullptr;
    GithubNotificationListDelegate* notification_delegate_ = nullptr;
    GithubPullRequestListDelegate* pull_request_delegate_ = nullptr;
    ui::VariableListState* repository_list_ = nullptr;
    ui::VariableListState* notification_list_ = nullptr;
    ui::VariableListState* pull_request_list_ = nullptr;

    std::vector<PullRequestTabState> tabs_;
    std::optional<std::string> active_tab_id_;
    std::optional<FailureText> repositories_error_;
    std::optional<FailureText> notifications_error_;
    fw::Task<void> repositories_task_;
    fw::Task<void> notifications_task_;
    // One fetch per saved tab: switching tabs never cancels another tab's fetch.
    std::map<std::string, fw::Task<void>, std::less<>> pull_request_tasks_;
    bool pending_focus_ = true;
    bool signed_in_ = false;
    bool ending_session_ = false; // a 401 asked for the session to end; once per session
    SerialWriter writer_;
};

} // namespace nubex::workspace::github_page
