/*
 * Runs the GitHub home page with its three lists: repositories, notifications and the pull
 * requests of the active tab. The constructor gives each list its delegate and keeps a plain
 * pointer to it; later changes go to the delegate first, and the list is then notified to show
 * them. A change of the sign-in state either loads everything or wipes the account's data.
 * Confirming a row leads to another page or the browser, and notification changes show at once
 * while the request runs in the background.
 */
#include "workspace/github_page/github_page.h"

#include "api/records/repositories.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "ui/command_table.h"
#include "ui/github_rows.h"
#include "ui/variable_list.h"
#include "workspace/config/config.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"
#include "workspace/github_page/repository_list.h"
#include "workspace/github_page/tab_dialog.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/notices.h"
#include "workspace/services/own_state.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/stores.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_page {

namespace {

// Indexed by `c_encoding()`, which counts from Sunday as 0, so the order must stay.
constexpr const char* WEEKDAYS[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
// Indexed by the month number minus one: January is 1 in the calendar and 0 here.
constexpr const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

} // namespace

// The hours 5 to 11 are morning, 12 to 17 afternoon, and the rest evening: 17:59 still says
// afternoon, while 18:00 and 04:59 say evening. No time zone is applied here, so the hour is that
// of the time point as passed in. Without a user, or with one whose name and login are both blank,
// the greeting stands alone.
std::string greeting_line(std::chrono::system_clock::time_point now, const api::User* user) {
    using namespace std::chrono;
    // `floor` rounds down even for times before 1970, so the remainder is never negative and the
    // hour stays within 0 to 23.
    const auto since_midnight = now - floor<days>(now);
    const auto hour = duration_cast<hours>(since_midnight).count();
    std::string line = hour >= 5 && hour <= 11    ? "Good morning"
                       : hour >= 12 && hour <= 17 ? "Good afternoon"
                                                  : "Good evening";
    if (!user) return line;
    // A view into the user's own string; it is copied only when it joins the line, so `user` must
    // live until then.
    std::string_view name = utf8::trim_whitespace(user->name);
    // A name of nothing but whitespace counts as missing, and the login takes its place.
    if (name.empty() && user->github_login) name = utf8::trim_whitespace(*user->github_login);
    if (!name.empty()) line += ", " + std::string(name);
    return line;
}

// The clock's epoch gives "Thursday, January 1, 1970": weekday 4, month index 0. As in
// `greeting_line`, the day is taken from the time point with no time zone applied.
std::string date_line(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const sys_days day = floor<days>(now);
    const year_month_day ymd(day);
    const weekday wd(day);
    return std::string(WEEKDAYS[wd.c_encoding()]) + ", " +
           MONTHS[static_cast<unsigned>(ymd.month()) - 1] + " " +
           std::to_string(static_cast<unsigned>(ymd.day())) + ", " +
           std::to_string(static_cast<int>(ymd.year()));
}

GithubPage::GithubPage(fw::GlobalStores& stores, fw::PlatformServices* platform, QObject* parent)
    : Page("github", parent), stores_(stores), platform_(platform),
      api_(stores.get<WorkspaceApi>()->client),
      avatars_(new ui::github_rows::AvatarImages(this)) {
    auto repositories = std::make_unique<GithubRepositoryListDelegate>(
        config::load_pinned_repositories(),
        [this](const std::string& full_name, bool pin) {
            // The job captures the store handle, the name and the choice by value, so it does not
            // reach back into the page. The result of the save is dropped, and the redraw below
            // does not depend on it.
            writer_.enqueue([writes = OwnStateStore::of(stores_), full_name, pin] {
                (void)writes->save("pin:" + full_name, [full_name, pin] {
                    return pin ? config::pin_repository(full_name)
                               : config::unpin_repository(full_name);
                });
            });
            repository_list_->notify();
            notify();
        },
        avatars_);
    // Taken before the move below, which leaves the `unique_ptr` empty. The list state receives
    // the delegate, so this pointer must not be deleted here; the other two lists follow the same
    // pattern.
    repository_delegate_ = repositories.get();
    repository_list_ = new ui::VariableListState(std::move(repositories), this);
    repository_list_->set_searchable(true);
    repository_list_->search_placeholder = QStringLiteral("Search repositories...");

    auto notifications = std::make_unique<GithubNotificationListDelegate>(
        [this](const std::string& id) { mark_notification_done(id); });
    notification_delegate_ = notifications.get();
    notification_list_ = new ui::VariableListState(std::move(notifications), this);
    notification_list_->set_searchable(true);
    notification_list_->search_placeholder = QStringLiteral("Search notifications...");

    auto pull_requests = std::make_unique<GithubPullRequestListDelegate>(avatars_);
    pull_request_delegate_ = pull_requests.get();
    pull_request_list_ = new ui::VariableListState(std::move(pull_requests), this);
    pull_request_list_->set_searchable(true);

    // The saved tabs bring only their definitions; rows, errors and flags start at their defaults.
    // The first tab becomes the active one, and with no saved tabs there is none.
    for (auto& tab : config::load_github_home_pr_tabs()) tabs_.emplace_back(std::move(tab));
    if (!tabs_.empty()) active_tab_id_ = tabs_.front().tab.id;
    // Must follow the choice of the active tab, whose name goes into the text.
    pull_request_list_->search_placeholder = QString::fromStdString(pull_request_search_placeholder());
    // The starting point that `on_auth_changed` compares with, so it is set before the store is
    // observed.
    signed_in_ = auth_state::is_signed_in(stores_);

    connect(pull_request_list_, &ui::VariableListState::list_event, this,
            &GithubPage::on_pull_request_list_event);
    connect(repository_list_, &ui::VariableListState::list_event, this,
            &GithubPage::on_repository_list_event);
    connect(notification_list_, &ui::VariableListState::list_event, this,
            &GithubPage::on_notification_list_event);
    // Only these two lists were given the avatar images, so the notification list needs no redraw.
    connect(avatars_, &ui::github_rows::AvatarImages::image_ready, this, [this] {
        pull_request_list_->notify();
        repository_list_->notify();
    });
    stores_.observe<auth_state::AuthStateStore>(this, [this] { on_auth_changed(); });
}

GithubPage::~GithubPage() = default;

// The sign-in state is read again first, so that the test below does not rely on an old
// `signed_in_`. Signed out, nothing is requested here, and the focus wish is dropped by
// `take_pending_focus`.
void GithubPage::refresh() {
    on_auth_changed();
    pending_focus_ = true;
    if (signed_in_) refresh_all();
    notify();
}

void GithubPage::on_auth_changed() {
    const bool now = auth_state::is_signed_in(stores_);
    // The store may report changes that leave the user signed in or out as before; those neither
    // reload nor clear anything.
    if (now == signed_in_) return;
    signed_in_ = now;
    ending_session_ = false;
    if (now) {
        pending_focus_ = true;
        refresh_all();
    } else {
        pending_focus_ = false;
        // The data is gone before `signed_out` is emitted, so whoever handles the signal finds the
        // page already empty.
        clear_account_data();
        Q_EMIT signed_out();
    }
    notify();
}

// Another account must never see this one's data: every list, cache, error and running
// request of the page goes, and the unread count with them.
void GithubPage::clear_account_data() {
    // The requests are stopped first, ahead of emptying the lists they were started to fill.
    notifications_task_.cancel();
    repositories_task_.cancel();
    pull_request_tasks_.clear();
    notifications_error_.reset();
    repositories_error_.reset();
    // The tabs themselves stay, as they come from the saved configuration; only what was loaded
    // into them is reset.
    for (auto& entry : tabs_) {
        entry.rows.clear();
        entry.error.reset();
        entry.loading = false;
        entry.loaded = false;
        entry.counted = false;
    }
    // `is_loading` reads the delegates' flags, so they are switched off here along with the
    // cancelled requests.
    notification_delegate_->set_loading(false);
    notification_delegate_->set_items({});
    notification_list_->notify();
    repository_delegate_->set_loading(false);
    repository_delegate_->clear_rows();
    repository_list_->notify();
    // Comes after the loop above has emptied the tabs, because the list shows the rows of the
    // active one.
    show_active_tab_rows();
    NotificationCountStore::set(stores_, 0);
}

bool GithubPage::is_loading() const {
    return pull_request_delegate_->loading() || notification_delegate_->loading() ||
           repository_delegate_->loading();
}

// Returns a copy, so the caller does not depend on the state object, which ends with this call.
std::optional<api::User> GithubPage::user() const {
    const auto state = auth_state::current_auth_state(stores_);
    if (const auto* signed_in = std::get_if<auth_state::Authenticated>(&state)) return signed_in->user;
    return std::nullopt;
}

std::string GithubPage::signed_out_reason() const {
    const auto state = auth_state::current_auth_state(stores_);
    if (const auto* out = std::get_if<auth_state::Unauthenticated>(&state)) return out->reason;
    return {};
}

// Answers true once per request for focus: the flag is cleared as it is read. Signed out, the
// request is dropped and not kept for a later sign-in.
bool GithubPage::take_pending_focus() {
    if (!signed_in_) {
        pending_focus_ = false;
        return false;
    }
    return std::exchange(pending_focus_, false);
}

// Null when no tab is active or the active id names none of the tabs. The pointer leads into
// `tabs_`, so it must not be kept across a change to that vector.
const PullRequestTabState* GithubPage::active_tab() const {
    if (!active_tab_id_) return nullptr;
    for (const auto& entry : tabs_)
        if (entry.tab.id == *active_tab_id_) return &entry;
    return nullptr;
}

PullRequestTabState* GithubPage::find_tab(std::string_view id) {
    for (auto& entry : tabs_)
        if (entry.tab.id == id) return &entry;
    return nullptr;
}

// Returns the number of tabs, one past the last index, when none is selected; with three tabs that
// is 3. Check for it before using the result as an index.
std::size_t GithubPage::selected_tab_index() const {
    if (active_tab_id_) {
        for (std::size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].tab.id == *active_tab_id_) return i;
    }
    return tabs_.size();
}

