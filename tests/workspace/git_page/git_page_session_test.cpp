// The sign-in and session of the Git page against the fake backend.

#include "api/client.h"
#include "git_page_test_support.h"
#include "support/fake_backend.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/workspace/stores.h"
#include "workspace/workspace/workspace_view.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class SessionTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        client_.emplace(options);
        stores_.set(WorkspaceApi{*client_});
    }
    bool signed_in() const { return auth_state::is_signed_in(stores_); }
    bool signed_out() const {
        return std::holds_alternative<auth_state::Unauthenticated>(
            auth_state::current_auth_state(stores_));
    }
    std::size_t requests_to(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : backend_.requests()) n += r.path == path;
        return n;
    }

    test::FakeBackend backend_;
    std::optional<api::ApiClient> client_;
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
    EXPECT_EQ(platform_.opened_urls()[0], backend_.base_url() + "/auth/desktop/start");

    page.exchange_auth_code("the-code");
    settle();
    EXPECT_TRUE(signed_in());
    EXPECT_TRUE(client_->has_token());
    ASSERT_TRUE(platform_.credentials().contains("nubex_auth"));
    EXPECT_EQ(platform_.credentials().at("nubex_auth").username, "bearer");
    EXPECT_EQ(requests_to("/github/notifications"), 1u);

    page.sign_out();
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
    page.exchange_auth_code("second"); // signs in again before the sign-out's reply
    settle();
    EXPECT_TRUE(client_->has_token());
    EXPECT_TRUE(signed_in());
    EXPECT_TRUE(platform_.credentials().contains("nubex_auth"));
}

TEST_F(SessionTest, AStoredSessionIsRestoredAtStart) {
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

} // namespace
} // namespace nubex::workspace::git_page
