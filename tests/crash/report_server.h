#pragma once

// A local stand-in for the error-monitoring service: receives envelopes on 127.0.0.1 and keeps
// them for the test to inspect.

#include "crash/client_setup.h"
#include "crash/sentry.h"

#include "test_json.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nubex::crash::testing {

struct ReceivedEnvelope {
    std::string path;
    std::string auth;
    std::string content_type;
    std::string body;

    // The event item: the third line of the envelope.
    JsonValue event() const {
        const auto first = body.find('\n');
        const auto second = body.find('\n', first + 1);
        const auto third = body.find('\n', second + 1);
        return parse_json(body.substr(second + 1, third - second - 1));
    }
};

class ReportServer {
public:
    ReportServer() {
        server_.Post(R"(/api/(\d+)/envelope/)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
            std::lock_guard lock(mutex_);
            received_.push_back({req.path, req.get_header_value("X-Sentry-Auth"),
                                 req.get_header_value("Content-Type"), req.body});
            res.status = reply_status_;
            for (const auto& [name, value] : reply_headers_) res.set_header(name, value);
            arrived_.notify_all();
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be missed and leave the thread in accept().
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReportServer() {
        server_.stop();
        thread_.join();
    }

    std::string dsn(const std::string& project = "42") const {
        return "http://publickey@127.0.0.1:" + std::to_string(port_) + "/" + project;
    }

    // Replies to every later envelope with this status and these headers.
    void reply_with(int status, std::vector<std::pair<std::string, std::string>> headers) {
        std::lock_guard lock(mutex_);
        reply_status_ = status;
        reply_headers_ = std::move(headers);
    }

    // Waits until `count` envelopes arrived (or two seconds passed) and returns all of them.
    std::vector<ReceivedEnvelope> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(2), [&] { return received_.size() >= count; });
        return received_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedEnvelope> received_;
    int reply_status_ = 200;
    std::vector<std::pair<std::string, std::string>> reply_headers_;
};

// Starts the program's client against `server`.
inline sentry::ClientGuard start_reporting(const ReportServer& server) {
    auto dsn = parse_dsn(server.dsn());
    return sentry::init(program_client_options(std::move(*dsn)));
}

// The calling thread's current scope, copied.
inline Scope current_scope() {
    Scope copy;
    sentry::configure_scope([&](Scope& s) { copy = s; });
    return copy;
}

} // namespace nubex::crash::testing
