/*
 * Checks the sign-in, update-check, crash-report, feedback and sign-out calls of ApiClient against
 * a FakeBackend reached over its base URL. The fixture gives each test a fresh backend filled from
 * fixture files and a client pointed at it. A test may then lay its own replies over those routes,
 * and it reads the client's result and, where headers matter, the requests the backend recorded.
 * The token held in the client links the calls: set_token stores it and sign_out may empty it.
 */
#include "api/client.h"
#include "api/records/account.h"
#include "api/records/crash_report.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nubex::api {
namespace {

using test::FakeBackend;
using test::FakeReply;

// The fallback root is a relative path, so without the environment variable the fixtures are found
// only from a matching working directory.
std::string fixtures_dir() {
    const char* root = std::getenv("NUBEX_API_FIXTURES");
    return std::string(root ? root : "tests/api/fixtures") + "/backend";
}

class SessionEndpoints : public ::testing::Test {
  protected:
    SessionEndpoints() : client_(options()) {
        const std::string error = backend_.load_fixtures(fixtures_dir());
        // GoogleTest's fatal ASSERT macros cannot be used in a constructor, so a loading error is
        // recorded here and the test body still runs.
        EXPECT_EQ(error, "");
    }
    ApiClientOptions options() const {
        ApiClientOptions o;
        o.base_url = backend_.base_url();
        return o;
    }
    // Must stay declared ahead of client_: members are built in declaration order, and options()
    // asks the backend for its address while client_ is being built.
    FakeBackend backend_;
    ApiClient client_;
};

TEST_F(SessionEndpoints, SignInExchangeCurrentUserAndUpdateCheckReadTheirReplies) {
    const auto token = client_.exchange_auth_code("code-1");
    ASSERT_TRUE(token) << token.error().chain();
    EXPECT_EQ(*token, "nbx_session_7f3a");

    client_.set_token(*token);
    const auto user = client_.get_current_user();
    ASSERT_TRUE(user) << user.error().chain();
    // Two layers: the outer result tells whether the call worked, the inner optional whether a
    // user is signed in.
    ASSERT_TRUE(user->has_value());
    EXPECT_EQ((*user)->github_login, "alice");
    EXPECT_TRUE((*user)->email_verified);

    const auto update = client_.check_for_update("0.1.0", "linux", "x86_64");
    ASSERT_TRUE(update) << update.error().chain();
    EXPECT_TRUE(update->update_available);
    ASSERT_TRUE(update->artifact);
    EXPECT_EQ(update->artifact->size, 52428800u);

    // Recorded in sending order: exchange, user, update. The exchange ran before set_token, so
    // there was no token to send; the update check ran after it and still left the header out.
    const auto requests = backend_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer nbx_session_7f3a");
    EXPECT_FALSE(requests[2].header("Authorization")) << "the update check never carries the token";
}

TEST_F(SessionEndpoints, StatusRulesOfTheSessionEndpoints) {
    // The exchange reports the bare status here: the body's error text is not used, and the
    // failure does not count as unauthorized.
    backend_.on("POST", "/auth/exchange", FakeReply(401, R"({"error":"bad code"})"));
    const auto token = client_.exchange_auth_code("c");
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().message(), "unexpected status: 401");
    EXPECT_FALSE(is_unauthorized_error(token.error()));

    // For this call a 401 is an answer rather than a failure and gives an empty optional. The 403
    // registered next replaces it on the same route and does fail.
    backend_.on("GET", "/users/me", FakeReply(401, ""));
    const auto signed_out = client_.get_current_user();
    ASSERT_TRUE(signed_out);
    EXPECT_FALSE(signed_out->has_value());
    backend_.on("GET", "/users/me", FakeReply(403, ""));
    const auto forbidden = client_.get_current_user();
    ASSERT_FALSE(forbidden);
    EXPECT_EQ(forbidden.error().message(), "unexpected status: 403");

    // A rejected report keeps both parts of the reply: api_error_of recovers the status 401 and
    // the text from the body.
    backend_.on("POST", "/crash-reports", FakeReply(401, R"({"error":"report rejected"})"));
    StartupCrashReport report;
    report.message = "boom";
    const auto crash = client_.send_crash_report(report);
    ASSERT_FALSE(crash);
    const auto api = api_error_of(crash.error());
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 401);
    EXPECT_EQ(api->message, "report rejected");

    // Feedback treats the two failures differently: 401 becomes the unauthorized error, while 422
    // shows the server's own text as the message.
    backend_.on("POST", "/feedback", FakeReply(401, R"({"error":"x"})"));
    const auto feedback_401 = client_.submit_feedback("bug", "t", "d");
    ASSERT_FALSE(feedback_401);
    EXPECT_TRUE(is_unauthorized_error(feedback_401.error()));
    backend_.on("POST", "/feedback", FakeReply(422, R"({"error":"Title is too long"})"));
    const auto feedback_422 = client_.submit_feedback("feature", "t", "d");
    ASSERT_FALSE(feedback_422);
    EXPECT_EQ(feedback_422.error().message(), "Title is too long");
    backend_.on("POST", "/feedback", FakeReply(201, "not json at all"));
    EXPECT_TRUE(client_.submit_feedback("bug", "t", "d")) << "status-only success ignores the body";
}

TEST_F(SessionEndpoints, SignOutEmptiesTheTokenOnceAnyReplyArrives) {
    client_.set_token("t1");
    backend_.on("POST", "/api/auth/sign-out", FakeReply(500, ""));
    const auto failed = client_.sign_out();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "unexpected status: 500");
    // The call failed, yet the token is gone: a 500 is still a reply. The recorded header shows
    // the request itself went out with t1.
    EXPECT_FALSE(client_.has_token());
    EXPECT_EQ(backend_.requests().back().header("Authorization"), "Bearer t1");

    client_.set_token("t2");
    ApiClientOptions down;
    // Relies on nothing listening on this local port, so the call ends without a reply.
    down.base_url = "http://127.0.0.1:1";
    ApiClient offline(down);
    offline.set_token("t3");
    EXPECT_FALSE(offline.sign_out());
    EXPECT_TRUE(offline.has_token()) << "no reply: the token stays";

    backend_.on("POST", "/api/auth/sign-out", FakeReply(200, ""));
    EXPECT_TRUE(client_.sign_out());
    EXPECT_FALSE(client_.has_token());
}

} // namespace
} // namespace nubex::api
