/*
 * Lets the rest of the workspace act on the pull-request page through a handle kept in the global
 * stores. Opening re-points the live page if there is one; otherwise the request is left in the
 * stores and navigation goes to the pull request's route. Refreshing and asking about loading
 * concern the live page alone: without one, the first does nothing and the second answers false.
 */
#include "framework/stores.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/services/page.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace {

namespace {

// Null when no handle is stored, when its page is null, or when the page is of another type, for
// which qobject_cast yields null. Callers must check.
github_pr_page::GithubPrDetailsPage* live_page(const fw::GlobalStores& stores) {
    const auto handle = stores.get<GithubPrDetailsPageHandle>();
    if (!handle || !handle->page) return nullptr;
    return qobject_cast<github_pr_page::GithubPrDetailsPage*>(handle->page.data());
}

} // namespace

void GithubPrDetailsPageHandle::open_pull_request(fw::GlobalStores& stores,
                                                  const ui::GithubPrTarget& target,
                                                  std::optional<std::pair<std::string, std::string>> origin,
                                                  const api::GithubPullRequest* summary) {
    github_pr_page::PrOpenTarget open;
    open.open_files = target.open_files;
    open.review_comment_id = target.review_comment_id;
    // Copied, so the caller's pointer has to stay valid only during this call; null means that no
    // summary is known.
    if (summary) open.summary = *summary;
    std::optional<github_pr_page::GithubPrRef> origin_ref;
    if (origin)
        origin_ref = github_pr_page::GithubPrRef::from_parts(std::move(origin->first),
                                                             std::move(origin->second));
    auto* page = live_page(stores);
    if (!page) {
        const github_pr_page::PrRef ref{target.owner, target.repo, target.number};
        // Stored before navigating, so the request is already in place if the navigation builds
        // the page at once.
        stores.set(github_pr_page::PendingPrOpen{ref, open, std::move(origin_ref)});
        navigation::navigate(stores, github_pr_page::pull_request_route(ref, open.tab()));
        return;
    }
    page->open_pull_request(target.owner, target.repo, target.number, std::move(origin_ref), open);
}

void GithubPrDetailsPageHandle::refresh_current(fw::GlobalStores& stores) {
    if (auto* page = live_page(stores)) page->refresh();
}

bool GithubPrDetailsPageHandle::current_is_loading(const fw::GlobalStores& stores) {
    const auto* page = live_page(stores);
    return page && page->is_loading();
}

} // namespace nubex::workspace
