#pragma once

// What the pull-request page's benchmarks share: the page and its widget in a 1200 x 800
// window, signed in as "ada" against a fake backend through the real client, and the process's
// resident memory.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "api/client.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "support/fake_backend.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"

namespace nubex::bench {

// Kilobytes of the "VmRSS:" line of /proc/self/status.
inline long resident_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The page shown in its window. The backend's replies are set up by the caller before the
// first request; the executor is whichever is installed when the page works.
class PrPageWindow {
public:
    explicit PrPageWindow(test::FakeBackend& backend) : PrPageWindow(backend.base_url()) {}
    // Against the backend at `base_url` (one served by another process).
    explicit PrPageWindow(const std::string& base_url) {
        using namespace workspace;
        api::ApiClientOptions client_options;
        client_options.base_url = base_url;
        api::ApiClient client(client_options);
        client.set_token("bench-token");
        stores_.set(WorkspaceApi{client});
        stores_.set(navigation::NavigationHistory{});
        navigation::set_router_location(stores_, "/github");
        api::User user;
        user.github_login = "ada";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        page_ = std::make_unique<workspace::github_pr_page::GithubPrDetailsPage>(stores_, platform_);
        root_ = std::make_unique<kit::Root>();
        root_->resize(1200, 800);
        widget_ = new workspace::github_pr_page::GithubPrDetailsPageWidget(*page_);
        root_->set_view(widget_);
        root_->show();
    }

    workspace::github_pr_page::GithubPrDetailsPage& page() { return *page_; }
    workspace::github_pr_page::GithubPrDetailsPageWidget& widget() { return *widget_; }

private:
    fw::GlobalStores stores_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<workspace::github_pr_page::GithubPrDetailsPage> page_;
    std::unique_ptr<kit::Root> root_;
    workspace::github_pr_page::GithubPrDetailsPageWidget* widget_ = nullptr;
};

} // namespace nubex::bench
