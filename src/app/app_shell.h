#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QRect>
#include <QSize>

#include "api/client.h"
#include "api/records/crash_report.h"
#include "app/deeplink.h"
#include "framework/task.h"

class QMainWindow;

namespace nubex::fw {
class GlobalStores;
class Keymap;
class KeyDispatcher;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::kit {
class Root;
}
namespace nubex::workspace {
class WorkspaceView;
}

namespace nubex::app {

class PendingSignIn;
class QuitGuard;
namespace main {
class DeeplinkHandler;
}

// Where the first window goes: `preferred` centred in the screen's free area, made smaller where
// that area is, so that a small screen never leaves the window's edges out of reach.
QRect centred_window_frame(QSize preferred, const QRect& available);

// Everything the run callback builds: key bindings, the main window with its menus and the
// kit's root around the workspace, the key dispatcher, the quit handler and the deep-link
// handler. UI thread only; lives until the application quits.
class AppShell final : public QObject {
    Q_OBJECT
  public:
    // `platform` serves the pages (credentials, folder prompts, links); it outlives the shell.
    AppShell(fw::GlobalStores& stores, fw::Keymap& keymap, api::ApiClient client,
             fw::PlatformServices& platform, std::shared_ptr<main::DeepLinkQueue> queue,
             bool is_dev, QObject* parent = nullptr);
    ~AppShell() override;

    QMainWindow& window() const { return *window_; }
    workspace::WorkspaceView& workspace() const { return *workspace_; }
    PendingSignIn& pending_sign_in() const { return *pending_sign_in_; }
    main::DeeplinkHandler& deeplinks() const { return *deeplinks_; }

    // Shows the window centred on the primary screen, brings it to the front and starts the
    // deep-link handler and the update checks. A crash report left by an earlier run is then
    // offered in the window.
    void show(std::optional<api::StartupCrashReport> pending_report = std::nullopt);
    kit::Root& root() const { return *root_; }
    QuitGuard& quit_guard() const { return *quit_guard_; }

  private:
    fw::GlobalStores& stores_;
    std::unique_ptr<PendingSignIn> pending_sign_in_;
    std::unique_ptr<workspace::WorkspaceView> workspace_;
    std::unique_ptr<QMainWindow> window_; // destroyed before the workspace its widgets show
    kit::Root* root_ = nullptr;           // the window's central widget
    QuitGuard* quit_guard_ = nullptr;     // a child of the shell
    std::unique_ptr<fw::KeyDispatcher> key_dispatcher_;
    std::unique_ptr<main::DeeplinkHandler> deeplinks_;
};

} // namespace nubex::app
