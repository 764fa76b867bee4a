// The saved pull-request tabs: select, save, delete and move. The page's list changes first;
// the table is written afterwards, off the UI thread.

#include "workspace/github_page/github_page.h"

#include "workspace/config/config.h"
#include "workspace/config/pull_request_tabs.h"
#include "workspace/services/own_state.h"

namespace nubex::workspace::github_page {

void GithubPage::select_pull_request_tab(std::size_t index) {
    const std::size_t n = tabs_.size();
    if (index > n) return;
    if (index == n) {
        if (active_tab_id_ == MANAGE_TABS_ID) return;
        active_tab_id_ = std::string(MANAGE_TABS_ID);
        show_active_tab_rows();
        notify();
        return;
    }
    const PullRequestTabState& entry = tabs_[index];
    if (active_tab_id_ == entry.tab.id) return;
    active_tab_id_ = entry.tab.id;
    show_active_tab_rows();
    // A tab never fetched, or whose fetch was dropped (a sign-out), is fetched now; a tab with
    // rows shows them at once.
    if (!entry.loaded && !entry.loading) refresh_pull_requests();
    notify();
}

std::string GithubPage::unique_tab_id(std::string id) const {
    const auto taken = [this](std::string_view candidate) {
        for (const auto& entry : tabs_)
            if (entry.tab.id == candidate) return true;
        return false;
    };
    if (!taken(id)) return id;
    // The id is the table's key: a second tab with the same id could never be stored.
    for (std::size_t suffix = 2;; ++suffix) {
        std::string candidate = id + "-" + std::to_string(suffix);
        if (!taken(candidate)) return candidate;
    }
}

void GithubPage::save_pull_request_tab(GithubHomePullRequestTab tab,
                                       std::optional<std::string> edited_id) {
    PullRequestTabState* edited = edited_id ? find_tab(*edited_id) : nullptr;
    if (edited) {
        // A fetch for the old filters must not land in the edited tab.
        pull_request_tasks_.erase(edited->tab.id);
        tab.id = edited->tab.id;
        *edited = PullRequestTabState(std::move(tab));
        // Edited from the manage view, the view stays, as after a delete; the list is fetched
        // when its tab is shown.
        if (active_tab_id_ != MANAGE_TABS_ID) active_tab_id_ = edited->tab.id;
    } else {
        tab.id = unique_tab_id(std::move(tab.id));
        active_tab_id_ = tab.id;
        tabs_.emplace_back(std::move(tab));
    }
    persist_tabs();
    show_active_tab_rows();
    refresh_pull_requests();
    notify();
}

void GithubPage::delete_pull_request_tab(const std::string& id) {
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].tab.id == id) {
            position = i;
            break;
        }
    }
    std::erase_if(tabs_, [&](const PullRequestTabState& entry) { return entry.tab.id == id; });
    pull_request_tasks_.erase(id);
    if (active_tab_id_ == id) {
        if (position && !tabs_.empty()) {
            active_tab_id_ = tabs_[std::min(*position, tabs_.size() - 1)].tab.id;
        } else {
            active_tab_id_.reset();
        }
    }
    ensure_active_pull_request_tab();
    persist_tabs();
    show_active_tab_rows();
    if (const PullRequestTabState* entry = active_tab(); entry && !entry->loaded)
        refresh_pull_requests();
    notify();
}

void GithubPage::move_pull_request_tab(std::size_t from, std::size_t to) {
    const std::size_t n = tabs_.size();
    if (from >= n || to > n || to == from || to == from + 1) return;
    PullRequestTabState moved = std::move(tabs_[from]);
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(from));
    if (from < to) --to;
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    ensure_active_pull_request_tab();
    persist_tabs();
    show_active_tab_rows();
    notify();
}

void GithubPage::ensure_active_pull_request_tab() {
    if (active_tab_id_ == MANAGE_TABS_ID || active_tab()) return;
    if (!tabs_.empty()) active_tab_id_ = tabs_.front().tab.id;
    else active_tab_id_ = std::string(MANAGE_TABS_ID);
}

void GithubPage::persist_tabs() {
    std::vector<GithubHomePullRequestTab> tabs;
    tabs.reserve(tabs_.size());
    for (const auto& entry : tabs_) tabs.push_back(entry.tab);
    writer_.enqueue_latest(std::make_shared<SerialWriter::Job>(
        [writes = OwnStateStore::of(stores_), tabs = std::move(tabs)] {
            // A failure keeps the old rows; the next write of anything saves these.
            (void)writes->save("tabs", [tabs] { return config::save_github_home_pr_tabs(tabs); });
        }));
}

} // namespace nubex::workspace::github_page
