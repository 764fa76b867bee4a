/*
 * Hands envelopes from callers to one worker thread that sends them over HTTP with curl. Callers
 * append to a queue in the shared State; the worker takes one, unlocks the mutex while it posts,
 * then locks again to look for more. Two reply headers are caught by a curl callback and turned by
 * event_limit into a pause, during which the worker discards what it takes from the queue.
 * Shutdown sets the stop flag under the mutex, raises an atomic that the transfer polls, and joins
 * the worker.
 */
#include "crash/transport.h"

#include "crash/detail/handles.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

namespace nubex::crash {
namespace {

using Clock = std::chrono::steady_clock;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Lowers only `a`, so `lower` must already be lowercase: "Retry-After" matches "retry-after", but
// no input can match a second argument with capitals.
bool equals_lower(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
    return true;
}

// Whole seconds of a decimal number such as "60" or "2.5" (rounded up); nullopt when invalid.
std::optional<long long> parse_seconds(std::string_view s) {
    s = trim(s);
    long long whole = 0;
    // from_chars skips no leading blanks, hence the trim, and it accepts a minus sign, hence the
    // range check. A number too big for long long sets `ec` and counts as invalid.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
    if (ec != std::errc() || whole < 0) return std::nullopt;
    // For "2.5" this is ".5", which lifts the result to 3; "2.0" stays at 2.
    std::string_view frac(end, static_cast<std::size_t>(s.data() + s.size() - end));
    if (!frac.empty()) {
        if (frac.front() != '.') return std::nullopt;
        bool nonzero = false;
        for (char c : frac.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            nonzero = nonzero || c != '0';
        }
        if (nonzero) ++whole;
    }
    return whole;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

// Owned jointly by the Transport and its thread. The mutex guards queue, busy, stop and
// events_limited_until; dsn and client_name are set before the thread starts and only read
// afterwards.
struct Transport::State {
    Dsn dsn;
    std::string client_name;
    std::mutex mutex;
    std::condition_variable wake;     // the thread waits for work or stop
    std::condition_variable drained;  // flush waits for the queue to empty
    std::deque<std::string> queue;
    // True while an envelope taken off the queue is being posted. Without it flush would see an
    // empty queue and report success in the middle of a transfer.
    bool busy = false;
    bool stop = false;
    // Atomic because curl's progress callback reads it without the mutex.
    std::atomic<bool> abort_transfer{false};
    Clock::time_point events_limited_until{};
    std::thread thread;

    void run();
    void post(const std::string& envelope);
};

// A non-blank rate_limits value decides alone, whatever the status. For "60:error;transaction:org,
// 2.5::org" the first group names "error" and gives 60, the second has no categories and gives 3,
// and the larger, 60, is returned.
std::chrono::seconds Transport::event_limit(long status, const std::string& rate_limits,
                                            const std::string& retry_after) {
    std::chrono::seconds limit{0};
    if (!trim(rate_limits).empty()) {
        // "retry_after:categories:scope[:reason], ..." where categories are ";"-separated and
        // empty means all of them. Events count as the "error" category.
        std::string_view rest = rate_limits;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string_view group = trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            const auto c1 = group.find(':');
            const auto seconds = parse_seconds(group.substr(0, c1));
            // A malformed group is skipped and the others still count.
            if (!seconds) continue;
            std::string_view categories;
            if (c1 != std::string_view::npos) {
                categories = group.substr(c1 + 1);
                categories = categories.substr(0, categories.find(':'));
            }
            // Also true for a group without any colon, such as a bare "60".
            bool applies = trim(categories).empty();
            while (!applies && !categories.empty()) {
                const auto semi = categories.find(';');
                const std::string_view cat = trim(categories.substr(0, semi));
                applies = equals_lower(cat, "error") || equals_lower(cat, "default");
                categories = semi == std::string_view::npos ? std::string_view{}
                                                            : categories.substr(semi + 1);
            }
            if (applies) limit = std::max(limit, std::chrono::seconds(*seconds));
        }
        // May be zero even for a 429: when the groups concern other categories, Retry-After is not
        // consulted.
        return limit;
    }
    if (status == 429) {
        // Retry-After in seconds; an HTTP date or nothing falls back to a minute.
        const auto seconds = parse_seconds(retry_after);
        return std::chrono::seconds(seconds ? *seconds : 60);
    }
    return limit;
}

Transport::Transport(Dsn dsn, std::string client_name) : state_(std::make_shared<State>()) {
    static CurlGlobal global;  // curl's process-wide set-up, once
    // Both fields must be filled before the thread starts, because post reads them without the
    // lock.
    state_->dsn = std::move(dsn);
    state_->client_name = std::move(client_name);
    // The thread holds the state too, so a thread left running past shutdown stays valid.
    state_->thread = std::thread([state = state_] { state->run(); });
}

// Does nothing after an explicit shutdown, since the thread is no longer joinable.
Transport::~Transport() { shutdown(std::chrono::milliseconds(0)); }

void Transport::send_event(std::string envelope) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stop) return;
        state_->queue.push_back(std::move(envelope));
    }
    state_->wake.notify_one();
}

