#pragma once

// The home page's tests run against the fake backend with the fixtures of a signed-in user,
// in a throw-away configuration folder, with the manual executor (nothing runs until the test
// drains it) and the error-report client capturing breadcrumbs and events.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "../config_test_support.h"
#include "../failure_text_print.h"
#include "api/client.h"
#include "common/github_fixture.h"
#include "crash/dsn.h"
#include "crash/sentry.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "support/fake_backend.h"
#include "workspace/github_page/github_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/root/workspace_view.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::github_page::testing {

// Breadcrumbs and events the page reported, in order.
struct Reports {
    std::mutex mutex;
    std::vector<crash::Breadcrumb> breadcrumbs;
    std::vector<crash::Event> events;

    std::vector<crash::Breadcrumb> in(std::string_view category) {
        std::lock_guard lock(mutex);
        std::vector<crash::Breadcrumb> out;
        for (const auto& b : breadcrumbs)
            if (b.category == category) out.push_back(b);
        return out;
    }
    std::vector<std::string> messages(std::string_view category) {
        std::vector<std::string> out;
        for (const auto& b : in(category)) out.push_back(b.message);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex);
        breadcrumbs.clear();
        events.clear();
    }
};

inline std::shared_ptr<Reports> capture_reports(crash::sentry::ClientGuard& guard) {
    auto reports = std::make_shared<Reports>();
    crash::sentry::ClientOptions options;
    // A client reports only with a DSN; nothing is sent (the hook below drops every event).
    options.dsn = crash::parse_dsn("http://key@127.0.0.1:9/1").value();
    options.shutdown_timeout = std::chrono::milliseconds(0);
    options.before_breadcrumb = [reports](crash::Breadcrumb b) -> std::optional<crash::Breadcrumb> {
        std::lock_guard lock(reports->mutex);
        reports->breadcrumbs.push_back(b);
        return b;
    };
    options.before_send = [reports](crash::Event e) -> std::optional<crash::Event> {
        std::lock_guard lock(reports->mutex);
        reports->events.push_back(std::move(e));
        return std::nullopt;
    };
    guard = crash::sentry::init(std::move(options));
    return reports;
}

inline api::User fixture_user() {
    api::User user;
    user.id = "usr_ada";
    user.name = "Ada Lovelace";
    user.email = "ada@example.test";
    user.github_login = "ada";
    return user;
}

// A configuration folder, the fake backend with the fixtures, the stores a page needs and the
// manual executor.
class HomeFixture : public test::GithubBackendFixture<config::testing::ConfigFolder> {
  protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        const std::string error = backend_.load_fixtures(NUBEX_GITHUB_HOME_FIXTURES);
        ASSERT_EQ(error, "");
        set_up_stores("fixture-session-token");
        stores_.set(NotificationCountStore{});
        reports_ = capture_reports(report_guard_);
    }
    void TearDown() override {
        report_guard_ = {};
        ConfigFolder::TearDown();
    }

    void sign_in() { auth_state::set_auth_state(stores_, auth_state::Authenticated{fixture_user()}); }
    void sign_out() { auth_state::set_auth_state(stores_, auth_state::Unauthenticated{}); }

    crash::sentry::ClientGuard report_guard_;
    std::shared_ptr<Reports> reports_;
};

} // namespace nubex::workspace::github_page::testing
