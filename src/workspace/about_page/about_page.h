#pragma once

#include <optional>
#include <string>

#include "api/records/account.h"
#include "core/error.h"
#include "framework/task.h"
#include "workspace/updates/app_update.h"
#include "workspace/services/page.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace::app_update {
class UpdateFlow;
}

namespace nubex::workspace::about_page {

// The page's own message about updates.
struct AboutUpdateStatus {
    enum class Kind { UpToDate, UpdateAvailable, Failed, FollowStore };
    Kind kind = Kind::FollowStore;
    std::string text; // the latest version, or the failure's message
};

// The status line under the buttons.
struct StatusLine {
    enum class Tone { Neutral, Success, Error };
    std::string text;
    Tone tone = Tone::Neutral;
    bool operator==(const StatusLine&) const = default;
};

// The About page: the product's name and version texts, the manual update check and the
// update's status. Downloads go through the workspace's update flow, so one runs at a time.
class AboutPage final : public Page {
    Q_OBJECT
  public:
    // `updates` outlives the page.
    AboutPage(fw::GlobalStores& stores, app_update::UpdateFlow& updates, std::string build_version,
              QObject* parent = nullptr);

    fw::GlobalStores& stores() const { return stores_; }
    const std::string& build_version() const { return build_version_; }
    // The build version as update checks send it.
    std::string client_version() const;

    bool checking() const { return checking_; }
    // The line to show, if any.
    std::optional<StatusLine> status_line() const;

    // "Check for updates": a press while a check runs does nothing.
    void check_for_updates();

  private:
    using CheckResult = Result<api::DesktopUpdateCheckResponse>;
    void apply_check_result(CheckResult result);
    void follow_update_state();

    fw::GlobalStores& stores_;
    app_update::UpdateFlow& updates_;
    std::string build_version_;
    AboutUpdateStatus status_;
    // The shared update state as last seen, to tell what a change of it was.
    app_update::UpdateState last_state_;
    bool checking_ = false;
    fw::Task<void> check_task_;
};

} // namespace nubex::workspace::about_page
