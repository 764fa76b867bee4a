/*
 * Carries an app update from the check to the system's installer, with the phase kept as one
 * `UpdateState` in the global stores. A check runs on the pool, its reply goes through
 * `apply_check_response`, and signals ask the views to show or close a notification.
 * `install_update` then either starts a download or opens the finished package, depending on that
 * state. A download job shares two atomics with the flow, a running flag and a byte count, which
 * `poll_progress` copies into the store until `finish_download` records the outcome.
 */
#include "workspace/updates/update_flow.h"

#include <iostream>

#include "core/build_target.h"
#include "core/profile.h"
#include "core/storage_error.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "workspace/services/own_state.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::app_update {

// A store that was never set reads as `Idle`, so callers need no separate case for a missing
// state.
UpdateState AppUpdateStore::get(const fw::GlobalStores& stores) {
    return stores.get<UpdateState>().value_or(Idle{});
}

void AppUpdateStore::set(fw::GlobalStores& stores, UpdateState state) {
    stores.set<UpdateState>(std::move(state));
}

// The namespace is spelled out because the member's own name hides the free function; without it
// the call would not reach the overload that takes a state.
std::optional<UpdateInfo> AppUpdateStore::available_update(const fw::GlobalStores& stores) {
    return app_update::available_update(get(stores));
}

UpdateFlow::UpdateFlow(fw::GlobalStores& stores, fw::PlatformServices& platform,
                       std::string build_version, QObject* parent)
    : QObject(parent), stores_(stores), platform_(platform),
      build_version_(std::move(build_version)) {
    AppUpdateStore::set(stores_, Idle{});
    // Without an updates directory the folder stays empty and construction still succeeds.
    if (auto folder = profile::updates_directory()) download_options_.folder = *folder;
}

std::string UpdateFlow::client_version() const {
    return normalize_version(build_version_);
}

void UpdateFlow::start() {
    start_update_check();
    schedule_next_check();
}

// Each run posts the next one, even when it skips its check, so the loop goes on through a
// download and can check again later. The state is read when the timer fires, not when it is set.
void UpdateFlow::schedule_next_check() {
    fw::executor().post_delayed(CHECK_INTERVAL, this, [this] {
        if (should_check_periodically(AppUpdateStore::get(stores_))) start_update_check();
        schedule_next_check();
    });
}

fw::Task<Result<api::DesktopUpdateCheckResponse>> UpdateFlow::request_check() const {
    // Client and version are taken here, before the job starts, so the pool thread touches neither
    // the stores nor the flow.
    return fw::spawn_blocking([client = stores_.get_or_default<WorkspaceApi>().client,
                               version = client_version()] {
        return client.check_for_update(version, build_target::OS_NAME, build_target::ARCH_NAME);
    });
}

void UpdateFlow::start_update_check() {
    using CheckResult = Result<api::DesktopUpdateCheckResponse>;
    check_slot_.replace(request_check().then(this, [this](CheckResult result) {
        if (result) apply_check_response(*result);
    }));
}

void UpdateFlow::apply_check_response(const api::DesktopUpdateCheckResponse& reply,
                                      NotificationForm form) {
    // Copied before the store is overwritten, because the cancel below depends on both sides of
    // the change: `Downloading` to `Idle` stops the job, `Downloading` to `Downloading` lets it
    // run on.
    const UpdateState current = AppUpdateStore::get(stores_);
    const UpdateState next = after_check(current, state_from_check_response(reply));
    // The download of an update the backend no longer announces is of no use.
    if (std::holds_alternative<Downloading>(current) && !std::holds_alternative<Downloading>(next))
        download_slot_.cancel();
    // Stored before the signals go out, so a slot that reads the store already sees the new state.
    // States other than `Idle` and `Available` emit nothing.
    AppUpdateStore::set(stores_, next);
    if (std::holds_alternative<Idle>(next)) {
        Q_EMIT notification_close_requested();
    } else if (const auto* available = std::get_if<Available>(&next)) {
        Q_EMIT notification_requested(available->info, form);
    }
}

void UpdateFlow::open_changelog() {
    if (Status opened = platform_.open_url(NUBEX_CHANGELOG_URL); !opened)
        std::cerr << "Failed to open the changelog: " << opened.error().message() << '\n';
}

