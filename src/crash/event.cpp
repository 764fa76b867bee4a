#include "crash/event.h"

#include "crash/detail/json_value_write.h"
#include "crash/detail/time_text.h"

#include <random>

namespace nubex::crash {
namespace {

using W = detail::JsonWriter<detail::StringOut>;

void write_breadcrumb(W& w, const Breadcrumb& b) {
    w.begin_object();
    w.member("type", b.type);
    w.member("level", level_name(b.level));
    w.member("timestamp", rfc3339(b.timestamp));
    if (!b.category.empty()) w.member("category", b.category);
    if (!b.message.empty()) w.member("message", b.message);
    if (!b.data.empty()) {
        w.key("data");
        detail::write_value(w, JsonValue(b.data));
    }
    w.end_object();
}

void write_request(W& w, const RequestData& r) {
    w.begin_object();
    if (r.url) w.member("url", *r.url);
    if (r.method) w.member("method", *r.method);
    if (r.query_string) w.member("query_string", *r.query_string);
    if (r.cookies) w.member("cookies", *r.cookies);
    if (!r.headers.empty()) {
        w.key("headers");
        w.begin_object();
        for (const auto& [name, value] : r.headers) w.member(name, value);
        w.end_object();
    }
    if (r.data) w.member("data", *r.data);
    w.end_object();
}

void write_stacktrace(W& w, const std::vector<std::uintptr_t>& frames) {
    w.begin_object();
    w.key("frames");
    w.begin_array();
    // The protocol lists frames outermost first.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        std::string addr;
        detail::StringOut out(addr);
        detail::append_hex(out, *it);
        w.begin_object();
        w.member("instruction_addr", addr);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

} // namespace

const char* level_name(Level level) {
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    case Level::Fatal: return "fatal";
    }
    return "error";
}

std::string new_event_id() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string id(32, '0');
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i % 16 == 0) bits = rng();
        id[i] = hex[bits & 0xf];
        bits >>= 4;
    }
    return id;
}

std::string rfc3339(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    std::int64_t secs = ns / 1000000000;
    std::int64_t frac = ns % 1000000000;
    if (frac < 0) {
        frac += 1000000000;
        --secs;
    }
    std::string s;
    detail::StringOut out(s);
    detail::append_rfc3339(out, secs, static_cast<std::uint32_t>(frac));
    return s;
}

std::string event_to_json(const Event& e) {
    std::string s;
    detail::StringOut out(s);
    W w(out, false);
    w.begin_object();
    w.member("event_id", e.event_id);
    w.member("timestamp", rfc3339(e.timestamp));
    w.member("platform", "native");
    w.member("level", level_name(e.level));
    if (e.release) w.member("release", *e.release);
    w.key("sdk");
    w.begin_object();
    w.member("name", "nubex.crash");
    w.member("version", NUBEX_VERSION);
    w.end_object();
    if (e.message) {
        w.key("logentry");
        w.begin_object();
        w.member("formatted", *e.message);
        w.end_object();
    }
    if (!e.exceptions.empty()) {
        w.key("exception");
        w.begin_object();
        w.key("values");
        w.begin_array();
        for (std::size_t i = 0; i < e.exceptions.size(); ++i) {
            w.begin_object();
            w.member("type", e.exceptions[i].type);
            w.member("value", e.exceptions[i].value);
            if (i + 1 == e.exceptions.size() && !e.stack_frames.empty()) {
                w.key("stacktrace");
                write_stacktrace(w, e.stack_frames);
            }
            w.end_object();
        }
        w.end_array();
        w.end_object();
    } else if (!e.stack_frames.empty()) {
        w.key("stacktrace");
        write_stacktrace(w, e.stack_frames);
    }
    if (!e.tags.empty()) {
        w.key("tags");
        w.begin_object();
        for (const auto& [k, v] : e.tags) w.member(k, v);
        w.end_object();
    }
    if (!e.contexts.empty()) {
        w.key("contexts");
        w.begin_object();
        for (const auto& [name, map] : e.contexts) {
            w.key(name);
            detail::write_value(w, JsonValue(map));
        }
        w.end_object();
    }
    if (e.user) {
        w.key("user");
        w.begin_object();
        if (e.user->id) w.member("id", *e.user->id);
        if (e.user->email) w.member("email", *e.user->email);
        if (e.user->username) w.member("username", *e.user->username);
        w.end_object();
    }
    if (!e.extra.empty()) {
        w.key("extra");
        detail::write_value(w, JsonValue(e.extra));
    }
    if (!e.breadcrumbs.empty()) {
        w.key("breadcrumbs");
        w.begin_object();
        w.key("values");
        w.begin_array();
        for (const auto& b : e.breadcrumbs) write_breadcrumb(w, b);
        w.end_array();
        w.end_object();
    }
    if (e.request) {
        w.key("request");
        write_request(w, *e.request);
    }
    w.end_object();
    return s;
}

std::string event_envelope(const Event& event) {
    const std::string payload = event_to_json(event);
    std::string s;
    detail::StringOut out(s);
    {
        W w(out, false);
        w.begin_object();
        w.member("event_id", event.event_id);
        w.member("sent_at", rfc3339(std::chrono::system_clock::now()));
        w.end_object();
    }
    out.put('\n');
    {
        W w(out, false);
        w.begin_object();
        w.member("type", "event");
        w.key("length");
        w.uint(payload.size());
        w.member("content_type", "application/json");
        w.end_object();
    }
    out.put('\n');
    out.append(payload);
    out.put('\n');
    return s;
}

} // namespace nubex::crash
