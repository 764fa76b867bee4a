/*
 * Checks how replies turn into results: which error a reply rule makes of a status, what text that
 * error carries, which replies are reported to the status sink, and which sentence a user finally
 * reads. Most tests walk a table of cases, register one canned reply per case on a FakeBackend,
 * send through the client and compare the outcome. The rule tests reduce the nested result to a
 * flat Outcome first, so a table row can state it directly. The last tests go through typed calls,
 * which add decoding as a further way to fail.
 */
#include "api/client.h"
#include "api/client_errors.h"
#include "api/records/account.h"
#include "api/records/notifications.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace nubex::api {
namespace {

using test::FakeBackend;
using test::FakeReply;

// Gathers reports from a client's sink. The sink holds a pointer to this object, so no send may
// report to it once the log is gone.
struct StatusLog {
    std::mutex mutex;
    std::vector<HttpStatusReport> reports;
    HttpStatusSink sink() {
        return [this](const HttpStatusReport& r) {
            const std::lock_guard lock(mutex);
            reports.push_back(r);
        };
    }
};

// Most tests keep the 30 second default, which a prompt local reply never reaches; the
// stalled-body test passes a shorter limit to force a timeout.
ApiClient client_for(const FakeBackend& backend,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(30'000)) {
    ApiClientOptions options;
    options.base_url = backend.base_url();
    options.timeout = timeout;
    return ApiClient(options);
}

// What a rule makes of one reply.
struct Outcome {
    // Reply and SignedOut are both successes of the call; the other three are errors.
    enum Kind { Reply, SignedOut, Unauthorized, ApiErr, Unexpected } kind;
    std::string text;         // the error's display text
    std::uint16_t status = 0; // of an ApiError
};

Outcome outcome_of(const Result<std::optional<HttpResponse>>& r) {
    // Success has two shapes: a result holding a response is a reply, while a result holding an
    // empty optional means signed out. Neither carries an error text.
    if (r) return {*r ? Outcome::Reply : Outcome::SignedOut, {}};
    if (is_unauthorized_error(r.error())) return {Outcome::Unauthorized, r.error().message()};
    // An ApiError may lack a status. It is stored as 0 here, which matches no case in the table
    // and so would show up as a failure.
    if (const auto api = api_error_of(r.error()))
        return {Outcome::ApiErr, api->message, api->status.value_or(0)};
    // Whatever is left must be the unexpected-status kind. The check does not end the test, so a
    // surprise such as a transport error is reported together with its chain.
    EXPECT_TRUE(r.error().has_kind(UNEXPECTED_STATUS_KIND)) << r.error().chain();
    return {Outcome::Unexpected, r.error().message()};
}

TEST(ReplyRules, EachRuleTurnsStatusesIntoItsErrors) {
    const std::string envelope = R"({"error":"backend says no"})";
    struct Case {
        ReplyRule rule;
        int status;
        std::string body;
        Outcome::Kind kind;
        std::string text;
    };
    // The rows send the same 401 envelope through different rules and expect different results:
    // unauthorized, the backend's own words, a bare unexpected status, or signed out. Where a rule
    // yields an unexpected status, the envelope's text is ignored.
    const Case cases[] = {
        {ReplyRule::A, 200, "{}", Outcome::Reply, ""},
        {ReplyRule::A, 401, envelope, Outcome::Unauthorized, "unauthorized"},
        {ReplyRule::A, 403, envelope, Outcome::ApiErr, "backend says no"},
        {ReplyRule::A, 422, "not json", Outcome::ApiErr,
         "unexpected status: 422"},
        {ReplyRule::B, 204, "", Outcome::Reply, ""},
        {ReplyRule::B, 401, envelope, Outcome::Unauthorized, "unauthorized"},
        {ReplyRule::B, 403, envelope, Outcome::Unexpected, "unexpected status: 403"},
        {ReplyRule::B, 304, "", Outcome::Unexpected, "unexpected status: 304"},
        {ReplyRule::C, 201, "", Outcome::Reply, ""},
        {ReplyRule::C, 401, envelope, Outcome::ApiErr, "backend says no"},
        {ReplyRule::C, 500, "", Outcome::ApiErr, "unexpected status: 500"},
        {ReplyRule::D, 200, "{}", Outcome::Reply, ""},
        {ReplyRule::D, 401, envelope, Outcome::Unexpected, "unexpected status: 401"},
        {ReplyRule::D, 502, envelope, Outcome::Unexpected, "unexpected status: 502"},
        {ReplyRule::E, 200, "{}", Outcome::Reply, ""},
        {ReplyRule::E, 401, envelope, Outcome::SignedOut, ""},
        {ReplyRule::E, 403, envelope, Outcome::Unexpected, "unexpected status: 403"},
    };
    FakeBackend backend;
    const ApiClient client = client_for(backend);
    int n = 0;
    for (const auto& c : cases) {
        // A fresh path per case lets one backend serve the whole table without one registration
        // disturbing another.
        const std::string path = "/rule/" + std::to_string(n++);
        SCOPED_TRACE(path + " status " + std::to_string(c.status));
        backend.on("GET", path, FakeReply(c.status, c.body));
        const Outcome got =
            outcome_of(client.send_with_rule(client.request(Method::Get, path), c.rule));
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.text, c.text);
        // The status is compared for API errors alone, because outcome_of() leaves it at 0 for the
        // other kinds.
        if (got.kind == Outcome::ApiErr) {
            EXPECT_EQ(got.status, c.status);
        }
    }
}

TEST(ErrorReplies, TheEnvelopeTextOrTheStatusFallback) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    // The envelope counts when the body is one JSON value whose "error" is a string, even an empty
    // one, which gives an empty message and not the fallback. A null, a number or a missing key
    // gives the fallback. Surrounding whitespace is allowed, but further text or a second value
    // spoils the whole body. A 302 without a Location has nowhere to lead and is treated like any
    // other error status.
    const Case cases[] = {
        {404, R"({"error":"Repository not found"})", "Repository not found"},
        {422, R"({"error":""})", ""},
        {409, R"({"message":"conflict"})", "unexpected status: 409"},
        {500, "<html><body>oops</body></html>", "unexpected status: 500"},
        {500, "", "unexpected status: 500"},
        {500, R"({"error":null})", "unexpected status: 500"},
        {500, R"({"error":42})", "unexpected status: 500"},
        {400, R"({"code":7,"error":"Bad labels","details":[1,{"x":null}]})", "Bad labels"},
        {400, " {\"error\":\"padded\"}\r\n\t ", "padded"},
        {400, R"({"error":"first"} trailing)", "unexpected status: 400"},
        {400, R"({"error":"first"}{})", "unexpected status: 400"},
        {302, R"({"error":"moved"})", "moved"},
        {302, "", "unexpected status: 302"},
        {599, "", "unexpected status: 599"},
    };
    FakeBackend backend;
    const ApiClient client = client_for(backend);
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = "/err/" + std::to_string(n++);
        SCOPED_TRACE(path + " " + c.body);
        backend.on("GET", path, FakeReply(c.status, c.body));
        const auto r = client.send_with_rule(client.request(Method::Get, path), ReplyRule::A);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.message);
        // The status and text must be readable as data too, not just as part of the displayed
        // message.
        const auto api = api_error_of(r.error());
        ASSERT_TRUE(api);
        EXPECT_EQ(api->status, c.status);
        EXPECT_EQ(api->message, c.message);
    }
}

