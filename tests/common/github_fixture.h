#pragma once

// What the GitHub pages' tests share: the fake backend, the workspace's client signed in to it,
// the stores a page reads, the manual executor (nothing runs until the test settles), and a
// shown window for a page's view.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

#include "api/client.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "support/fake_backend.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"

namespace nubex::test {

// `Base` is the test's own base (a configuration folder, say); the backend and the executor
// live as long as the test.
template <typename Base = ::testing::Test> class GithubBackendFixture : public Base {
  protected:
    // A client of the backend carrying `token`.
    api::ApiClient client(const std::string& token = "token") const {
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        api::ApiClient c(options);
        c.set_token(token);
        return c;
    }

    // The stores a page reads: the workspace's client, the sign-in state (nobody yet), the
    // navigation history, and the router on the Git page.
    void set_up_stores(const std::string& token = "token") {
        stores_.set(workspace::WorkspaceApi{client(token)});
        stores_.set(workspace::auth_state::AuthStateStore{});
        stores_.set(workspace::navigation::NavigationHistory{});
        workspace::navigation::set_router_location(stores_, "/git");
    }

    // Runs queued work, blocking requests included, and Qt's events, until nothing is left.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            executor_.run_until_idle();
            QCoreApplication::processEvents();
        }
        executor_.run_until_idle();
    }

    // An outage: from now on every request is answered with `status`, whatever its route.
    void fail_every_route(int status = 500) {
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            std::string pattern;
            for (int depth = 1; depth <= 10; ++depth) {
                pattern += "/{s" + std::to_string(depth) + "}";
                backend_.on(method, pattern, FakeReply(status, "{}"));
            }
        }
    }

    // Whether `requests` lists `r`: a page's tests may leave some to other tests.
    virtual bool listed(const RecordedRequest&) const { return true; }

    // The requests that reached the backend, as "METHOD path" or, with `query`, "METHOD
    // path?query".
    std::vector<std::string> requests(bool query = false) const {
        std::vector<std::string> out;
        for (const auto& r : backend_.requests()) {
            if (!listed(r)) continue;
            out.push_back(r.method + " " + r.path +
                          (query && !r.query.empty() ? "?" + r.query : ""));
        }
        return out;
    }
    // How many of `requests` are "METHOD path".
    std::size_t count_requests(std::string_view method_path) const {
        std::size_t n = 0;
        for (const auto& r : requests())
            n += r == method_path;
        return n;
    }
    // The body of the last request of `method` to `path`.
    std::string last_body(std::string_view method, std::string_view path) const {
        std::string body;
        for (const auto& r : backend_.requests())
            if (r.method == method && r.path == path) body = r.body;
        return body;
    }

    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    FakeBackend backend_;
    fw::GlobalStores stores_;
    fw::FakePlatformServices platform_;
};

// Shows `view` (none: an empty window) as the view of a new root window of `size`, active and on
// screen.
inline std::unique_ptr<kit::Root> show_in_root(QWidget* view, QSize size = {1200, 800}) {
    auto root = std::make_unique<kit::Root>();
    root->resize(size);
    root->set_view(view);
    root->show();
    QApplication::setActiveWindow(root.get());
    (void)QTest::qWaitForWindowExposed(root.get());
    return root;
}

} // namespace nubex::test
