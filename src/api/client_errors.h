#pragma once

#include "core/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::api {

// Error kinds of the backend client. Callers branch on these through the predicates below,
// never on message text.
inline constexpr std::string_view UNAUTHORIZED_KIND = "unauthorized";
inline constexpr std::string_view API_ERROR_KIND = "api_error";
inline constexpr std::string_view UNEXPECTED_STATUS_KIND = "unexpected_status";
inline constexpr std::string_view TRANSPORT_KIND = "transport";
inline constexpr std::string_view DECODE_KIND = "decode";
inline constexpr std::string_view REFUSED_REQUEST_KIND = "refused_request";

// A failed reply carrying the backend's own explanation (or the status fallback).
// Its display text is the message alone.
struct ApiError {
    std::optional<std::uint16_t> status;
    std::string message;
};

// "ApiError { status: Some(422), message: \"...\" }": the debug form, for logs only.
std::string debug_string(const ApiError& error);

// The reason phrase of an HTTP status, or empty when the code has none.
std::string_view reason_phrase(std::uint16_t status);

// The code, a blank and its reason phrase ("502 Bad Gateway"); "<unknown status code>"
// stands in for a missing phrase.
std::string status_display(std::uint16_t status);

// The error of a 401 reply: display text "unauthorized".
Error unauthorized_error();

// "unexpected status: " followed by the status in decimal.
Error unexpected_status_error(std::uint16_t status);

// Wraps an ApiError into the general error value; api_error_of gets it back.
Error make_api_error(ApiError error);

// The ApiError inside `error` (or one of its causes), if any.
std::optional<ApiError> api_error_of(const Error& error);

// The error of a 2xx reply whose body is not the expected JSON; the reading error is kept
// as the cause for logs.
Error decode_error(std::string reading_error);

bool is_unauthorized_error(const Error& error);

// One plain sentence a person can act on for a failed request, by its kind: "Can't reach the
// server." for a transport failure, and so on. The error's own text stays the detail to show
// beneath it.
std::string failure_sentence(const Error& error);

} // namespace nubex::api