TEST(ErrorReplies, ABodyThatStallsPastTheTimeLimitGivesTheFallback) {
    FakeBackend backend;
    FakeReply slow(503, R"({"error":"too late"})");
    // The envelope is held for 1500 ms against a limit of 400 ms, so the status is known but its
    // text is not. The error must then be built from the status, not turned into a transport
    // failure.
    slow.body_delay = std::chrono::milliseconds(1500);
    backend.on("GET", "/slow", slow);
    const ApiClient client = client_for(backend, std::chrono::milliseconds(400));
    const auto r = client.send_with_rule(client.request(Method::Get, "/slow"), ReplyRule::A);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "unexpected status: 503");
    EXPECT_EQ(api_error_of(r.error())->status, 503);
}

TEST(StatusBookkeeping, RecordsEveryReplyOfFourHundredOrMoreWithMethodAndRoute) {
    FakeBackend backend;
    backend.on("GET", "/users/me", FakeReply(401, ""));
    backend.on("GET", "/github/repos/acme/web", FakeReply(404, ""));
    backend.on("POST", "/github/pr/search", FakeReply(304, ""));
    backend.on("PUT", "/github/pr/3/merge", FakeReply(200, "{}"));
    ApiClient client = client_for(backend);
    StatusLog log;
    // Four replies follow, with statuses 401, 404, 304 and 200. Only the first two reach 400, so
    // two reports are expected, in the order of sending.
    client.set_http_status_sink(log.sink());
    client.set_token("secret-token");

    (void)client.send(client.request(Method::Get, "/users/me"));
    (void)client.send(ApiClient::with_single_query(
        client.request(Method::Get, "/github/repos/acme/web"), "q", "secret-query"));
    (void)client.send(client.request(Method::Post, "/github/pr/search"));
    (void)client.send(client.request(Method::Put, "/github/pr/3/merge"));

    ASSERT_EQ(log.reports.size(), 2u);
    const auto& unauthorized = log.reports[0];
    // A 401 is marked as expected and has its own text, so a lapsed session can be told apart from
    // a real fault such as the 404 below.
    EXPECT_TRUE(unauthorized.expected);
    EXPECT_EQ(unauthorized.operation, "api.http");
    EXPECT_EQ(unauthorized.error_text, "unauthorized");
    EXPECT_EQ(unauthorized.method, "GET");
    EXPECT_EQ(unauthorized.route, "/users/me");
    EXPECT_EQ(unauthorized.status, 401);
    const auto& missing = log.reports[1];
    EXPECT_FALSE(missing.expected);
    EXPECT_EQ(missing.error_text, "unexpected HTTP status 404");
    // The route is the path without its query, so "secret-query" does not end up in a report.
    EXPECT_EQ(missing.route, "/github/repos/acme/web");
    EXPECT_EQ(missing.status, 404);
}

