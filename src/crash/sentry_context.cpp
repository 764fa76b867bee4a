// Keeps the error-report scope in step with the UI, and the program's breadcrumbs and error
// reports. Nothing here holds a lock while calling the client.

#include "crash/sentry_context.h"

#include "crash/sentry.h"

#include <exception>

namespace nubex::crash {

// Drops expired entries, then inserts the key: a successful insert means a first report, a failed
// one a repeat. A key reported at 0 s is refused at 299 s and accepted again at 300 s, which
// starts a new window.
bool RecentUnexpectedErrors::should_report(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // A poisoned map turns de-duplication off: every error is a first report.
    if (poisoned_) return true;
    // An exception thrown by the map work below raises the count above this saved value, which is
    // how the destructor tells failure from a normal return. Comparing with zero would misfire
    // when the method is called while another exception is unwinding.
    const int exceptions = std::uncaught_exceptions();
    // Declared after the lock, so it is destroyed first and writes the flag while the mutex is
    // still held.
    struct Poison {
        bool& flag;
        int exceptions;
        ~Poison() {
            if (std::uncaught_exceptions() > exceptions) flag = true;
        }
    } poison{poisoned_, exceptions};
    std::erase_if(last_reported_, [&](const auto& entry) { return now - entry.second >= WINDOW; });
    // The window counts from the last report, so a repeat leaves the stored time alone.
    return last_reported_.try_emplace(key, now).second;
}

namespace crash_context {
namespace {

// Removes line breaks rather than replacing them, so a name split by a newline is joined.
std::string file_tag_text(std::string_view path) {
    std::string text = path_text(path);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

const char* auth_state_name(AuthStateKind kind) {
    switch (kind) {
    case AuthStateKind::Unknown: return "unknown";
    case AuthStateKind::Authenticated: return "authenticated";
    case AuthStateKind::Unauthenticated: return "unauthenticated";
    }
    return "unknown";
}

bool is_blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

RecentUnexpectedErrors& recent_unexpected_errors() {
    static RecentUnexpectedErrors* recent = new RecentUnexpectedErrors;
    return *recent;
}

} // namespace

void apply_page_scope(std::string_view to, std::optional<std::string_view> from) {
    sentry::configure_scope([&](Scope& scope) {
        scope.set_tag("workspace.page", std::string(to));
        JsonMap map;
        if (from) map["from"] = std::string(*from);
        map["to"] = std::string(to);
        // Replaces the whole context, so a missing from leaves no earlier value behind.
        scope.set_context("ui_state", std::move(map));
    });
}

void apply_auth_scope(const AuthState& state) {
    sentry::configure_scope([&](Scope& scope) {
        scope.set_tag("auth.state", auth_state_name(state.kind));
        // Any state but a signed-in one with user data clears the user, so later reports do not
        // carry the previous account.
        if (state.kind != AuthStateKind::Authenticated || !state.user) {
            scope.set_user(std::nullopt);
            return;
        }
        const SignedInUser& u = *state.user;
        User user;
        user.id = u.id;
        user.email = u.email;
        // The GitHub login wins over the display name; with no login and a name of spaces,
        // username stays unset.
        if (u.github_login) user.username = *u.github_login;
        else if (!is_blank(u.name)) user.username = u.name;
        scope.set_user(std::move(user));
    });
}

// Tags outlive the call, so each absent optional argument must remove its tags, or the value of an
// earlier repository, file or branch would stay on reports. The context map is built anew and
// needs no such cleanup.
void apply_git_scope(std::string_view sidebar_mode, std::string_view diff_view,
                     std::optional<std::string_view> repo_path,
                     std::optional<std::string_view> selected_file,
                     std::optional<std::string_view> branch) {
    sentry::configure_scope([&](Scope& scope) {
        JsonMap map;
        scope.set_tag("git.sidebar_mode", std::string(sidebar_mode));
        scope.set_tag("git.diff_view", std::string(diff_view));
        map["sidebar_mode"] = std::string(sidebar_mode);
        map["diff_view"] = std::string(diff_view);
        if (repo_path) {
            const RepoIdentity id = repo_identity(*repo_path);
            scope.set_tag("git.repo_name", id.name);
            scope.set_tag("git.repo_hash", id.hash);
            map["repo_name"] = id.name;
            map["repo_hash"] = id.hash;
        } else {
            scope.remove_tag("git.repo_name");
            scope.remove_tag("git.repo_hash");
        }
        if (selected_file) {
            std::string text = file_tag_text(*selected_file);
            map["selected_file"] = text;
            scope.set_tag("git.selected_file", std::move(text));
        } else {
            scope.remove_tag("git.selected_file");
        }
        if (branch) {
            scope.set_tag("git.branch", std::string(*branch));
            map["branch"] = std::string(*branch);
        } else {
            scope.remove_tag("git.branch");
        }
        scope.set_context("git_state", std::move(map));
    });
}

// The list must name each tag apply_git_scope sets; a tag added there but not here would stay on
// reports after the clear.
void clear_git_scope() {
    sentry::configure_scope([](Scope& scope) {
        for (const char* tag : {"git.repo_name", "git.repo_hash", "git.selected_file", "git.branch",
                                "git.sidebar_mode", "git.diff_view"})
            scope.remove_tag(tag);
        scope.remove_context("git_state");
    });
}

void apply_pr_scope(std::string_view owner, std::string_view repo, std::uint64_t number,
                    std::optional<std::string_view> selected_file,
                    std::optional<std::uint64_t> active_tab,
                    std::optional<std::string_view> selected_commit) {
    sentry::configure_scope([&](Scope& scope) {
        scope.set_tag("github.owner", std::string(owner));
        scope.set_tag("github.repo", std::string(repo));
        // Tags hold text while context values keep their type, so 42 is "42" here and the integer
        // 42 in the map.
        scope.set_tag("github.pr_number", std::to_string(number));
        JsonMap map;
        map["owner"] = std::string(owner);
        map["repo"] = std::string(repo);
        map["number"] = number;
        if (selected_file) {
            map["selected_file"] = std::string(*selected_file);
            scope.set_tag("github.selected_file", std::string(*selected_file));
        } else {
            scope.remove_tag("github.selected_file");
        }
        // The active tab and the commit go only into the context, which is replaced as a whole, so
        // there is no tag to remove when they are absent.
        if (active_tab) map["active_tab"] = *active_tab;
        if (selected_commit) map["selected_commit"] = std::string(*selected_commit);
        scope.set_context("github_pr", std::move(map));
    });
}

void clear_pr_scope() {
    sentry::configure_scope([](Scope& scope) {
        for (const char* tag :
             {"github.owner", "github.repo", "github.pr_number", "github.selected_file"})
            scope.remove_tag(tag);
        scope.remove_context("github_pr");
    });
}

// Pushes a copy of the thread's scope so that the error tags and extras reach this event alone,
// captures the error, then pops the copy.
void capture_unexpected_event(std::string_view operation, const Error& error, JsonMap context) {
    // Read once and reused for the pop, so push and pop stay paired even if the client starts or
    // stops in between. An unpaired pop would drop a scope the caller pushed.
    const bool active = sentry::is_active();
    if (active) {
        sentry::push_scope();
        sentry::configure_scope([&](Scope& scope) {
            scope.set_tag("error.kind", "unexpected");
            scope.set_tag("error.op", std::string(operation));
            for (auto& [key, value] : context) scope.set_extra(key, std::move(value));
        });
    }
    // The temporary scope is popped even if capturing fails.
    struct Pop {
        bool active;
        ~Pop() {
            if (active) sentry::pop_scope();
        }
    } pop{active};
    (void)sentry::capture_error(error);
}

void add_breadcrumb(std::string category, std::string message, JsonMap data) {
    Breadcrumb b;
    b.type = "default";
    b.level = Level::Info;
    b.timestamp = std::chrono::system_clock::now();
    b.category = std::move(category);
    b.message = std::move(message);
    b.data = std::move(data);
    sentry::add_breadcrumb(std::move(b));
}

// Updates the scope's user before adding to the trail; the breadcrumb itself holds only the state
// name, not the user.
void add_auth_breadcrumb(const AuthState& state) {
    apply_auth_scope(state);
    add_breadcrumb("auth.state", "Auth state changed",
                   JsonMap{{"state", auth_state_name(state.kind)}});
}

// The three keys set here overwrite equal keys in data. Operation "save" with reason "disk full"
// gives the message "save: disk full".
void report_expected_error(std::string_view operation, std::string_view reason, JsonMap data) {
    data["operation"] = std::string(operation);
    data["reason"] = std::string(reason);
    data["expected"] = true;
    std::string message(operation);
    message += ": ";
    message += reason;
    add_breadcrumb("app.expected_error", std::move(message), std::move(data));
}

void report_unexpected_error(std::string_view operation, const Error& error, JsonMap data) {
    report_unexpected_error(recent_unexpected_errors(), RecentUnexpectedErrors::Clock::now(),
                            operation, error, std::move(data));
}

void report_unexpected_error(RecentUnexpectedErrors& recent,
                             RecentUnexpectedErrors::Clock::time_point now,
                             std::string_view operation, const Error& error, JsonMap data) {
    // The key joins operation and message, for example "load|timeout". Detail and causes are left
    // out, so errors that differ just there count as repeats.
    std::string key(operation);
    key += '|';
    key += error.message();
    if (recent.should_report(key, now)) {
        data["operation"] = std::string(operation);
        data["error"] = error.message();
        capture_unexpected_event(operation, error, std::move(data));
        return;
    }
    // A repeat sends no event; it only leaves a breadcrumb that a later event can carry in its
    // trail.
    data["operation"] = std::string(operation);
    data["deduplicated"] = true;
    data["error"] = error.message();
    add_breadcrumb("app.unexpected_error", "Deduplicated unexpected error", std::move(data));
}

} // namespace crash_context
} // namespace nubex::crash
