// The sign-in and session of the Git page against the fake backend.

#include "backend_page_test_support.h"
#include "core/base64.h"
#include "git_http_server.h"
#include "workspace/services/notices.h"
#include "workspace/services/own_state.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// Signs a page in and out against the fake backend and follows the session token through the
// client, the stored credentials and the requests sent. A code goes in through exchange_auth_code,
// and the outcome is read after settle has run the executor until idle. The tests also refuse the
// code, make the credential store fail, and overlap a sign-out with a new sign-in. The last one
// runs real git against an HTTP server to keep the session token and the git password apart.
class SessionTest : public BackendPageTest {
protected:
    std::size_t requests_to(const std::string& path) const {
        std::size_t n = 0;
        // Each comparison adds 0 or 1, so this counts exact path matches whatever the request's
        // method.
        for (const auto& r : backend_.requests()) n += r.path == path;
        return n;
    }
};

TEST_F(SessionTest, ACallbackCodeSignsInAndSignOutEndsTheSessionEverywhere) {
    GitPage& page = make_page();
    EXPECT_TRUE(signed_out()); // nothing stored

    int started = 0;
    QObject::connect(&page, &GitPage::sign_in_started, &page, [&] { ++started; });
    page.start_sign_in();
    settle();
    EXPECT_EQ(started, 1);
    ASSERT_EQ(platform_.opened_urls().size(), 1u);
    // Starting a sign-in only opens the browser's address; the page is signed in later, when the
    // code is handed to exchange_auth_code.
    EXPECT_EQ(platform_.opened_urls()[0], backend_.base_url() + "/auth/desktop/start");

    page.exchange_auth_code("the-code");
    settle();
    EXPECT_TRUE(signed_in());
    EXPECT_TRUE(client_->has_token());
    ASSERT_TRUE(platform_.credentials().contains("nubex_auth"));
    EXPECT_EQ(platform_.credentials().at("nubex_auth").username, "bearer");
    EXPECT_EQ(requests_to("/github/notifications"), 1u);

    page.sign_out();
    // Checked before settle on purpose: the client has to drop the token at once, without waiting
    // for the backend's reply.
    EXPECT_FALSE(client_->has_token());
    settle();
    EXPECT_TRUE(signed_out());
    EXPECT_FALSE(platform_.credentials().contains("nubex_auth"));
    EXPECT_EQ(requests_to("/api/auth/sign-out"), 1u);
}

TEST_F(SessionTest, ALateSignOutNeverClearsTheTokenOfANewerSession) {
    GitPage& page = make_page();
    page.exchange_auth_code("first");
    settle();
    page.sign_out();
    // No settle stands between the two calls, so the sign-out is still unfinished when the second
    // code goes in. If its completion cleared whatever session it found, the checks below would
    // see no token and no stored credentials.
    page.exchange_auth_code("second"); // signs in again before the sign-out's reply
    settle();
    EXPECT_TRUE(client_->has_token());
    EXPECT_TRUE(signed_in());
    EXPECT_TRUE(platform_.credentials().contains("nubex_auth"));
}

TEST_F(SessionTest, ASessionTheKeyringRefusesIsSaidAndStaysInUseForTheRun) {
    NoticeBoard board;
    std::vector<std::string> said;
    QObject::connect(&board, &NoticeBoard::posted, &board, [&](const workspace::Notice& n) {
        said.push_back((n.title + " / " + n.message).toStdString());
    });
    OwnStateStore::of(stores_)->set_board(&board);
    GitPage& page = make_page();
    // Set after make_page has settled, so the page starts with a working store and the failures
    // fall on the later write and removal.
    platform_.fail_credentials("no keyring is running");

    page.exchange_auth_code("the-code");
    settle();
    EXPECT_TRUE(signed_in());
    EXPECT_TRUE(client_->has_token());
    page.sign_out();
    settle();
    EXPECT_TRUE(signed_out());
    // The whole list is compared, so a missing, repeated or extra notice fails as well as a wrong
    // text. The failure's own words appear in the middle of each message.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Sign-in not saved / Couldn't save your sign-in in the system keyring: no "
                        "keyring is running. You stay signed in until you quit.",
                        "Sign-in not removed / Couldn't remove your sign-in from the system "
                        "keyring: no keyring is running. The next start may sign you in again."}));
}

