#pragma once

#include "api/records/json_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nubex::api {

// The backend's error envelope of a failed reply.
struct ApiErrorResponse {
    std::string error;
    bool operator==(const ApiErrorResponse&) const = default;
};

// The reply of the sign-in code exchange: the new session's bearer token.
struct ExchangeCodeResponse {
    std::string token;
    bool operator==(const ExchangeCodeResponse&) const = default;
};

// The installer offered by an update check.
struct DesktopUpdateArtifact {
    std::string url;
    std::string sha256; // hexadecimal
    std::uint64_t size = 0;
    bool operator==(const DesktopUpdateArtifact&) const = default;
};

// The reply of the update check (keys in camelCase).
struct DesktopUpdateCheckResponse {
    bool update_available = false;
    bool force_update = false;
    std::string current_version;
    std::string latest_version;
    std::string minimum_supported_version;
    std::string release_notes_url;
    std::optional<DesktopUpdateArtifact> artifact;
    bool operator==(const DesktopUpdateCheckResponse&) const = default;
};

// The signed-in account (keys in camelCase).
struct User {
    std::string id;
    std::string name;
    std::string email;
    bool email_verified = false;
    std::optional<std::string> image;
    std::optional<std::string> github_login;
    bool operator==(const User&) const = default;
};

NUBEX_JSON_RECORD(ApiErrorResponse);
NUBEX_JSON_RECORD(ExchangeCodeResponse);
NUBEX_JSON_RECORD(DesktopUpdateArtifact);
NUBEX_JSON_RECORD(DesktopUpdateCheckResponse);
NUBEX_JSON_RECORD(User);

} // namespace nubex::api
