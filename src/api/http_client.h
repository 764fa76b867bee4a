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

// "GET", "POST", "PUT", "PATCH" or "DELETE".
std::string_view method_text(Method method);

struct HttpRequest {
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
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
    std::chrono::milliseconds timeout{30'000};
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

    const std::string& user_agent() const;

  private:
    struct Shared;
    explicit HttpClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

} // namespace nubex::api