std::string GithubPage::pull_request_search_placeholder() const {
    if (const auto* entry = active_tab()) return "Search " + text_case::to_lower(entry->tab.name) + "...";
    return "Search pull requests...";
}

const std::optional<FailureText>& GithubPage::pull_requests_error() const {
    // The function returns a reference, so the "no error" answer needs an object that outlives the
    // call.
    static const std::optional<FailureText> none;
    const auto* entry = active_tab();
    return entry ? entry->error : none;
}

std::uint64_t GithubPage::unread_count() const { return notification_delegate_->unread_count(); }

std::size_t GithubPage::notification_row_count() const { return notification_delegate_->match_count(); }

std::size_t GithubPage::repository_row_count() const { return repository_delegate_->rows().size(); }

// ---------------------------------------------------------------------------------------------
// List events

void GithubPage::on_pull_request_list_event(const ui::VariableListEvent& event) {
    if (event.kind != ui::VariableListEvent::Kind::Confirm) return;
    const auto& rows = pull_request_delegate_->rows();
    // The sign is tested before the cast, and the bound is that of the rows as they are now, so an
    // index that fits no row is ignored.
    if (event.index < 0 || static_cast<std::size_t>(event.index) >= rows.size()) return;
    const auto& row = rows[static_cast<std::size_t>(event.index)];
    // A header stands for no pull request, so it has to be ruled out before `item` is
    // dereferenced.
    if (row.is_header) return;
    const auto& pr = *row.item;
    navigation::open_github_pr_target(
        stores_, ui::GithubPrTarget{pr.repository.owner, pr.repository.repo, pr.number, false, {}});
}

