#include "crash/client_setup.h"
#include "crash/sentry.h"
#include "crash/transport.h"

#include "report_server.h"

#include <gtest/gtest.h>

namespace nubex::crash {
namespace {

using namespace std::chrono_literals;
using testing::as_array;
using testing::as_string;
using testing::member;
using testing::ReportServer;

TEST(ReportClient, PostsEventEnvelopeToTheProjectWithScopeReleaseAndCauses) {
    ReportServer server;
    auto guard = testing::start_reporting(server);
    ASSERT_TRUE(sentry::is_active());
    sentry::configure_scope([](Scope& s) {
        s.set_tag("workspace.page", "git");
        s.set_context("ui_state", JsonMap{{"to", "git"}});
        s.set_user(User{"u1", "me@example.com", "octocat"});
    });
    // A detail the user never reads (a library's class and code) is reported as the cause of
    // the message it belongs to.
    const Error error = Error("disk full").with_detail("class=Os (2)").context("write index");
    const auto id = sentry::capture_error(error);
    ASSERT_TRUE(id.has_value());

    const auto received = server.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/api/42/envelope/");
    EXPECT_TRUE(received[0].auth.starts_with("Sentry sentry_version=7, sentry_client=nubex.crash/"));
    EXPECT_NE(received[0].auth.find("sentry_key=publickey"), std::string::npos);
    EXPECT_EQ(received[0].content_type, "application/x-sentry-envelope");

    const JsonValue event = received[0].event();
    EXPECT_EQ(as_string(*member(event, "event_id")), *id);
    EXPECT_EQ(as_string(*member(event, "level")), "error");
    EXPECT_TRUE(as_string(*member(event, "release")).starts_with("nubex@"));
    const auto& values = as_array(*member(*member(event, "exception"), "values"));
    ASSERT_EQ(values.size(), 3u);  // innermost cause first
    EXPECT_EQ(as_string(*member(values[0], "value")), "class=Os (2)");
    EXPECT_EQ(as_string(*member(values[1], "value")), "disk full");
    EXPECT_EQ(as_string(*member(values[2], "value")), "write index");
    EXPECT_NE(member(values[2], "stacktrace"), nullptr);  // stack traces on every event
    EXPECT_EQ(as_string(*member(*member(event, "tags"), "workspace.page")), "git");
    EXPECT_EQ(as_string(*member(*member(*member(event, "contexts"), "ui_state"), "to")), "git");
    EXPECT_EQ(as_string(*member(*member(event, "user"), "username")), "octocat");
}

TEST(ReportClient, KeepsTheNewest300Breadcrumbs) {
    ReportServer server;
    auto guard = testing::start_reporting(server);
    for (int i = 0; i < 305; ++i) {
        Breadcrumb b;
        b.category = "test";
        b.message = "step " + std::to_string(i);
        sentry::add_breadcrumb(std::move(b));
    }
    (void)sentry::capture_error(Error("x"));
    const auto received = server.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    const JsonValue event = received[0].event();
    const auto& crumbs = as_array(*member(*member(event, "breadcrumbs"), "values"));
    ASSERT_EQ(crumbs.size(), 300u);
    EXPECT_EQ(as_string(*member(crumbs.front(), "message")), "step 5");
    EXPECT_EQ(as_string(*member(crumbs.back(), "message")), "step 304");
    EXPECT_EQ(as_string(*member(crumbs.back(), "type")), "default");
    EXPECT_EQ(as_string(*member(crumbs.back(), "level")), "info");
}

TEST(ReportClient, CredentialsInUrlsNeverLeaveTheMachine) {
    ReportServer server;
    auto guard = testing::start_reporting(server);
    Breadcrumb b;
    b.category = "git.action";
    b.message = "push to https://alice:hunter2@git.example.com/r.git";
    b.data["remote"] = "https://alice:hunter2@git.example.com/r.git?access_token=tok123";
    sentry::add_breadcrumb(std::move(b));
    Event event;
    event.message = "GET /user?access_token=tok123 failed";
    event.exceptions.push_back({"Error", "fetch https://bob:pw123@example.com/x?sig=tok123 failed"});
    (void)sentry::capture_event(std::move(event));
    const auto received = server.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    const std::string& body = received[0].body;
    for (const char* secret : {"hunter2", "alice", "pw123", "bob", "tok123"})
        EXPECT_EQ(body.find(secret), std::string::npos) << secret;
    EXPECT_NE(body.find("https://git.example.com/r.git"), std::string::npos);
}

TEST(ReportClient, StripUrlSecretsRemovesUserInfoAndQueryStrings) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"clone https://u:p@host.com/a/b failed", "clone https://host.com/a/b failed"},
        {"https://token@host.com", "https://host.com"},
        {"see https://host.com/x?token=1#frag.", "see https://host.com/x"},
        {"GET /repos/o/r?page=2&access_token=a (401)", "GET /repos/o/r (401)"},
        {"ssh://git@github.com:22/o/r", "ssh://github.com:22/o/r"},
        {"\"https://a:b@h/p?q\"", "\"https://h/p\""},
        {"why? because a@b is an address", "why? because a@b is an address"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(sentry::strip_url_secrets(c.in), c.out);
    }
}

