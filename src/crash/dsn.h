#pragma once

#include "core/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace nubex::crash {

// A project DSN: scheme://public_key[:secret_key]@host[:port]/[path/]project_id
struct Dsn {
    std::string scheme;  // "http" or "https"
    std::string public_key;
    std::optional<std::string> secret_key;
    std::string host;
    std::optional<unsigned> port;
    std::string path;  // "/" or "/prefix/", always ending in "/"
    std::string project_id;

    // Where events of the project are posted.
    std::string envelope_url() const;
    // The X-Sentry-Auth header value.
    std::string auth_header(std::string_view client) const;
};

// Fails with a message that starts with "Invalid Sentry DSN" and never repeats the DSN, which
// carries the project key.
[[nodiscard]] Result<Dsn> parse_dsn(std::string_view text);

} // namespace nubex::crash
