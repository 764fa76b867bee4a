#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "core/error.h"
#include "framework/task.h"
#include "workspace/updates/app_update.h"
#include "workspace/updates/app_update_download.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace::app_update {

// The app-global update state. Every `set` notifies the observers of `UpdateState`, so the
// title bar and the About page redraw. UI thread only.
struct AppUpdateStore {
    static UpdateState get(const fw::GlobalStores& stores);
    static void set(fw::GlobalStores& stores, UpdateState state);
    static std::optional<UpdateInfo> available_update(const fw::GlobalStores& stores);
};

// Which update notification a check that found an update shows: the workspace's (with
// "Changelog") or the About page's.
enum class NotificationForm { Workspace, About };

// The update flow of the workspace: the check at start and every 12 hours, what a check reply
// does to the state, and the one action that downloads a known update or hands a downloaded
// one to the system's installer. One download runs at a time across the program. The views
// show the notifications it asks for.
class UpdateFlow final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::hours CHECK_INTERVAL{12};
    // How often the title bar and the About page learn a running download's progress.
    static constexpr std::chrono::milliseconds PROGRESS_INTERVAL{250};

    // `platform` outlives the flow. Registers the state `Idle`.
    UpdateFlow(fw::GlobalStores& stores, fw::PlatformServices& platform, std::string build_version,
               QObject* parent = nullptr);

    // The version text the checks send.
    std::string client_version() const;

    // The first check, and the loop that checks again every 12 hours while no update is known.
    void start();
    // The check request on the pool, with this build's version, system and processor.
    fw::Task<Result<api::DesktopUpdateCheckResponse>> request_check() const;
    // One check; a failure changes nothing and shows nothing. A newer check replaces one that
    // is still running.
    void start_update_check();
    // What a check reply does, whoever asked: the new state, the update notification (in
    // `form`) for an update that is newly available, or its removal when there is none.
    void apply_check_response(const api::DesktopUpdateCheckResponse& reply,
                              NotificationForm form = NotificationForm::Workspace);
    // Downloads the known update, or hands the downloaded one to the installer and asks the
    // application to quit. Nothing while a download runs, or without an update.
    void install_update();

    // The "Changelog" button: the product site's changelog page in the browser.
    void open_changelog();

    bool is_downloading() const { return download_running_ && *download_running_; }
    // Where packages go and how they are fetched (tests point at their own server).
    void set_download_options(DownloadOptions options) { download_options_ = std::move(options); }

  Q_SIGNALS:
    void notification_requested(const app_update::UpdateInfo& info, NotificationForm form);
    void notification_close_requested();
    // The package went to the installer: the application ends so it can be replaced.
    void quit_requested();

  private:
    void schedule_next_check();
    void start_download(const UpdateInfo& info);
    void poll_progress();
    void finish_download(const UpdateInfo& info, Result<Ready> result);

    fw::GlobalStores& stores_;
    fw::PlatformServices& platform_;
    std::string build_version_;
    DownloadOptions download_options_;
    fw::TaskSlot check_slot_;
    fw::TaskSlot download_slot_;
    // Shared with the download's job: true until the job has really ended, so a cancelled
    // download that still winds down keeps a second one from starting.
    std::shared_ptr<std::atomic<bool>> download_running_;
    std::shared_ptr<std::atomic<std::uint64_t>> download_progress_;
};

} // namespace nubex::workspace::app_update
