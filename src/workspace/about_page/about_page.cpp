/*
 * Runs the manual update check and reduces its outcome, together with the shared update state, to
 * one status line. Two sources feed that line: the page's own message in `status_`, which wins
 * when set, and the update store, which is read when `status_` is FollowStore. Pressing the button
 * clears the message and starts a check; its result either becomes an error message or goes
 * through the update flow, after which the store is read to pick the message. Changes of the store
 * arrive separately through the observer and can replace the message when a download is involved.
 */
#include "workspace/about_page/about_page.h"

#include "framework/stores.h"
#include "workspace/updates/app_update.h"
#include "workspace/updates/update_flow.h"

namespace nubex::workspace::about_page {

AboutPage::AboutPage(fw::GlobalStores& stores, app_update::UpdateFlow& updates,
                     std::string build_version, QObject* parent)
    : Page("about", parent), stores_(stores), updates_(updates),
      build_version_(std::move(build_version)), last_state_(app_update::AppUpdateStore::get(stores_)) {
    stores_.observe<app_update::UpdateState>(this, [this] { follow_update_state(); });
}

// Compares the new state with `last_state_` to tell a failed installation from a failed check.
// Downloading to Failed replaces the message; Idle to Failed leaves it alone.
void AboutPage::follow_update_state() {
    using app_update::Downloading;
    using app_update::Ready;
    const app_update::UpdateState state = app_update::AppUpdateStore::get(stores_);
    const bool was_installing =
        std::holds_alternative<Downloading>(last_state_) || std::holds_alternative<Ready>(last_state_);
    // The page's own message stays until the user acts; a background check landing changes
    // nothing of it. A download that starts or ends is the user's doing: the line follows it.
    if (std::holds_alternative<Downloading>(state) || std::holds_alternative<Ready>(state)) {
        // The default kind is FollowStore, so `status_line` shows the progress from the store.
        status_ = {};
    } else if (const auto* failed = std::get_if<app_update::Failed>(&state); failed && was_installing) {
        status_ = {AboutUpdateStatus::Kind::Failed, failed->message};
    }
    // Stored on every path, since the next change is judged against it.
    last_state_ = state;
    notify();
}

std::string AboutPage::client_version() const {
    return updates_.client_version();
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
    const app_update::UpdateState state = app_update::AppUpdateStore::get(stores_);
    if (const auto* downloading = std::get_if<app_update::Downloading>(&state)) {
        const std::uint64_t size = downloading->info.artifact.size;
        // Whole percent, rounded down: 1999 of 2000 bytes gives 199900 / 2000 = 99. An artifact of
        // size 0 shows 0% instead of dividing by zero.
        const std::uint64_t percent = size > 0 ? downloading->received * 100 / size : 0;
        return StatusLine{"Downloading update artifact... " + std::to_string(percent) + "%",
                          StatusLine::Tone::Neutral};
    }
    if (std::holds_alternative<app_update::Ready>(state))
        return StatusLine{"Update ready. Run the installer to finish applying it.",
                          StatusLine::Tone::Success};
    if (const auto* failed = std::get_if<app_update::Failed>(&state))
        return StatusLine{"Update failed: " + failed->message, StatusLine::Tone::Error};
    return std::nullopt;
}

void AboutPage::check_for_updates() {
    if (checking_) return;
    checking_ = true;
    // Drops the previous result, so an old failure is not shown beside the running check.
    status_ = {};
    notify();
    check_task_ = updates_.request_check().then(
        this, [this](CheckResult result) { apply_check_result(std::move(result)); });
}

void AboutPage::apply_check_result(CheckResult result) {
    using Kind = AboutUpdateStatus::Kind;
    checking_ = false;
    if (!result) {
        // The update state stays as it was: the title bar keeps showing a known update.
        status_ = {Kind::Failed, result.error().message()};
        notify();
        return;
    }
    // Must come before the store is read: the branches below judge the state as the flow left it.
    updates_.apply_check_response(*result, app_update::NotificationForm::About);
    const app_update::UpdateState state = app_update::AppUpdateStore::get(stores_);
    if (std::holds_alternative<app_update::Idle>(state)) {
        status_ = {Kind::UpToDate, {}};
    } else if (const auto* available = std::get_if<app_update::Available>(&state)) {
        status_ = {Kind::UpdateAvailable, available->info.latest_version};
    } else if (const auto* failed = std::get_if<app_update::Failed>(&state); failed && !failed->info) {
        status_ = {Kind::Failed, failed->message};
    } else {
        status_ = {}; // a download of this update runs, or its package is ready
    }
    notify();
}

} // namespace nubex::workspace::about_page
