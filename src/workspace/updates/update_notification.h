#pragma once

#include <QString>

#include "workspace/updates/update_flow.h"

class QWidget;

namespace nubex::kit {
class Root;
}

namespace nubex::workspace::app_update {

// The identity both forms of the update notification carry, so closing it removes either.
inline const QString UPDATE_NOTIFICATION_ID = QStringLiteral("update-available");

// Shows the update notification of `form` for `info` in `root`, replacing one shown. Its
// "Download" closes it and runs `UpdateFlow::install_update`.
void push_update_notification(kit::Root& root, UpdateFlow& flow, const UpdateInfo& info,
                              NotificationForm form);
void close_update_notification(kit::Root& root);

// Shows and closes the notifications `flow` asks for in the root `widget` is in at the time.
void show_update_notifications(QWidget* widget, UpdateFlow& flow);

} // namespace nubex::workspace::app_update
