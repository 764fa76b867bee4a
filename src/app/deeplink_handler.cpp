/*
 * Carries out queued links on the UI thread. A wake posts a drain to the event loop, which sorts
 * each batch, offers the codes to the pending sign-in and opens the targets. Targets are held back
 * while the sign-in state is unknown, and a change of that state releases them in order.
 */
#include "app/deeplink_handler.h"

#include <variant>

#include <QMetaObject>
#include <QWidget>

#include "app/pending_sign_in.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"

namespace nubex::app::main {

namespace auth_state = workspace::auth_state;
namespace navigation = workspace::navigation;

namespace {

bool auth_state_known(const fw::GlobalStores& stores) {
    return !std::holds_alternative<auth_state::Unknown>(auth_state::current_auth_state(stores));
}

} // namespace

DeeplinkHandler::DeeplinkHandler(std::shared_ptr<DeepLinkQueue> queue, std::string scheme,
                                 fw::GlobalStores& stores, PendingSignIn& sign_in, QObject* parent)
    : QObject(parent), queue_(std::move(queue)), scheme_(std::move(scheme)), stores_(stores),
      sign_in_(sign_in) {
    stores_.observe<auth_state::AuthStateStore>(this, [this] { open_waiting_targets(); });
}

DeeplinkHandler::~DeeplinkHandler() {
    // The queue is shared and may outlive the handler, so the waker holding this pointer has to go
    // first.
    queue_->set_waker({});
}

void DeeplinkHandler::start() {
    // The sender's thread only posts; a wake posted before the handler goes is dropped with it.
    queue_->set_waker(
        [this] { QMetaObject::invokeMethod(this, &DeeplinkHandler::drain, Qt::QueuedConnection); });
    // Links sent before the start (the start-up link) are handled now.
    QMetaObject::invokeMethod(this, &DeeplinkHandler::drain, Qt::QueuedConnection);
}

void DeeplinkHandler::drain() {
    // The batches are taken out in one go, so the queue is unlocked while links are handled. Two
    // quick sends may post two drains; the second then finds nothing.
    for (const auto& batch : queue_->take_all()) {
        const DeeplinkWork work = collect_deeplinks(batch, scheme_);
        if (!work.empty()) handle_deeplinks(work);
    }
}

void DeeplinkHandler::handle_deeplinks(const DeeplinkWork& work) {
    // A code without a sign-in of this instance pending is dropped without a word.
    for (const auto& code : work.codes)
        (void)sign_in_.accept(code);
    for (const auto& target : work.targets) {
        // A target also queues behind older ones still waiting, even if the state is known by now,
        // so links open in the order they came.
        if (!waiting_targets_.empty() || !auth_state_known(stores_)) {
            waiting_targets_.push_back(target);
        } else {
            open_github_url(target);
        }
    }
}

void DeeplinkHandler::open_waiting_targets() {
    if (!auth_state_known(stores_)) return;
    while (!waiting_targets_.empty()) {
        const std::string target = std::move(waiting_targets_.front());
        // Removed before it is opened, so a nested call during the opening cannot open the same
        // target twice.
        waiting_targets_.pop_front();
        open_github_url(target);
    }
}

void DeeplinkHandler::open_github_url(const std::string& url) {
    const auto target = ui::parse_github_url(url);
    // Tested before the window is raised, so an ignored address does not bring the program to the
    // front.
    if (!target) return;
    kit::bring_window_to_front(window_);
    navigation::open_github_target(stores_, *target);
}

} // namespace nubex::app::main
