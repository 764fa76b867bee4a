/*
 * Forwards calls from the rest of the app to the Git page found through the global stores; when no
 * page is found, the call does nothing or returns false.
 */
#include "workspace/git_page/git_page_handle.h"

#include "framework/stores.h"
#include "workspace/git_page/git_page.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page.h"

namespace nubex::workspace {

namespace {

git_page::GitPage* live_page(const fw::GlobalStores& stores) {
    const auto handle = stores.get<GitPageHandle>();
    if (!handle || !handle->page) return nullptr;
    // The cast gives null when the stored page is of another type, so callers need only one null
    // check.
    return qobject_cast<git_page::GitPage*>(handle->page.data());
}

git_page::GitPage* auth_target(const fw::GlobalStores& stores) {
    const auto target = stores.get<git_page::AuthCallbackTarget>();
    // The target holds a QPointer, which turns null once the page is destroyed, so a late callback
    // finds no page rather than a dangling one.
    return target ? target->page.data() : nullptr;
}

} // namespace

void GitPageHandle::refresh(fw::GlobalStores& stores) {
    if (auto* page = live_page(stores)) page->refresh();
}

bool GitPageHandle::is_refreshing(const fw::GlobalStores& stores) {
    const auto* page = live_page(stores);
    return page && page->is_refreshing();
}

void GitPageHandle::open_pull_request_branch(fw::GlobalStores& stores, const std::string& repo_path,
                                             const std::string& branch) {
    navigation::navigate(stores, "/git");
    // Looked up only after navigating, so the switch goes to the page registered by then; with
    // none, the request is dropped, not queued.
    if (auto* page = live_page(stores)) page->switch_to_pull_request_branch(repo_path, branch);
}

void GitPageHandle::start_sign_in(fw::GlobalStores& stores) {
    if (auto* page = auth_target(stores)) page->start_sign_in();
}

void GitPageHandle::handle_auth_callback(fw::GlobalStores& stores, const std::string& code) {
    if (auto* page = auth_target(stores)) page->exchange_auth_code(code);
}

void GitPageHandle::sign_out(fw::GlobalStores& stores, std::string reason) {
    if (auto* page = auth_target(stores)) page->sign_out(std::move(reason));
}

} // namespace nubex::workspace
