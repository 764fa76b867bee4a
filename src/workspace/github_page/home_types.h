#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/repositories.h"
#include "workspace/config/pull_request_tabs.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_page {

// The id of the "Manage tabs" pseudo tab, which shows the manage view instead of a list.
inline constexpr std::string_view MANAGE_TABS_ID = "github-home-manage-tabs";

// Records are shared, never changed in place: a tab's cache and the lists hold the same ones.
using PullRequestRef = std::shared_ptr<const api::GithubPullRequest>;
using NotificationRef = std::shared_ptr<const api::GithubNotification>;
using RepositoryRef = std::shared_ptr<const api::GithubUserRepository>;

// One saved tab as the page holds it: the tab, its cached rows and the state of its fetch.
struct PullRequestTabState {
    explicit PullRequestTabState(GithubHomePullRequestTab saved) : tab(std::move(saved)) {}

    GithubHomePullRequestTab tab;
    std::optional<FailureText> error; // of the tab's last fetch; cleared when a fetch starts
    std::vector<PullRequestRef> rows;  // of the last successful fetch; a failure keeps them
    bool loading = false;             // a fetch of this tab is running
    bool loaded = false;              // a result (rows or error) was applied since it was made
    // `rows` came from a successful fetch of the tab as it is now, so their number is the
    // tab's count; until then the count is not known (never fetched, edited, signed out).
    bool counted = false;
};

} // namespace nubex::workspace::github_page
