/*
 * Checks how FakeBackend picks a reply, using real HTTP requests sent by body_of to the backend's
 * port. Routes come either from on() or from a routes.txt read by load_fixtures, and the tests
 * cover query matching, the order of overlapping routes and a backend that is started late. Status
 * and body are joined into one text, so a single comparison covers both.
 */
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace nubex::test {
namespace {

// Returns for example "200 open", or "no reply" when the request fails below HTTP, so a transport
// failure shows up as an ordinary mismatch.
std::string body_of(const FakeBackend& backend, const std::string& target) {
    httplib::Client client("127.0.0.1", backend.port());
    const auto res = client.Get(target);
    if (!res) return "no reply";
    return std::to_string(res->status) + " " + res->body;
}

TEST(FakeBackendRoutes, QueryKeysNamedByARouteMustMatchAndOthersAreIgnored) {
    FakeBackend backend;
    backend.on("GET", "/github/repos/{owner}/{repo}/pulls", {200, "open"});
    backend.on("GET", "/github/repos/{owner}/{repo}/pulls?state=closed", {200, "closed"});
    backend.on("GET", "/github/repos/{owner}/{repo}/pulls?state=closed&page=2", {200, "closed2"});
    backend.on("GET", "/github/repos/{owner}/{repo}/pulls?q=is%3Apr%20label%3Abug", {200, "bug"});
    struct Case {
        std::string target;
        std::string reply;
    };
    // The target with page=2 and state=closed fits the first three routes and gets the last
    // registered of them, whatever the order of its keys. With state=closedx the value differs, so
    // just the plain route is left. The q cases show that values are compared after
    // percent-decoding: is:pr and is%3apr both equal is%3Apr.
    const Case cases[] = {
        {"/github/repos/o/r/pulls", "200 open"},
        {"/github/repos/o/r/pulls?state=open&page=2", "200 open"},
        {"/github/repos/o/r/pulls?state=closed", "200 closed"},
        {"/github/repos/o/r/pulls?page=1&state=closed&per_page=30", "200 closed"},
        {"/github/repos/o/r/pulls?page=2&state=closed", "200 closed2"},
        {"/github/repos/o/r/pulls?state=closedx&page=2", "200 open"},
        {"/github/repos/o/r/pulls?q=is:pr%20label:bug", "200 bug"},
        {"/github/repos/o/r/pulls?q=is%3apr%20label%3abug", "200 bug"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(body_of(backend, c.target), c.reply);
    }
}

TEST(FakeBackendRoutes, APausedBackendAnswersARequestSentBeforeItsRoutesOnlyOnceStarted) {
    FakeBackend backend(0, FakeBackend::Paused{});
    // The port is already known while paused, so a client can be aimed at it before start().
    ASSERT_GT(backend.port(), 0);
    std::string reply;
    // However far the request gets before start(), it is answered with the routes in place.
    std::thread client([&] { reply = body_of(backend, "/users/me"); });
    backend.on("GET", "/users/me", {200, "ready"});
    backend.start();
    // The thread writes to reply by reference, so it must be joined before reply is read.
    client.join();
    EXPECT_EQ(reply, "200 ready");
    EXPECT_EQ(backend.request_count(), 1u);
}

TEST(FakeBackendRoutes, FixtureFilesMayNameQueryKeysAndLaterLinesWin) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("nubex-fake-routes-" + std::to_string(::testing::UnitTest::GetInstance()
                                                                ->random_seed()));
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before load_fixtures reads them.
    std::ofstream(dir / "a.json") << "[1]";
    std::ofstream(dir / "b.json") << "[2]";
    std::ofstream(dir / "c.json") << "[3]";
    std::ofstream(dir / "routes.txt") << "# pages\n"
                                         "GET /github/issues?page=2 200 b.json\n"
                                         "GET /github/issues 200 a.json\n"
                                         "GET /github/issues?page=3 200 c.json\n";
    FakeBackend backend;
    EXPECT_EQ(backend.load_fixtures(dir.string()), "");
    // Fits both the unqualified line and the page=3 line; the latter comes last in the file and
    // wins.
    EXPECT_EQ(body_of(backend, "/github/issues?page=3"), "200 [3]");
    // The unqualified line comes later than page 2's and matches it too.
    EXPECT_EQ(body_of(backend, "/github/issues?page=2"), "200 [1]");
    EXPECT_EQ(body_of(backend, "/github/issues"), "200 [1]");
    // Reached even after a failed check above, because EXPECT macros do not leave the test.
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nubex::test
