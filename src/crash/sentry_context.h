#pragma once

// What the program tells crash reporting: the process-wide crash-context slot read by crash
// capture, the report scope (tags, contexts, user) kept in step with what the user looks at,
// breadcrumbs, and expected and unexpected error reports.

#include "core/error.h"
#include "crash/crash_records.h"
#include "crash/json_value.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::crash {

// The crash-context slot's content: where the user was at the last render.
struct CrashContext {
    std::optional<std::string> pathname;
    std::optional<std::string> workspace_page;
    std::optional<CrashGitContext> git_context;
    std::optional<CrashGithubPrContext> github_pr_context;
    bool operator==(const CrashContext&) const = default;
};

enum class WorkspacePageKind { Git, Github, GithubRepo, GithubPrDetails, GitConfig, Settings, About };

// "git", "github", "github_repo", "github_pr_details", "git_config", "settings", "about".
const char* page_name(WorkspacePageKind page);

// The sign-in state as the report scope needs it.
enum class AuthStateKind { Unknown, Authenticated, Unauthenticated };
struct SignedInUser {
    std::string id;
    std::string email;
    std::optional<std::string> github_login;
    std::string name;
};
struct AuthState {
    AuthStateKind kind = AuthStateKind::Unknown;
    std::optional<SignedInUser> user;  // set for Authenticated
};

// A local repository as reports name it: never by its path.
struct RepoIdentity {
    std::string name;  // last path component, or "repo"
    std::string hash;  // first 12 hex digits of the SHA-256 of the path text
    bool operator==(const RepoIdentity&) const = default;
};

// Remembers when each report key (operation "|" error text) was last reported, so repeats
// within 300 seconds become breadcrumbs. Thread-safe.
class RecentUnexpectedErrors {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds WINDOW{300};

    // True when `key` should be reported now (and records it), false for a repeat.
    bool should_report(const std::string& key, Clock::time_point now);

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    std::map<std::string, Clock::time_point> last_reported_;
};

namespace crash_context {

// Text of an operating-system path: invalid UTF-8 replaced by U+FFFD.
std::string path_text(std::string_view path);

RepoIdentity repo_identity(std::string_view path);

// Crash-context slot.
void set_route(std::string_view path, WorkspacePageKind page);
void record_page_change(std::optional<WorkspacePageKind> from, WorkspacePageKind to);
void set_git_context(std::optional<std::string_view> repo_path,
                     std::optional<std::string_view> selected_file,
                     std::optional<std::string> branch, std::string sidebar_mode,
                     std::string diff_view);
void clear_git_context();
void set_pr_context(std::string owner, std::string repo, std::uint64_t number,
                    std::optional<std::string> selected_file,
                    std::optional<std::uint64_t> active_tab,
                    std::optional<std::string> selected_commit);
void clear_pr_context();

// Report scope.
void apply_page_scope(std::string_view to, std::optional<std::string_view> from);
void apply_auth_scope(const AuthState& state);
void apply_git_scope(std::string_view sidebar_mode, std::string_view diff_view,
                     std::optional<std::string_view> repo_path,
                     std::optional<std::string_view> selected_file,
                     std::optional<std::string_view> branch);
void clear_git_scope();
void apply_pr_scope(std::string_view owner, std::string_view repo, std::uint64_t number,
                    std::optional<std::string_view> selected_file,
                    std::optional<std::uint64_t> active_tab,
                    std::optional<std::string_view> selected_commit);
void clear_pr_scope();
// One error-level event under a temporary scope with tags error.kind and error.op and the
// context map as extras.
void capture_unexpected_event(std::string_view operation, const Error& error, JsonMap context);

// Breadcrumbs and error reports.
void add_breadcrumb(std::string category, std::string message, JsonMap data);
void add_auth_breadcrumb(const AuthState& state);
void report_expected_error(std::string_view operation, std::string_view reason, JsonMap data);
void report_unexpected_error(std::string_view operation, const Error& error, JsonMap data);
// The same with an explicit de-duplication map and time (the one above uses the process-wide
// map and the monotonic clock).
void report_unexpected_error(RecentUnexpectedErrors& recent,
                             RecentUnexpectedErrors::Clock::time_point now,
                             std::string_view operation, const Error& error, JsonMap data);

} // namespace crash_context

namespace crash_context {

// What the workspace root view does on every render: stores the route in the slot and, when
// the page changed (or on the first render), records the change and clears the Git or
// pull-request context of the page it left. One per root view, on the UI thread.
class PageChangeTracker {
public:
  // `page` is the page the workspace shows for `router_path` (the navigation decides it).
  void on_render(std::string_view router_path, WorkspacePageKind page);
  std::optional<WorkspacePageKind> page() const { return page_; }

private:
    std::optional<WorkspacePageKind> page_;
};

} // namespace crash_context

// A copy of the whole slot; empty when its lock was poisoned.
CrashContext snapshot_crash_context();

} // namespace nubex::crash
