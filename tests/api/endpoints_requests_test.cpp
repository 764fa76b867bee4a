/*
 * Pins down the exact form in which the requests built by endpoint_request reach the backend:
 * method, path, query, body and two headers. A builder returns an ApiRequest, and the request goes
 * out when client.send() gets it. Most tests list their requests as rows of Case and leave sending
 * and comparing to expect_wire(), which registers a reply for each row and clears the log in
 * between. The last test works the other way round and checks that requests with unusable path
 * segments never leave the client. Replies are not read into records here.
 */
#include "api/endpoints_requests.h"
#include "api/records/crash_report.h"
#include "api/records/search_filters.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

namespace nubex::api {
namespace {

using test::FakeBackend;
using test::FakeReply;
namespace rq = endpoint_request;

// One request together with what the backend must receive for it. The rows are built with
// positional initializers, so the order of the fields matters, and a new field belongs at the end
// with a default.
struct Case {
    std::string name;
    ApiRequest request;
    std::string method;
    // Percent-encoded, as it travels. It serves twice: to register the reply and to compare the
    // recorded path.
    std::string path;
    // Written without the question mark and compared as a whole string, so both the order of the
    // parameters and their encoding count.
    std::string query;
    std::optional<std::string> body; // none: no body and no content type
    // False for requests that must go out without the token although the client has one: the code
    // exchange and the update check.
    bool bearer = true;
};

// Sends every case to the fake backend and compares what arrived.
void expect_wire(FakeBackend& backend, const ApiClient& client, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous row left behind, so that the size check below sees this row
        // alone.
        backend.clear_requests();
        // An empty object is enough for every endpoint, because send() is called directly and
        // nothing decodes the reply into a record.
        backend.on(c.method, c.path, FakeReply(200, "{}"));
        // A failed ASSERT leaves this function, so the remaining rows are skipped. A mismatch in
        // the EXPECT lines below only marks the row, and the loop goes on.
        ASSERT_TRUE(client.send(c.request));
        const auto requests = backend.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query, c.query);
        // route() has to equal the encoded path without the query, also for requests that have
        // one.
        EXPECT_EQ(c.request.route(), c.path);
        if (c.body) {
            EXPECT_EQ(r.body, *c.body);
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        } else {
            // A request without a body must not announce a content type either. This is distinct
            // from a row with "{}", where both are present.
            EXPECT_EQ(r.body, "");
            EXPECT_FALSE(r.header("Content-Type"));
        }
        // Checks only whether the header is there, not which token it carries.
        EXPECT_EQ(r.header("Authorization").has_value(), c.bearer);
    }
}

// Loads no canned replies, unlike the fixture of the endpoint tests: expect_wire() registers a
// reply for each row, and the refusal test needs none.
class EndpointRequests : public ::testing::Test {
  protected:
    // The token is set for every test, so a request without an Authorization header lacks it by
    // its own choice and not because there was nothing to send.
    EndpointRequests() : client_(options()) { client_.set_token("tok"); }
    ApiClientOptions options() const {
        ApiClientOptions o;
        o.base_url = backend_.base_url();
        return o;
    }
    // Declared before client_ because options() reads its base URL while client_ is being
    // initialized.
    FakeBackend backend_;
    ApiClient client_;
};

