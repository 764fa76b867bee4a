#pragma once

#include "api/http_client.h"
#include "api/request.h"
#include "core/error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::api {

// One reply status handed to the crash-report context: a 401 is an expected error
// ("unauthorized"), any other status of 400 or more an unexpected one ("unexpected HTTP
// status " and the code). Holds the method, the route without query, and the status; never
// the URL's query, headers or the token.
struct HttpStatusReport {
    bool expected = false;
    std::string operation; // "api.http"
    std::string error_text;
    std::string method;
    std::string route;
    std::uint16_t status = 0;
};
using HttpStatusSink = std::function<void(const HttpStatusReport&)>;

// Status bookkeeping run once per reply received, before the reply rule looks at it.
void report_http_status(const HttpStatusSink& sink, std::string_view method, std::string_view route,
                        std::uint16_t status);

// The built-in backend URL of this build.
std::string_view built_in_base_url();

// "Nubex-Desktop/<version> (<os>; <arch>)", the version normalised as update checks send it.
std::string user_agent_for(std::string_view version);

// The user agent of this build's version.
std::string default_user_agent();

// Picks the base URL from the value of API_BASE_URL (none when unset or not UTF-8).
// Accepted are https URLs with a host, and http URLs whose host is a loopback address
// (localhost, 127.x.x.x, [::1]), for tests and the fake backend; anything else is refused:
// `refusal` gets the message for stderr and the built-in URL is used.
std::string choose_base_url(const std::optional<std::string>& env_value, std::string_view built_in,
                            std::string* refusal);

// Drops every trailing "/".
std::string trim_trailing_slashes(std::string_view url);

struct ApiClientOptions {
    std::string base_url;
    std::chrono::milliseconds timeout{30'000};
    std::string user_agent = default_user_agent();
};

// How a non-2xx reply becomes an error; see the endpoint functions.
enum class ReplyRule { A, B, C, D, E };

// Whether a 2xx reply's body is read. A status-only call succeeds on its status whatever the
// body holds, even one cut short; a body that is read must have arrived whole.
enum class ReplyBody { Read, Ignored };

} // namespace nubex::api