TEST(ScrubEvent, RedactsCredentialHeadersSecretExtrasAndEveryQueryString) {
    Event e;
    RequestData r;
    r.query_string = "page=2";
    r.cookies = "session=abc";
    r.headers = {{"Authorization", "Bearer abc"}, {"X-API-KEY", "k"},     {"cookie", "c"},
                 {"Set-Cookie", "s"},             {"x-auth-token", "t"}, {"X-Token", "kept"},
                 {"Accept", "application/json"}};
    r.data = R"({"Password":"x"})";
    e.request = r;
    e.extra = {{"accessToken", "a"}, {"DB_PASSWORD", JsonMap{{"n", 1}}}, {"client_secret", 3},
               {"Authorization", true}, {"auth", "kept"}, {"route", "/x"}};
    e.tags = {{"token", "kept"}};

    const Event s = scrub_event(e);
    EXPECT_EQ(s.request->query_string, "[REDACTED]");
    EXPECT_EQ(s.request->cookies, "[REDACTED]");
    EXPECT_EQ(s.request->data, "[REDACTED]");
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "[REDACTED]"}, {"X-API-KEY", "[REDACTED]"}, {"cookie", "[REDACTED]"},
        {"Set-Cookie", "[REDACTED]"},    {"x-auth-token", "[REDACTED]"}, {"X-Token", "kept"},
        {"Accept", "application/json"}};
    EXPECT_EQ(s.request->headers, headers);
    for (const char* key : {"accessToken", "DB_PASSWORD", "client_secret", "Authorization"})
        EXPECT_EQ(s.extra.at(key), JsonValue("[REDACTED]")) << key;
    EXPECT_EQ(s.extra.at("auth"), JsonValue("kept"));
    EXPECT_EQ(s.extra.at("route"), JsonValue("/x"));
    EXPECT_EQ(s.tags.at("token"), "kept");  // tags are left as they are

    RequestData harmless;
    harmless.data = "plain body";
    e.request = harmless;
    EXPECT_EQ(scrub_event(e).request->data, "plain body");
    EXPECT_FALSE(scrub_event(e).request->query_string.has_value());
}

TEST(ScrubEvent, RunsBeforeSendOnEveryEvent) {
    ReportServer server;
    auto guard = testing::start_reporting(server);
    sentry::configure_scope([](Scope& s) { s.set_extra("refresh_token", "r-secret"); });
    Event e;
    e.message = "m";
    e.request = RequestData{};
    e.request->headers = {{"Authorization", "Bearer b-secret"}};
    e.request->query_string = "q-secret=1";
    (void)sentry::capture_event(std::move(e));
    const auto received = server.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    for (const char* secret : {"r-secret", "b-secret", "q-secret"})
        EXPECT_EQ(received[0].body.find(secret), std::string::npos) << secret;
}

TEST(ReportClient, TooManyRequestsHoldsLaterEventsBack) {
    ReportServer server;
    server.reply_with(429, {{"Retry-After", "60"}});
    auto guard = testing::start_reporting(server);
    (void)sentry::capture_error(Error("first"));
    ASSERT_TRUE(sentry::flush(2s));
    (void)sentry::capture_error(Error("second"));
    ASSERT_TRUE(sentry::flush(2s));
    EXPECT_EQ(server.wait_for(1).size(), 1u);
}

TEST(ReportClient, RateLimitHeadersDecideHowLongEventsAreHeldBack) {
    struct Case {
        long status;
        std::string limits, retry_after;
        long long seconds;
    };
    const Case cases[] = {
        {429, "", "30", 30},
        {429, "", "", 60},                                // no Retry-After: a minute
        {429, "", "Wed, 21 Oct 2015 07:28:00 GMT", 60},   // a date: a minute
        {200, "", "30", 0},                               // Retry-After only counts on 429
        {200, "120:error:organization", "", 120},
        {429, "10:transaction:key, 20::organization", "99", 20},  // rate limits win
        {429, "10:transaction;session:key", "99", 0},     // other categories only
        {200, "2.5:default;error:key", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits + " / " + c.retry_after);
        EXPECT_EQ(Transport::event_limit(c.status, c.limits, c.retry_after).count(), c.seconds);
    }
}

TEST(ReportClient, ShutdownDeliversQueuedEventsWithinTheTimeout) {
    ReportServer server;
    {
        auto guard = testing::start_reporting(server);
        for (int i = 0; i < 5; ++i) (void)sentry::capture_error(Error("e" + std::to_string(i)));
        const auto start = std::chrono::steady_clock::now();
        guard = sentry::ClientGuard();  // drops the client: flush, then stop
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    }
    EXPECT_EQ(server.wait_for(5).size(), 5u);
    EXPECT_FALSE(sentry::is_active());
}

TEST(ReportClient, BeforeSendCanDropAnEvent) {
    ReportServer server;
    auto options = program_client_options(*parse_dsn(server.dsn()));
    options.before_send = [](Event e) -> std::optional<Event> {
        if (e.message == std::optional<std::string>("drop")) return std::nullopt;
        return e;
    };
    auto guard = sentry::init(std::move(options));
    Event dropped;
    dropped.message = "drop";
    EXPECT_FALSE(sentry::capture_event(std::move(dropped)).has_value());
    Event kept;
    kept.message = "keep";
    EXPECT_TRUE(sentry::capture_event(std::move(kept)).has_value());
    ASSERT_TRUE(sentry::flush(2s));
    const auto received = server.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    const JsonValue event = received[0].event();
    EXPECT_EQ(as_string(*member(*member(event, "logentry"), "formatted")), "keep");
}

} // namespace
} // namespace nubex::crash