TEST_F(SessionTest, AStoredSessionIsRestoredAtStart) {
    // Stored and settled before the page is made, because the page looks for a session as it
    // starts.
    auto written = platform_.write_credentials("nubex_auth", {"bearer", "stored-token"});
    settle();
    make_page();
    EXPECT_TRUE(signed_in());
    ASSERT_FALSE(backend_.requests().empty());
}

TEST_F(SessionTest, ARejectedCodeLeavesTheUserSignedOut) {
    backend_.on("POST", "/auth/exchange", test::FakeReply(400, "{\"error\":\"bad code\"}"));
    GitPage& page = make_page();
    page.exchange_auth_code("bad");
    settle();
    EXPECT_TRUE(signed_out());
    EXPECT_FALSE(platform_.credentials().contains("nubex_auth"));
}

TEST_F(SessionTest, TheSessionTokenNeverReachesAGitRemoteAndGitCredentialsNeverShow) {
    git::testing::TempDir root;
    git::testing::TempDir creds;
    git::testing::GitHttpServer server(root.str(), "alice", "git-password");
    ASSERT_TRUE(git::run_git(root.str(), {"init", "-q", "--bare", "-b", "main", "repo.git"}));
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"remote", "add", "origin", server.url("repo.git")});
    // The credential store lies in a folder of its own, outside the work tree, so it does not
    // appear among the repository's changes.
    git::testing::store_credentials(repo.root(), (creds.path() / "store").string(),
                                    "http://alice:git-password@" + server.host());

    GitPage& page = make_page(repo.root());
    page.exchange_auth_code("the-code");
    settle();
    ASSERT_TRUE(signed_in());
    const std::string token = platform_.credentials().at("nubex_auth").secret;
    // An empty token would be found at position 0 of every text, so the searches below would fail
    // without showing the real cause.
    ASSERT_FALSE(token.empty());

    page.push(); // publishes main
    settle();
    page.fetch();
    settle();
    EXPECT_FALSE(page.remote_operation_running());
    EXPECT_FALSE(page.fetch_running());
    EXPECT_TRUE(shown_.empty()) << shown_.front().message.toStdString();
    // The remote-tracking branch matching the local head shows that the push really went through.
    EXPECT_EQ(repo.git({"rev-parse", "origin/main"}), repo.head());
    for (const auto& header : server.authorizations()) {
        EXPECT_EQ(header.find(token), std::string::npos);
        // Git may ask first without credentials and send them once the server demands them, so an
        // empty header is accepted beside a Basic one. The six characters cut are "Basic " itself,
        // and a header that does not decode becomes empty and fails the comparison.
        if (header.starts_with("Basic ")) {
            EXPECT_EQ(decode_base64_strict(header.substr(6)).value_or(""), "alice:git-password");
        } else {
            EXPECT_EQ(header, "");
        }
    }

    // A refused password fails the push without the password or the helper's answer in any text.
    git::testing::store_credentials(repo.root(), (creds.path() / "wrong").string(),
                                    "http://alice:wrong-password@" + server.host());
    // The new commit gives the second push something to send.
    repo.write("f.txt", "local\n");
    repo.commit_all("local");
    page.reload_status();
    settle();
    page.push();
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    // One text collects the notification, the breadcrumbs and the unexpected errors with their
    // data, from the page's start onwards, so a single search covers them all.
    std::string everything = shown_[0].message.toStdString();
    for (const auto& [message, data] : recorded_.breadcrumbs) everything += message + crash::to_json(crash::JsonValue(data));
    for (const auto& [op, text, data] : recorded_.unexpected) everything += text + crash::to_json(crash::JsonValue(data));
    // Finding the failure's text first shows that the searches for secrets run over a real report
    // and not over an empty one.
    EXPECT_NE(everything.find("Authentication failed"), std::string::npos) << everything;
    for (const char* secret : {"wrong-password", "git-password"}) EXPECT_EQ(everything.find(secret), std::string::npos);
    EXPECT_EQ(everything.find(token), std::string::npos);
}

} // namespace
} // namespace nubex::workspace::git_page
