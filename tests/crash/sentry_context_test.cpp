#include "crash/sentry_context.h"

#include "crash/sentry.h"

#include "report_server.h"

#include <gtest/gtest.h>

namespace nubex::crash {
namespace {

using namespace std::chrono_literals;
using testing::as_string;
using testing::current_scope;
using testing::member;
using testing::ReportServer;

class ReportScope : public ::testing::Test {
protected:
    ReportServer server_;
    sentry::ClientGuard guard_ = testing::start_reporting(server_);

    std::vector<Breadcrumb> breadcrumbs(std::string_view category) {
        std::vector<Breadcrumb> out;
        const Scope scope = current_scope();
        for (const auto& b : scope.breadcrumbs())
            if (b.category == category) out.push_back(b);
        return out;
    }
    std::size_t events_sent() {
        EXPECT_TRUE(sentry::flush(2s));
        return server_.wait_for(0).size();
    }
};

// Unexpected errors: which calls send an event ('E') and which leave a breadcrumb ('B').
TEST_F(ReportScope, UnexpectedErrorRepeatsWithin300SecondsBecomeBreadcrumbs) {
    struct Call {
        int at_seconds;
        std::string_view op, error;
    };
    struct Case {
        std::string name;
        std::vector<Call> calls;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"twice ten seconds apart", {{0, "git.push", "rejected"}, {10, "git.push", "rejected"}}, "EB"},
        {"window counts from the report",
         {{0, "git.push", "rejected"}, {200, "git.push", "rejected"}, {310, "git.push", "rejected"}},
         "EBE"},
        {"repeat does not extend the window",
         {{0, "git.push", "rejected"}, {299, "git.push", "rejected"}, {350, "git.push", "rejected"}},
         "EBE"},
        {"different text or operation is a separate key",
         {{0, "git.push", "rejected"}, {1, "git.push", "timed out"}, {2, "git.fetch", "rejected"}},
         "EEE"},
        {"exactly 300 seconds later reports again",
         {{0, "git.push", "rejected"}, {300, "git.push", "rejected"}}, "EE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecentUnexpectedErrors recent;
        const auto start = RecentUnexpectedErrors::Clock::time_point{} + 1000s;
        std::string outcome;
        for (const auto& call : c.calls) {
            const std::size_t events = events_sent();
            const std::size_t crumbs = breadcrumbs("app.unexpected_error").size();
            crash_context::report_unexpected_error(recent, start + std::chrono::seconds(call.at_seconds),
                                                   call.op, Error(std::string(call.error)), {});
            if (events_sent() > events) outcome += 'E';
            if (breadcrumbs("app.unexpected_error").size() > crumbs) outcome += 'B';
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST_F(ReportScope, DeduplicatedRepeatLeavesBreadcrumbWithItsDataAndFirstReportCarriesTags) {
    RecentUnexpectedErrors recent;
    const auto t0 = RecentUnexpectedErrors::Clock::time_point{} + 1000s;
    const Error error = Error("connection reset").context("unexpected HTTP status 500");
    crash_context::report_unexpected_error(recent, t0, "api.http", error,
                                           {{"status", 500}, {"error", "caller's"}});
    crash_context::report_unexpected_error(recent, t0 + 10s, "api.http", error, {{"status", 500}});

    const auto received = server_.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    const JsonValue event = received[0].event();
    EXPECT_EQ(as_string(*member(*member(event, "tags"), "error.kind")), "unexpected");
    EXPECT_EQ(as_string(*member(*member(event, "tags"), "error.op")), "api.http");
    const JsonValue& extra = *member(event, "extra");
    EXPECT_EQ(as_string(*member(extra, "operation")), "api.http");
    EXPECT_EQ(as_string(*member(extra, "error")), "unexpected HTTP status 500");  // replaced
    EXPECT_EQ(*member(extra, "status"), JsonValue(std::uint64_t{500}));

    const auto crumbs = breadcrumbs("app.unexpected_error");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].message, "Deduplicated unexpected error");
    EXPECT_EQ(crumbs[0].data.at("deduplicated"), JsonValue(true));
    EXPECT_EQ(crumbs[0].data.at("operation"), JsonValue("api.http"));
    EXPECT_EQ(crumbs[0].data.at("error"), JsonValue("unexpected HTTP status 500"));

    // The temporary scope is gone: the tags do not stay for later events.
    EXPECT_EQ(current_scope().tags().count("error.kind"), 0u);
    EXPECT_EQ(current_scope().extras().count("operation"), 0u);
    (void)sentry::capture_error(Error("later"));
    const auto later = server_.wait_for(2);
    ASSERT_EQ(later.size(), 2u);
    const JsonValue next = later[1].event();
    const JsonValue* tags = member(next, "tags");
    EXPECT_TRUE(!tags || !member(*tags, "error.kind"));
}

TEST_F(ReportScope, ExpectedErrorIsABreadcrumbOnly) {
    crash_context::report_expected_error("api.http", "unauthorized",
                                         {{"status", 401}, {"expected", false}});
    const auto crumbs = breadcrumbs("app.expected_error");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].message, "api.http: unauthorized");
    EXPECT_EQ(crumbs[0].data.at("expected"), JsonValue(true));
    EXPECT_EQ(crumbs[0].data.at("reason"), JsonValue("unauthorized"));
    EXPECT_EQ(crumbs[0].data.at("operation"), JsonValue("api.http"));
    EXPECT_EQ(crumbs[0].data.at("status"), JsonValue(401));
    EXPECT_EQ(events_sent(), 0u);
}

TEST_F(ReportScope, PageChangesSetPageTagUiStateAndBreadcrumb) {
    crash_context::record_page_change(std::nullopt, WorkspacePageKind::Git);
    Scope s = current_scope();
    EXPECT_EQ(s.tags().at("workspace.page"), "git");
    EXPECT_EQ(s.contexts().at("ui_state"), (JsonMap{{"to", "git"}}));

    crash_context::record_page_change(WorkspacePageKind::Git, WorkspacePageKind::GithubPrDetails);
    s = current_scope();
    EXPECT_EQ(s.tags().at("workspace.page"), "github_pr_details");
    EXPECT_EQ(s.contexts().at("ui_state"), (JsonMap{{"from", "git"}, {"to", "github_pr_details"}}));
    const auto crumbs = breadcrumbs("ui.navigation");
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[1].message, "Workspace page changed");
    EXPECT_EQ(crumbs[1].data, (JsonMap{{"from", "git"}, {"to", "github_pr_details"}}));
}

