/*
 * Drives the GitHub calls of ApiClient against a FakeBackend and checks both ends: the record or
 * error the caller gets, and the path and query the backend saw. The fixture loads canned replies
 * from disk and sets a token; a test then replaces single routes with on() just before the call
 * that needs them. A replaced route stays replaced until the test ends, so calls that rely on the
 * canned replies come before the override. Checks on the request log count calls since the start
 * of the test or since clear_requests().
 */
#include "api/client.h"
#include "api/endpoints_repo_lists.h"
#include "api/github_shared_assets.h"
#include "api/records/issues.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/repositories.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nubex::api {
namespace {

using test::FakeBackend;
using test::FakeReply;

// NUBEX_API_FIXTURES wins when it is set. The default is a relative path, so without the variable
// the tests must run from the directory that contains tests/. Only a null result selects the
// default: a variable set to empty gives "/backend".
std::string fixtures_dir() {
    const char* root = std::getenv("NUBEX_API_FIXTURES");
    return std::string(root ? root : "tests/api/fixtures") + "/backend";
}

// GoogleTest builds a new object for each TEST_F, so replaced routes, recorded requests and the
// status sink do not carry over from one test to the next.
class GithubEndpoints : public ::testing::Test {
  protected:
    // options() reads backend_.base_url(), so backend_ must already be constructed when client_ is
    // initialized. The order of the member declarations ensures that, not the order of this list.
    GithubEndpoints() : client_(options()) {
        // load_fixtures() reports through its string: empty means loaded, and other text shows up
        // in the failure message. ASSERT_* cannot be used in a constructor, because it returns
        // from the function, hence EXPECT_EQ.
        EXPECT_EQ(backend_.load_fixtures(fixtures_dir()), "");
        client_.set_token("tok");
    }
    ApiClientOptions options() const {
        ApiClientOptions o;
        o.base_url = backend_.base_url();
        return o;
    }
    // Must stay declared before client_, whose initializer asks it for the base URL. Destruction
    // runs in reverse, so the client goes away while its backend still exists.
    FakeBackend backend_;
    ApiClient client_;
};

// No route is replaced here, so every expected value comes from the fixture files and has to
// change together with them. ASSERT_TRUE guards each result before it is dereferenced, and chain()
// prints the causes of an error when a reply cannot be read.
TEST_F(GithubEndpoints, FixtureRepliesAreReadIntoRecords) {
    const auto prs = client_.list_repository_pull_requests("acme", "web", {}, "open", 1);
    ASSERT_TRUE(prs) << prs.error().chain();
    ASSERT_EQ(prs->pull_requests.size(), 2u);
    EXPECT_EQ(prs->pull_requests[0].number, 42u);
    EXPECT_EQ(prs->pull_requests[1].author.login, "renovate[bot]");

    const auto issues = client_.list_repository_issues("acme", "web", "open", {}, 1);
    ASSERT_TRUE(issues) << issues.error().chain();
    EXPECT_EQ(issues->issues.at(0).number, 17u);

    const auto branches = client_.list_repository_branches("acme", "web");
    ASSERT_TRUE(branches) << branches.error().chain();
    ASSERT_EQ(branches->size(), 2u);
    EXPECT_TRUE((*branches)[0].protected_);

    const auto readme = client_.get_repository_readme("acme", "web", std::nullopt);
    // Two layers: the outer result says whether the call worked, the inner optional whether there
    // is a readme. The 404 test below covers success with an empty inner value.
    ASSERT_TRUE(readme && *readme);
    EXPECT_EQ((*readme)->path, "README.md");

    const auto star = client_.star_repository("acme", "web", "R_1");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->stargazers_count, 128u);

    const auto reactions =
        client_.add_issue_reaction("acme", "web", 17, "I_1", GithubReactionContent::ThumbsUp);
    ASSERT_TRUE(reactions);
    EXPECT_EQ(reactions->at(0).content, GithubReactionContent::ThumbsUp);

    const auto content = client_.get_file_content("acme", "web", "site.css", "main");
    ASSERT_TRUE(content && *content);
    EXPECT_EQ(**content, "body { color: black; }\n");

    const auto asset = client_.get_file_asset("acme", "web", "logo.png", "main");
    ASSERT_TRUE(asset && *asset);
    // These eight bytes are the PNG signature. 0x89 is not ASCII, and the CR LF pair would suffer
    // from any newline conversion, so a match shows that the asset arrives as raw bytes and not as
    // text.
    EXPECT_EQ(**asset, std::string("\x89PNG\r\n\x1a\n", 8));

