#pragma once

// The repository page's tests run against the fake backend serving one repository, octo/hello
// (fixtures/routes.txt), with the manual executor: nothing runs until the test drains it, so a
// test can queue several operations before any reply arrives.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "api/client.h"
#include "editor/editor.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "support/fake_backend.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_repo_page::testing {

class RepoPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        api::ApiClient client(options);
        client.set_token("fixture-session-token");
        stores_.set(WorkspaceApi{client});
        stores_.set(auth_state::AuthStateStore{});
        stores_.set(navigation::NavigationHistory{});
        navigation::set_router_location(stores_, "/git");
        sign_in();
        page_ = std::make_unique<GithubRepoPage>(stores_, &platform_);
    }

    void sign_in() {
        api::User user;
        user.id = "usr_ada";
        user.name = "Ada";
        user.github_login = "ada";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
    }
    void sign_out() { auth_state::set_auth_state(stores_, auth_state::Unauthenticated{}); }

    // Runs queued work, blocking requests included, until nothing is left.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            executor_.run_until_idle();
            QCoreApplication::processEvents();
        }
        executor_.run_until_idle();
    }

    // Points the page at octo/hello on `tab` and lets every reply arrive.
    void open_hello(RepoPageTab tab = RepoPageTab::Overview) {
        page_->set_repository("octo", "hello", {});
        settle();
        page_->select_tab(tab);
        settle();
        backend_.clear_requests();
    }

    // The requests that reached the backend, as "METHOD path" or, with `query`, "METHOD
    // path?query". The issue and pull-request lists load beside the rest; their requests are
    // left to the lists' own tests.
    std::vector<std::string> requests(bool query = false) const {
        std::vector<std::string> out;
        for (const auto& r : backend_.requests()) {
            if (r.path.ends_with("/pr") || r.path.ends_with("/issues") || r.path == "/github/pr/filter-options")
                continue;
            out.push_back(r.method + " " + r.path + (query && !r.query.empty() ? "?" + r.query : ""));
        }
        return out;
    }
    std::size_t count_requests(std::string_view method_path) const {
        std::size_t n = 0;
        for (const auto& r : requests()) n += r == method_path ? 1 : 0;
        return n;
    }

    std::string editor_text() const { return page_->code_editor().text().to_string(); }

    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    test::FakeBackend backend_;
    fw::GlobalStores stores_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<GithubRepoPage> page_;
};

} // namespace nubex::workspace::github_repo_page::testing
