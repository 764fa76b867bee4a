/*
 * Offers the report of an earlier crash in a notification and carries the user's answer through to
 * the end. A click on send claims the crash id, redraws the prompt as busy and posts the report on
 * a background task; the result comes back to `finish_send`, which releases the id and either
 * offers the report again or removes the prompt and clears the pending file. Dismiss goes straight
 * to that clean-up without posting anything. The set of claimed ids is the state shared between
 * prompts, so one shown in another root can tell that an upload is already running.
 */
#include "workspace/crash_report/crash_prompt.h"

#include <iostream>
#include <mutex>
#include <set>

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

#include "crash/crash_report.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "framework/task.h"
#include "kit/button.h"
#include "kit/notification.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "workspace/services/own_state.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::crash_report {

namespace {

// `mutex` guards `ids`. The transparent `std::less<>` lets a `string_view` be looked up without
// first building a `std::string`.
struct SendingSet {
    std::mutex mutex;
    std::set<std::string, std::less<>> ids;
};

// The function-local static is built on the first call, and C++ makes that initialization
// thread-safe; every caller then gets the same set.
SendingSet& sending_crash_reports() {
    static SendingSet set;
    return set;
}

// Sets no id, unlike the prompt, so these messages are separate notifications and not replacements
// for it.
void push_message(kit::Root& root, kit::NotificationKind kind, const QString& message) {
    kit::Notification n;
    n.kind = kind;
    n.message = message;
    root.push_notification(std::move(n));
}

// Deletes pending.json when it still holds this report. A failure is not hidden: the window
// says the report will be offered again, naming the folder, and standard error gets the cause.
void clear_pending(fw::GlobalStores& stores, const api::StartupCrashReport& report) {
    const Status cleared = crash::crash_report::clear_pending_report(report.crash_id);
    if (!cleared)
        std::cerr << "Failed to delete pending crash report: " << cleared.error().message() << '\n';
    // The status goes to the store after a success too, not just after a failure. An unknown
    // folder is passed as an empty string.
    const auto folder = crash::crash_report::crash_dir();
    OwnStateStore::of(stores)->report(OwnState::CrashReport, folder ? folder->string() : "",
                                      cleared);
}

} // namespace

// Looks up and claims the id in one step under the lock: `emplace` reports false for an id already
// present. Of two quick clicks on the same report, the first gets true and starts the upload, the
// second gets false.
bool try_begin_send(std::string_view crash_id) {
    auto& set = sending_crash_reports();
    std::lock_guard lock(set.mutex);
    return set.ids.emplace(crash_id).second;
}

// An id that is not in the set is ignored, which Dismiss relies on: it calls this whether or not a
// send was ever started.
void end_send(std::string_view crash_id) {
    auto& set = sending_crash_reports();
    std::lock_guard lock(set.mutex);
    if (auto it = set.ids.find(crash_id); it != set.ids.end()) set.ids.erase(it);
}

bool is_sending(std::string_view crash_id) {
    auto& set = sending_crash_reports();
    std::lock_guard lock(set.mutex);
    return set.ids.contains(crash_id);
}

void show_pending_report(kit::Root& root, fw::GlobalStores& stores,
                         const api::StartupCrashReport& report) {
    show_crash_prompt(root, stores, report, is_sending(report.crash_id));
}

void show_crash_prompt(kit::Root& root, fw::GlobalStores& stores,
                       const api::StartupCrashReport& report, bool sending) {
    kit::Notification n;
    n.id = CRASH_PROMPT_ID;
    n.kind = kit::NotificationKind::Warning;
    n.title = QStringLiteral("Nubex recovered from a crash");
    n.message = QStringLiteral("Send a report to help the team investigate and fix this crash.");
    n.auto_hide.reset(); // it stays until answered or closed
    // The buttons may be clicked long after this function has returned, so the root is held weakly
    // and the report by copy. `stores` is held by reference and must outlive the notification.
    QPointer<kit::Root> target(&root);
    n.content = [target, &stores, report, sending](QWidget* parent) {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, kit::theme().rem_px(0.25), 0, 0);
        line->setSpacing(kit::theme().rem_px(0.5));
        line->addStretch(1);
        auto* dismiss = new kit::Button(QStringLiteral("Dismiss"), row);
        dismiss->setObjectName(QStringLiteral("startup-crash-dismiss"));
        dismiss->set_variant(kit::ButtonVariant::Ghost);
        dismiss->set_button_size(kit::ButtonSize::Small);
        // With `row` as the context object, the connection ends when the row is destroyed.
        QObject::connect(dismiss, &kit::Button::clicked, row, [target, &stores, report] {
            if (target) on_dismiss_clicked(*target, stores, report);
        });
        line->addWidget(dismiss);
        auto* send = new kit::Button(
            sending ? QStringLiteral("Sending...") : QStringLiteral("Send report"), row);
        send->setObjectName(QStringLiteral("startup-crash-send"));
        send->set_variant(kit::ButtonVariant::Primary);
        send->set_button_size(kit::ButtonSize::Small);
        send->set_loading(sending);
        // Disabling stops a second click on this prompt; `try_begin_send` also covers a prompt for
        // the same report in another root.
        send->setEnabled(!sending);
        QObject::connect(send, &kit::Button::clicked, row, [target, &stores, report] {
            if (target) on_send_clicked(*target, stores, report);
        });
        line->addWidget(send);
        return row;
    };
    root.push_notification(std::move(n));
}

void on_send_clicked(kit::Root& root, fw::GlobalStores& stores,
                     const api::StartupCrashReport& report) {
    // The claim comes before the redraw and the upload, so a refused click changes nothing on
    // screen and posts nothing.
    if (!try_begin_send(report.crash_id)) return; // an upload of it is under way
    show_crash_prompt(root, stores, report, true);
    send_pending_report(root, stores, report);
}

void on_dismiss_clicked(kit::Root& root, fw::GlobalStores& stores,
                        const api::StartupCrashReport& report) {
    end_send(report.crash_id);
    root.remove_notification(CRASH_PROMPT_ID);
    clear_pending(stores, report);
}

void send_pending_report(kit::Root& root, fw::GlobalStores& stores,
                         const api::StartupCrashReport& report) {
    // The client is copied out of the stores here, before the task starts, so the background
    // function works on its own client and report and never touches the stores.
    auto client = stores.get_or_default<WorkspaceApi>().client;
    fw::spawn_blocking(
        [client = std::move(client), report] { return client.send_crash_report(report); })
        .then(&root,
              [target = QPointer<kit::Root>(&root), &stores, report](Status result) {
                  if (target) finish_send(*target, stores, report, result);
              })
        .detach();
}

void finish_send(kit::Root& root, fw::GlobalStores& stores, const api::StartupCrashReport& report,
                 const Status& result) {
    // Released for both outcomes. If the id stayed in the set after a failure, the next click on
    // "Send report" would be refused by `try_begin_send`.
    end_send(report.crash_id);
    if (!result) {
        // The prompt comes back with its send button enabled, and the pending file is left alone,
        // so the report can still be sent.
        show_crash_prompt(root, stores, report, false);
        push_message(root, kit::NotificationKind::Error,
                     QStringLiteral("Failed to send crash report"));
        return;
    }
    root.remove_notification(CRASH_PROMPT_ID);
    push_message(root, kit::NotificationKind::Success,
                 QStringLiteral("Crash report sent successfully. Thank you."));
    // Reached only after a successful upload: the file is the stored copy of the report and must
    // outlast a failed try.
    clear_pending(stores, report);
}

} // namespace nubex::workspace::crash_report
