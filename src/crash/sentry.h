#pragma once

// The error-report client: one process-wide client started by `init`, a scope of tags,
// contexts, user, extras and breadcrumbs, and events posted to the DSN's project from a
// background thread. Every operation does nothing unless a client with a DSN is active.

#include "core/error.h"
#include "crash/dsn.h"
#include "crash/event.h"
#include "crash/scope.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nubex::crash {
class Transport;
}

namespace nubex::crash::sentry {

struct ClientOptions {
    std::optional<Dsn> dsn;  // none: the client is started but sends nothing
    std::optional<std::string> release;
    std::vector<std::string> in_app_include;
    double sample_rate = 1.0;
    double traces_sample_rate = 0.0;
    std::size_t max_breadcrumbs = 100;
    bool attach_stacktrace = false;
    bool send_default_pii = false;
    // Sees every event last, after the scope was applied; returning none drops the event.
    std::function<std::optional<Event>(Event)> before_send;
    std::function<std::optional<Breadcrumb>(Breadcrumb)> before_breadcrumb;
    std::chrono::milliseconds shutdown_timeout{2000};
};

// Keeps the client alive; its destruction flushes within the shutdown timeout and stops it.
class ClientGuard {
public:
    ClientGuard() = default;
    ClientGuard(ClientGuard&& other) noexcept : owns_(other.owns_) { other.owns_ = false; }
    ClientGuard& operator=(ClientGuard&& other) noexcept;
    ~ClientGuard() { release(); }

private:
    void release() noexcept;
    friend ClientGuard init(ClientOptions options);
    explicit ClientGuard(bool owns) : owns_(owns) {}
    bool owns_ = false;
};

// Starts the process-wide client, replacing (and shutting down) any earlier one.
[[nodiscard]] ClientGuard init(ClientOptions options);

// True while a client with a DSN is running.
bool is_active();

// Runs `change` on the calling thread's current scope, as one step.
void configure_scope(const std::function<void(Scope&)>& change);
// Pushes a copy of the current scope for the calling thread; pop_scope drops it again.
void push_scope();
void pop_scope();

void add_breadcrumb(Breadcrumb breadcrumb);

// Sends the event with the current scope applied; returns its id, or none when not sent.
std::optional<std::string> capture_event(Event event);
// One error-level event whose exception list is the error and its chain of causes.
std::optional<std::string> capture_error(const Error& error);

// Waits until queued events were delivered; false on timeout or without a client.
bool flush(std::chrono::milliseconds timeout);

// Removes user and password from URLs and drops query strings of URLs and paths in a text:
// "https://u:p@host/x?token=1 and /api?key=2" -> "https://host/x and /api".
std::string strip_url_secrets(std::string_view text);

} // namespace nubex::crash::sentry