TEST(ReplyRules, AnUndecodableSuccessBodyIsTheDecodingErrorAndIsNotRecorded) {
    FakeBackend backend;
    // The status is a success and the failure arises later, in decoding. The sink judges the
    // status alone, so this failure reaches the caller but not the log.
    backend.on("GET", "/users/me", FakeReply(200, "{not json"));
    ApiClient client = client_for(backend);
    StatusLog log;
    client.set_http_status_sink(log.sink());
    client.set_token("t");
    const auto user = client.get_current_user();
    ASSERT_FALSE(user);
    EXPECT_EQ(user.error().message(), "error decoding response body");
    EXPECT_TRUE(user.error().has_kind(DECODE_KIND));
    EXPECT_TRUE(log.reports.empty());
}

TEST(FailureSentences, EachKindOfFailureGetsOnePlainSentence) {
    struct Case {
        int status; // 0: the server is gone
        std::string body;
        std::string sentence;
    };
    // The sentence depends on the kind of failure and the status. The backend's own words, such as
    // "bad gateway" or "Validation failed", must not appear in it, and a 500 and a 502 share one
    // sentence.
    const Case cases[] = {
        {0, "", "Can't reach the server."},
        {401, "", "Your session has ended. Sign in again."},
        {200, "{not json", "The server's answer could not be read."},
        {500, "", "The server ran into a problem."},
        {502, R"({"error":"bad gateway"})", "The server ran into a problem."},
        {429, "", "The server is busy. Try again in a moment."},
        {404, R"({"error":"Not Found"})", "GitHub did not give access to this."},
        {422, R"({"error":"Validation failed"})", "The server turned the request down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Held by pointer so that a case can destroy the backend while its client lives on.
        auto backend = std::make_unique<FakeBackend>();
        backend->on("GET", "/github/notifications", FakeReply(c.status, c.body));
        ApiClient client = client_for(*backend);
        client.set_token("t");
        // The client already has its base URL, so it now calls a port where the backend no longer
        // listens and gets a transport error. The reply registered with status 0 is never served.
        if (c.status == 0) backend.reset();
        // A typed call is used because it also decodes the body; the 200 with "{not json" would
        // otherwise pass as a success.
        const auto result = client.list_notifications();
        ASSERT_FALSE(result);
        EXPECT_EQ(failure_sentence(result.error()), c.sentence) << result.error().chain();
    }
}

} // namespace
} // namespace nubex::api