    const auto commit = client_.get_file_last_commit("acme", "web", "site.css", "main");
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->sha, "9c0ffee1");

    const auto resolved =
        client_.resolve_asset_url("https://github.example.test/user-attachments/assets/1");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, "https://objects.example.test/signed/asset-1.png?sig=abc");

    const auto notifications = client_.list_notifications();
    ASSERT_TRUE(notifications) << notifications.error().chain();
    ASSERT_EQ(notifications->size(), 1u);
    // The id contains a slash. Such an id has to be encoded when it is put into a path, which
    // StatusOnlySuccessIgnoresTheBody checks.
    EXPECT_EQ(notifications->at(0).id, "thread/1001");

    const auto mine = client_.list_my_repositories();
    ASSERT_TRUE(mine) << mine.error().chain();
    EXPECT_EQ(mine->at(0).full_name, "acme/web");

    const auto found = client_.search_pull_requests({});
    ASSERT_TRUE(found) << found.error().chain();
    EXPECT_EQ(found->size(), 2u);
}

// The pull request counterpart of the test above, again on canned replies alone. The conversation
// is only checked for being readable; its contents are not compared.
TEST_F(GithubEndpoints, PullRequestFixturesAreReadIntoRecords) {
    const auto details = client_.get_pull_request("acme", "web", 42);
    ASSERT_TRUE(details) << details.error().chain();
    EXPECT_EQ(details->head_ref_name, "feature/dark-theme");
    EXPECT_EQ(details->requested_reviewers.at(0).login, "bob");

    const auto files = client_.list_pull_request_files("acme", "web", 42, std::nullopt);
    ASSERT_TRUE(files) << files.error().chain();
    EXPECT_EQ(files->size(), 2u);

    const auto commits = client_.list_pull_request_commits("acme", "web", 42);
    ASSERT_TRUE(commits) << commits.error().chain();
    EXPECT_EQ(commits->at(1).sha, "77ab0c1d");

    const auto readiness = client_.get_merge_readiness("acme", "web", 42);
    ASSERT_TRUE(readiness) << readiness.error().chain();
    EXPECT_TRUE(readiness->can_merge_now);
    EXPECT_EQ(readiness->default_method, GithubPullRequestMergeMethod::Squash);

    const auto conversation = client_.get_pull_request_conversation("acme", "web", 42);
    ASSERT_TRUE(conversation) << conversation.error().chain();

    const std::vector<std::string> repos = {"acme/web"};
    const auto options = client_.get_pull_request_filter_options(repos);
    ASSERT_TRUE(options) << options.error().chain();
    EXPECT_EQ(options->labels.size(), 2u);
}

// For the readme a 404 is an answer, not a failure: the call succeeds with an empty inner value.
// The status sink must still hear of it, so that a missing readme remains visible in the reports.
TEST_F(GithubEndpoints, ReadmeNotFoundIsNoReadmeButStillRecorded) {
    std::vector<HttpStatusReport> reports;
    // The sink keeps a reference to the local vector while client_ outlives the test body, so no
    // request may be made once the body has ended.
    client_.set_http_status_sink([&](const HttpStatusReport& r) { reports.push_back(r); });
    backend_.on("GET", "/github/repos/acme/empty/readme",
                FakeReply(404, R"({"error":"Not Found"})"));
    // A ref of blanks counts as no ref. The empty query checked below proves that it is dropped
    // rather than sent as "ref=" or as encoded spaces.
    const auto readme = client_.get_repository_readme("acme", "empty", "  ");
    ASSERT_TRUE(readme);
    EXPECT_FALSE(*readme);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error_text, "unexpected HTTP status 404");
    EXPECT_EQ(backend_.requests().back().query, "");

    // Only 404 is turned into "no readme". A 401 has to come through as an error that
    // is_unauthorized_error() recognizes, or a lost sign-in would look like an empty repository.
    backend_.on("GET", "/github/repos/acme/gone/readme", FakeReply(401, ""));
    const auto unauthorized = client_.get_repository_readme("acme", "gone", std::nullopt);
    ASSERT_FALSE(unauthorized);
    EXPECT_TRUE(is_unauthorized_error(unauthorized.error()));
}

