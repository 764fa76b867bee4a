/*
 * Checks HttpClient::stream against local HTTPS servers: redirects, the https-only rule, slow and
 * cancelled transfers, errors from the receiver, and cookies. https_client builds the client with
 * one fixed policy, and Received supplies callbacks that store what the stream delivers. A test
 * hands these callbacks over, sometimes with one replaced, and compares the returned Status with
 * what had arrived by then. Servers and flags are shared with handler threads by reference, so
 * they are declared in an order that lets them outlive their users.
 */
#include "api/http_client.h"
#include "support/fake_backend.h"
#include "support/https_server.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nubex::api {
namespace {

using namespace std::chrono_literals;

// 3145745 bytes in a pattern that repeats every 251 bytes (0, 131, 11, ...). Since 251 is prime,
// losing or swapping blocks of a power-of-two size shifts the pattern and makes the comparison
// fail.
const std::string BODY = [] {
    std::string out(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 131 % 251);
    return out;
}();

// Overwrites the fields set below, so a caller's options matter just for the rest, such as the
// low-speed limits. The server's CA file lets the client verify the test certificate.
HttpClient https_client(const test::HttpsServer& server, HttpClientOptions options = {}) {
    options.https_only = true;
    options.cookies = false;
    options.max_redirects = 5;
    options.timeout = 0ms;
    options.ca_file = server.ca_file();
    return *HttpClient::create(std::move(options));
}

// The callbacks made by stream() hold a pointer to this object, so it must stay in place and alive
// until the transfer has ended.
struct Received {
    std::uint16_t status = 0;
    std::optional<std::uint64_t> content_length;
    std::string body;
    // Counts on_reply calls, which shows whether redirect replies reach the receiver and whether a
    // refused request got that far.
    int replies = 0;
    HttpStream stream() {
        HttpStream s;
        s.on_reply = [this](std::uint16_t st, std::optional<std::uint64_t> length) -> Status {
            status = st;
            content_length = length;
            ++replies;
            return {};
        };
        s.on_body = [this](std::string_view bytes) -> Status {
            body.append(bytes);
            return {};
        };
        return s;
    }
};

TEST(HttpStream, TheBodyArrivesInPiecesAfterTheFinalReplysStatusAndLength) {
    test::HttpsServer server([](httplib::Server& s) {
        s.Get("/start", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/package.deb");
        });
        s.Get("/package.deb", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BODY, "application/octet-stream");
        });
    });
    Received got;
    ASSERT_TRUE(https_client(server).stream({Method::Get, server.base_url() + "/start", {}, {}},
                                            got.stream()));
    // One call although the server answered twice: the redirect from /start is followed without
    // being reported.
    EXPECT_EQ(got.replies, 1);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.content_length, BODY.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both three-megabyte texts.
    EXPECT_TRUE(got.body == BODY);
}

