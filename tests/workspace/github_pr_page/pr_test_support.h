#pragma once

// What the pull-request page's tests share: the fake backend, a client signed in to it, the
// manual executor, and the requests that reached the backend.

#include "api/client.h"
#include "framework/executor.h"
#include "support/fake_backend.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace nubex::test {

inline constexpr const char* PR_PATH = "/github/pr/5";
inline constexpr const char* ISSUE_COMMENTS_PATH = "/github/repos/octo/app/issues/5/comments";

class BackendTest : public ::testing::Test {
protected:
    api::ApiClient client() const {
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        api::ApiClient c(options);
        c.set_token("token");
        return c;
    }
    // Runs queued work, the blocking requests included, and Qt's events, until nothing is left.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            executor_.run_until_idle();
            QCoreApplication::processEvents();
        }
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : backend_.requests()) n += r.method == method && r.path == path;
        return n;
    }
    // The body of the last request of `method` to `path`.
    std::string last_body(const std::string& method, const std::string& path) const {
        std::string body;
        for (const auto& r : backend_.requests()) {
            if (r.method == method && r.path == path) body = r.body;
        }
        return body;
    }

    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    FakeBackend backend_;
};

} // namespace nubex::test