// A null or absent contentBase64 is a success without bytes, while malformed text is an error.
// "aGk=" decodes to the two bytes "hi"; the same text without its padding is refused, and so is
// one with a line feed inside, which the JSON escape \n produces.
TEST_F(GithubEndpoints, FileAssetsDecodeStrictBase64) {
    struct Case {
        std::string body;
        // Compared only when ok is true; the failing rows leave it empty.
        std::optional<std::string> bytes;
        bool ok;
    };
    const Case cases[] = {
        {R"({"contentBase64":"aGk="})", std::string("hi"), true},
        {R"({"contentBase64":null})", std::nullopt, true},
        {R"({})", std::nullopt, true},
        {R"({"contentBase64":"aGk"})", std::nullopt, false},
        {R"({"contentBase64":"aG\nk="})", std::nullopt, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each row asks for its own path, asset-0 to asset-4. The route is registered without a
        // query, so the newest reply serves whichever path is asked for.
        const std::string path = "asset-" + std::to_string(n++);
        backend_.on("GET", "/github/file/asset", FakeReply(200, c.body));
        const auto asset = client_.get_file_asset("acme", "web", path, "main");
        ASSERT_EQ(asset.has_value(), c.ok);
        if (c.ok) {
            // Compares optional with optional, so a missing asset would not pass as an asset of
            // zero bytes.
            EXPECT_EQ(*asset, c.bytes);
        } else {
            // The kind shows that the decoding step failed, as opposed to the JSON around it or
            // the HTTP status.
            EXPECT_TRUE(asset.error().has_kind("base64"));
        }
    }
}

TEST_F(GithubEndpoints, BranchLookupAndBranchListShapes) {
    // A null pullRequest and an absent one both mean that the branch has no pull request, which is
    // a success with an empty value.
    for (const std::string body : {R"({"pullRequest":null})", "{}"}) {
        backend_.on("GET", "/github/repos/acme/web/pr/branch", FakeReply(200, body));
        const auto pr = client_.find_pull_request_for_branch("acme", "web", "feature/x");
        ASSERT_TRUE(pr) << body;
        EXPECT_FALSE(*pr) << body;
    }
    // A list wrapped in an object is not accepted, even an empty one. It must fail to decode
    // instead of reading as a repository without branches.
    backend_.on("GET", "/github/repos/acme/web/branches", FakeReply(200, R"({"branches":[]})"));
    const auto branches = client_.list_repository_branches("acme", "web");
    ASSERT_FALSE(branches);
    EXPECT_EQ(branches.error().message(), "error decoding response body");
}

// A refused write says why in the reply ("Validation Failed: body is too long"): every write
// passes that text on with the status; a refused read gives the status alone.
TEST_F(GithubEndpoints, RefusedWritesPassTheBackendTextAndReadsTheStatus) {
    const std::string denied = R"({"error":"You cannot react to a locked issue"})";
    const std::string too_long = R"({"error":"Validation Failed: body is too long"})";
    backend_.on("POST", "/github/repos/acme/web/issues/5/reactions", FakeReply(403, denied));
    backend_.on("POST", "/github/repos/acme/web/issues/5/comments", FakeReply(422, too_long));
    backend_.on("POST", "/github/pr/5/reviews", FakeReply(422, too_long));
    backend_.on("PATCH", "/github/pr/5/comments/7", FakeReply(422, too_long));
    // The same body as for the refused reaction, so the different messages below come from the
    // kind of call and not from the reply.
    backend_.on("GET", "/github/repos/acme/web/issues/5", FakeReply(403, denied));
    const auto reaction =
        client_.add_issue_reaction("acme", "web", 5, "I_5", GithubReactionContent::Heart);
    ASSERT_FALSE(reaction);
    ASSERT_TRUE(api_error_of(reaction.error()));
    EXPECT_EQ(api_error_of(reaction.error())->status, 403);
    EXPECT_EQ(reaction.error().message(), "You cannot react to a locked issue");
    // The three calls run while this list is built, and error() is taken from each without a
    // check, so their 422 replies must be registered above.
    const std::vector<std::pair<std::string, Error>> writes = {
        {"issue comment", client_.create_issue_comment("acme", "web", 5, "hi").error()},
        {"review", client_
                       .submit_pull_request_review("acme", "web", 5,
                                                   GithubPullRequestReviewEvent::Comment, "hi")
                       .error()},
        {"review comment edit", client_.update_review_comment("acme", "web", 5, 7, "hi").error()},
    };
    for (const auto& [name, error] : writes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(api_error_of(error));
        EXPECT_EQ(api_error_of(error)->status, 422);
        EXPECT_EQ(error.message(), "Validation Failed: body is too long");
    }
    const auto issue = client_.get_issue("acme", "web", 5);
    ASSERT_FALSE(issue);
    // A refused read carries no API error to ask for a status; the number appears only in the
    // message.
    EXPECT_FALSE(api_error_of(issue.error()));
    EXPECT_EQ(issue.error().message(), "unexpected status: 403");
}

// Creating must yield a pull request, so null is an error here even with status 201. In
// find_pull_request_for_branch() the same null is a valid answer.
TEST_F(GithubEndpoints, CreatingAPullRequestWithoutOneInTheReplyFails) {
    backend_.on("POST", "/github/repos/acme/web/pr", FakeReply(201, R"({"pullRequest":null})"));
    const auto pr =
        client_.create_pull_request("acme", "web", "f", "t", "main", std::nullopt, false);
    ASSERT_FALSE(pr);
    EXPECT_EQ(pr.error().message(), "Missing pull request in response");
}

TEST_F(GithubEndpoints, StatusOnlySuccessIgnoresTheBody) {
    // The body is deliberately not JSON: if the call tried to parse it, a successful update would
    // be reported as a failure. The 204 below covers the empty body.
    backend_.on("PUT", "/github/pr/5/update-branch", FakeReply(202, "<not json>"));
    backend_.on("DELETE", "/github/pr/5/comments/7", FakeReply(204, ""));
    EXPECT_TRUE(client_.update_pull_request_branch("acme", "web", 5));
    EXPECT_TRUE(client_.delete_review_comment("acme", "web", 5, 7));
    EXPECT_TRUE(client_.mark_notification_read("thread/9"));
    // The slash in the id becomes %2F, which keeps the id a single path segment. The backend
    // records the path still encoded, so the escape can be compared.
    EXPECT_EQ(backend_.requests().back().path, "/github/notifications/thread%2F9/read");
}

TEST_F(GithubEndpoints, ListTasksFetchEachStateWithTheSameFilters) {
    GithubPullRequestSearchFilters filters;
    filters.labels = {"ui"};
    // Has to be false to show up in the query, since true is the default and is left out.
    filters.include_drafts = false;
    ASSERT_TRUE(repo_pull_requests_task_open(client_, "acme", "web", filters, 1));
    ASSERT_TRUE(repo_pull_requests_task_merged(client_, "acme", "web", filters, 2));
    ASSERT_TRUE(repo_pull_requests_task_closed(client_, "acme", "web", filters, 3));
    IssueListFilters issue_filters;
    issue_filters.authors = {"bob"};
    ASSERT_TRUE(repo_issues_task_open(client_, "acme", "web", issue_filters, 4));
    ASSERT_TRUE(repo_issues_task_closed(client_, "acme", "web", issue_filters, 5));

    const auto requests = backend_.requests();
    // Five calls, five requests: creating the fixture, loading the replies and setting the token
    // send nothing.
    ASSERT_EQ(requests.size(), 5u);
    // The order is part of the check: filters first, then state and page. The pages run from 1 to
    // 5, so each query can be matched to one call.
    const std::string expected[] = {
        "label=ui&include_drafts=false&state=open&page=1",
        "label=ui&include_drafts=false&state=merged&page=2",
        "label=ui&include_drafts=false&state=closed&page=3",
        "author=bob&state=open&page=4",
        "author=bob&state=closed&page=5",
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(requests[i].query, expected[i]);
        EXPECT_EQ(requests[i].path,
                  i < 3 ? "/github/repos/acme/web/pr" : "/github/repos/acme/web/issues");
    }

    // Registered without a query, so it also answers the filtered request. The task must pass the
    // 401 on in a form that is_unauthorized_error() still recognizes.
    backend_.on("GET", "/github/repos/acme/web/pr", FakeReply(401, ""));
    const auto unauthorized = repo_pull_requests_task_merged(client_, "acme", "web", filters, 1);
    ASSERT_FALSE(unauthorized);
    EXPECT_EQ(unauthorized.error().message(), "unauthorized");
    EXPECT_TRUE(is_unauthorized_error(unauthorized.error()));
}

TEST_F(GithubEndpoints, EachRequestOfATabLoadAsksItsOwnStateAndPage) {
    // Builds a reply with one pull request. The total and the item number are separate arguments,
    // so that a result handed to the wrong state is noticed: open gives 90 and 1, closed gives 7
    // and 3.
    auto page_of = [](int count, int number) {
        return "{\"pullRequests\":[{\"number\":" + std::to_string(number) +
               ",\"title\":\"t\",\"state\":\"open\",\"draft\":false,\"closed_at\":null,"
               "\"merged_at\":null,\"updated_at\":\"x\",\"author\":"
               "{\"login\":\"a\"},\"labels\":[],\"repository\":{\"owner\":\"acme\","
               "\"repo\":\"web\"}}],\"pullRequestCount\":" +
               std::to_string(count) + ",\"totalPages\":4}";
    };
    backend_.on("GET", "/github/repos/acme/web/pr?state=open&page=2", FakeReply(200, page_of(90, 1)));
    // The middle state fails between two that succeed, so its error must not disturb the results
    // of the others.
    backend_.on("GET", "/github/repos/acme/web/pr?state=merged", FakeReply(500, "{}"));
    backend_.on("GET", "/github/repos/acme/web/pr?state=closed&page=3", FakeReply(200, page_of(7, 3)));
    backend_.clear_requests();
    // Indexed by state: open asks for page 2, merged for page 1, closed for page 3. It needs an
    // entry for each of the REPO_PULL_REQUEST_STATES states.
    const std::uint64_t pages[] = {2, 1, 3};
    std::vector<Result<GithubRepositoryPullRequestsResponse>> prs;
    for (std::size_t state = 0; state < REPO_PULL_REQUEST_STATES; ++state)
        prs.push_back(load_repo_pull_request_list(client_, "acme", "web", {}, state, pages[state]));
    ASSERT_TRUE(prs[0]) << prs[0].error().chain();
    EXPECT_EQ(prs[0]->pull_request_count, 90u);
    EXPECT_EQ(prs[0]->pull_requests.at(0).number, 1u);
    EXPECT_FALSE(prs[1]);
    ASSERT_TRUE(prs[2]) << prs[2].error().chain();
    EXPECT_EQ(prs[2]->pull_request_count, 7u);
    auto requests = backend_.requests();
    // Also shows that the 500 is not retried, as that would add a fourth request.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, "state=open&page=2");
    EXPECT_EQ(requests[1].query, "state=merged&page=1");
    EXPECT_EQ(requests[2].query, "state=closed&page=3");

    backend_.clear_requests();
    IssueListFilters filters;
    filters.sort = PullRequestSortOrder::CommentsDesc;
    // Only the queries matter here, so the results are discarded. The page is the state index plus
    // one: state 0 asks for page 1 and state 1 for page 2.
    for (std::size_t state = 0; state < REPO_ISSUE_STATES; ++state)
        (void)load_repo_issue_list(client_, "acme", "web", filters, state, state + 1);
    requests = backend_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, "sort=comments_desc&state=open&page=1");
    EXPECT_EQ(requests[1].query, "sort=comments_desc&state=closed&page=2");
}

// Two ways to resolve an attachment that differ on failure: the resolver returns no value, while
// attachment_link_target() returns the link it was given, so its caller has a target either way.
TEST_F(GithubEndpoints, AttachmentLinksResolveThroughTheBackendOrFallBack) {
    const auto resolver = github_shared::asset_resolver(client_);
    EXPECT_EQ((*resolver)("https://github.example.test/user-attachments/assets/1"),
              "https://objects.example.test/signed/asset-1.png?sig=abc");
    EXPECT_EQ(github_shared::attachment_link_target(
                  client_, "https://github.example.test/user-attachments/assets/1"),
              "https://objects.example.test/signed/asset-1.png?sig=abc");

    // From here on resolving fails. The calls below use asset 2, which has not been asked for
    // before, so the answer for asset 1 cannot stand in for it.
    backend_.on("GET", "/github/asset/resolve", FakeReply(500, ""));
    EXPECT_EQ((*resolver)("https://github.example.test/user-attachments/assets/2"), std::nullopt);
    EXPECT_EQ(github_shared::attachment_link_target(
                  client_, "https://github.example.test/user-attachments/assets/2"),
              "https://github.example.test/user-attachments/assets/2");
}

} // namespace
} // namespace nubex::api
