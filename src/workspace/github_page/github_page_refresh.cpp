// The home page's three refreshes: each records its start, marks its list loading, runs the
// backend call on the pool with a copy of the client and applies the newest result.

#include "workspace/github_page/github_page.h"

#include "api/client_errors.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/repositories.h"
#include "crash/sentry_context.h"
#include "framework/stores.h"
#include "ui/variable_list.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"
#include "workspace/github_page/repository_list.h"
#include "workspace/services/page.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::github_page {

namespace cc = crash::crash_context;

namespace {

constexpr const char* CATEGORY = "github.page";

template <typename T> std::vector<std::shared_ptr<const T>> shared_rows(std::vector<T> records) {
    std::vector<std::shared_ptr<const T>> rows;
    rows.reserve(records.size());
    for (auto& record : records) rows.push_back(std::make_shared<const T>(std::move(record)));
    return rows;
}

} // namespace

void GithubPage::refresh_all() {
    // Only the tab on show fetches now; every other saved tab fetches when it is next shown,
    // instead of showing the rows of an earlier refresh as if this one had brought them.
    for (auto& entry : tabs_)
        if (entry.tab.id != active_tab_id_) entry.loaded = false;
    refresh_pull_requests();
    refresh_notifications();
    refresh_repositories();
}

void GithubPage::retry_failed_sections() {
    if (!signed_in_) return;
    const PullRequestTabState* active = active_tab();
    if (active && active->error && !active->loading) refresh_pull_requests();
    if (notifications_error_ && !notification_delegate_->loading()) refresh_notifications();
    if (repositories_error_ && !repository_delegate_->loading()) refresh_repositories();
}

void GithubPage::refresh_notifications() {
    cc::add_breadcrumb(CATEGORY, "Refresh notifications started", {});
    notifications_error_.reset();
    notification_delegate_->set_loading(true);
    notification_list_->notify();
    // Replacing the task drops the one before it: only the newest reply is applied.
    notifications_task_ =
        fw::spawn_blocking([api = api_] { return api.list_notifications(); })
            .then(this, [this](NotificationsResult r) { apply_notifications_result(std::move(r)); });
    notify();
}

void GithubPage::refresh_repositories() {
    cc::add_breadcrumb(CATEGORY, "Refresh repositories started", {});
    repositories_error_.reset();
    repository_delegate_->set_loading(true);
    repository_list_->notify();
    repositories_task_ =
        fw::spawn_blocking([api = api_] { return api.list_my_repositories(); })
            .then(this, [this](RepositoriesResult r) { apply_repositories_result(std::move(r)); });
    notify();
}

void GithubPage::refresh_pull_requests() {
    PullRequestTabState* entry = active_tab_id_ ? find_tab(*active_tab_id_) : nullptr;
    if (!entry) {
        show_active_tab_rows();
        notify();
        return;
    }
    const GithubHomePullRequestTab tab = entry->tab;
    cc::add_breadcrumb(CATEGORY, "Refresh pull requests started", {});
    entry->loading = true;
    entry->error.reset();
    show_active_tab_rows();
    // Each tab has its own fetch, so another tab's fetch keeps running when the user switches.
    pull_request_tasks_[tab.id] =
        fw::spawn_blocking([api = api_, filters = tab.filters] {
            return api.search_pull_requests(filters);
        }).then(this, [this, name = tab.name, id = tab.id](PullRequestsResult r) {
            apply_pull_requests_result(std::move(r), name, id);
        });
    notify();
}

void GithubPage::apply_notifications_result(NotificationsResult result) {
    notification_delegate_->set_loading(false);
    if (!result) {
        cc::add_breadcrumb(CATEGORY, "Refresh notifications failed", {});
        // The rows shown stay, and so does the unread count: a failed refresh knows nothing
        // newer about them.
        notifications_error_ = refresh_failed("github.notifications.refresh", "load the notifications", result.error(), {});
    } else {
        cc::add_breadcrumb(CATEGORY, "Refresh notifications succeeded",
                           {{"count", static_cast<std::uint64_t>(result->size())}});
        notifications_error_.reset();
        notification_delegate_->set_items(shared_rows(std::move(*result)));
        NotificationCountStore::set(stores_, notification_delegate_->unread_count());
    }
    notification_list_->notify();
    notify();
}

void GithubPage::apply_repositories_result(RepositoriesResult result) {
    repository_delegate_->set_loading(false);
    if (!result) {
        cc::add_breadcrumb(CATEGORY, "Refresh repositories failed", {});
        repositories_error_ = refresh_failed("github.repositories.refresh", "load your repositories", result.error(), {});
    } else {
        cc::add_breadcrumb(CATEGORY, "Refresh repositories succeeded",
                           {{"count", static_cast<std::uint64_t>(result->size())}});
        repositories_error_.reset();
        repository_delegate_->set_repositories(shared_rows(std::move(*result)));
    }
    repository_list_->notify();
    notify();
}

void GithubPage::apply_pull_requests_result(PullRequestsResult result, const std::string& tab_name,
                                            const std::string& tab_id) {
    crash::JsonMap data{{"tab", tab_name}};
    std::optional<FailureText> error;
    if (!result) {
        cc::add_breadcrumb(CATEGORY, "Refresh pull requests failed", data);
        error = refresh_failed("github.pull_requests.refresh", "load the pull requests", result.error(),
                               data);
    } else {
        data["count"] = static_cast<std::uint64_t>(result->size());
        cc::add_breadcrumb(CATEGORY, "Refresh pull requests succeeded", data);
    }
    // A tab deleted meanwhile has no entry: the result then changes nothing. A failure keeps
    // the rows of the tab's last successful fetch.
    if (PullRequestTabState* entry = find_tab(tab_id)) {
        if (result) {
            entry->rows = shared_rows(std::move(*result));
            entry->counted = true;
        }
        entry->error = std::move(error);
        entry->loading = false;
        entry->loaded = true;
    }
    show_active_tab_rows();
    notify();
}

std::optional<FailureText> GithubPage::refresh_failed(std::string_view operation, std::string_view what,
                                                     const Error& error, crash::JsonMap data) {
    report_refresh_error(operation, error, std::move(data));
    if (api::is_unauthorized_error(error)) {
        // The backend no longer accepts the session: it ends as a sign-out does, once however
        // many sections were refused, and the sign-in card says why.
        if (!ending_session_) {
            ending_session_ = true;
            GitPageHandle::sign_out(stores_, std::string(SESSION_ENDED_REASON));
        }
        return std::nullopt;
    }
    return failure_text(what, error);
}

void GithubPage::report_refresh_error(std::string_view operation, const Error& error,
                                      crash::JsonMap data) {
    data["error"] = error.message();
    if (api::is_unauthorized_error(error)) {
        cc::report_expected_error(operation, "unauthorized", std::move(data));
    } else {
        cc::report_unexpected_error(operation, Error(error.message()), std::move(data));
    }
}

void GithubPage::show_active_tab_rows() {
    const PullRequestTabState* entry = active_tab();
    pull_request_delegate_->set_loading(entry && entry->loading);
    pull_request_delegate_->set_items(entry ? entry->rows : std::vector<PullRequestRef>{});
    pull_request_list_->search_placeholder = QString::fromStdString(pull_request_search_placeholder());
    pull_request_list_->notify();
}

} // namespace nubex::workspace::github_page
