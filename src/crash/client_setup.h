#pragma once

// The program's choices for the error-report client and its start at process start.

#include "crash/event.h"
#include "crash/sentry.h"

#include <optional>
#include <string_view>

namespace nubex::crash {

// The DSN this build carries; empty when reporting is off.
std::string_view built_in_dsn();

// "nubex@<version>", formatted once per process.
const std::string& release_name();

// The client options of the program: release, in-app modules, sample rates, 300 breadcrumbs,
// stack traces on every event, default personal information, `scrub_event` before sending.
sentry::ClientOptions program_client_options(std::optional<Dsn> dsn);

// Replaces sensitive request data and extras with "[REDACTED]": the query string, cookies,
// credential headers, a body that mentions a secret, and extras whose key names one. Never
// drops the event.
Event scrub_event(Event event);

// Starts the client with `dsn_text` (the built-in DSN by default). An empty DSN prints
// "Sentry error reporting is disabled." and starts a client that sends nothing; a DSN that
// does not parse ends the process with a panic "Invalid Sentry DSN...".
[[nodiscard]] sentry::ClientGuard start_client(std::string_view dsn_text = built_in_dsn());

} // namespace nubex::crash