TEST_F(EndpointRequests, SessionFeedbackCrashAndUpdate) {
    const auto& c = client_;
    // Only two fields are filled in. The row below compares the body with the report's own JSON,
    // so it shows that the report is sent unchanged, not which fields it has.
    StartupCrashReport report;
    report.crash_id = "c1";
    report.message = "boom";
    JsonWriter compact;
    report.write_json(compact);
    const std::string report_json = compact.take();
    // Line feeds within JSON strings are escaped, so a raw one could only come from indentation.
    // This makes sure that the expected text is the compact form before it is compared with the
    // body.
    ASSERT_EQ(report_json.find('\n'), std::string::npos);
    // The expected bodies are raw string literals, so each backslash in them is a byte on the
    // wire: the line feed in the feedback title arrives as a backslash and an n. Signing out sends
    // an empty object, not an empty body, and therefore has a content type. The two rows ending in
    // false go out without the token.
    expect_wire(backend_, c,
                {
                    {"exchange", rq::exchange_auth_code(c, "co\"de"), "POST", "/auth/exchange", "",
                     R"({"code":"co\"de"})", false},
                    {"current user", rq::get_current_user(c), "GET", "/users/me", "", std::nullopt},
                    {"sign out", rq::sign_out(c), "POST", "/api/auth/sign-out", "", "{}"},
                    {"feedback", rq::submit_feedback(c, "bug", "Say \"hi\"\nnow", "a\\b\tc"),
                     "POST", "/feedback", "",
                     R"({"type":"bug","title":"Say \"hi\"\nnow","description":"a\\b\tc"})"},
                    {"crash report", rq::send_crash_report(c, report), "POST", "/crash-reports", "",
                     report_json},
                    {"update check", rq::check_for_update(c, "0.4.0", "linux", "x86_64"), "POST",
                     "/desktop/update/check", "",
                     R"({"currentVersion":"0.4.0","platform":"linux","arch":"x86_64"})", false},
                });
}