TEST(HttpStream, AnHttpsOnlyClientRefusesHttpAddressesAndRedirectsAndStopsAfterFiveRedirects) {
    // Declared before the HTTPS server, whose handlers refer to it, so it is destroyed after that
    // server.
    test::FakeBackend plain;
    plain.on("GET", "/package.deb", {200, "plain"});
    test::HttpsServer server([&plain](httplib::Server& s) {
        s.Get("/to-http", [&plain](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(plain.base_url() + "/package.deb");
        });
        // Redirects N to N+1 without end. From /loop/0 the client follows five redirects as far as
        // /loop/5, and the redirect it gets there exceeds the limit.
        s.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
    });
    const HttpClient client = https_client(server);
    struct Case {
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {plain.base_url() + "/package.deb", "refused an address that is not https"},
        {server.base_url() + "/to-http", "refused an address that is not https"},
        {server.base_url() + "/loop/0", "Maximum (5) redirects followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Received got;
        const Status result = client.stream({Method::Get, c.url, {}, {}}, got.stream());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        // Ties the error kind to the message: the two refused addresses mention https and must
        // have NOT_HTTPS_KIND, the redirect limit does not and must have another kind.
        EXPECT_EQ(result.error().kind() == NOT_HTTPS_KIND, c.message.find("https") != std::string::npos);
        EXPECT_EQ(got.replies, 0);
    }
    // The plain server would have answered with 200, so a zero count proves the refusal happens
    // before sending, both for the direct address and for the redirect target.
    EXPECT_EQ(plain.request_count(), 0u);
}

TEST(HttpStream, AStalledReplyFailsOnTheLowSpeedLimitAndCancellingStopsAWaitingOne) {
    std::atomic<bool> release{false};
    test::HttpsServer server([&release](httplib::Server& s) {
        s.Get("/stall", [&release](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                BODY.size(), "application/octet-stream",
                [&release](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first call sends 1000 bytes of the announced full length. The next call,
                    // at offset 1000, holds the connection open until release is set and then
                    // gives up the reply.
                    if (offset == 0) return sink.write(BODY.data(), 1000);
                    while (!release) std::this_thread::sleep_for(10ms);
                    return false;
                });
        });
    });
    HttpClientOptions options;
    // The 1000 bytes sent stay under this limit of 1024, so the transfer counts as slow from its
    // start.
    options.low_speed_bytes = 1024;
    options.low_speed_time = 1s;
    const auto started = std::chrono::steady_clock::now();
    Received stalled;
    const Status slow = https_client(server, options).stream(
        {Method::Get, server.base_url() + "/stall", {}, {}}, stalled.stream());
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind(), TIMED_OUT_KIND);
    EXPECT_NE(slow.error().message().find("too slow"), std::string::npos) << slow.error().message();
    // A generous ceiling for a one-second limit: it catches a client that keeps waiting without
    // failing on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(stalled.body.size(), 1000u);

    std::atomic<bool> cancel{false};
    Received cancelled;
    HttpStream stream = cancelled.stream();
    // Requests the stop only after bytes have arrived, while the server withholds the rest. It
    // returns success, so the error must come from is_cancelled and not from the receiver.
    stream.on_body = [&](std::string_view bytes) -> Status {
        cancelled.body.append(bytes);
        cancel = true;
        return {};
    };
    stream.is_cancelled = [&cancel] { return cancel.load(); };
    const Status stopped =
        https_client(server).stream({Method::Get, server.base_url() + "/stall", {}, {}}, stream);
    // Set before the assertion, which may leave the test early: handlers loop until they see it,
    // and the server should not be torn down around waiting ones.
    release = true;
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), CANCELLED_KIND);
}

TEST(HttpStream, TheReceiversErrorEndsTheTransferAndNoCookieIsKept) {
    std::atomic<int> with_cookie{0};
    test::HttpsServer server([&with_cookie](httplib::Server& s) {
        s.Get("/package.deb", [&with_cookie](const httplib::Request& req, httplib::Response& res) {
            if (req.has_header("Cookie")) ++with_cookie;
            res.set_header("Set-Cookie", "session=1; Path=/");
            res.set_content(BODY, "application/octet-stream");
        });
    });
    const HttpClient client = https_client(server);
    Received got;
    HttpStream stream = got.stream();
    stream.on_reply = [](std::uint16_t, std::optional<std::uint64_t> length) -> Status {
        // An absent length also differs from 10 and would fail here. The server announces 3145745
        // bytes, so the transfer ends before on_body is called.
        if (length != 10u) return fail("size mismatch");
        return {};
    };
    bool body_seen = false;
    stream.on_body = [&](std::string_view) -> Status {
        body_seen = true;
        return {};
    };
    // Two rounds with the same client: the first reply sets a cookie, and only a second request
    // could send it back.
    for (int i = 0; i < 2; ++i) {
        const Status result =
            client.stream({Method::Get, server.base_url() + "/package.deb", {}, {}}, stream);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "size mismatch");
    }
    EXPECT_FALSE(body_seen);
    EXPECT_EQ(with_cookie.load(), 0);
}

} // namespace
} // namespace nubex::api
