/*
 * Runs the process-wide report client. init puts a client into the hub; breadcrumbs and scope
 * changes collect in the calling thread's top pushed scope or, without one, in the hub's base
 * scope. capture_event merges that scope into an event, strips URL secrets, runs the before-send
 * hook and hands the serialized envelope to the transport. Breadcrumb and capture calls take a
 * shared reference to the client under the mutex and use it after unlocking, so replacing the
 * client does not destroy it under a call in progress.
 */
#include "crash/sentry.h"

#include "crash/detail/url_secrets.h"
#include "crash/transport.h"

#include <execinfo.h>

#include <mutex>
#include <random>

namespace nubex::crash::sentry {
namespace {

// Filled in by init before it enters the hub; after that the options are read without a lock, so
// they must not change.
struct Client {
    ClientOptions options;
    std::unique_ptr<Transport> transport;  // none without a DSN
};

// The hub: the running client and the process's base scope, behind one mutex. User hooks
// (before-send, before-breadcrumb) and the network never run under it.
struct Hub {
    std::mutex mutex;
    std::shared_ptr<Client> client;
    Scope scope;
};

Hub& hub() {
    static Hub* h = new Hub;  // never destroyed: threads may report during exit
    return *h;
}

// Scopes pushed by this thread; the top one is its current scope.
thread_local std::vector<Scope> t_pushed;

std::shared_ptr<Client> active_client() {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    if (h.client && h.client->transport) return h.client;
    return nullptr;
}

void shutdown_client(std::shared_ptr<Client> client) {
    if (client && client->transport) client->transport->shutdown(client->options.shutdown_timeout);
}

void strip_breadcrumb(Breadcrumb& b) {
    b.message = strip_url_secrets(b.message);
    for (auto& [key, value] : b.data)
        if (const std::string* s = value.as_string()) value = strip_url_secrets(*s);
}

} // namespace

std::string strip_url_secrets(std::string_view text) {
    std::string out(text);
    out.resize(detail::strip_url_secrets_in_place(out.data(), out.size()));
    return out;
}

ClientGuard& ClientGuard::operator=(ClientGuard&& other) noexcept {
    if (this != &other) {
        release();
        owns_ = std::exchange(other.owns_, false);
    }
    return *this;
}

void ClientGuard::release() noexcept {
    if (!owns_) return;
    owns_ = false;
    std::shared_ptr<Client> client;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        // Moved out here but shut down after the lock ends, because shutdown may wait up to
        // shutdown_timeout and other threads would block on the hub meanwhile.
        client = std::move(h.client);
        h.scope = Scope();
    }
    shutdown_client(std::move(client));
}

ClientGuard init(ClientOptions options) {
    auto client = std::make_shared<Client>();
    if (options.dsn)
        client->transport =
            std::make_unique<Transport>(*options.dsn, std::string("nubex.crash/") + NUBEX_VERSION);
    client->options = std::move(options);
    std::shared_ptr<Client> old;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        old = std::exchange(h.client, std::move(client));
        h.scope = Scope();
    }
    shutdown_client(std::move(old));
    return ClientGuard(true);
}

bool is_active() { return active_client() != nullptr; }

void configure_scope(const std::function<void(Scope&)>& change) {
    if (!is_active()) return;
    if (!t_pushed.empty()) {
        change(t_pushed.back());
        return;
    }
    // Without a pushed scope, change runs while the hub mutex is held, so it must not call
    // functions here that lock the hub: std::mutex is not recursive.
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    change(h.scope);
}

// Copies the thread's top scope, or the base scope if none is pushed. Later changes to the base
// scope do not reach the copy.
void push_scope() {
    if (!t_pushed.empty()) {
        t_pushed.push_back(t_pushed.back());
        return;
    }
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    t_pushed.push_back(h.scope);
}

void pop_scope() {
    if (!t_pushed.empty()) t_pushed.pop_back();
}

void add_breadcrumb(Breadcrumb breadcrumb) {
    const auto client = active_client();
    if (!client) return;
    // Runs before the hook, which thus receives stripped text; what the hook returns is stored as
    // it is and stripped again in capture_event.
    strip_breadcrumb(breadcrumb);
    if (client->options.before_breadcrumb) {
        auto kept = client->options.before_breadcrumb(std::move(breadcrumb));
        if (!kept) return;
        breadcrumb = std::move(*kept);
    }
    const std::size_t max = client->options.max_breadcrumbs;
    if (!t_pushed.empty()) {
        t_pushed.back().add_breadcrumb(std::move(breadcrumb), max);
        return;
    }
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    h.scope.add_breadcrumb(std::move(breadcrumb), max);
}

std::optional<std::string> capture_event(Event event) {
    const auto client = active_client();
    if (!client) return std::nullopt;
    const ClientOptions& options = client->options;
    // The draw lies in [0, 1): at a rate of 0.25 a draw of 0.1 is kept and one of 0.25 is dropped,
    // and a rate of 0 drops every event. At 1.0 or more nothing is drawn.
    if (options.sample_rate < 1.0) {
        thread_local std::mt19937_64 rng{std::random_device{}()};
        if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) >= options.sample_rate)
            return std::nullopt;
    }
    if (event.event_id.empty()) event.event_id = new_event_id();
    if (!event.release) event.release = options.release;
    if (!t_pushed.empty()) {
        t_pushed.back().apply_to(event);
    } else {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        h.scope.apply_to(event);
    }
    // Keeps a trace the event already carries. At most 63 addresses are added, as the first of the
    // 64 slots is skipped.
    if (options.attach_stacktrace && event.stack_frames.empty()) {
        void* frames[64];
        const int n = backtrace(frames, 64);
        for (int i = 1; i < n; ++i)  // frame 0 is this function
            event.stack_frames.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    // Secrets in URLs never leave the machine, whatever the before-send hook does.
    if (event.message) event.message = strip_url_secrets(*event.message);
    for (auto& ex : event.exceptions) ex.value = strip_url_secrets(ex.value);
    for (auto& b : event.breadcrumbs) strip_breadcrumb(b);
    if (event.request && event.request->url) {
        event.request->url = strip_url_secrets(*event.request->url);
    }
    if (options.before_send) {
        auto kept = options.before_send(std::move(event));
        if (!kept) return std::nullopt;
        event = std::move(*kept);
    }
    // Read after the hook, so the returned id is the one sent even if the hook changed it.
    std::string id = event.event_id;
    client->transport->send_event(event_envelope(event));
    return id;
}

// Walks from the given error down its causes, then reverses the list. An error A with detail D and
// cause B is collected as A, D, B and stored as B, D, A.
std::optional<std::string> capture_error(const Error& error) {
    Event event;
    event.level = Level::Error;
    std::vector<ExceptionValue> chain;
    for (const Error* e = &error; e; e = e->cause()) {
        chain.push_back({e->kind().empty() ? std::string("Error") : e->kind(), e->message()});
        // The detail the user never saw is the cause of what they saw.
        if (!e->detail().empty()) chain.push_back({"Detail", e->detail()});
    }
    event.exceptions.assign(chain.rbegin(), chain.rend());
    return capture_event(std::move(event));
}

bool flush(std::chrono::milliseconds timeout) {
    const auto client = active_client();
    if (!client) return false;
    return client->transport->flush(timeout);
}

} // namespace nubex::crash::sentry