// Covers the two encodings side by side. In a path a space becomes %20, so "web app" is sent as
// web%20app; in a query it becomes a plus sign, so "good first" is sent as good+first. A slash
// inside a value is escaped in both, which keeps the notification id "thread/1?x#y" in one segment
// and stops its question mark from starting a query.
TEST_F(EndpointRequests, NotificationsRepositoriesIssuesAndFiles) {
    const auto& c = client_;
    IssueListFilters filters;
    // Two labels, to show that a list repeats its key, label=bug&label=good+first, instead of
    // joining the values.
    filters.labels = {"bug", "good first"};
    filters.authors = {"a"};
    // A literal plus has to be sent as %2B, since a bare one would be read as a space in a query.
    filters.assignees = {"b+c"};
    // The "issues plain" row has default filters and no sort parameter, so another order is chosen
    // here to make it appear.
    filters.sort = PullRequestSortOrder::CommentsDesc;
    // Blank input is handled by endpoint. The readme ref is trimmed, " v1.0 " to v1.0, and left
    // out when blank or absent, whereas an empty ref for a file asset is still sent as "ref=". The
    // tree request adds recursive=1 by itself. Filters come before state and page. Removing a
    // reaction is a DELETE with a JSON body, since the subject and the reaction are named there
    // and not in the path. The é and the slash in the issue description reach the body unescaped.
    expect_wire(
        backend_, c,
        {
            {"notifications", rq::list_notifications(c), "GET", "/github/notifications", "",
             std::nullopt},
            {"read", rq::mark_notification_read(c, "thread/1?x#y"), "PATCH",
             "/github/notifications/thread%2F1%3Fx%23y/read", "", std::nullopt},
            {"done", rq::mark_notification_done(c, "42"), "DELETE", "/github/notifications/42/done",
             "", std::nullopt},
            {"my repos", rq::list_my_repositories(c), "GET", "/github/repos/me", "", std::nullopt},
            {"repo", rq::get_repository(c, "acme", "web app"), "GET",
             "/github/repos/acme/web%20app", "", std::nullopt},
            {"readme ref", rq::get_repository_readme(c, "acme", "web", " v1.0 "), "GET",
             "/github/repos/acme/web/readme", "ref=v1.0", std::nullopt},
            {"readme blank ref", rq::get_repository_readme(c, "acme", "web", "   "), "GET",
             "/github/repos/acme/web/readme", "", std::nullopt},
            {"readme no ref", rq::get_repository_readme(c, "acme", "web", std::nullopt), "GET",
             "/github/repos/acme/web/readme", "", std::nullopt},
            {"branches", rq::list_repository_branches(c, "acme", "web"), "GET",
             "/github/repos/acme/web/branches", "", std::nullopt},
            {"tree", rq::get_repository_tree(c, "acme", "web", "abc123"), "GET",
             "/github/repos/acme/web/trees/abc123", "recursive=1", std::nullopt},
            {"star", rq::star_repository(c, "acme", "web", "R_1"), "PUT",
             "/github/repos/acme/web/star", "node_id=R_1", std::nullopt},
            {"unstar", rq::unstar_repository(c, "acme", "web", "R_1"), "DELETE",
             "/github/repos/acme/web/star", "node_id=R_1", std::nullopt},
            {"issues plain", rq::list_repository_issues(c, "acme", "web", "open", {}, 1), "GET",
             "/github/repos/acme/web/issues", "state=open&page=1", std::nullopt},
            {"issues filtered", rq::list_repository_issues(c, "acme", "web", "closed", filters, 3),
             "GET", "/github/repos/acme/web/issues",
             "label=bug&label=good+first&author=a&assignee=b%2Bc&sort=comments_desc&state=closed&"
             "page=3",
             std::nullopt},
            {"issue", rq::get_issue(c, "acme", "web", 7), "GET", "/github/repos/acme/web/issues/7",
             "", std::nullopt},
            {"issue description", rq::update_issue_description(c, "acme", "web", 7, "new é/"),
             "PATCH", "/github/repos/acme/web/issues/7", "", R"({"body":"new é/"})"},
            {"issue comment", rq::create_issue_comment(c, "acme", "web", 7, "hi"), "POST",
             "/github/repos/acme/web/issues/7/comments", "", R"({"body":"hi"})"},
            {"edit issue comment", rq::update_issue_comment(c, "acme", "web", 7, 99, "edited"),
             "PATCH", "/github/repos/acme/web/issues/7/comments/99", "", R"({"body":"edited"})"},
            {"delete issue comment", rq::delete_issue_comment(c, "acme", "web", 7, 99), "DELETE",
             "/github/repos/acme/web/issues/7/comments/99", "", std::nullopt},
            {"add issue reaction",
             rq::add_issue_reaction(c, "acme", "web", 7, "I_1", GithubReactionContent::Rocket),
             "POST", "/github/repos/acme/web/issues/7/reactions", "",
             R"({"subjectId":"I_1","content":"ROCKET"})"},
            {"remove issue reaction",
             rq::remove_issue_reaction(c, "acme", "web", 7, "IC_2",
                                       GithubReactionContent::Confused),
             "DELETE", "/github/repos/acme/web/issues/7/reactions", "",
             R"({"subjectId":"IC_2","content":"CONFUSED"})"},
            {"pr for branch", rq::find_pull_request_for_branch(c, "acme", "web", "feature/x y"),
             "GET", "/github/repos/acme/web/pr/branch", "branch=feature%2Fx+y", std::nullopt},
            {"file", rq::get_file_content(c, "acme", "web", "src/a b+c.md", "main"), "GET",
             "/github/file", "org=acme&repo=web&path=src%2Fa+b%2Bc.md&ref=main", std::nullopt},
            {"asset", rq::get_file_asset(c, "acme", "web", "img.png", ""), "GET",
             "/github/file/asset", "org=acme&repo=web&path=img.png&ref=", std::nullopt},
            {"last commit", rq::get_file_last_commit(c, "acme", "web", "a", "v1"), "GET",
             "/github/file/commit", "org=acme&repo=web&path=a&ref=v1", std::nullopt},
            {"resolve",
             rq::resolve_asset_url(c, "https://github.com/user-attachments/assets/x?y=1"), "GET",
             "/github/asset/resolve",
             "url=https%3A%2F%2Fgithub.com%2Fuser-attachments%2Fassets%2Fx%3Fy%3D1", std::nullopt},
        });
}

