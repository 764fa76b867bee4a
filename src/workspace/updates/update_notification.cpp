/*
 * Builds the update notification and ties it to the update flow's signals.
 * `show_update_notifications` connects a widget to the flow; a request then finds the widget's
 * root and pushes a notification whose buttons call back into the flow. The workspace and About
 * forms share one id and differ in texts, object names and the Changelog button.
 */
#include "workspace/updates/update_notification.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/notification.h"
#include "kit/root.h"
#include "kit/theme.h"

namespace nubex::workspace::app_update {

void push_update_notification(kit::Root& root, UpdateFlow& flow, const UpdateInfo& info,
                              NotificationForm form) {
    const bool about = form == NotificationForm::About;
    const QString version = fw::to_qstring(info.latest_version);
    kit::Notification n;
    n.id = UPDATE_NOTIFICATION_ID;
    n.kind = kit::NotificationKind::Info;
    n.title = about ? QStringLiteral("New version available")
                    : QStringLiteral("New Nubex version ") + version + QStringLiteral(" available");
    n.message = about ? QStringLiteral("Nubex ") + version +
                            QStringLiteral(" is available. Download the latest version.")
                      : QStringLiteral("Download the latest version.");
    // The content is built by a callback that can run after this function has returned, so it
    // captures guarded pointers instead of the references. They turn null when the root or the
    // flow is destroyed, and a click then skips that part.
    n.content = [target = QPointer<kit::Root>(&root), flow = QPointer<UpdateFlow>(&flow),
                 about](QWidget* parent) {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, kit::theme().rem_px(0.25), 0, 0);
        line->setSpacing(kit::theme().rem_px(0.5));
        // The stretch takes the spare width and pushes the buttons to the right edge.
        line->addStretch(1);
        if (!about) {
            auto* changelog = new kit::Button(QStringLiteral("Changelog"), row);
            changelog->setObjectName(QStringLiteral("workspace-update-changelog"));
            changelog->set_variant(kit::ButtonVariant::Ghost);
            changelog->set_button_size(kit::ButtonSize::Small);
            // With `row` as context the connection ends together with the buttons.
            QObject::connect(changelog, &kit::Button::clicked, row, [flow] {
                if (flow) flow->open_changelog();
            });
            line->addWidget(changelog);
        }
        auto* download = new kit::Button(QStringLiteral("Download"), row);
        download->setObjectName(about ? QStringLiteral("about-update-download")
                                      : QStringLiteral("workspace-update-download"));
        download->set_icon_path(QStringLiteral("icons/download.svg"));
        download->set_variant(kit::ButtonVariant::Primary);
        download->set_button_size(kit::ButtonSize::Small);
        QObject::connect(download, &kit::Button::clicked, row, [target, flow] {
            // Closed before the flow acts, since `install_update` may go as far as asking the
            // application to quit.
            if (target) close_update_notification(*target);
            if (flow) flow->install_update();
        });
        line->addWidget(download);
        return row;
    };
    root.push_notification(std::move(n));
}

void close_update_notification(kit::Root& root) {
    root.remove_notification(UPDATE_NOTIFICATION_ID);
}

void show_update_notifications(QWidget* widget, UpdateFlow& flow) {
    // The widget as context ends the connection when it is destroyed. Capturing `flow` by
    // reference holds because it is also the sender: once it is gone, no signal arrives.
    QObject::connect(&flow, &UpdateFlow::notification_requested, widget,
                     [widget, &flow](const UpdateInfo& info, NotificationForm form) {
                         // A widget outside a root gives null here, and the request is dropped.
                         if (auto* root = kit::Root::of(widget))
                             push_update_notification(*root, flow, info, form);
                     });
    QObject::connect(&flow, &UpdateFlow::notification_close_requested, widget, [widget] {
        if (auto* root = kit::Root::of(widget)) close_update_notification(*root);
    });
}

} // namespace nubex::workspace::app_update
