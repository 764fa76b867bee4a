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
#include "common/github_fixture.h"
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

class RepoPageFixture : public test::GithubBackendFixture<> {
  protected:
    void SetUp() override {
        ASSERT_EQ(backend_.load_fixtures(NUBEX_GITHUB_REPO_FIXTURES), "");
        set_up_stores("fixture-session-token");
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

    // Points the page at octo/hello on `tab` and lets every reply arrive.
    void open_hello(RepoPageTab tab = RepoPageTab::Overview) {
        page_->set_repository("octo", "hello", {});
        settle();
        page_->select_tab(tab);
        settle();
        backend_.clear_requests();
    }

    // The issue and pull-request lists load beside the rest; their requests are left to the
    // lists' own tests.
    bool listed(const test::RecordedRequest& r) const override {
        return !(r.path.ends_with("/pr") || r.path.ends_with("/issues") ||
                 r.path == "/github/pr/filter-options");
    }

    std::string editor_text() const { return page_->code_editor().text().to_string(); }

    std::unique_ptr<GithubRepoPage> page_;
};

} // namespace nubex::workspace::github_repo_page::testing
