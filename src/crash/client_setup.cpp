/*
 * Builds the options of the Sentry client, starts it, and redacts events on their way out.
 * start_client parses the DSN and passes it to program_client_options, whose before_send hook runs
 * scrub_event. What to redact is decided by two case-insensitive checks, one on words and one on
 * header names.
 */
#include "crash/client_setup.h"

#include "crash/crash_report.h"

#include <cstdio>

namespace nubex::crash {
namespace {

constexpr const char* REDACTED = "[REDACTED]";

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A word counts anywhere in the text, so "access_token" matches and so does "Tokenizer".
bool mentions_secret(std::string_view text) {
    const std::string l = lower(text);
    for (const char* word : {"token", "secret", "password", "authorization"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

// The whole name has to match once lowered: "Cookie" does, "Cookie-Policy" does not.
bool is_credential_header(std::string_view name) {
    const std::string l = lower(name);
    for (const char* header : {"authorization", "cookie", "set-cookie", "x-api-key", "x-auth-token"})
        if (l == header) return true;
    return false;
}

} // namespace

std::string_view built_in_dsn() { return NUBEX_SENTRY_DSN; }

const std::string& release_name() {
    static const std::string release = std::string("nubex@") + NUBEX_VERSION;
    return release;
}

sentry::ClientOptions program_client_options(std::optional<Dsn> dsn) {
    sentry::ClientOptions options;
    options.dsn = std::move(dsn);
    options.release = release_name();
    options.in_app_include = {"nubex", "workspace", "editor", "git", "ui"};
    options.sample_rate = 1.0;
    options.traces_sample_rate = 0.1;
    options.max_breadcrumbs = 300;
    options.attach_stacktrace = true;
    options.send_default_pii = true;
    options.before_send = [](Event event) -> std::optional<Event> {
        return scrub_event(std::move(event));
    };
    options.shutdown_timeout = std::chrono::seconds(2);
    return options;
}

Event scrub_event(Event event) {
    if (event.request) {
        RequestData& r = *event.request;
        // Only a value that is present is replaced, so the event still shows whether there was
        // one.
        if (r.query_string) r.query_string = REDACTED;
        if (r.cookies) r.cookies = REDACTED;
        for (auto& [name, value] : r.headers)
            if (is_credential_header(name)) value = REDACTED;
        // One match replaces the entire body, since the check does not tell where the secret sits.
        if (r.data && mentions_secret(*r.data)) r.data = REDACTED;
    }
    for (auto& [key, value] : event.extra)
        if (mentions_secret(key)) value = REDACTED;
    return event;
}

sentry::ClientGuard start_client(std::string_view dsn_text) {
    std::optional<Dsn> dsn;
    if (dsn_text.empty()) {
        std::fputs("Sentry error reporting is disabled.\n", stdout);
        // Stdout may be fully buffered when redirected, and the flush brings the line out at once.
        std::fflush(stdout);
    } else {
        auto parsed = parse_dsn(dsn_text);
        // panic ends the process, so the dereference below is reached only with a parsed DSN.
        if (!parsed) crash_report::panic(parsed.error().message());
        dsn = std::move(*parsed);
    }
    return sentry::init(program_client_options(std::move(dsn)));
}

} // namespace nubex::crash