void UpdateFlow::install_update() {
    const UpdateState state = AppUpdateStore::get(stores_);
    // `ready` points into the local copy, so its `info` stays valid while the store is set to
    // `Failed` below.
    if (const auto* ready = std::get_if<Ready>(&state)) {
        const Status opened = platform_.open_downloaded_package(ready->installer_path);
        if (!opened) {
            std::cerr << "Failed to open the update package: " << opened.error().chain() << '\n';
            AppUpdateStore::set(
                stores_, Failed{"failed to launch installer: " + opened.error().message(), ready->info});
            return;
        }
        // Reached only once the package was opened; after a failure the application keeps running.
        Q_EMIT quit_requested();
        return;
    }
    // Both tests are needed. After a check cancelled a download the state has moved on while the
    // job still winds down, which the flag catches; a job that has ended before its result arrived
    // has cleared the flag, which the state catches.
    if (std::holds_alternative<Downloading>(state) || is_downloading()) return;
    if (const auto info = available_update(state)) start_download(*info);
}

void UpdateFlow::start_download(const UpdateInfo& info) {
    AppUpdateStore::set(stores_, Downloading{info, 0});
    // True from here rather than from the job's first line, so a job still waiting for a pool
    // thread already counts as running.
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
    download_running_ = running;
    download_progress_ = progress;
    // Clears the flag when the job is gone, whether it ran, failed or was dropped unrun.
    struct RunningGuard {
        explicit RunningGuard(std::shared_ptr<std::atomic<bool>> f) : flag(std::move(f)) {}
        RunningGuard(const RunningGuard&) = delete;
        RunningGuard& operator=(const RunningGuard&) = delete;
        ~RunningGuard() { *flag = false; }
        std::shared_ptr<std::atomic<bool>> flag;
    };
    // Held by the job's closure through a shared pointer: copies of the closure share one guard,
    // and the flag falls when the last of them is destroyed.
    auto guard = std::make_shared<RunningGuard>(std::move(running));
    download_slot_.replace(
        fw::spawn_blocking([info, options = download_options_, guard = std::move(guard),
                            progress](const fw::CancelToken& cancel) mutable {
            // Both callbacks run on the download's thread, so they touch just the atomic and the
            // cancel token. They replace callbacks set through `set_download_options`, in the
            // job's own copy of the options.
            options.on_progress = [progress](std::uint64_t n) { *progress = n; };
            options.is_cancelled = [cancel] { return cancel.is_cancelled(); };
            return download_update(info, options);
        }).then(this, [this, info](Result<Ready> result) {
            finish_download(info, std::move(result));
        }));
    fw::executor().post_delayed(PROGRESS_INTERVAL, this, [this] { poll_progress(); });
}

void UpdateFlow::poll_progress() {
    // Ends the loop: the flag has fallen or `finish_download` has dropped the counter.
    if (!is_downloading() || !download_progress_) return;
    UpdateState state = AppUpdateStore::get(stores_);
    if (auto* downloading = std::get_if<Downloading>(&state)) {
        const std::uint64_t received = *download_progress_;
        // Each `set` notifies observers, so a stalled download that reports the same count at two
        // polls causes no second redraw.
        if (received != downloading->received) {
            downloading->received = received;
            AppUpdateStore::set(stores_, std::move(state));
        }
    }
    fw::executor().post_delayed(PROGRESS_INTERVAL, this, [this] { poll_progress(); });
}

void UpdateFlow::finish_download(const UpdateInfo& info, Result<Ready> result) {
    download_running_.reset();
    download_progress_.reset();
    const UpdateState state = AppUpdateStore::get(stores_);
    const auto* downloading = std::get_if<Downloading>(&state);
    // A result that no longer matches the state is dropped: the download was abandoned meanwhile,
    // or the state is `Downloading` for a different update.
    if (!downloading || downloading->info != info) return;
    // A package that could not be written is said in the window wherever the download was
    // started; one that was, takes that back.
    const auto writes = OwnStateStore::of(stores_);
    if (result) {
        writes->report(OwnState::Update, download_options_.folder.string(), {});
        AppUpdateStore::set(stores_, std::move(*result));
    } else {
        // Other errors, such as a failed connection, end up in the `Failed` state alone.
        if (storage_error::is_write_failure(result.error()))
            writes->report(OwnState::Update, download_options_.folder.string(),
                           std::unexpected(result.error()));
        AppUpdateStore::set(stores_, Failed{result.error().message(), info});
    }
}

} // namespace nubex::workspace::app_update