void GithubPage::on_repository_list_event(const ui::VariableListEvent& event) {
    if (event.kind != ui::VariableListEvent::Kind::Confirm) return;
    // Here each row is a repository; there is no header to skip as in the other two lists.
    const auto& rows = repository_delegate_->rows();
    if (event.index < 0 || static_cast<std::size_t>(event.index) >= rows.size()) return;
    const auto& repo = *rows[static_cast<std::size_t>(event.index)]->repository;
    navigation::open_github_repo_target(stores_, ui::GithubRepoTarget{repo.owner, repo.repo, {}, {}, {}});
}

// Marks the notification read, then opens what it is about: issues and pull requests inside the
// app, other subjects in the browser when they have a web address. The marking comes first, so it
// happens even when the target cannot be opened.
void GithubPage::on_notification_list_event(const ui::VariableListEvent& event) {
    if (event.kind != ui::VariableListEvent::Kind::Confirm) return;
    const auto& rows = notification_delegate_->rows();
    if (event.index < 0 || static_cast<std::size_t>(event.index) >= rows.size()) return;
    if (rows[static_cast<std::size_t>(event.index)].is_header) return;
    // The handle is copied, not referenced, because `mark_read` below changes the delegate that
    // holds the rows.
    const NotificationRef n = rows[static_cast<std::size_t>(event.index)].item;

    // Read here at once, then on the backend; a failed request is not rolled back (the next
    // refresh shows the server's state).
    if (n->unread) {
        notification_delegate_->mark_read(n->id);
        // Counted after `mark_read`, so the shared count already leaves this notification out.
        NotificationCountStore::set(stores_, notification_delegate_->unread_count());
        notification_list_->notify();
        // The task owns copies of the client and the id, so it uses neither the page nor the row,
        // and nothing waits for it.
        fw::spawn_blocking([api = api_, id = n->id] { (void)api.mark_notification_read(id); })
            .detach();
    }

    // Only an exact "owner/repo" leads anywhere: another shape could steer the route or the web
    // address somewhere the notification never pointed.
    const auto name = split_full_name(n->repository.full_name);
    const auto& subject = n->subject;
    if (subject.type_ == "Issue") {
        if (!name) return;
        // May be absent: the repository's Issues tab is still a useful target then, while a pull
        // request cannot be opened without its number.
        const auto number = notification_subject_number(*n);
        navigation::open_github_repo_target(
            stores_, ui::GithubRepoTarget{name->owner, name->repo, ui::GithubRepoTab::Issues, number, {}});
    } else if (subject.type_ == "PullRequest") {
        if (!name) return;
        const auto number = notification_subject_number(*n);
        if (!number) return;
        navigation::open_github_pr_target(stores_,
                                          ui::GithubPrTarget{name->owner, name->repo, *number, false, {}});
    } else if (const auto url = notification_web_url(*n)) {
        open_web_page(*url);
    }
    notify();
}

