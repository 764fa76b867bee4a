#pragma once

#include "core/error.h"

#include <chrono>
#include <cstdint>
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

struct HttpClientOptions {
    std::string user_agent;
    std::chrono::milliseconds timeout{30'000};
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
