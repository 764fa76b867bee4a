/*
 * Builds the error values for failed backend requests, reads the status back out of them and words
 * them for a person. The builders tag a level of the Error chain with a kind, and the readers walk
 * that chain from the outermost level down through cause(). The status travels as decimal text
 * inside a message: make_api_error pairs with api_error_of, and unexpected_status_error with
 * unexpected_status_of, so a change of wording on one side of a pair needs the same change on the
 * other.
 */
#include "api/client_errors.h"

#include <charconv>
#include <utility>

namespace nubex::api {

namespace {

// Written by make_api_error and stripped by api_error_of, so both must keep using this one
// constant.
constexpr std::string_view STATUS_CAUSE_PREFIX = "HTTP status ";

// Goes byte by byte, which keeps UTF-8 text whole, since no byte of a multi-byte character equals
// a quote or a backslash. The text a"b comes out as "a\"b".
std::string quote_escaped(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string debug_string(const ApiError& error) {
    std::string out = "ApiError { status: ";
    out += error.status ? "Some(" + std::to_string(*error.status) + ")" : std::string("None");
    out += ", message: " + quote_escaped(error.message) + " }";
    return out;
}

// The views point at string literals, so they stay valid for the life of the program. A code
// outside the list, such as 299, gives an empty view.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 207:
        return "Multi-Status";
    case 208:
        return "Already Reported";
    case 226:
        return "IM Used";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 425:
        return "Too Early";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return {};
    }
}

// 599 has no phrase in the table and gives "599 <unknown status code>".
std::string status_display(std::uint16_t status) {
    const std::string_view phrase = reason_phrase(status);
    return std::to_string(status) + " " +
           (phrase.empty() ? std::string("<unknown status code>") : std::string(phrase));
}

Error unauthorized_error() {
    return Error("unauthorized", std::string(UNAUTHORIZED_KIND));
}

// The message is where the status is kept. unexpected_status_of takes the first digits it finds
// there, so no digit may come before the number.
Error unexpected_status_error(std::uint16_t status) {
    return Error("unexpected status: " + std::to_string(status),
                 std::string(UNEXPECTED_STATUS_KIND));
}

Error make_api_error(ApiError error) {
    // Error's public shape carries a kind or a cause per level, so the status rides in a
    // tagged cause under the message: has_kind(API_ERROR_KIND) finds it, and the display text
    // stays the message alone.
    Error status(std::string(STATUS_CAUSE_PREFIX) +
                     (error.status ? std::to_string(*error.status) : std::string("unknown")),
                 std::string(API_ERROR_KIND));
    // The message becomes the outer level and the tagged status its cause: a 422 with "Title is
    // taken" reads "Title is taken" over "HTTP status 422".
    return std::move(status).context(std::move(error.message));
}

// Looks one level ahead, because the message sits on the level above the tagged cause. With
// "loading failed" over "Title is taken" over "HTTP status 422", the first level is passed by and
// the second gives the message and 422. A tag with no level above it is not matched.
std::optional<ApiError> api_error_of(const Error& error) {
    for (const Error* e = &error; e; e = e->cause()) {
        const Error* tag = e->cause();
        if (!tag || tag->kind() != API_ERROR_KIND) continue;
        ApiError out;
        out.message = e->message();
        std::string_view text = tag->message();
        if (text.starts_with(STATUS_CAUSE_PREFIX)) {
            text.remove_prefix(STATUS_CAUSE_PREFIX.size());
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The rest of the text must be a number to its last character. For "unknown" the
            // status stays empty while the message is still returned. The range is checked before
            // the cast, which would turn 70000 into 4464.
            if (ec == std::errc() && end == text.data() + text.size() && value <= 0xFFFF) {
                out.status = static_cast<std::uint16_t>(value);
            }
        }
        return out;
    }
    return std::nullopt;
}

// The kind sits on the inner level with the reader's message, so it is found through the cause,
// not on the outer text.
Error decode_error(std::string reading_error) {
    return Error(std::move(reading_error), std::string(DECODE_KIND))
        .context("error decoding response body");
}

bool is_unauthorized_error(const Error& error) {
    return error.has_kind(UNAUTHORIZED_KIND);
}

namespace {

// The status of an "unexpected status: 502" error, read back from its text.
std::optional<std::uint16_t> unexpected_status_of(const Error& error) {
    // The first level of this kind decides, even when its text yields no status. In "unexpected
    // status: 502" the digits start at index 19 and give 502; unlike in api_error_of, text after
    // the digits is allowed.
    for (const Error* e = &error; e; e = e->cause()) {
        if (e->kind() != UNEXPECTED_STATUS_KIND) continue;
        std::string_view text = e->message();
        const auto digits = text.find_first_of("0123456789");
        if (digits == std::string_view::npos) return std::nullopt;
        text.remove_prefix(digits);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || value > 0xFFFF) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    }
    return std::nullopt;
}

} // namespace

std::string failure_sentence(const Error& error) {
    if (is_unauthorized_error(error)) return "Your session has ended. Sign in again.";
    if (error.has_kind(TRANSPORT_KIND)) return "Can't reach the server.";
    if (error.has_kind(DECODE_KIND)) return "The server's answer could not be read.";
    if (error.has_kind(REFUSED_REQUEST_KIND)) return "The request could not be sent.";
    // An ApiError found in the chain settles the status even when it holds none; the other reader
    // is tried just when there is no ApiError.
    std::optional<std::uint16_t> status;
    if (const auto api = api_error_of(error)) status = api->status;
    else status = unexpected_status_of(error);
    // An empty status compares unequal to a number, so it falls through these tests to the last
    // sentence. A 422 ends at "turned the request down".
    if (status == 429) return "The server is busy. Try again in a moment.";
    if (status && *status >= 500) return "The server ran into a problem.";
    if (status == 403 || status == 404) return "GitHub did not give access to this.";
    if (status) return "The server turned the request down.";
    return "Something went wrong.";
}

} // namespace nubex::api
