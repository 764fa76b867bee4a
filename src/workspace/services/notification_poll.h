#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <QObject>

#include "api/client.h"
#include "framework/task.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace {

// The workspace's unread-notification count, asked of the backend every 60 seconds while the
// user is signed in. One request at a time; a failure keeps the count shown and the next
// request comes 60 seconds later, as after a success, so the count is never older than a
// minute once the backend answers again. Signing out or in drops a request in flight, so one
// account's count never lands in another's.
class NotificationCountPoll final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds INTERVAL{60};

    NotificationCountPoll(fw::GlobalStores& stores, api::ApiClient client, QObject* parent = nullptr);

    bool request_in_flight() const { return request_.is_pending(); }
    // One step of the loop, as the timer takes it: asks when signed in and no request runs, and
    // plans the next step once the answer is in.
    void tick();

Q_SIGNALS:
    // A request was answered: the backend is reachable and the session accepted again.
    void succeeded();

private:
    void schedule(std::chrono::seconds delay);
    void on_auth_changed();

    fw::GlobalStores& stores_;
    api::ApiClient client_;
    fw::Task<void> timer_;
    fw::Task<void> request_;
    std::optional<std::string> account_; // the signed-in user's id, none when signed out
};

} // namespace nubex::workspace
