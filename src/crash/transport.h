#pragma once

#include "crash/dsn.h"

#include <chrono>
#include <memory>
#include <string>

namespace nubex::crash {

// Posts envelopes to the DSN's project from a background thread, one at a time, in order.
// Honours the service's rate limits: while a 429 reply (Retry-After) or an
// X-Sentry-Rate-Limits header holds events back, queued envelopes are dropped unsent.
class Transport {
public:
    Transport(Dsn dsn, std::string client_name);
    ~Transport();  // stops the thread; gives in-flight work no extra time
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Queues one event envelope; never blocks on the network.
    void send_event(std::string envelope);
    // Waits until everything queued so far was sent or dropped; false on timeout.
    bool flush(std::chrono::milliseconds timeout);
    // Flushes within `timeout`, then stops the thread (aborting a transfer still running).
    void shutdown(std::chrono::milliseconds timeout);

    // How long events stay held back after a reply with these headers; zero when not limited.
    // `status` is the HTTP status, `rate_limits` the X-Sentry-Rate-Limits value (may be empty),
    // `retry_after` the Retry-After value (may be empty).
    static std::chrono::seconds event_limit(long status, const std::string& rate_limits,
                                            const std::string& retry_after);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace nubex::crash