// Trimming depends on the field. Merge title and message, review text, and the title, base and
// body of a new pull request lose their outer white space: "  Fix  " is sent as "Fix". The
// expected head sha, descriptions, line comments and replies are passed on as given, so " d "
// keeps its blanks. A blank merge title or message body is left out, but a blank title for a new
// pull request is sent as "", which leaves the decision to the backend.
TEST_F(EndpointRequests, PullRequests) {
    const auto& c = client_;
    // Routes under /github/pr/ with a number name the repository in the query, unlike creating a
    // pull request, which has it in the path. Further parameters follow it, as in
    // org=acme&repo=web&commitSha=abc.
    const std::string org_repo = "org=acme&repo=web";
    // An empty list must still be written as "repos":[] and not be dropped from the body.
    const std::vector<std::string> no_repos;
    const std::vector<std::string> repos = {"acme/web", "acme/api"};
    // Optional values are sent when present, even if empty or zero: an empty commit sha gives
    // "commitSha=", and a start line of 0 gives "startLine":0. Start line and start side are
    // independent of each other. An approval without text omits the body, while a comment sends
    // "body":"". The draft flag is written only when true. A single label or user is wrapped in an
    // array. The number 18446744073709551615 is the largest 64-bit unsigned value and must keep
    // all its digits in path and body, which a detour through a double would lose.
    expect_wire(
        backend_, c,
        {
            {"details", rq::get_pull_request(c, "acme", "web", 0), "GET", "/github/pr/0", org_repo,
             std::nullopt},
            {"largest number", rq::get_pull_request(c, "acme", "web", 18446744073709551615u), "GET",
             "/github/pr/18446744073709551615", org_repo, std::nullopt},
            {"files", rq::list_pull_request_files(c, "acme", "web", 5, std::nullopt), "GET",
             "/github/pr/5/files", org_repo, std::nullopt},
            {"files at empty sha", rq::list_pull_request_files(c, "acme", "web", 5, ""), "GET",
             "/github/pr/5/files", org_repo + "&commitSha=", std::nullopt},
            {"files at sha", rq::list_pull_request_files(c, "acme", "web", 5, "abc"), "GET",
             "/github/pr/5/files", org_repo + "&commitSha=abc", std::nullopt},
            {"commits", rq::list_pull_request_commits(c, "acme", "web", 5), "GET",
             "/github/pr/5/commits", org_repo, std::nullopt},
            {"checks", rq::get_pull_request_checks(c, "acme", "web", 5), "GET",
             "/github/pr/5/checks", org_repo, std::nullopt},
            {"conversation", rq::get_pull_request_conversation(c, "acme", "web", 5), "GET",
             "/github/pr/5/conversation", org_repo, std::nullopt},
            {"readiness", rq::get_merge_readiness(c, "acme", "web", 5), "GET",
             "/github/pr/5/merge-readiness", org_repo, std::nullopt},
            {"merge trimmed title",
             rq::merge_pull_request(c, "acme", "web", 5, GithubPullRequestMergeMethod::Squash,
                                    " sha1 ", "  Fix  ", std::nullopt),
             "PUT", "/github/pr/5/merge", org_repo,
             R"({"method":"squash","expectedHeadSha":" sha1 ","commitTitle":"Fix"})"},
            {"merge blank title",
             rq::merge_pull_request(c, "acme", "web", 5, GithubPullRequestMergeMethod::Rebase,
                                    "sha1", "   ", "\n body \n"),
             "PUT", "/github/pr/5/merge", org_repo,
             R"({"method":"rebase","expectedHeadSha":"sha1","commitMessage":"body"})"},
            {"merge bare",
             rq::merge_pull_request(c, "acme", "web", 5, GithubPullRequestMergeMethod::Merge,
                                    "sha1", std::nullopt, std::nullopt),
             "PUT", "/github/pr/5/merge", org_repo,
             R"({"method":"merge","expectedHeadSha":"sha1"})"},
            {"update branch", rq::update_pull_request_branch(c, "acme", "web", 5), "PUT",
             "/github/pr/5/update-branch", org_repo, std::nullopt},
            {"to draft", rq::convert_pull_request_to_draft(c, "acme", "web", 5, "PR_1"), "POST",
             "/github/pr/5/convert-to-draft", org_repo, R"({"pullRequestId":"PR_1"})"},
            {"ready", rq::mark_ready_for_review(c, "acme", "web", 5, "PR_1"), "POST",
             "/github/pr/5/ready-for-review", org_repo, R"({"pullRequestId":"PR_1"})"},
            {"description", rq::update_pull_request_description(c, "acme", "web", 5, " d "),
             "PATCH", "/github/pr/5", org_repo, R"({"body":" d "})"},
            {"add label", rq::add_pull_request_labels(c, "acme", "web", 5, "bug"), "POST",
             "/github/pr/5/labels", org_repo, R"({"labels":["bug"]})"},
            {"remove label", rq::remove_pull_request_labels(c, "acme", "web", 5, "bug"), "DELETE",
             "/github/pr/5/labels", org_repo, R"({"labels":["bug"]})"},
            {"add assignee", rq::add_pull_request_assignees(c, "acme", "web", 5, "alice"), "POST",
             "/github/pr/5/assignees", org_repo, R"({"users":["alice"]})"},
            {"remove assignee", rq::remove_pull_request_assignees(c, "acme", "web", 5, "alice"),
             "DELETE", "/github/pr/5/assignees", org_repo, R"({"users":["alice"]})"},
            {"request reviewer", rq::request_reviewers(c, "acme", "web", 5, "bob"), "POST",
             "/github/pr/5/requested-reviewers", org_repo, R"({"users":["bob"]})"},
            {"remove reviewer", rq::remove_requested_reviewers(c, "acme", "web", 5, "bob"),
             "DELETE", "/github/pr/5/requested-reviewers", org_repo, R"({"users":["bob"]})"},
            {"add reaction",
             rq::add_pull_request_reaction(c, "acme", "web", 5, "PR_1",
                                           GithubReactionContent::ThumbsUp),
             "POST", "/github/pr/5/reactions", org_repo,
             R"({"subjectId":"PR_1","content":"THUMBS_UP"})"},
            {"remove reaction",
             rq::remove_pull_request_reaction(c, "acme", "web", 5, "PRR_2",
                                              GithubReactionContent::Eyes),
             "DELETE", "/github/pr/5/reactions", org_repo,
             R"({"subjectId":"PRR_2","content":"EYES"})"},
            {"approve blank",
             rq::submit_pull_request_review(c, "acme", "web", 5,
                                            GithubPullRequestReviewEvent::Approve, "  "),
             "POST", "/github/pr/5/reviews", org_repo, R"({"event":"APPROVE"})"},
            {"approve with text",
             rq::submit_pull_request_review(c, "acme", "web", 5,
                                            GithubPullRequestReviewEvent::Approve, " LGTM "),
             "POST", "/github/pr/5/reviews", org_repo, R"({"event":"APPROVE","body":"LGTM"})"},
            {"comment blank",
             rq::submit_pull_request_review(c, "acme", "web", 5,
                                            GithubPullRequestReviewEvent::Comment, ""),
             "POST", "/github/pr/5/reviews", org_repo, R"({"event":"COMMENT","body":""})"},
            {"request changes",
             rq::submit_pull_request_review(
                 c, "acme", "web", 5, GithubPullRequestReviewEvent::RequestChanges, "\tfix it\n"),
             "POST", "/github/pr/5/reviews", org_repo,
             R"({"event":"REQUEST_CHANGES","body":"fix it"})"},
            {"line comment",
             rq::create_review_comment(c, "acme", "web", 5, "src/a.c", "c1", 10, "RIGHT",
                                       std::nullopt, std::nullopt, " b "),
             "POST", "/github/pr/5/comments", org_repo,
             R"({"body":" b ","path":"src/a.c","commitId":"c1","line":10,"side":"RIGHT"})"},
            {"start side only",
             rq::create_review_comment(c, "acme", "web", 5, "a", "c1", 10, "RIGHT", std::nullopt,
                                       "LEFT", "b"),
             "POST", "/github/pr/5/comments", org_repo,
             R"({"body":"b","path":"a","commitId":"c1","line":10,"side":"RIGHT","startSide":"LEFT"})"},
            {"range comment",
             rq::create_review_comment(c, "acme", "web", 5, "a", "c1", 10, "RIGHT", 8, "RIGHT",
                                       "b"),
             "POST", "/github/pr/5/comments", org_repo,
             R"({"body":"b","path":"a","commitId":"c1","line":10,"side":"RIGHT","startLine":8,"startSide":"RIGHT"})"},
            {"integer extremes",
             rq::create_review_comment(c, "acme", "web", 5, "a", "c1", 18446744073709551615u,
                                       "LEFT", 0, std::nullopt, "b"),
             "POST", "/github/pr/5/comments", org_repo,
             R"({"body":"b","path":"a","commitId":"c1","line":18446744073709551615,"side":"LEFT","startLine":0})"},
            {"reply", rq::reply_to_review_comment(c, "acme", "web", 5, 99, "ok"), "POST",
             "/github/pr/5/comments/99/replies", org_repo, R"({"body":"ok"})"},
            {"edit review comment", rq::update_review_comment(c, "acme", "web", 5, 99, "fixed"),
             "PATCH", "/github/pr/5/comments/99", org_repo, R"({"body":"fixed"})"},
            {"delete review comment", rq::delete_review_comment(c, "acme", "web", 5, 99), "DELETE",
             "/github/pr/5/comments/99", org_repo, std::nullopt},
            {"create",
             rq::create_pull_request(c, "acme", "web", "feature/x", "  x  ", " main ", "\n\n",
                                     false),
             "POST", "/github/repos/acme/web/pr", "branch=feature%2Fx",
             R"({"title":"x","base":"main"})"},
            {"create draft",
             rq::create_pull_request(c, "acme", "web", "f", "t", "main", " d ", true), "POST",
             "/github/repos/acme/web/pr", "branch=f",
             R"({"title":"t","base":"main","body":"d","draft":true})"},
            {"create blank title",
             rq::create_pull_request(c, "acme", "web", "f", "  ", "main", std::nullopt, false),
             "POST", "/github/repos/acme/web/pr", "branch=f", R"({"title":"","base":"main"})"},
            {"filter options none", rq::get_pull_request_filter_options(c, no_repos), "POST",
             "/github/pr/filter-options", "", R"({"repos":[]})"},
            {"filter options", rq::get_pull_request_filter_options(c, repos), "POST",
             "/github/pr/filter-options", "", R"({"repos":["acme/web","acme/api"]})"},
        });
}

