/*
 * Builds the workspace's model: it fills the global stores, creates the pages and turns store and
 * page changes into redraws. The router location drives it: the open methods change only that,
 * sync_route derives the page kind from it, stores the kind and informs the crash reports' page
 * tracker, and title_bar_state gathers what the bar shows from the location and the stores.
 * Refreshes reach a page through its handle in the stores, chosen by the kind sync_route stored
 * last. While the sign-in state is unknown sync_route does nothing and the loading view is shown.
 */
#include "workspace/root/workspace_view.h"

#include <cstdlib>

#include <algorithm>

#include "core/utf8.h"
#include "crash/sentry_context.h"
#include "editor/core/document.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "kit/theme.h"
#include "workspace/about_page/about_page.h"
#include "git/repository.h"
#include "workspace/git_config_page/git_config_page.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/services/notices.h"
#include "workspace/services/own_state.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/settings/app_settings.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/shortcuts/shortcuts.h"
#include "workspace/updates/update_flow.h"
#include "workspace/services/notification_poll.h"
#include "workspace/services/stores.h"

namespace nubex::workspace {

namespace {

crash::WorkspacePageKind crash_kind(WorkspaceRoute route) {
    switch (route) {
    case WorkspaceRoute::Git:
        return crash::WorkspacePageKind::Git;
    case WorkspaceRoute::GithubHome:
        return crash::WorkspacePageKind::Github;
    case WorkspaceRoute::GithubRepo:
        return crash::WorkspacePageKind::GithubRepo;
    case WorkspaceRoute::GithubPr:
        return crash::WorkspacePageKind::GithubPrDetails;
    case WorkspaceRoute::GitConfig:
        return crash::WorkspacePageKind::GitConfig;
    case WorkspaceRoute::Settings:
        return crash::WorkspacePageKind::Settings;
    case WorkspaceRoute::About:
        return crash::WorkspacePageKind::About;
    }
    return crash::WorkspacePageKind::Git;
}

// The current page offers file search where its key contexts enable the file-search shortcut.
// Unknown locations share the Git page's stack, so of those only "/git" itself counts.
bool offers_file_search(std::string_view path) {
    const auto stack = shortcuts::context_stack_for_route(path);
    if (stack == shortcuts::context_stack_for_route("/git")) return path == "/git";
    const auto& contexts =
        shortcuts::shortcut_definition(shortcuts::ShortcutId::ShowFileSearch).contexts;
    // The page's whole context stack must equal one of the shortcut's entries; sharing a part of
    // it is not enough.
    return std::find(contexts.begin(), contexts.end(), stack) != contexts.end();
}

// Does nothing when the handle is not installed or holds no page. loading_through answers false in
// the same cases, so a missing page never looks busy.
template <typename Handle> void refresh_through(fw::GlobalStores& stores) {
    if (auto handle = stores.get<Handle>(); handle && handle->page) handle->page->refresh();
}

template <typename Handle> bool loading_through(const fw::GlobalStores& stores) {
    const auto handle = stores.get<Handle>();
    return handle && handle->page && handle->page->is_refreshing();
}

} // namespace

// The order matters: the stores get their first values before the pages are built on them, and the
// view's own observers are attached last, so this filling doesn't notify a half-built view. The
// objects created here take the view as their parent.
WorkspaceView::WorkspaceView(fw::GlobalStores& stores, fw::Keymap& keymap, api::ApiClient client,
                             fw::PlatformServices& platform, QObject* parent)
    : fw::Model(parent), stores_(stores), keymap_(keymap), platform_(platform),
      notices_(new NoticeBoard(this)) {
    stores_.set(NoticeBoardHandle{notices_});
    OwnStateStore::of(stores_)->set_board(notices_);
    stores_.set(navigation::NavigationHistory{});
    // Set directly, since navigate would push the default location "/" as a first stop for Back.
    navigation::set_router_location(stores_, "/git");
    stores_.set(WorkspaceRoute::Git);
    stores_.set(WorkspaceApi{std::move(client)});
    // A new store holds Unknown, which keeps the loading view up until a sign-in state is set.
    stores_.set(auth_state::AuthStateStore{});
    stores_.set(ActiveLocalRepoStore{});
    stores_.set(NotificationCountStore{});
    const config::AppSettings settings = config::load_settings();
    stores_.set(settings);
    stores_.set(shortcuts::load_shortcut_overrides());
    // The stored appearance takes effect before anything is drawn.
    editor::set_indent_rainbow(settings.indent_rainbow);
    appearance_ = new config::SystemAppearance(this);
    config::apply_settings_to_theme(settings, appearance_->is_dark(), kit::theme());
    shortcuts::register_key_bindings(stores_, keymap_);

    // Created before the pages, because the About page takes a reference to it.
    updates_ = new app_update::UpdateFlow(stores_, platform, NUBEX_VERSION, this);

    // Indexed by the page constants, so the order here must follow theirs. Only the plain Page at
    // the end of the chain below uses these names.
    const char* const ids[PAGE_COUNT] = {"git",       "git-config", "github", "github-repo",
                                         "github-pr", "settings",   "about"};
    for (std::size_t i = 0; i < PAGE_COUNT; ++i) {
        if (i == Git) {
            pages_[i] = new git_page::GitPage(stores_, platform, {}, this);
        } else if (i == GithubHome) {
            pages_[i] = new github_page::GithubPage(stores_, &platform, this);
        } else if (i == GithubPr) {
            pages_[i] = new github_pr_page::GithubPrDetailsPage(stores_, platform, this);
        } else if (i == GithubRepo) {
            pages_[i] = new github_repo_page::GithubRepoPage(stores_, &platform, this);
        } else if (i == Settings) {
            auto* settings_page = new settings_page::SettingsPage(
                stores_, keymap_, kit::theme(), [this] { return appearance_->is_dark(); }, this);
            connect(settings_page, &settings_page::SettingsPage::bindings_changed, this,
                    &WorkspaceView::bindings_changed);
            pages_[i] = settings_page;
        } else if (i == GitConfig) {
            // An unset HOME and an empty one both become no value, so the page never gets an empty
            // path as the home folder.
            const char* home = std::getenv("HOME");
            pages_[i] = new git_config_page::GitConfigPage(
                home && *home ? std::optional<std::string>(home) : std::nullopt, git::global_config_path, this);
        } else if (i == About) {
            pages_[i] = new about_page::AboutPage(stores_, *updates_, NUBEX_VERSION, this);
        } else {
            pages_[i] = new Page(ids[i], this);
        }
    }
    // The title bar's refresh control follows the pages' loading state.
    for (Page* page : pages_) connect(page, &Page::changed, this, [this] { notify(); });
    // These four pages are the ones that can be refreshed; refresh_current_page and
    // current_page_is_loading handle the same four kinds.
    stores_.set(GitPageHandle{pages_[Git]});
    stores_.set(GithubPageHandle{pages_[GithubHome]});
    stores_.set(GithubRepoPageHandle{pages_[GithubRepo]});
    stores_.set(GithubPrDetailsPageHandle{pages_[GithubPr]});

    config::follow_system_appearance(*appearance_, kit::theme(), stores_);
    // The view redraws when the sign-in state, the overrides, the location or the unread
    // count change.
    stores_.observe<auth_state::AuthStateStore>(this, [this] { notify(); });
    stores_.observe<shortcuts::ShortcutOverrides>(this, [this] { notify(); });
    stores_.observe<navigation::RouterLocation>(this, [this] { notify(); });
    stores_.observe<NotificationCountStore>(this, [this] { notify(); });
    stores_.observe<app_update::UpdateState>(this, [this] { notify(); });

    // The client is read back from the store because the parameter was moved into it above.
    auto* poll = new NotificationCountPoll(stores_, stores_.get<WorkspaceApi>()->client, this);
    // A poll that gets through lets the home page try again the sections it shows errors for.
    connect(poll, &NotificationCountPoll::succeeded, pages_[GithubHome], [this] {
        // The array holds plain Page pointers, hence the cast, which gives null for a page of
        // another type. The page is also the connection's context object, so Qt drops the
        // connection when the page is destroyed.
        if (auto* home = qobject_cast<github_page::GithubPage*>(pages_[GithubHome]))
            home->retry_failed_sections();
    });
}

// The constructor fills every slot, so the reference is valid for each kind. The About page at the
// end answers only for a value outside the enumeration.
Page& WorkspaceView::page_for_route(WorkspaceRoute route) const {
    switch (route) {
    case WorkspaceRoute::Git:
        return *pages_[Git];
    case WorkspaceRoute::GithubHome:
        return *pages_[GithubHome];
    case WorkspaceRoute::GithubRepo:
        return *pages_[GithubRepo];
    case WorkspaceRoute::GithubPr:
        return *pages_[GithubPr];
    case WorkspaceRoute::GitConfig:
        return *pages_[GitConfig];
    case WorkspaceRoute::Settings:
        return *pages_[Settings];
    case WorkspaceRoute::About:
        return *pages_[About];
    }
    return *pages_[About];
}

bool WorkspaceView::shows_loading_view() const {
    // Until the credential store answers (a Secret Service over D-Bus can take a second on a
    // busy machine) nothing of the window is shown, whatever page and repository it opens on:
    // no route is written and no page takes the focus before the sign-in state is known.
    return std::holds_alternative<auth_state::Unknown>(auth_state::current_auth_state(stores_));
}

// Brings the stored page kind and the page tracker up to the current location, and returns whether
// the tracked page changed. navigate writes only the location, so current_route keeps the old kind
// until this has run.
bool WorkspaceView::sync_route() {
    if (shows_loading_view()) return false;
    const std::string path = navigation::current_location(stores_);
    const WorkspaceRoute kind = navigation::page_kind_for_location(path);
    stores_.set(kind);
    // Read before on_render, which may replace the tracked page; the comparison below needs the
    // old one.
    const auto before = page_tracker_.page();
    page_tracker_.on_render(path, crash_kind(kind));
    // The kind is already stored by now, so an unchanged tracked page skips only
    // `last_page_kind_`.
    if (page_tracker_.page() == before) return false;
    last_page_kind_ = kind;
    return true;
}

// Builds a new value from the stores on each call and changes none of them. The page kind comes
// from the location and not from the stored WorkspaceRoute, so the bar is right even before
// sync_route has run.
TitleBarState WorkspaceView::title_bar_state() const {
    TitleBarState s;
    const std::string path = navigation::current_location(stores_);
    const WorkspaceRoute kind = navigation::page_kind_for_location(path);
    const auto auth = auth_state::current_auth_state(stores_);
    const auto* signed_in = std::get_if<auth_state::Authenticated>(&auth);
    const std::uint64_t unread = NotificationCountStore::get(stores_);

    s.show_dev_tag = config::is_dev_profile();
    // A repository and a pull request both light the GitHub tab; on the settings, Git config and
    // About pages `selected_tab` keeps its default.
    if (kind == WorkspaceRoute::Git) s.selected_tab = 0;
    if (kind == WorkspaceRoute::GithubHome || kind == WorkspaceRoute::GithubRepo ||
        kind == WorkspaceRoute::GithubPr)
        s.selected_tab = 1;
    // The count belongs to an account, so one left in the store is not shown while nobody is
    // signed in.
    if (signed_in && unread > 0) s.unread_badge = unread;

    switch (kind) {
    case WorkspaceRoute::Git:
        s.refresh_tooltip = "Refresh Git";
        break;
    case WorkspaceRoute::GithubHome:
        s.refresh_tooltip = "Refresh GitHub";
        break;
    case WorkspaceRoute::GithubRepo:
        s.refresh_tooltip = "Refresh Repo";
        break;
    case WorkspaceRoute::GithubPr:
        s.refresh_tooltip = "Refresh PR";
        break;
    default:
        break;
    }
    // The tooltip doubles as the switch: a page that got no text above has no refresh control and
    // is never shown as loading.
    s.show_refresh = !s.refresh_tooltip.empty();
    s.refresh_loading = s.show_refresh && current_page_is_loading(kind);
    s.show_file_search = offers_file_search(path);
    // Sign-in is offered only once it is known that nobody is signed in. While the state is
    // Unknown neither this nor the account menu shows, so a user with a stored session doesn't see
    // the offer flash by.
    s.show_sign_in = std::holds_alternative<auth_state::Unauthenticated>(auth);
    s.show_account_menu = !std::holds_alternative<auth_state::Unknown>(auth);
    s.show_loading_view = shows_loading_view();
    s.signed_in = signed_in != nullptr;
    if (signed_in) {
        const api::User& user = signed_in->user;
        // A name of blanks alone counts as missing and the email takes its place. A real name is
        // shown as it is, untrimmed.
        s.account_name = utf8::trim_whitespace(user.name).empty() ? user.email : user.name;
        s.account_email = user.email;
        s.account_avatar = user.image;
    }
    // The account menu has its own numbering, finer than the tabs: a pull request is entry 2 here
    // but shares tab 1 with the other GitHub pages. No route maps to 3.
    switch (kind) {
    case WorkspaceRoute::Git:
        s.account_active_page = 0;
        break;
    case WorkspaceRoute::GithubHome:
    case WorkspaceRoute::GithubRepo:
        s.account_active_page = 1;
        break;
    case WorkspaceRoute::GithubPr:
        s.account_active_page = 2;
        break;
    case WorkspaceRoute::GitConfig:
        s.account_active_page = 4;
        break;
    case WorkspaceRoute::Settings:
        s.account_active_page = 5;
        break;
    case WorkspaceRoute::About:
        s.account_active_page = 6;
        break;
    }
    const app_update::UpdateState update = app_update::AppUpdateStore::get(stores_);
    if (app_update::available_update(update)) {
        if (const auto* downloading = std::get_if<app_update::Downloading>(&update)) {
            const std::uint64_t size = downloading->info.artifact.size;
            // Whole percent, rounded down: 50 of 200 bytes gives 5000 / 200 = 25, and 1 of 3 gives
            // 33. An unknown size of 0 shows 0 and avoids a division by zero.
            const std::uint64_t percent = size > 0 ? downloading->received * 100 / size : 0;
            s.update_button = "Downloading... " + std::to_string(percent) + "%";
            s.update_button_busy = true;
        } else if (std::holds_alternative<app_update::Ready>(update)) {
            s.update_button = "Install update";
        } else {
            s.update_button = "New version available";
        }
    }
    return s;
}

std::string WorkspaceView::key_context() const {
    return shortcuts::key_context_for_route(navigation::current_location(stores_), stores_);
}

// An unknown shortcut name gives an empty keystroke. The lookup uses the context stack of the
// current location, so the same shortcut can show a different key, or none, on another page.
fw::Keystroke WorkspaceView::tooltip_keystroke(std::string_view shortcut_id,
                                               const QWidget* window) const {
    const auto id = shortcuts::id_from_string(shortcut_id);
    if (!id) return {};
    const auto stack = shortcuts::context_stack_for_route(navigation::current_location(stores_));
    return shortcuts::keybinding_for_shortcut(stores_, keymap_, window, *id, stack);
}

void WorkspaceView::open_git_page() {
    navigation::navigate(stores_, "/git");
}

namespace {

bool is_github_route(WorkspaceRoute route) {
    return route == WorkspaceRoute::GithubHome || route == WorkspaceRoute::GithubRepo ||
           route == WorkspaceRoute::GithubPr;
}

// The GitHub page the user last left for another page (a pull request whose conflicts went to
// the Git page, say): the latest GitHub location in the back history.
std::optional<std::string> github_location_left(const fw::GlobalStores& stores) {
    const auto history = stores.get_or_default<navigation::NavigationHistory>();
    // New entries are added at the end, so the search runs backwards: with "/github",
    // "/github/o/r" and "/settings" in the history it finds "/github/o/r".
    for (auto it = history.paths.rbegin(); it != history.paths.rend(); ++it) {
        if (is_github_route(navigation::page_kind_for_location(*it))) return *it;
    }
    return std::nullopt;
}

} // namespace

void WorkspaceView::open_github_page() {
    const bool signed_in = auth_state::is_signed_in(stores_);
    // From another page the GitHub button returns to the GitHub page the user left there; on a
    // GitHub page it goes home.
    if (signed_in && !is_github_route(navigation::current_route(stores_))) {
        // A remembered repository or pull request is opened as it was, without a refresh. If the
        // page left was the GitHub home, control falls through, so that it is refreshed as well as
        // opened.
        if (auto left = github_location_left(stores_);
            left && navigation::page_kind_for_location(*left) != WorkspaceRoute::GithubHome) {
            return navigation::navigate(stores_, *left);
        }
    }
    // Done before navigating because navigate returns at once when "/github" is already shown;
    // there the button acts as a plain refresh.
    if (signed_in) refresh_through<GithubPageHandle>(stores_);
    navigation::navigate(stores_, "/github");
}

void WorkspaceView::navigate_back() {
    navigation::navigate_back(stores_);
}

void WorkspaceView::refresh_current_page() {
    const WorkspaceRoute route = navigation::current_route(stores_);
    // A second request while the page still loads is dropped, not queued. The kind is the stored
    // one, so this acts on the page last synced even if the location has just changed.
    if (current_page_is_loading(route)) return;
    switch (route) {
    case WorkspaceRoute::Git:
        refresh_through<GitPageHandle>(stores_);
        break;
    case WorkspaceRoute::GithubHome:
        refresh_through<GithubPageHandle>(stores_);
        break;
    case WorkspaceRoute::GithubRepo:
        refresh_through<GithubRepoPageHandle>(stores_);
        break;
    case WorkspaceRoute::GithubPr:
        refresh_through<GithubPrDetailsPageHandle>(stores_);
        break;
    default:
        break;
    }
}

bool WorkspaceView::current_page_is_loading(WorkspaceRoute route) const {
    switch (route) {
    case WorkspaceRoute::Git:
        return loading_through<GitPageHandle>(stores_);
    case WorkspaceRoute::GithubHome:
        return loading_through<GithubPageHandle>(stores_);
    case WorkspaceRoute::GithubRepo:
        return loading_through<GithubRepoPageHandle>(stores_);
    case WorkspaceRoute::GithubPr:
        return loading_through<GithubPrDetailsPageHandle>(stores_);
    // The pages without a handle have no refresh to wait for, so they never count as loading.
    default:
        return false;
    }
}

void WorkspaceView::open_git_config_page() {
    navigation::navigate(stores_, "/git-config");
}
void WorkspaceView::open_settings_page() {
    navigation::navigate(stores_, "/settings");
}
void WorkspaceView::open_about_page() {
    navigation::navigate(stores_, "/about");
}

// The indexes are those title_bar_state puts in `selected_tab`: 0 for Git, 1 for GitHub. Any other
// index is ignored.
void WorkspaceView::on_primary_navigation_select(int index) {
    if (index == 0) open_git_page();
    if (index == 1) open_github_page();
}

void WorkspaceView::start_sign_in() {
    // Sign-in and sign-out go through the Git page's handle whichever page is shown.
    GitPageHandle::start_sign_in(stores_);
}

void WorkspaceView::sign_out() {
    GitPageHandle::sign_out(stores_);
    // Otherwise the next account to sign in would start with this one's unread count on its badge
    // until the count is set again.
    NotificationCountStore::set(stores_, 0);
}

void WorkspaceView::install_update() {
    updates_->install_update();
}

} // namespace nubex::workspace
