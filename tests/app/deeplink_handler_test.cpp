/*
 * Sends links through a queue into a DeeplinkHandler and checks where they come out: sign-in codes
 * at PendingSignIn, GitHub pages as a router location in the stores. The fixture logs both effects
 * in one list, so their order can be compared. Most tests drain the queue by hand, while one
 * starts the handler and leaves the work to the event loop. Time is a plain variable that the
 * tests move, so the sign-in limit is reached without waiting.
 */
#include "app/deeplink_handler.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTest>

#include "app/pending_sign_in.h"
#include "framework/stores.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"

#include <gtest/gtest.h>

namespace nubex::app::main {
namespace {

namespace auth_state = workspace::auth_state;
namespace navigation = workspace::navigation;
using namespace std::chrono_literals;

class DeeplinkHandlerTest : public ::testing::Test {
  protected:
    DeeplinkHandlerTest() {
        stores_.set(navigation::NavigationHistory{});
        stores_.set(auth_state::AuthStateStore{});
        navigation::set_router_location(stores_, "/git");
        // Both listeners are attached after the starting location is set, so that "/git" is not
        // logged and events_ begins empty.
        QObject::connect(&sign_in_, &PendingSignIn::code_received, &sign_in_,
                         [this](const std::string& code) { events_.push_back("code " + code); });
        stores_.observe<navigation::RouterLocation>(&sign_in_, [this] {
            events_.push_back("at " + navigation::current_location(stores_));
        });
    }

    void sign_in() {
        api::User user;
        user.id = "u1";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
    }
    std::string location() const { return navigation::current_location(stores_); }

    // The clock given to sign_in_ reads this on each call, so adding to it makes time pass for the
    // pending sign-in.
    PendingSignIn::Clock::time_point now_{};
    fw::GlobalStores stores_;
    PendingSignIn sign_in_{[this] { return now_; }};
    std::shared_ptr<DeepLinkQueue> queue_ = std::make_shared<DeepLinkQueue>();
    // Built from the queue, the stores and the sign-in, which must therefore be declared above it.
    DeeplinkHandler handler_{queue_, "nubex", stores_, sign_in_};
    std::vector<std::string> events_;
};

TEST_F(DeeplinkHandlerTest, APullRequestLinkOpensThePullRequestRoute) {
    sign_in();
    queue_->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr%2Fpull%2F1"});
    handler_.drain();
    EXPECT_EQ(location(), "/github/o/r/pull/1");
    // The address may also come without percent-encoding. In both forms the host is replaced by
    // "/github" and the rest of the path is kept.
    queue_->send({"nubex://open?url=https://github.com/o/r/issues"});
    handler_.drain();
    EXPECT_EQ(location(), "/github/o/r/issues");
    // A managed account's owner carries an underscore.
    queue_->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Focto_acme%2Fr.js%2Fpull%2F3"});
    handler_.drain();
    EXPECT_EQ(location(), "/github/octo_acme/r.js/pull/3");
}

TEST_F(DeeplinkHandlerTest, OnceStartedTheHandlerDrainsTheQueueByItself) {
    sign_in();
    // A link sent before the start (the start-up link) is handled once the handler starts.
    queue_->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr%2Fpull%2F1"});
    handler_.start();
    // qWaitFor runs the event loop while it polls, which the started handler needs; ten seconds is
    // only the upper bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return location() == "/github/o/r/pull/1"; }, 10000));
    // A sent link wakes the handler, from whatever thread it was sent; waiting for its effect,
    // not for a fixed time.
    std::thread([queue = queue_] {
        queue->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr%2Fpull%2F2"});
    }).join();
    // The thread has been joined, so the link is already queued and only the handler's reaction is
    // awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return location() == "/github/o/r/pull/2"; }, 10000));
}

TEST_F(DeeplinkHandlerTest, ALinkThatIsNoGithubPageChangesNothing) {
    sign_in();
    // Two ways to fail: a proper address on another host, and a text that is no web address at
    // all.
    queue_->send({"nubex://open?url=https%3A%2F%2Fexample.com%2Fo%2Fr", "nubex://open?url=github"});
    handler_.drain();
    EXPECT_EQ(location(), "/git");
}

TEST_F(DeeplinkHandlerTest, TargetsWaitWhileTheSignInStateIsUnknown) {
    queue_->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr%2Fpull%2F7"});
    handler_.drain();
    EXPECT_EQ(location(), "/git");
    // Signing in is enough to release the kept target; the queue is not drained a second time.
    sign_in();
    EXPECT_EQ(location(), "/github/o/r/pull/7");
}

TEST_F(DeeplinkHandlerTest, SignedOutTheGithubRouteLeadsToTheGithubPage) {
    // Signed out is a known state, so the target is not held back as it is while the state is
    // unknown. The location ends at the general page instead of the pull request.
    auth_state::set_auth_state(stores_, auth_state::Unauthenticated{});
    queue_->send({"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr%2Fpull%2F7"});
    handler_.drain();
    EXPECT_EQ(location(), "/github");
}

TEST_F(DeeplinkHandlerTest, ACallbackWithoutAPendingSignInIsDropped) {
    // start() was never called on sign_in_, so there is nothing the code could answer.
    queue_->send({"nubex://auth/callback?code=forged"});
    handler_.drain();
    EXPECT_TRUE(events_.empty());
}

TEST_F(DeeplinkHandlerTest, ACallbackIsAcceptedOnceWithinTenMinutesOfTheStart) {
    sign_in_.start();
    now_ += 9min;
    // The first code uses up the pending sign-in, so the second is dropped although it is just as
    // early.
    queue_->send({"nubex://auth/callback?code=one"});
    queue_->send({"nubex://auth/callback?code=replay"});
    handler_.drain();
    EXPECT_EQ(events_, (std::vector<std::string>{"code one"}));

    events_.clear();
    sign_in_.start();
    // Exactly ten minutes is already too late, so the limit itself is excluded. The new start()
    // above is needed because the earlier one was spent.
    now_ += 10min;
    queue_->send({"nubex://auth/callback?code=late"});
    handler_.drain();
    EXPECT_TRUE(events_.empty());
}

TEST_F(DeeplinkHandlerTest, CodesOfABatchAreHandledBeforeItsTargets) {
    sign_in();
    events_.clear();
    sign_in_.start();
    // The page link stands first in the batch, yet the log must show the code first.
    queue_->send(
        {"nubex://open?url=https%3A%2F%2Fgithub.com%2Fo%2Fr", "nubex://auth/callback?code=abc"});
    handler_.drain();
    EXPECT_EQ(events_, (std::vector<std::string>{"code abc", "at /github/o/r"}));
}

} // namespace
} // namespace nubex::app::main
