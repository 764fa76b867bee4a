#include "support/fake_backend.h"

#include <cstdio>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace nubex::test {

namespace {

// The casts matter: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Empty pieces are kept: "/a/" gives "", "a" and "", and an empty text gives one empty piece. The
// pieces are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Compares segment by segment, and the number of segments must agree, so a trailing slash makes a
// difference. A segment in braces takes any text but the empty one: "/items/{id}" matches
// "/items/7", but neither "/items/" nor "/items/7/x".
bool path_matches(std::string_view pattern, std::string_view path) {
    const auto want = split(pattern, '/');
    const auto got = split(path, '/');
    if (want.size() != got.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const bool placeholder =
            want[i].size() >= 2 && want[i].front() == '{' && want[i].back() == '}';
        if (placeholder ? got[i].empty() : want[i] != got[i]) return false;
    }
    return true;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // "a+b%2Fc" becomes "a b/c". A percent sign without two hex digits after it is kept as it is;
    // that check also keeps std::stoi from throwing.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The query as decoded key and value pairs, in order.
std::vector<std::pair<std::string, std::string>> query_fields(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    if (query.empty()) return out;
    // The query is split before it is decoded, so an encoded "%26" inside a value does not end the
    // field. A part without "=" becomes a key with an empty value, and empty parts, as in
    // "a=1&&b=2", are skipped.
    for (const auto part : split(query, '&')) {
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        out.emplace_back(percent_decoded(part.substr(0, eq)),
                         eq == std::string_view::npos ? std::string()
                                                      : percent_decoded(part.substr(eq + 1)));
    }
    return out;
}

// Every key the route names holds the same value in the request (the first of a repeated key);
// keys the route does not name are ignored.
bool query_matches(const std::vector<std::pair<std::string, std::string>>& want,
                   std::string_view query) {
    // A route without a query answers its path whatever the request's query is.
    if (want.empty()) return true;
    const auto got = query_fields(query);
    for (const auto& [key, value] : want) {
        const auto it = std::find_if(got.begin(), got.end(),
                                     [&key](const auto& field) { return field.first == key; });
        if (it == got.end() || it->second != value) return false;
    }
    return true;
}

struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::pair<std::string, std::string>> query;
    FakeReply reply;
};

} // namespace

// Header names are compared without regard to case, as in HTTP. Of a repeated header the first
// value is returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

// The pairs stay as they were sent, with percent signs undecoded, so a test can check the encoding
// itself.
std::vector<std::string> RecordedRequest::query_pairs() const {
    std::vector<std::string> out;
    if (query.empty()) return out;
    for (const auto part : split(query, '&'))
        out.emplace_back(part);
    return out;
}

// `mutex` guards `routes`, `requests` and `log`, which the test and the server's threads both use.
// `port` is set before the accept loop starts and stays at -1 or below when there is no bound
// port.
struct FakeBackend::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    mutable std::mutex mutex;
    std::vector<Route> routes;
    std::vector<RecordedRequest> requests;
    std::FILE* log = nullptr;

    static void write_log(std::FILE* out, const RecordedRequest& r, int status) {
        if (!out) return;
        std::fprintf(out, "%s %s%s%s -> %d %s\n", r.method.c_str(), r.path.c_str(),
                     r.query.empty() ? "" : "?", r.query.c_str(), status, r.body.c_str());
        // Flushed after each line, so the log can be followed while the server is running.
        std::fflush(out);
    }

    // Runs on a thread of the server, possibly several at a time. The request is recorded before a
    // route is looked for, so requests that end in a 404 are counted too.
    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        // The raw target is used because httplib decodes `path`; this way the recorded path and
        // query are as the client sent them.
        const std::string& target = req.target;
        const std::size_t q = target.find('?');
        recorded.path = target.substr(0, q);
        if (q != std::string::npos) recorded.query = target.substr(q + 1);
        for (const auto& [key, value] : req.headers)
            recorded.headers.emplace_back(key, value);
        recorded.body = req.body;

        std::optional<FakeReply> reply;
        std::FILE* out = nullptr;
        {
            // Recording and lookup share one lock, and the reply is copied out. Logging, the delay
            // and the sending happen after it is released, so a slow reply does not block other
            // requests or the test.
            const std::lock_guard lock(mutex);
            out = log;
            requests.push_back(recorded);
            // Searched from the newest route to the oldest, so a test can override a fixture:
            // after "/a" with 200 and then "/a" with 500, the answer is 500.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if (it->method == recorded.method && path_matches(it->pattern, recorded.path) &&
                    query_matches(it->query, recorded.query)) {
                    reply = it->reply;
                    break;
                }
            }
        }
        write_log(out, recorded, reply ? reply->status : 404);
        if (!reply) {
            res.status = 404;
            res.set_content("{\"error\":\"no fixture for " + recorded.method + " " + recorded.path +
                                "\"}",
                            "application/json");
            return;
        }
        res.status = reply->status;
        for (const auto& [key, value] : reply->headers)
            res.set_header(key, value);
        // A content provider sends the headers at once and the body only after the pause, which
        // lets a client wait in the middle of a reply. The provider runs after handle() has
        // returned, so it shares ownership of its own copy of the body.
        if (reply->body_delay.count() > 0) {
            auto body = std::make_shared<std::string>(reply->body);
            const auto delay = reply->body_delay;
            res.set_content_provider(
                body->size(), reply->content_type,
                [body, delay](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(delay);
                    sink.write(body->data() + offset, body->size() - offset);
                    return true;
                });
        } else if (!reply->body.empty() || reply->status != 204) {
            // Reached by everything without a delay except a 204 with an empty body, which is sent
            // without content or a content type.
            res.set_content(reply->body, reply->content_type);
        }
    }
};