bool Transport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // Stop also ends the wait, so a flush overtaken by shutdown returns true although the
    // remaining queue was discarded.
    return state_->drained.wait_for(lock, timeout, [&] {
        return state_->stop || (state_->queue.empty() && !state_->busy);
    });
}

void Transport::shutdown(std::chrono::milliseconds timeout) {
    if (!state_->thread.joinable()) return;
    // The result is ignored: whatever is still queued after the timeout is cleared below.
    flush(timeout);
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so the worker cannot test its wait condition, miss this change and
        // then sleep through the notification.
        state_->stop = true;
        state_->queue.clear();
    }
    // Makes on_progress return 1, so a running transfer ends early and the join below need not
    // wait for curl's full timeout.
    state_->abort_transfer = true;
    state_->wake.notify_all();
    state_->drained.notify_all();
    state_->thread.join();
}

// Holds the lock except while posting, so the queue and flags are only touched under it.
void Transport::State::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stop || !queue.empty(); });
        if (stop) break;
        std::string envelope = std::move(queue.front());
        queue.pop_front();
        if (Clock::now() < events_limited_until) {
            // Held back by the service: dropped, never retried.
            if (queue.empty()) drained.notify_all();
            continue;
        }
        busy = true;
        // Lets callers queue during the transfer. It is also required because post locks this same
        // mutex to record a limit.
        lock.unlock();
        post(envelope);
        lock.lock();
        busy = false;
        if (queue.empty()) drained.notify_all();
    }
    drained.notify_all();
}

namespace {

struct Reply {
    std::string rate_limits;
    std::string retry_after;
};

// curl passes one header line at a time, not null-terminated. Splitting at the first colon keeps
// the later ones in the value: "X-Sentry-Rate-Limits: 60:error:org" yields "60:error:org". Any
// return value but the full length would fail the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    const std::string_view line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (equals_lower(name, "x-sentry-rate-limits")) reply->rate_limits = std::string(value);
        else if (equals_lower(name, "retry-after")) reply->retry_after = std::string(value);
    }
    return size * count;
}

// Without a write callback curl would print the response body to stdout.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

void Transport::State::post(const std::string& envelope) {
    detail::CurlPtr curl(curl_easy_init());
    if (!curl) return;
    const std::string url = dsn.envelope_url();
    const std::string auth = "X-Sentry-Auth: " + dsn.auth_header(client_name);
    detail::SlistPtr headers;
    for (const std::string& h : {auth, std::string("Content-Type: application/x-sentry-envelope")}) {
        curl_slist* next = curl_slist_append(headers.get(), h.c_str());
        if (!next) return;
        // The append returns the head of the same list, so the old pointer must be released first;
        // a plain reset would free the nodes just extended.
        headers.release();
        headers.reset(next);
    }
    Reply reply;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy this buffer, so the envelope must outlive the transfer. The explicit size
    // below lets it contain null bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, client_name.c_str());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard_body);
    // curl calls the progress callback only with this switched off, and shutdown relies on that
    // callback to interrupt.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort_transfer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
    if (curl_easy_perform(c) != CURLE_OK) return;  // a failed delivery drops the event
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error status still arrives here as a completed transfer; it causes no retry and
    // matters only for the limit.
    const auto limit = Transport::event_limit(status, reply.rate_limits, reply.retry_after);
    if (limit.count() > 0) {
        std::lock_guard lock(mutex);
        // Taking the maximum means a new limit never shortens one already set.
        events_limited_until = std::max(events_limited_until, Clock::now() + limit);
    }
}

} // namespace nubex::crash
