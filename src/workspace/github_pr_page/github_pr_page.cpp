/*
 * Points the page at a pull request, asked for directly or through the route, and keeps tab, route
 * and crash context in step. `open_pull_request` and `follow_route` both deal first with the pull
 * request already on show, then ask `may_open`, and only then replace the origin and load. Opening
 * also changes the route, which brings control back to `follow_route`; finding the same pull
 * request and tab there ends the round trip. Breadcrumbs and error reports add the page's context
 * to what their caller passes.
 */
#include "workspace/github_pr_page/github_pr_page.h"

#include <variant>

#include "api/github_shared.h"
#include "core/utf8.h"
#include "crash/sentry_context.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_pr_page {

// Without a `WorkspaceApi` in the stores the page gets a default-made client. `changes_` receives
// the page while it is still being built: the members declared after it are not initialised yet,
// so its constructor must not read them.
GithubPrDetailsPage::GithubPrDetailsPage(fw::GlobalStores& stores, fw::PlatformServices& platform,
                                         QObject* parent)
    : Page("github-pr", parent), stores_(stores), platform_(platform),
      api_(stores.get<WorkspaceApi>() ? stores.get<WorkspaceApi>()->client : api::ApiClient()),
      changes_(new GithubPrChanges(*this)) {
    const auto settings = stores_.get_or_default<config::AppSettings>();
    hide_whitespace_ = settings.hide_whitespace;
    split_diff_view_ = settings.split_diff_view;
    // A route to a pull request that the page does not show (the back history, a typed
    // route) loads it; opening through the handle sets the page first, so nothing repeats.
    stores_.observe<navigation::RouterLocation>(this, [this] { follow_route(); });
    // Comes before the `follow_route` below, which can open a pull request at once and needs the
    // Overview's state for that.
    init_overview_state();
    // An open asked for before this page existed set only the route: it is taken up now.
    if (stores_.has<PendingPrOpen>()) follow_route();
    // `changed` comes after each turn's updates, when a load that ended has left its slot.
    connect(this, &fw::Model::changed, this, &GithubPrDetailsPage::give_back_memory_once_loaded);
}

// Defined here because deleting the `unique_ptr` needs the complete `PrOverview`, which the header
// only declares.
GithubPrDetailsPage::~GithubPrDetailsPage() = default;

bool GithubPrDetailsPage::is_loading() const {
    if (merge_readiness_loading_) return true;
    if (commits_loading_ || checks_loading_) return true;
    // Loads of the hidden tab do not count: with only `files_loading_` set, the answer is true on
    // Changes and false on Overview.
    switch (active_tab_) {
    case GithubPrTab::Changes:
        return review_comments_loading_ || files_loading_ || file_loading_;
    case GithubPrTab::Overview:
        return review_comments_loading_ || conversation_loading_ || timeline_loading_;
    }
    return false;
}

void GithubPrDetailsPage::open_pull_request(std::string owner, std::string repo,
                                            std::uint64_t number,
                                            std::optional<GithubPrRef> origin_ref,
                                            PrOpenTarget target) {
    // Copies both names, since `owner` and `repo` are moved away when the load starts and the
    // route still needs them.
    const PrRef ref{owner, repo, number};
    if (pr_ref_ && *pr_ref_ == ref && (has_unsent_text() || overview_->has_writes_in_flight())) {
        // Loading it again would drop what was typed: the page stays as the user left it. A
        // question about leaving it for another one is answered by this ask.
        drop_leave_question();
        // An ask without an origin keeps the earlier one here, whereas a real load below replaces
        // it even with none.
        if (origin_ref) origin_ref_ = std::move(origin_ref);
        const bool asks_for_a_tab = target.open_files || target.review_comment_id;
        const GithubPrTab tab = asks_for_a_tab ? target.tab() : active_tab_;
        Q_EMIT pull_request_opened();
        navigation::navigate(stores_, pull_request_route(ref, tab));
        // The tab is compared first, as in `follow_route`, so whichever of the two runs second has
        // nothing left to switch.
        if (active_tab_ != tab) set_active_tab(tab);
        if (target.review_comment_id)
            focus_pending_review_comment(number, *target.review_comment_id);
        return;
    }
    // On false the page is left untouched and the open waits for the user's answer. The origin is
    // passed as a copy because it is still moved from below.
    if (!may_open(ref, target, origin_ref, false)) return;
    origin_ref_ = std::move(origin_ref);
    // The load comes before the navigation, so that the route observer finds this pull request
    // already on show and does not load it again.
    load_pull_request(std::move(owner), std::move(repo), number, target);
    Q_EMIT pull_request_opened();
    // The route names the tab the page opened on, so following the route changes nothing.
    navigation::navigate(stores_, pull_request_route(ref, target.tab()));
}

