#include "workspace/services/notification_poll.h"

#include "api/records/notifications.h"
#include "framework/stores.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/stores.h"

namespace nubex::workspace {

namespace {

std::optional<std::string> signed_in_account(const fw::GlobalStores& stores) {
    const auto state = auth_state::current_auth_state(stores);
    if (const auto* signed_in = std::get_if<auth_state::Authenticated>(&state))
        return signed_in->user.id;
    return std::nullopt;
}

} // namespace

NotificationCountPoll::NotificationCountPoll(fw::GlobalStores& stores, api::ApiClient client,
                                             QObject* parent)
    : QObject(parent), stores_(stores), client_(std::move(client)),
      account_(signed_in_account(stores)) {
    stores_.observe<auth_state::AuthStateStore>(this, [this] { on_auth_changed(); });
    schedule(INTERVAL);
}

void NotificationCountPoll::schedule(std::chrono::seconds delay) {
    timer_ = fw::timer(delay).then(this, [this] { tick(); });
}

void NotificationCountPoll::tick() {
    if (request_.is_pending()) return; // the running request plans the next step
    timer_.cancel();
    if (!account_) {
        schedule(INTERVAL); // signed out: nothing is asked
        return;
    }
    // The next tick is planned once this request is over, so two never overlap.
    request_ = fw::spawn_blocking([client = client_] { return client.list_notifications(); })
                   .then(this, [this](Result<std::vector<api::GithubNotification>> result) {
                       if (result) notification_count::apply_notifications_result(stores_, result);
                       schedule(INTERVAL);
                       if (result) Q_EMIT succeeded();
                   });
}

void NotificationCountPoll::on_auth_changed() {
    auto account = signed_in_account(stores_);
    if (account == account_) return;
    account_ = std::move(account);
    if (request_.is_pending()) {
        request_.cancel();
        schedule(INTERVAL);
    }
}

} // namespace nubex::workspace
