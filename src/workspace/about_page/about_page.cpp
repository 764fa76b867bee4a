#include "workspace/about_page/about_page.h"

#include "core/build_target.h"
#include "framework/stores.h"
#include "workspace/updates/app_update.h"
#include "workspace/workspace/workspace_view.h"

namespace nubex::workspace::about_page {

AboutPage::AboutPage(fw::GlobalStores& stores, std::string build_version, QObject* parent)
    : Page("about", parent), stores_(stores), build_version_(std::move(build_version)) {}

std::string AboutPage::client_version() const {
    return app_update::normalize_version(build_version_);
}

std::optional<StatusLine> AboutPage::status_line() const {
    using Kind = AboutUpdateStatus::Kind;
    switch (status_.kind) {
    case Kind::UpToDate:
        return StatusLine{"You're already on the latest version.", StatusLine::Tone::Neutral};
    case Kind::UpdateAvailable:
        return StatusLine{"Update available: " + status_.text, StatusLine::Tone::Success};
    case Kind::Failed:
        return StatusLine{"Update failed: " + status_.text, StatusLine::Tone::Error};
    case Kind::FollowStore:
        break;
    }
    return std::nullopt;
}

void AboutPage::check_for_updates() {
    if (checking_) return;
    checking_ = true;
    status_ = {};
    notify();
    check_task_ =
        fw::spawn_blocking([client = stores_.get_or_default<WorkspaceApi>().client,
                            version = client_version()] {
            return client.check_for_update(version, build_target::OS_NAME, build_target::ARCH_NAME);
        }).then(this, [this](CheckResult result) { apply_check_result(std::move(result)); });
}

void AboutPage::apply_check_result(CheckResult result) {
    using Kind = AboutUpdateStatus::Kind;
    checking_ = false;
    if (!result) {
        status_ = {Kind::Failed, result.error().message()};
    } else if (!result->update_available) {
        status_ = {Kind::UpToDate, {}};
    } else if (!result->artifact) {
        status_ = {Kind::Failed, "Update artifact is missing for this platform."};
    } else {
        status_ = {Kind::UpdateAvailable, result->latest_version};
    }
    notify();
}

} // namespace nubex::workspace::about_page
