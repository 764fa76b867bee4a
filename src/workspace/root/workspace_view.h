#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "api/client.h"
#include "crash/sentry_context.h"
#include "framework/keystroke.h"
#include "framework/model.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page.h"
#include "workspace/services/workspace_api.h"

namespace nubex::fw {
class GlobalStores;
class Keymap;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace {

class NoticeBoard;

namespace config {
class SystemAppearance;
}
namespace app_update {
class UpdateFlow;
}

using navigation::WorkspaceRoute;

// What the title bar shows, derived from the stores at each render.
struct TitleBarState {
    bool show_dev_tag = false;
    int selected_tab = -1; // 0 "Git", 1 "GitHub", -1 none
    std::optional<std::uint64_t> unread_badge;
    bool show_refresh = false;
    bool refresh_loading = false;
    std::string refresh_tooltip;
    bool show_file_search = false;
    bool show_sign_in = false;
    bool show_account_menu = false;
    // The loading view in place of everything (see WorkspaceView::shows_loading_view).
    bool show_loading_view = false;
    bool signed_in = false;
    std::string account_name;
    std::string account_email;
    std::optional<std::string> account_avatar;
    int account_active_page = 0;
    // While an update is known: "New version available", "Downloading... N%" (busy, ignores
    // clicks) or "Install update".
    std::optional<std::string> update_button;
    bool update_button_busy = false;
};

// The single view of the main window: it installs the app-global stores, owns one page per
// route, follows the router's location and handles the workspace's navigation actions. The
// widget (`WorkspaceViewWidget`) mirrors it.
class WorkspaceView final : public fw::Model {
    Q_OBJECT
public:
    static constexpr std::size_t PAGE_COUNT = 7;
    enum PageIndex { Git, GitConfig, GithubHome, GithubRepo, GithubPr, Settings, About };

    // Installs the stores and creates the pages; `client` becomes the `WorkspaceApi`.
    // `platform` outlives the view.
    WorkspaceView(fw::GlobalStores& stores, fw::Keymap& keymap, api::ApiClient client,
                  fw::PlatformServices& platform, QObject* parent = nullptr);

    fw::GlobalStores& stores() const { return stores_; }
    fw::Keymap& keymap() const { return keymap_; }
    fw::PlatformServices& platform() const { return platform_; }
    // Where models without a view of their own post notices for this window.
    NoticeBoard& notices() const { return *notices_; }
    Page& page(PageIndex index) const { return *pages_[index]; }
    // The update check loop, the download and the hand-off to the installer.
    app_update::UpdateFlow& updates() const { return *updates_; }
    // The page shown for a route kind.
    Page& page_for_route(WorkspaceRoute route) const;

    // Route bookkeeping of a render: writes `WorkspaceRoute`, reports the route to crash
    // reporting and, when the kind changed (or on the first call), records the page change and
    // returns true so the view moves the focus to the new page. Does nothing while the loading
    // view shows.
    bool sync_route();
    // While the sign-in state is unknown, the window shows a loading view; except that a Git
    // page on screen with its repository's first changes read shows them at once.
    bool shows_loading_view() const;
    std::optional<WorkspaceRoute> last_page_kind() const { return last_page_kind_; }

    TitleBarState title_bar_state() const;
    // The key context the root widget carries for the current location.
    std::string key_context() const;
    // The keystroke shown beside a title-bar tooltip.
    fw::Keystroke tooltip_keystroke(std::string_view shortcut_id, const QWidget* window) const;

    // Handlers of the workspace actions, the title bar's tabs and the account menu.
    void open_git_page();
    void open_github_page();
    void navigate_back();
    void refresh_current_page();
    void open_git_config_page();
    void open_settings_page();
    void open_about_page();
    void on_primary_navigation_select(int index);
    void sign_out();
    // The title bar's update button.
    void install_update();
    // The title bar's sign-in: the Git page starts it.
    void start_sign_in();

    bool current_page_is_loading(WorkspaceRoute route) const;

Q_SIGNALS:
    // The key bindings were registered again (a shortcut was recorded or reset): the
    // application menus are built again so their key texts follow.
    void bindings_changed();

private:
    fw::GlobalStores& stores_;
    fw::Keymap& keymap_;
    fw::PlatformServices& platform_;
    NoticeBoard* notices_;
    config::SystemAppearance* appearance_;
    app_update::UpdateFlow* updates_;
    std::array<Page*, PAGE_COUNT> pages_{};
    std::optional<WorkspaceRoute> last_page_kind_;
    crash::crash_context::PageChangeTracker page_tracker_;
};

} // namespace nubex::workspace
