// The Git page's entries for the sign-in and for the pull-request page.

#include "workspace/git_page/git_page.h"

#include "api/client.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "workspace/workspace/workspace_view.h"

namespace nubex::workspace::git_page {

void GitPage::start_sign_in() {
    Q_EMIT sign_in_started();
    const auto api = stores_.get<WorkspaceApi>();
    if (!api) return;
    auto task = fw::spawn_blocking([client = api->client] { return client.desktop_sign_in_url(); })
                    .then(this, [this](std::string url) { (void)platform_.open_url(url); });
    sign_in_slot_.replace(std::move(task));
}

void GitPage::exchange_auth_code(const std::string& code) {
    Q_EMIT auth_code_received(code);
}

void GitPage::sign_out() {
    Q_EMIT sign_out_requested();
}

void GitPage::switch_to_pull_request_branch(const std::string& repo_path, const std::string& branch) {
    select_repository(repo_path);
    switch_branch(git::BranchInfo{branch, false});
}

} // namespace nubex::workspace::git_page