FakeBackend::FakeBackend() : FakeBackend(0) {}

FakeBackend::FakeBackend(int port) : FakeBackend(port, Paused{}) { start(); }

// Binds without serving yet, so port() and base_url() are already usable while the test adds its
// routes.
FakeBackend::FakeBackend(int port, Paused) : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    // Headers and body go out in separate writes; without this, Nagle and delayed ACKs add
    // about 40 ms to every reply.
    impl->server.set_tcp_nodelay(true);
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    impl->server.Get(".*", handler);
    impl->server.Post(".*", handler);
    impl->server.Put(".*", handler);
    impl->server.Patch(".*", handler);
    impl->server.Delete(".*", handler);
    // stop() waits for every connection's thread, and an idle kept-alive connection's thread
    // waits out its keep-alive time first: one second instead of five keeps a test that
    // stops the backend from sitting idle.
    impl->server.set_keep_alive_timeout(1);
    // Port 0 lets the system choose a free port, which keeps tests that run side by side apart. If
    // a fixed port is taken, `port` stays -1, which start() takes as a sign to do nothing.
    if (port == 0) {
        impl->port = impl->server.bind_to_any_port("127.0.0.1");
    } else if (impl->server.bind_to_port("127.0.0.1", port)) {
        impl->port = port;
    }
}

// A second call while the thread exists does nothing.
void FakeBackend::start() {
    Impl* impl = impl_.get();
    if (impl->port <= 0 || impl->thread.joinable()) return;
    // The socket already listens; connections queue until the loop accepts them.
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it before returning.
    while (!impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A std::thread that is destroyed while still joinable ends the program, and the handlers use
// Impl, so the thread has to be joined before Impl goes.
FakeBackend::~FakeBackend() {
    stop();
}

// The file stays the caller's and must remain open while requests may still be logged. Null turns
// the log off.
void FakeBackend::log_requests_to(std::FILE* out) {
    const std::lock_guard lock(impl_->mutex);
    impl_->log = out;
}

int FakeBackend::port() const {
    return impl_->port;
}

std::string FakeBackend::base_url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

// A query in the pattern becomes a condition of its own: "/items?page=2" is stored as "/items"
// with page = 2. It is read out before the pattern is cut at the "?". Routes may be added while
// the server is running.
void FakeBackend::on(std::string method, std::string pattern, FakeReply reply) {
    const std::size_t q = pattern.find('?');
    auto query = q == std::string::npos ? decltype(Route::query){}
                                        : query_fields(std::string_view(pattern).substr(q + 1));
    if (q != std::string::npos) pattern.resize(q);
    const std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back(
        {std::move(method), std::move(pattern), std::move(query), std::move(reply)});
}

// Returns an empty string on success and a message otherwise; routes read before a bad line stay
// in place. A line such as "GET /items/{id} 200 item.json" makes one route, with the file taken
// from `dir`, and "-" as the file means an empty body. Blank lines and lines starting with "#" are
// skipped but still counted, so the number in a message is the line's place in the file.
std::string FakeBackend::load_fixtures(const std::string& dir) {
    std::ifstream routes(dir + "/routes.txt");
    if (!routes) return "cannot read " + dir + "/routes.txt";
    std::string line;
    int number = 0;
    while (std::getline(routes, line)) {
        ++number;
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string method, pattern, file;
        int status = 0;
        if (!(fields >> method >> pattern >> status >> file)) {
            return "routes.txt line " + std::to_string(number) +
                   ": expected METHOD PATTERN STATUS FILE";
        }
        FakeReply reply;
        reply.status = status;
        if (file != "-") {
            std::ifstream body(dir + "/" + file, std::ios::binary);
            if (!body) return "cannot read fixture " + file;
            reply.body.assign(std::istreambuf_iterator<char>(body),
                              std::istreambuf_iterator<char>());
        }
        on(method, pattern, std::move(reply));
    }
    return {};
}

// Returns a copy, so the test can go through it while new requests keep arriving.
std::vector<RecordedRequest> FakeBackend::requests() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t FakeBackend::request_count() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void FakeBackend::clear_requests() {
    const std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

// Blocks until the accept loop ends by itself, for a program that only serves. Returns at once if
// the loop was never started.
void FakeBackend::wait() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

// May be called again, as the destructor does after an explicit stop: a thread that is already
// joined is not joined twice.
void FakeBackend::stop() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

} // namespace nubex::test
