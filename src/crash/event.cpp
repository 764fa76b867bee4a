#include "crash/event.h"

#include "api/json_writer.h"
#include "crash/detail/json_out.h"
#include "crash/detail/time_text.h"

#include <random>

namespace nubex::crash {
namespace {

using W = api::JsonWriter;

void member(W& w, std::string_view key, std::string_view value) {
    w.key(key);
    w.value_text(value);
}

void write_breadcrumb(W& w, const Breadcrumb& b) {
    w.begin_object();
    member(w, "type", b.type);
    member(w, "level", level_name(b.level));
    member(w, "timestamp", rfc3339(b.timestamp));
    if (!b.category.empty()) member(w, "category", b.category);
    if (!b.message.empty()) member(w, "message", b.message);
    if (!b.data.empty()) {
        w.key("data");
        write_json_value(w, b.data);
    }
    w.end_object();
}

void write_request(W& w, const RequestData& r) {
    w.begin_object();
    if (r.url) member(w, "url", *r.url);
    if (r.method) member(w, "method", *r.method);
    if (r.query_string) member(w, "query_string", *r.query_string);
    if (r.cookies) member(w, "cookies", *r.cookies);
    if (!r.headers.empty()) {
        w.key("headers");
        w.begin_object();
        for (const auto& [name, value] : r.headers) member(w, name, value);
        w.end_object();
    }
    if (r.data) member(w, "data", *r.data);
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
        member(w, "instruction_addr", addr);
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
    W w;
    w.begin_object();
    member(w, "event_id", e.event_id);
    member(w, "timestamp", rfc3339(e.timestamp));
    member(w, "platform", "native");
    member(w, "level", level_name(e.level));
    if (e.release) member(w, "release", *e.release);
    w.key("sdk");
    w.begin_object();
    member(w, "name", "nubex.crash");
    member(w, "version", NUBEX_VERSION);
    w.end_object();
    if (e.message) {
        w.key("logentry");
        w.begin_object();
        member(w, "formatted", *e.message);
        w.end_object();
    }
    if (!e.exceptions.empty()) {
        w.key("exception");
        w.begin_object();
        w.key("values");
        w.begin_array();
        for (std::size_t i = 0; i < e.exceptions.size(); ++i) {
            w.begin_object();
            member(w, "type", e.exceptions[i].type);
            member(w, "value", e.exceptions[i].value);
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
        for (const auto& [k, v] : e.tags) member(w, k, v);
        w.end_object();
    }
    if (!e.contexts.empty()) {
        w.key("contexts");
        w.begin_object();
        for (const auto& [name, map] : e.contexts) {
            w.key(name);
            write_json_value(w, map);
        }
        w.end_object();
    }
    if (e.user) {
        w.key("user");
        w.begin_object();
        if (e.user->id) member(w, "id", *e.user->id);
        if (e.user->email) member(w, "email", *e.user->email);
        if (e.user->username) member(w, "username", *e.user->username);
        w.end_object();
    }
    if (!e.extra.empty()) {
        w.key("extra");
        write_json_value(w, e.extra);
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
    return w.take();
}

std::string event_envelope(const Event& event) {
    const std::string payload = event_to_json(event);
    W header;
    header.begin_object();
    member(header, "event_id", event.event_id);
    member(header, "sent_at", rfc3339(std::chrono::system_clock::now()));
    header.end_object();
    W item;
    item.begin_object();
    member(item, "type", "event");
    item.key("length");
    item.value_u64(payload.size());
    member(item, "content_type", "application/json");
    item.end_object();
    std::string s = header.take();
    s += '\n';
    s += item.text();
    s += '\n';
    s += payload;
    s += '\n';
    return s;
}

} // namespace nubex::crash
