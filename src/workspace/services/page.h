#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QPointer>

#include "framework/model.h"
#include "ui/github_url.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::ui {
struct GithubRepoTarget;
}
namespace nubex::api {
struct GithubPullRequest;
}

namespace nubex::workspace {

// A page of the workspace as the root view sees it: it refreshes, may be loading, and names
// itself for element ids. Pages that are not built yet are plain instances of this class.
class Page : public fw::Model {
    Q_OBJECT
public:
    explicit Page(std::string id, QObject* parent = nullptr);

    // "git", "git-config", "github", "github-repo", "github-pr", "settings", "about".
    const std::string& id() const { return id_; }

    virtual void refresh() {}
    virtual bool is_refreshing() const { return false; }

    // Text typed in the page and not yet written: the program asks before quitting over it.
    virtual bool has_unsaved_edits() const { return false; }
    // Asks about the unsaved edits, saves or drops them as the user chooses, then runs
    // `proceed`; `stopped` runs instead on Cancel or when the save fails. Without unsaved edits
    // `proceed` runs at once.
    virtual void settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) {
        (void)stopped;
        proceed();
    }

private:
    std::string id_;
};

// App-global weak handles through which other parts reach the live pages.
struct GitPageHandle {
    QPointer<Page> page;

    // Entries of the Git page for the rest of the program; each does nothing without a page.
    // Defined with the Git page (workspace/git_page/git_page_handle.cpp).
    static void refresh(fw::GlobalStores& stores);
    static bool is_refreshing(const fw::GlobalStores& stores);
    // Navigates to "/git", then prepares the pull request's branch there.
    static void open_pull_request_branch(fw::GlobalStores& stores, const std::string& repo_path,
                                         const std::string& branch);
    // The sign-in entries go through `AuthCallbackTarget`.
    static void start_sign_in(fw::GlobalStores& stores);
    static void handle_auth_callback(fw::GlobalStores& stores, const std::string& code);
    // Deletes the stored credential, then signs out; a `reason` (a session the backend no
    // longer accepts) is kept with the signed-out state for the sign-in card to show.
    static void sign_out(fw::GlobalStores& stores, std::string reason = {});
};
struct GithubPageHandle {
    QPointer<Page> page;
};
struct GithubRepoPageHandle {
    QPointer<Page> page;

    // Points the repository page at the target's repository (its Overview, pull requests or
    // issues), closes the window's sheet and goes to the repository's route. Defined with the
    // repository page (workspace/github_repo_page/github_repo_page.cpp).
    static void open_repository(fw::GlobalStores& stores, const ui::GithubRepoTarget& target);
};
struct GithubPrDetailsPageHandle {
    QPointer<Page> page;

    // Entries of the pull-request page for the rest of the program. Defined with the page
    // (workspace/github_pr_page/github_pr_page_handle.cpp).
    // Points the page at the pull request (on its Changes tab when the target asks for the
    // files or a review comment) and goes to its route. `origin` is the (owner, repo) pair of
    // the opener, handed on to pull requests opened from links in the page. Without a page
    // only the route changes; the page follows it once it exists.
    // `summary`: the record the opener already has (one it just created), shown until the
    // page's own load arrives.
    static void open_pull_request(fw::GlobalStores& stores, const ui::GithubPrTarget& target,
                                  std::optional<std::pair<std::string, std::string>> origin = {},
                                  const api::GithubPullRequest* summary = nullptr);
    static void refresh_current(fw::GlobalStores& stores);
    static bool current_is_loading(const fw::GlobalStores& stores);
};

} // namespace nubex::workspace