// Removes the row first and takes the unread count from what remains, then tells the backend in
// the background. The outcome of that request is dropped, so a failure does not bring the row
// back.
void GithubPage::mark_notification_done(const std::string& id) {
    notification_delegate_->remove_notification(id);
    NotificationCountStore::set(stores_, notification_delegate_->unread_count());
    notification_list_->notify();
    notify();
    fw::spawn_blocking([api = api_, id] { (void)api.mark_notification_done(id); }).detach();
}

void GithubPage::open_web_page(const std::string& url) {
    // The page can be built without platform services; web addresses then open nothing.
    if (!platform_) return;
    // The services open web pages only (http and https); anything else is refused there. When
    // no browser opens, the window names the address so the user can open it by hand.
    (void)open_in_browser(stores_, *platform_, url);
}

// ---------------------------------------------------------------------------------------------
// Palette

std::vector<ui::PaletteCommand> GithubPage::palette_commands() const {
    return ui::command_palette::navigation_commands(ui::PalettePageKind::GithubHome,
                                                    auth_state::is_signed_in(stores_));
}

// Only the command that leads to this very page is handled here, since it has to refresh it as
// well; the rest goes to the general handler.
ui::PaletteAnswer GithubPage::handle_command(const ui::GitPageCommand& command,
                                             const std::function<void()>& open_feedback) {
    if (std::holds_alternative<ui::palette::GoToGithub>(command)) {
        // This page refreshes whatever the sign-in state; signed out, the backend answers 401.
        pending_focus_ = true;
        // Called directly and not through `refresh`, which would skip the requests while signed
        // out.
        refresh_all();
        navigation::navigate(stores_, "/github");
        notify();
        return std::nullopt;
    }
    return handle_general_command(stores_, command, open_feedback);
}

// A given tab opens the dialog for editing it; without one, `editing` is false.
GithubPullRequestTabDialog* GithubPage::make_tab_dialog(std::optional<GithubHomePullRequestTab> tab,
                                                        QObject* parent) {
    std::vector<api::GithubUserRepository> repositories;
    repositories.reserve(repository_delegate_->all_rows().size());
    // The dialog gets copies of the repositories, so a later reload or `clear_account_data` does
    // not change its list while it is open.
    for (const auto& row : repository_delegate_->all_rows()) repositories.push_back(*row->repository);
    const bool editing = tab.has_value();
    return new GithubPullRequestTabDialog(api_, fw::WeakHandle<GithubPage>(this), editing,
                                          std::move(tab), std::move(repositories), parent);
}

} // namespace nubex::workspace::github_page
