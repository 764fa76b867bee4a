#pragma once

#include "core/error.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::api {

enum class Method { Get, Post, Put, Patch, Delete };

// Kinds of transfer failures a caller may tell apart; other failures are "transport".
inline constexpr std::string_view TIMED_OUT_KIND = "timed_out"; // connect, whole or low speed
inline constexpr std::string_view NOT_HTTPS_KIND = "not_https"; // https-only client
inline constexpr std::string_view CANCELLED_KIND = "cancelled";
// How long a quit lets a write that is under way go on before it ends it.
inline constexpr std::chrono::milliseconds QUIT_WRITE_GRACE{1000};

// "GET", "POST", "PUT", "PATCH" or "DELETE".
std::string_view method_text(Method method);

struct HttpRequest {
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // A write (a comment posted, a merge): a quit lets it finish for a moment before it ends
    // it, so text sent just before the quit is not dropped on its way.
    bool finishes_on_quit = false;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;
    // False when the transfer broke off (time-out, lost connection) after the status line
    // arrived: the status is real, the body is cut short.
    bool body_complete = true;
};

// A network address a request is about to connect to, after name resolution.
struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{}; // an IPv4 address in the first four
    bool operator==(const IpAddress&) const = default;
};

// Reads "192.0.2.1" or "2001:db8::1"; nothing for anything else.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// True for addresses of the public internet. False for loopback, private, shared (carrier
// NAT), link-local, unique-local, multicast, documentation, benchmarking and reserved ranges,
// and for IPv4-mapped, IPv4-compatible and NAT64 IPv6 addresses whose IPv4 address is not public.
bool is_public_address(const IpAddress& address);

struct HttpClientOptions {
    std::string user_agent;
    std::chrono::milliseconds timeout{30'000};    // the whole transfer; 0: none
    std::chrono::milliseconds connect_timeout{0}; // 0: curl's own
    // A transfer that moves fewer than `low_speed_bytes` a second for `low_speed_time` fails
    // (0: never). Long downloads have no overall time-out, so this is what ends a stalled one.
    long low_speed_bytes = 0;
    std::chrono::seconds low_speed_time{0};
    // What a client that fetches addresses named by outside text (pictures in Markdown) sets
    // tighter; the defaults are the backend client's.
    long max_redirects = 10;
    std::size_t max_body_bytes = 0; // 0: no limit; a longer body fails the request
    bool https_only = false;        // requests and redirects over https only
    bool cookies = true;            // an in-memory cookie store shared by the client's copies
    bool proxy_from_environment = true;
    std::string ca_file{}; // when set, trusts the certificates of this PEM file instead
    // Asked before every connection (redirects included) with the resolved address; a false
    // answer refuses the connection, so a host name cannot lead the request elsewhere.
    std::function<bool(const IpAddress&)> allow_address{};
};

// Where a streamed reply goes. Every call runs on the thread that called `stream`.
struct HttpStream {
    // Once, before the final reply's first body byte (after the transfer, for a reply without
    // a body): its status and the Content-Length it announced. An error ends the transfer and
    // becomes its result.
    std::function<Status(std::uint16_t status, std::optional<std::uint64_t> content_length)>
        on_reply;
    // The body in pieces, in order, exactly as sent (no content encoding is asked for). An
    // error ends the transfer and becomes its result.
    std::function<Status(std::string_view bytes)> on_body;
    // Polled while the transfer runs, also while it waits; true ends it with an error of kind
    // `CANCELLED_KIND`.
    std::function<bool()> is_cancelled;
};

// Ends every transfer now running in this process, of every client, within about a second,
// and makes every later one fail at once; both fail with an error of kind `CANCELLED_KIND`.
// A transfer that `finishes_on_quit` is given `write_grace` more to end by itself first.
// For the program's quit: no reply would be applied any more, and the jobs waiting for them
// are what the process waits for before it ends.
void stop_all_transfers(std::chrono::milliseconds write_grace = QUIT_WRITE_GRACE);

// A blocking HTTP client over libcurl's easy interface. Copies share one connection pool,
// cookie store, DNS cache and TLS-session cache (a curl share handle with locks), so
// connections and cookies are reused across every copy and thread. Redirects are followed;
// proxies come from the environment (ALL_PROXY, HTTP_PROXY, HTTPS_PROXY, NO_PROXY and their
// lower-case forms).
class HttpClient {
  public:
    [[nodiscard]] static Result<HttpClient> create(HttpClientOptions options);

    // Sends the request and waits for the whole reply. A reply with any status is a success;
    // an error means no status arrived. Error texts never hold the URL, its query or headers.
    [[nodiscard]] Result<HttpResponse> send(const HttpRequest& request) const;

    // Sends the request and hands the reply's body to `stream` as it arrives, keeping none of
    // it, so its size is bounded by the receiver alone. An https-only client refuses an address
    // or a redirect that is not https with "refused an address that is not https".
    [[nodiscard]] Status stream(const HttpRequest& request, const HttpStream& stream) const;

    const std::string& user_agent() const;

  private:
    struct Shared;
    explicit HttpClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

} // namespace nubex::api