// The same filter type is written in two ways. As a query for one repository, fields with default
// values are left out; as the JSON body of a search, every field is written out, including empty
// lists and a null base.
TEST_F(EndpointRequests, RepositoryPullRequestListQueriesAndSearch) {
    const auto& c = client_;
    GithubPullRequestSearchFilters full;
    // Has no counterpart in the expected queries, because the path already names the repository.
    // Only the search body carries the list.
    full.repos = {"acme/web"};
    full.labels = {"docs", "ui"};
    full.assignees = {"alice"};
    full.requested_reviewers = {"bob", "carol"};
    full.review_status = PullRequestReviewStatusFilter::Approved;
    // Drafts are included by default, so only false produces a parameter.
    full.include_drafts = false;
    // Trimmed to base=main in the query.
    full.base = "  main ";
    full.sort = PullRequestSortOrder::CreatedAsc;
    // Keeps the lists of the full filter and resets the four single values to those that are left
    // out. The expected query therefore still has the labels, the assignee and the reviewers,
    // followed directly by state and page.
    GithubPullRequestSearchFilters plain = full;
    plain.review_status = PullRequestReviewStatusFilter::Any;
    plain.include_drafts = true;
    // A blank base counts as none, so no "base=" may appear.
    plain.base = "   ";
    plain.sort = PullRequestSortOrder::UpdatedDesc;
    // Left untouched, so the search row also records the default values: any review status, drafts
    // included, no base and updated_desc as the order.
    GithubPullRequestSearchFilters defaults;
    // The order of parameters is fixed: labels, assignees and reviewers, then review status,
    // drafts, base and sort, with state and page last. Lists keep the order in which they were
    // filled, docs before ui and bob before carol.
    expect_wire(
        backend_, c,
        {
            {"full", rq::list_repository_pull_requests(c, "acme", "web", full, "open", 2), "GET",
             "/github/repos/acme/web/pr",
             "label=docs&label=ui&assignee=alice&requested_reviewer=bob&requested_reviewer=carol&"
             "review_status=approved&"
             "include_drafts=false&base=main&sort=created_asc&state=open&page=2",
             std::nullopt},
            {"plain", rq::list_repository_pull_requests(c, "acme", "web", plain, "merged", 1),
             "GET", "/github/repos/acme/web/pr",
             "label=docs&label=ui&assignee=alice&requested_reviewer=bob&requested_reviewer=carol&"
             "state=merged&page=1",
             std::nullopt},
            {"search", rq::search_pull_requests(c, defaults), "POST", "/github/pr/search", "",
             R"({"filters":{"repos":[],"labels":[],"authors":[],"assignees":[],"requested_reviewers":[],"review_status":"any","include_drafts":true,"base":null,"sort":"updated_desc"}})"},
        });
}

