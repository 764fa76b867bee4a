#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "api/records/crash_report.h"
#include "core/error.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Root;
}

// The start-up crash prompt: the report an earlier run left in pending.json is offered in a
// notification that stays until the user answers it. "Send report" posts it to the backend
// (never without that click); "Dismiss" drops it. UI thread only.
namespace nubex::workspace::crash_report {

// The prompt's identity in the notification list: showing it again replaces it.
inline const QString CRASH_PROMPT_ID = QStringLiteral("startup-crash-prompt");

// Shows the prompt for the report loaded at start, as sending when an upload of it is
// already under way.
void show_pending_report(kit::Root& root, fw::GlobalStores& stores,
                         const api::StartupCrashReport& report);

// Builds the prompt for `report` and pushes it, replacing one already shown.
void show_crash_prompt(kit::Root& root, fw::GlobalStores& stores,
                       const api::StartupCrashReport& report, bool sending);

// The set of crash ids being sent, process-wide: an id is in it from the click on "Send
// report" until the upload's result has been handled, or until "Dismiss".
bool try_begin_send(std::string_view crash_id);
void end_send(std::string_view crash_id);
bool is_sending(std::string_view crash_id);

void on_send_clicked(kit::Root& root, fw::GlobalStores& stores,
                     const api::StartupCrashReport& report);
void on_dismiss_clicked(kit::Root& root, fw::GlobalStores& stores,
                        const api::StartupCrashReport& report);

// Starts the upload with a copy of the workspace's backend client; the result comes back
// to `finish_send` while the root still exists, and is dropped otherwise.
void send_pending_report(kit::Root& root, fw::GlobalStores& stores,
                         const api::StartupCrashReport& report);
void finish_send(kit::Root& root, fw::GlobalStores& stores, const api::StartupCrashReport& report,
                 const Status& result);

} // namespace nubex::workspace::crash_report