TEST_F(ReportScope, GitScopeNamesTheRepositoryByIdentityAndDropsLineBreaksFromTheFile) {
    crash_context::apply_git_scope("changes", "split", "/home/me/nubex", "a\r\nb.txt", "main");
    Scope s = current_scope();
    const RepoIdentity id = crash_context::repo_identity("/home/me/nubex");
    EXPECT_EQ(s.tags().at("git.repo_name"), "nubex");
    EXPECT_EQ(s.tags().at("git.repo_hash"), id.hash);
    EXPECT_EQ(s.tags().at("git.selected_file"), "ab.txt");
    EXPECT_EQ(s.tags().at("git.branch"), "main");
    EXPECT_EQ(s.contexts().at("git_state"),
              (JsonMap{{"sidebar_mode", "changes"}, {"diff_view", "split"}, {"repo_name", "nubex"},
                       {"repo_hash", id.hash}, {"selected_file", "ab.txt"}, {"branch", "main"}}));
    for (const auto& [k, v] : s.tags()) EXPECT_EQ(v.find("/home/me"), std::string::npos) << k;

    // Without a repository, file and branch their tags and entries go away.
    crash_context::apply_git_scope("history", "inline", std::nullopt, std::nullopt, std::nullopt);
    s = current_scope();
    for (const char* tag : {"git.repo_name", "git.repo_hash", "git.selected_file", "git.branch"})
        EXPECT_EQ(s.tags().count(tag), 0u) << tag;
    EXPECT_EQ(s.contexts().at("git_state"),
              (JsonMap{{"sidebar_mode", "history"}, {"diff_view", "inline"}}));

    crash_context::clear_git_scope();
    s = current_scope();
    EXPECT_EQ(s.tags().count("git.sidebar_mode"), 0u);
    EXPECT_EQ(s.contexts().count("git_state"), 0u);
}