// JSON demands escapes for the quote, the backslash and control characters below 0x20. Everything
// else must pass through byte for byte, so the expected body is compared exactly and not merely as
// equivalent JSON.
TEST_F(EndpointRequests, BodyTextsAreEscapedOnlyWhereJsonRequires) {
    const std::string text = std::string("a\"b\\c\td\ne\x01 \x1f/\x7f") + "é";
    // The expected body is an ordinary literal and not a raw one because it has to contain 0x7f
    // and the two UTF-8 bytes of é, c3 a9, written as hex escapes.
    expect_wire(backend_, client_,
                {
                    {"escapes", rq::create_issue_comment(client_, "acme", "web", 1, text), "POST",
                     "/github/repos/acme/web/issues/1/comments", "",
                     "{\"body\":\"a\\\"b\\\\c\\td\\ne\\u0001 \\u001f/\x7f\xc3\xa9\"}"},
                });
}

// Encoding does not help with "." and "..": the dot needs no escape, and such a segment can be
// resolved away, which would turn the request into one for another route. An empty segment would
// likewise change the shape of the path. These are refused, whereas a slash inside a value is
// merely encoded.
TEST_F(EndpointRequests, OutsideDotSegmentsAreRefusedBeforeAnyRequest) {
    // The builders still return a request for such input, and the refusal comes out in send(). The
    // rows put the bad segment in different places: owner, repository, notification id and the
    // tree's last segment. The pull request row shows that a write with a body is held to the same
    // rule.
    const ApiRequest refused[] = {
        rq::get_repository(client_, "..", "web"),
        rq::get_repository(client_, "acme", "."),
        rq::get_repository(client_, "", "web"),
        rq::mark_notification_read(client_, ".."),
        rq::get_repository_tree(client_, "acme", "web", ""),
        rq::create_pull_request(client_, "..", "web", "f", "t", "main", std::nullopt, false),
    };
    for (const auto& r : refused) {
        const auto reply = client_.send(r);
        ASSERT_FALSE(reply);
        // The kind sets a refusal by the client apart from a failed connection or an error status,
        // which would also make the reply false.
        EXPECT_TRUE(reply.error().has_kind(REFUSED_REQUEST_KIND));
    }
    // Checked once after the loop, so it covers all the rows: an error alone would not prove that
    // nothing had been sent before it was returned.
    EXPECT_EQ(backend_.request_count(), 0u);
}

} // namespace
} // namespace nubex::api
