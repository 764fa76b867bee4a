// The crash-context slot: one process-wide CrashContext behind a mutex, republished after every
// change as a lock-free copy for crash capture.

#include "crash/sentry_context.h"

#include "crash/detail/published_context.h"
#include "core/sha256.h"
#include "core/utf8.h"

#include <exception>

namespace nubex::crash {
namespace {

// State shared by the whole process. `poisoned` and `context` are touched only while `mutex` is
// held, and once `poisoned` is set nothing here resets it.
struct Slot {
    std::mutex mutex;
    bool poisoned = false;  // an update failed while holding the lock
    CrashContext context;
};

Slot& slot() {
    static Slot* s = new Slot;  // never destroyed: crash capture may read during exit
    return *s;
}

// Holds the slot's lock; marks the slot poisoned when an exception leaves the holder.
class SlotLock {
public:
    // Remembers how many exceptions are already in flight, so a lock taken by a destructor during
    // unwinding does not poison the slot by itself.
    explicit SlotLock(Slot& s) : slot_(s), lock_(s.mutex), exceptions_(std::uncaught_exceptions()) {}
    ~SlotLock() {
        // This body runs before `lock_` is destroyed, so the flag is still written under the
        // mutex.
        if (std::uncaught_exceptions() > exceptions_) slot_.poisoned = true;
    }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

private:
    Slot& slot_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
};

// `change` returns whether it changed anything; only a change is republished.
template <class Change> void update_slot(Change change) {
    Slot& s = slot();
    SlotLock lock(s);
    // A change that threw may have left the context half updated, so no later change is applied or
    // published.
    if (s.poisoned) return;
    // Publishing under the lock keeps the copies in the order in which the changes were made.
    if (change(s.context)) detail::publish_crash_context(s.context);
}

std::string without_line_breaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

} // namespace

const char* page_name(WorkspacePageKind page) {
    switch (page) {
    case WorkspacePageKind::Git: return "git";
    case WorkspacePageKind::Github: return "github";
    case WorkspacePageKind::GithubRepo: return "github_repo";
    case WorkspacePageKind::GithubPrDetails: return "github_pr_details";
    case WorkspacePageKind::GitConfig: return "git_config";
    case WorkspacePageKind::Settings: return "settings";
    case WorkspacePageKind::About: return "about";
    }
    // Reached by a value that none of the cases lists.
    return "git";
}

std::string crash_context::path_text(std::string_view path) { return utf8::sanitize(path); }

RepoIdentity crash_context::repo_identity(std::string_view path) {
    const std::string text = path_text(path);
    // The last component, ignoring trailing separators and "." components; none for a root
    // or a path ending in "..".
    std::string_view rest = path;
    std::optional<std::string_view> last;
    // For "/srv/app/./" the trailing slash goes first, then the part is "." and `rest` shrinks to
    // "/srv/app", and the second round finds "app".
    for (;;) {
        while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        const auto slash = rest.rfind('/');
        const std::string_view part =
            slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        // A path that is just "." has no slash to cut at, so it leaves the loop without a last
        // component and is named "repo".
        if (part == "." && slash != std::string_view::npos) {
            rest = rest.substr(0, slash);
            continue;
        }
        if (!part.empty() && part != "." && part != "..") last = part;
        break;
    }
    RepoIdentity id;
    id.name = last && utf8::is_valid(*last) ? std::string(*last) : std::string("repo");
    // The whole path is hashed, so "/a/app" and "/b/app" share a name but differ in hash. The path
    // is hashed with its trailing separators, so "/a/app/" and "/a/app" differ as well. Twelve hex
    // digits keep 48 bits of the digest.
    id.hash = sha256_hex(text).substr(0, 12);
    return id;
}

void crash_context::set_route(std::string_view path, WorkspacePageKind page) {
    // Runs on every render: an unchanged route costs two compares under the lock.
    update_slot([&](CrashContext& c) {
        const std::string_view name = page_name(page);
        if (c.pathname == path && c.workspace_page == name) return false;
        c.pathname = std::string(path);
        c.workspace_page = std::string(name);
        return true;
    });
}

void crash_context::record_page_change(std::optional<WorkspacePageKind> from,
                                       WorkspacePageKind to) {
    std::optional<std::string_view> from_name;
    if (from) from_name = page_name(*from);
    apply_page_scope(page_name(to), from_name);
    JsonMap data;
    // With no page before this one the key is left out.
    if (from) data["from"] = page_name(*from);
    data["to"] = page_name(to);
    add_breadcrumb("ui.navigation", "Workspace page changed", std::move(data));
}

void crash_context::set_git_context(std::optional<std::string_view> repo_path,
                                    std::optional<std::string_view> selected_file,
                                    std::optional<std::string> branch, std::string sidebar_mode,
                                    std::string diff_view) {
    std::optional<std::string_view> branch_view;
    if (branch) branch_view = *branch;
    // This has to come before update_slot, whose lambda moves `branch`, `sidebar_mode` and
    // `diff_view` away. `branch_view` points into `branch` and would no longer be usable.
    apply_git_scope(sidebar_mode, diff_view, repo_path, selected_file, branch_view);
    update_slot([&](CrashContext& c) {
        // Built from scratch, so a repository, file or branch absent from this call does not
        // linger from the previous one.
        CrashGitContext git;
        if (repo_path) {
            RepoIdentity id = repo_identity(*repo_path);
            git.repo_name = std::move(id.name);
            git.repo_hash = std::move(id.hash);
        }
        if (selected_file) git.selected_file = without_line_breaks(path_text(*selected_file));
        git.branch = std::move(branch);
        git.sidebar_mode = std::move(sidebar_mode);
        git.diff_view = std::move(diff_view);
        c.git_context = std::move(git);
        // Nothing is compared here, so each call republishes, even with the same values.
        return true;
    });
}

void crash_context::clear_git_context() {
    clear_git_scope();
    update_slot([](CrashContext& c) {
        // exchange empties the field and tells whether it held anything, so a second clear in a
        // row publishes nothing.
        return std::exchange(c.git_context, std::nullopt).has_value();
    });
}

void crash_context::set_pr_context(std::string owner, std::string repo, std::uint64_t number,
                                   std::optional<std::string> selected_file,
                                   std::optional<std::uint64_t> active_tab,
                                   std::optional<std::string> selected_commit) {
    std::optional<std::string_view> file_view, commit_view;
    if (selected_file) file_view = *selected_file;
    if (selected_commit) commit_view = *selected_commit;
    // The views point into strings that the lambda below moves from, so the scope is applied
    // first.
    apply_pr_scope(owner, repo, number, file_view, active_tab, commit_view);
    update_slot([&](CrashContext& c) {
        c.github_pr_context =
            CrashGithubPrContext{std::move(owner), std::move(repo),       number,
                                 std::move(selected_file), active_tab, std::move(selected_commit)};
        return true;
    });
}

void crash_context::clear_pr_context() {
    clear_pr_scope();
    update_slot([](CrashContext& c) {
        return std::exchange(c.github_pr_context, std::nullopt).has_value();
    });
}

void crash_context::PageChangeTracker::on_render(std::string_view router_path,
                                                 WorkspacePageKind page) {
    set_route(router_path, page);
    // The route is stored on every render, since the path can change within a page. What follows
    // runs only when the page itself differs.
    if (page_ == page) return;
    const std::optional<WorkspacePageKind> left = std::exchange(page_, page);
    record_page_change(left, page);
    // Leaving a page drops the context that belongs to it: going from Git to Settings clears the
    // git context and leaves the pull request one alone. An empty `left` equals neither page, so
    // nothing is cleared.
    if (left == WorkspacePageKind::Git) clear_git_context();
    if (left == WorkspacePageKind::GithubPrDetails) clear_pr_context();
}

CrashContext snapshot_crash_context() {
    Slot& s = slot();
    SlotLock lock(s);
    if (s.poisoned) return {};
    // The copy is made before the lock is released, so the caller holds a consistent context that
    // later updates do not touch. A poisoned slot gives a default one instead.
    return s.context;
}


} // namespace nubex::crash