TEST_F(ReportScope, PullRequestScopeKeepsLineBreaksAndPutsTabAndCommitInTheContextOnly) {
    crash_context::apply_pr_scope("octo", "hello", 42, "a\nb.txt", 3, "abc123");
    Scope s = current_scope();
    EXPECT_EQ(s.tags(), (std::map<std::string, std::string>{{"github.owner", "octo"},
                                                            {"github.repo", "hello"},
                                                            {"github.pr_number", "42"},
                                                            {"github.selected_file", "a\nb.txt"}}));
    EXPECT_EQ(s.contexts().at("github_pr"),
              (JsonMap{{"owner", "octo"}, {"repo", "hello"}, {"number", std::uint64_t{42}},
                       {"selected_file", "a\nb.txt"}, {"active_tab", std::uint64_t{3}},
                       {"selected_commit", "abc123"}}));
    crash_context::apply_pr_scope("octo", "hello", 42, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(current_scope().tags().count("github.selected_file"), 0u);
    crash_context::clear_pr_scope();
    EXPECT_TRUE(current_scope().tags().empty());
    EXPECT_EQ(current_scope().contexts().count("github_pr"), 0u);
}

TEST_F(ReportScope, SignInStateSetsUserAndTagBeforeTheBreadcrumb) {
    const auto sign_in = [](std::optional<std::string> login, std::string name) {
        return AuthState{AuthStateKind::Authenticated,
                         SignedInUser{"u-1", "me@example.com", std::move(login), std::move(name)}};
    };
    struct Case {
        AuthState state;
        std::string tag;
        std::optional<User> user;
    };
    const Case cases[] = {
        {sign_in("octocat", "Mona"), "authenticated", User{"u-1", "me@example.com", "octocat"}},
        {sign_in(std::nullopt, " Mona "), "authenticated", User{"u-1", "me@example.com", " Mona "}},
        {sign_in(std::nullopt, "   "), "authenticated", User{"u-1", "me@example.com", std::nullopt}},
        {AuthState{AuthStateKind::Unauthenticated, std::nullopt}, "unauthenticated", std::nullopt},
        {AuthState{AuthStateKind::Unknown, std::nullopt}, "unknown", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        crash_context::add_auth_breadcrumb(sign_in("someone", "x"));  // a user to replace
        crash_context::add_auth_breadcrumb(c.state);
        const Scope s = current_scope();
        EXPECT_EQ(s.tags().at("auth.state"), c.tag);
        EXPECT_EQ(s.user(), c.user);
        ASSERT_FALSE(s.breadcrumbs().empty());
        EXPECT_EQ(s.breadcrumbs().back().category, "auth.state");
        EXPECT_EQ(s.breadcrumbs().back().message, "Auth state changed");
        EXPECT_EQ(s.breadcrumbs().back().data, (JsonMap{{"state", c.tag}}));
    }
}

TEST(ReportScopeInactive, OperationsDoNothingWithoutAClientButDeduplicationStillCounts) {
    ASSERT_FALSE(sentry::is_active());
    crash_context::apply_page_scope("git", std::nullopt);
    RecentUnexpectedErrors recent;
    const auto t0 = RecentUnexpectedErrors::Clock::time_point{} + 1000s;
    EXPECT_TRUE(recent.should_report("op|e", t0));
    crash_context::report_unexpected_error(recent, t0, "op2", Error("e"), {});
    EXPECT_FALSE(recent.should_report("op2|e", t0 + 1s));  // remembered although nothing was sent
}

TEST(RepoIdentity, NameIsTheLastComponentAndHashTwelveHexDigitsOfThePathText) {
    struct Case {
        std::string_view path, name;
    };
    const Case cases[] = {
        {"/home/me/src/nubex", "nubex"}, {"/home/me/src/nubex/", "nubex"},
        {"/home/me/src/nubex/.", "nubex"}, {"/", "repo"}, {"/home/me/..", "repo"},
        {"", "repo"}, {"/srv/bad\xff", "repo"}, {"relative/dir", "dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const RepoIdentity id = crash_context::repo_identity(c.path);
        EXPECT_EQ(id.name, c.name);
        ASSERT_EQ(id.hash.size(), 12u);
        EXPECT_EQ(id.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    // SHA-256("abc") starts with ba7816bf8f01.
    EXPECT_EQ(crash_context::repo_identity("abc").hash, "ba7816bf8f01");
    // No normalisation of letter case.
    EXPECT_NE(crash_context::repo_identity("/src/Nubex").hash,
              crash_context::repo_identity("/src/nubex").hash);
    // Invalid UTF-8 is hashed as its replacement text.
    EXPECT_EQ(crash_context::repo_identity("/srv/bad\xff").hash,
              crash_context::repo_identity("/srv/bad\xEF\xBF\xBD").hash);
}

TEST(CrashContextSlot, HoldsRouteAndPageContextsAndClearsThemWhole) {
    crash_context::set_route("github/octo/hello/pull/7", WorkspacePageKind::GithubPrDetails);
    crash_context::set_git_context("/work/repo", "dir/new\nline.txt", std::nullopt, "changes",
                                   "inline");
    crash_context::set_pr_context("octo", "hello", 7, "f.txt", std::nullopt, std::nullopt);
    CrashContext c = snapshot_crash_context();
    EXPECT_EQ(c.pathname, "github/octo/hello/pull/7");
    EXPECT_EQ(c.workspace_page, "github_pr_details");
    ASSERT_TRUE(c.git_context.has_value());
    EXPECT_EQ(c.git_context->repo_name, "repo");
    EXPECT_EQ(c.git_context->selected_file, "dir/newline.txt");
    EXPECT_EQ(c.git_context->branch, std::nullopt);
    EXPECT_EQ(c.github_pr_context->selected_file, "f.txt");

    crash_context::clear_pr_context();
    c = snapshot_crash_context();
    EXPECT_FALSE(c.github_pr_context.has_value());
    EXPECT_TRUE(c.git_context.has_value());  // the Git context is untouched
    crash_context::clear_git_context();
    crash_context::clear_git_context();
    EXPECT_FALSE(snapshot_crash_context().git_context.has_value());
}

TEST_F(ReportScope, RendersRecordPageChangesAndClearTheContextOfThePageLeft) {
    crash_context::PageChangeTracker tracker;
    const auto git_context = [] {
        crash_context::set_git_context("/r/nubex", std::nullopt, "main", "changes", "inline");
    };
    const auto pr_context = [] {
        crash_context::set_pr_context("o", "r", 1, std::nullopt, 0, std::nullopt);
    };
    const auto page_changes = [&] { return breadcrumbs("ui.navigation").size(); };

    git_context();
    pr_context();
    tracker.on_render(
        "git", WorkspacePageKind::Git); // first render: a change without "from", nothing cleared
    EXPECT_EQ(page_changes(), 1u);
    EXPECT_EQ(breadcrumbs("ui.navigation")[0].data, (JsonMap{{"to", "git"}}));
    EXPECT_TRUE(snapshot_crash_context().git_context.has_value());
    EXPECT_TRUE(snapshot_crash_context().github_pr_context.has_value());

    tracker.on_render(
        "github/o/r/pull/1",
        WorkspacePageKind::GithubPrDetails); // leaving Git clears only the Git context
    EXPECT_FALSE(snapshot_crash_context().git_context.has_value());
    EXPECT_TRUE(snapshot_crash_context().github_pr_context.has_value());
    EXPECT_EQ(current_scope().tags().count("git.branch"), 0u);
    EXPECT_EQ(current_scope().contexts().count("git_state"), 0u);

    tracker.on_render("github/o/r/pull/1/files",
                      WorkspacePageKind::GithubPrDetails); // same page: only the path follows
    EXPECT_EQ(page_changes(), 2u);
    EXPECT_EQ(snapshot_crash_context().pathname, "github/o/r/pull/1/files");

    git_context();
    tracker.on_render(
        "git", WorkspacePageKind::Git); // leaving the pull request clears it, the Git context stays
    EXPECT_EQ(page_changes(), 3u);
    EXPECT_FALSE(snapshot_crash_context().github_pr_context.has_value());
    EXPECT_TRUE(snapshot_crash_context().git_context.has_value());
    EXPECT_EQ(current_scope().contexts().count("github_pr"), 0u);

    tracker.on_render("settings", WorkspacePageKind::Settings);
    EXPECT_FALSE(snapshot_crash_context().git_context.has_value());
    EXPECT_EQ(snapshot_crash_context().workspace_page, "settings");
    EXPECT_EQ(breadcrumbs("ui.navigation").back().data,
              (JsonMap{{"from", "git"}, {"to", "settings"}}));
}

} // namespace
} // namespace nubex::crash
