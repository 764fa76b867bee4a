#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::test {

// One request as it reached the fake backend: raw (still percent-encoded) path and query.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
    // The query split at "&" into raw "key=value" texts, in order.
    std::vector<std::string> query_pairs() const;
};

// The default content type carries a charset: cpp-httplib compresses only exact
// "application/json" replies, and brotli on every reply would swamp the timings.
struct FakeReply {
    FakeReply() = default;
    FakeReply(int status_, std::string body_,
              std::string content_type_ = "application/json; charset=utf-8",
              std::vector<std::pair<std::string, std::string>> headers_ = {})
        : status(status_), body(std::move(body_)), content_type(std::move(content_type_)),
          headers(std::move(headers_)) {}

    int status = 200;
    std::string body;
    std::string content_type = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // Sends the status line and headers, then waits this long before the body.
    std::chrono::milliseconds body_delay{0};
};

// A small HTTP server on 127.0.0.1 and a free port, serving canned replies by method and
// path pattern and recording every request. Patterns match the raw path; "{name}" matches
// one segment. A pattern may end in a query ("/pulls?state=closed&page=2"): the request must
// then carry each named key with that value (decoded; other keys are ignored). The route added
// last among those that match wins. A request without a matching reply gets
// 404 {"error":"no fixture ..."}.
class FakeBackend {
  public:
    FakeBackend();
    explicit FakeBackend(int port);
    // Binds `port` but answers nothing until `start`: connections wait in the socket's queue
    // while the routes and the log are set up, so no request meets a half-loaded backend.
    struct Paused {};
    FakeBackend(int port, Paused);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    int port() const;
    std::string base_url() const;

    // Adds the reply of METHOD PATTERN; it wins over earlier routes that match the same request.
    void on(std::string method, std::string pattern, FakeReply reply);

    // Reads DIR/routes.txt: lines "METHOD PATTERN STATUS FILE" (FILE relative to DIR, "-" for
    // an empty body; "#" starts a comment). Returns an error text, or empty on success.
    std::string load_fixtures(const std::string& dir);

    // Writes one line per request (method, path, query, status and body) to `out` (null: none).
    void log_requests_to(std::FILE* out);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    void clear_requests();

    // Starts answering (after the paused constructor; a started backend ignores it).
    void start();
    // Waits until stop() (for the executable).
    void wait();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace nubex::test
