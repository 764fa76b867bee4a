#include "crash/client_setup.h"
#include "crash/dsn.h"
#include "crash/sentry.h"

#include <gtest/gtest.h>

namespace nubex::crash {
namespace {

TEST(Dsn, ValidDsnsGiveTheProjectsEnvelopeAddressAndAuthHeader) {
    struct Case {
        std::string_view dsn, url;
    };
    const Case cases[] = {
        {"https://abc@o1.ingest.example.com/123", "https://o1.ingest.example.com/api/123/envelope/"},
        {"http://abc@127.0.0.1:9000/7", "http://127.0.0.1:9000/api/7/envelope/"},
        {"https://abc:def@example.com/prefix/path/5", "https://example.com/prefix/path/api/5/envelope/"},
        {"https://abc@[::1]:8080/9", "https://[::1]:8080/api/9/envelope/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        const auto dsn = parse_dsn(c.dsn);
        ASSERT_TRUE(dsn.has_value()) << dsn.error().message();
        EXPECT_EQ(dsn->envelope_url(), c.url);
        EXPECT_EQ(dsn->public_key, "abc");
    }
    EXPECT_EQ(parse_dsn("https://abc:def@example.com/5")->auth_header("nubex.crash/1"),
              "Sentry sentry_version=7, sentry_client=nubex.crash/1, sentry_key=abc, "
              "sentry_secret=def");
}

TEST(Dsn, MalformedDsnsFailWithInvalidSentryDsnAndNeverEchoTheKey) {
    const std::string_view cases[] = {
        "not a dsn",
        "ftp://secretkey@example.com/1",
        "https://example.com/1",
        "https://secretkey@example.com",
        "https://secretkey@example.com/",
        "https://secretkey@example.com/abc",
        "https://secretkey@/1",
        "https://secretkey@example.com:99999/1",
        "https://secretkey@example.com:/1",
        "https://secretkey@example.com/1?x=y",
        "",
    };
    for (const auto text : cases) {
        SCOPED_TRACE(text);
        const auto dsn = parse_dsn(text);
        ASSERT_FALSE(dsn.has_value());
        EXPECT_TRUE(dsn.error().message().starts_with("Invalid Sentry DSN")) << dsn.error().message();
        EXPECT_EQ(dsn.error().message().find("secretkey"), std::string::npos);
    }
}

TEST(Dsn, BuildWithoutDsnPrintsThatReportingIsDisabledAndSendsNothing) {
    ::testing::internal::CaptureStdout();
    {
        auto guard = start_client("");
        EXPECT_FALSE(sentry::is_active());
        EXPECT_FALSE(sentry::capture_error(Error("lost")).has_value());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Sentry error reporting is disabled.\n");
}

TEST(DsnDeathTest, DsnThatDoesNotParseEndsTheProcess) {
    EXPECT_DEATH({ auto guard = start_client("https://example.com/1"); },
                 "Invalid Sentry DSN");
}

} // namespace
} // namespace nubex::crash
