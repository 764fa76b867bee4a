// The workspace's 60-second unread-notification count, on the manual executor's clock.

#include "home_test_support.h"
#include "workspace/services/notification_poll.h"

namespace nubex::workspace {
namespace {

using namespace github_page::testing;
using namespace std::chrono_literals;

class NotificationPollTest : public HomeFixture {
protected:
    std::size_t polls() const { return count_requests("GET /github/notifications"); }
    std::unique_ptr<NotificationCountPoll> start() {
        return std::make_unique<NotificationCountPoll>(stores_, stores_.get<WorkspaceApi>()->client);
    }
};

TEST_F(NotificationPollTest, CountsEveryMinuteOnlyWhileSignedIn) {
    auto poll = start();
    executor_.advance(120s); // signed out: nothing is asked
    EXPECT_EQ(polls(), 0u);
    sign_in();
    executor_.advance(59s);
    EXPECT_EQ(polls(), 0u);
    executor_.advance(1s);
    EXPECT_EQ(polls(), 1u);
    EXPECT_EQ(NotificationCountStore::get(stores_), 3u);
    executor_.advance(60s);
    EXPECT_EQ(polls(), 2u);
    sign_out();
    executor_.advance(300s);
    EXPECT_EQ(polls(), 2u);
}

TEST_F(NotificationPollTest, FailuresKeepTheCountAndTheNextRequestStillComesAMinuteLater) {
    auto poll = start();
    sign_in();
    executor_.advance(60s);
    ASSERT_EQ(NotificationCountStore::get(stores_), 3u);
    backend_.on("GET", "/github/notifications", test::FakeReply(503, "{}"));
    std::size_t expected = 1;
    for (int failure = 1; failure <= 5; ++failure) {
        SCOPED_TRACE(failure);
        executor_.advance(59s);
        EXPECT_EQ(polls(), expected);
        executor_.advance(1s);
        EXPECT_EQ(polls(), ++expected);
        EXPECT_EQ(NotificationCountStore::get(stores_), 3u);
    }
    // Back after five failures: the count is a minute old at most.
    backend_.on("GET", "/github/notifications", test::FakeReply(200, R"({"notifications":[]})"));
    executor_.advance(60s);
    EXPECT_EQ(polls(), expected + 1);
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);
}

TEST_F(NotificationPollTest, OneRequestAtATimeAndAnAnswerForALeftAccountIsDropped) {
    auto poll = start();
    sign_in();
    poll->tick();
    poll->tick(); // a second step while the first request runs asks nothing
    executor_.run_blocking_jobs();
    EXPECT_EQ(polls(), 1u);
    ASSERT_TRUE(poll->request_in_flight());
    // The reply is back but not applied when the user signs out: it never lands.
    NotificationCountStore::set(stores_, 0);
    sign_out();
    settle();
    EXPECT_EQ(NotificationCountStore::get(stores_), 0u);
    EXPECT_FALSE(poll->request_in_flight());
    // The loop goes on at its pace, asking nothing while signed out.
    executor_.advance(600s);
    EXPECT_EQ(polls(), 1u);
}

} // namespace
} // namespace nubex::workspace