void GithubPrDetailsPage::follow_route() {
    const auto routed = pull_request_from_route(navigation::current_location(stores_));
    // A route to something else leaves the page, and any pending open, as they are.
    if (!routed) return;
    // The route an open set while no page existed: its record and origin come with it.
    std::optional<PendingPrOpen> pending = stores_.get<PendingPrOpen>();
    // Taken out of the store before it is looked at, so it is used once at most; one meant for
    // another pull request is discarded.
    if (pending) stores_.remove<PendingPrOpen>();
    if (pending && pending->ref != routed->ref) pending.reset();
    // A pending open skips this shortcut even for the same pull request, because its target and
    // origin still have to be applied.
    if (pr_ref_ && *pr_ref_ == routed->ref && !pending) {
        drop_leave_question();
        if (active_tab_ != routed->tab) set_active_tab(routed->tab);
        return;
    }
    PrOpenTarget target;
    // A bare route tells only the tab; a review comment to focus can come only from a pending
    // open.
    target.open_files = routed->tab == GithubPrTab::Changes;
    std::optional<GithubPrRef> origin;
    if (pending) {
        target = std::move(pending->target);
        origin = std::move(pending->origin);
    }
    if (!may_open(routed->ref, target, origin, true)) return;
    origin_ref_ = std::move(origin);
    load_pull_request(routed->ref.owner, routed->ref.repo, routed->ref.number, target);
}

crash::JsonMap GithubPrDetailsPage::breadcrumb_data() const {
    crash::JsonMap data;
    if (pr_ref_) {
        data["owner"] = pr_ref_->owner;
        data["repo"] = pr_ref_->repo;
        data["number"] = pr_ref_->number;
    }
    if (selected_file_key_) data["selected_file"] = *selected_file_key_;
    if (selected_commit_sha_) data["selected_commit_sha"] = *selected_commit_sha_;
    data["active_tab"] = static_cast<std::uint64_t>(active_tab_);
    return data;
}

void GithubPrDetailsPage::add_breadcrumb(const std::string& message, crash::JsonMap data) {
    // `try_emplace` leaves keys the caller already set, so the page's context only fills the gaps.
    for (auto& [key, value] : breadcrumb_data())
        data.try_emplace(key, std::move(value));
    crash::crash_context::add_breadcrumb("github.pr", message, std::move(data));
}

void GithubPrDetailsPage::report_operation_error(std::string_view operation, const Error& error,
                                                 crash::JsonMap data) {
    // A caller's own "error" entry wins over the message as well.
    data.try_emplace("error", error.message());
    for (auto& [key, value] : breadcrumb_data())
        data.try_emplace(key, std::move(value));
    if (api::github_shared::is_unauthorized_error(error)) {
        crash::crash_context::report_expected_error(operation, "unauthorized", std::move(data));
    } else {
        crash::crash_context::report_unexpected_error(operation, Error(error.message()),
                                                      std::move(data));
    }
}

void GithubPrDetailsPage::update_crash_context() {
    // With no pull request the context set earlier stays; it is not cleared.
    if (!pr_ref_) return;
    crash::crash_context::set_pr_context(
        pr_ref_->owner, pr_ref_->repo, pr_ref_->number, selected_file_key_,
        static_cast<std::uint64_t>(active_tab_), selected_commit_sha_);
}

void GithubPrDetailsPage::set_active_tab(GithubPrTab tab) {
    // Set before everything else: the crash context and the breadcrumb read it, and `follow_route`
    // compares it with the route set below.
    active_tab_ = tab;
    update_crash_context();
    add_breadcrumb("Changed PR tab", {{"active_tab", static_cast<std::uint64_t>(tab)}});
    notify();
    if (pr_ref_) navigation::set_router_location(stores_, pull_request_route(*pr_ref_, tab));
    if (tab != GithubPrTab::Changes) return;
    const auto settings = stores_.get_or_default<config::AppSettings>();
    // Compared before the field is overwritten. If the page holds false and the setting is now
    // true, the tab hook is told that the layout changed.
    const bool layout_changed = settings.split_diff_view != split_diff_view_;
    split_diff_view_ = settings.split_diff_view;
    hide_whitespace_ = settings.hide_whitespace;
    // The hook runs before the signal, so the tab's state is updated by the time the view moves
    // the focus.
    on_changes_tab_shown(layout_changed);
    Q_EMIT changes_tab_shown();
}

std::optional<std::string> GithubPrDetailsPage::viewer_login() const {
    const auto state = auth_state::current_auth_state(stores_);
    const auto* signed_in = std::get_if<auth_state::Authenticated>(&state);
    if (!signed_in) return std::nullopt;
    if (signed_in->user.github_login) return signed_in->user.github_login;
    // The name is a view into the local `state`, hence the copy on return. A name of blanks alone
    // counts as none.
    const std::string_view name = utf8::trim_whitespace(signed_in->user.name);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

} // namespace nubex::workspace::github_pr_page
