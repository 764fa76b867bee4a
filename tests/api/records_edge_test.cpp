// The records' own rules: which fields are required, which null is refused, which variants
// exist, the array-form lengths, and the defaults the readers give. Round trips of the two
// records the program writes: the saved filters and the pending crash report.

#include "api/records/account.h"
#include "api/records/checks.h"
#include "api/records/crash_report.h"
#include "api/records/issues.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/repositories.h"
#include "api/records/search_filters.h"

#include <gtest/gtest.h>

#include <string>

namespace nubex::api {
namespace {

// The reading error's message without its position, or "ok".
template <typename T> std::string message(std::string_view json) {
    auto r = json_read_document<T>(json);
    if (r) return "ok";
    return r.error().message;
}

// The reader is a plain function pointer, so instantiations of message<T> for different records,
// and lambdas without captures, can stand in the same table. The strings are owned because many
// inputs are put together at run time.
struct Case {
    std::string (*read)(std::string_view);
    std::string json;
    std::string expected;
};

// Uses EXPECT, so one wrong row does not hide the ones after it. The trace adds the input JSON to
// a failure, which is what identifies the row, as the reported line is the same for all of them.
void run(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.read(c.json), c.expected);
    }
}

// A bare member without braces or commas, to be spliced into larger objects. It has to stay above
// the constants that append it: strings at namespace scope in one source file are initialized in
// order of definition, so a constant placed earlier would read REPO before it is constructed.
const std::string REPO = R"("repository":{"owner":"o","repo":"r"})";
// The members a list row cannot do without, with no braces and no trailing comma, so that more
// members can follow. A test below cuts this text at the draft key and relies on number, title and
// state standing before it.
const std::string PR_REQUIRED =
    R"("number":7,"title":"t","state":"open","draft":false,"updated_at":"u","labels":[],)" + REPO;
// The extra text must be empty or start with a comma. For example, pr(",\"created_at\":null")
// gives the required members, then the null one, then the closing brace.
std::string pr(const std::string& extra) {
    return "{" + PR_REQUIRED + extra + "}";
}

// Built like PR_REQUIRED, for the details record. The empty author object is enough here. The
// labels and the repository come last because a row below cuts the text at the labels key and
// expects labels to be the first missing field.
const std::string DETAILS_REQUIRED =
    R"("node_id":"n","number":1,"title":"t","state":"open","draft":false,"created_at":"c",)"
    R"("updated_at":"u","merge_base_sha":"m","base_sha":"b","head_sha":"h",)"
    R"("base_ref_name":"main","head_ref_name":"x","author":{},"comments":0,)"
    R"("review_comments":0,"commits":0,"additions":0,"deletions":0,"changed_files":0,)"
    R"("labels":[],)" +
    REPO;

TEST(PullRequestRecords, ListRowsTakeTheirDefaultsOnlyWhenKeysAreAbsent) {
    auto r = json_read_document<GithubPullRequest>(pr(""));
    // ASSERT, because the lines below dereference the result. The streamed text is evaluated only
    // on failure, which is also the only time there is an error to display.
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r->created_at, "");
    EXPECT_EQ(r->comments_count, 0u);
    EXPECT_EQ(r->closed_at, std::nullopt);
    EXPECT_EQ(r->merged_at, std::nullopt);
    // An absent author compares equal to a record of default values. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(r->author, (GithubPullRequestAuthor{"", std::nullopt, false}));

    // The paging defaults are not zero: a response without paging keys reads as page 1 of 1 with
    // 30 rows per page. An explicit null for the page is refused in the table below.
    auto page = json_read_document<GithubRepositoryPullRequestsResponse>(
        R"({"pullRequests":[],"pullRequestCount":0})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page, 1u);
    EXPECT_EQ(page->per_page, 30u);
    EXPECT_EQ(page->total_pages, 1u);

    // A variant may also be written as an object with one key and a null value, so {"closed":null}
    // reads like "closed". The substr drops number, title and state from the required text, since
    // a second state would be a duplicate; number and title are then added again at the end, which
    // also shows that key order does not matter.
    auto closed = json_read_document<GithubPullRequest>(
        R"({"state":{"closed":null},)" + PR_REQUIRED.substr(PR_REQUIRED.find("\"draft\"")) +
        R"(,"number":1,"title":"t","merged_at":null})");
    ASSERT_TRUE(closed) << closed.error().display();
    EXPECT_EQ(closed->state, GithubPullRequestState::Closed);

    // Null is a valid answer in this wrapper and gives an empty optional, unlike in
    // GithubPullRequestDetailsResponse, where the same text is an error.
    auto none = json_read_document<GithubPullRequestResponse>(R"({"pullRequest":null})");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->pull_request, std::nullopt);

    // Reading stops at the first problem in text order, and missing fields are looked for only
    // after the closing brace. That is why {"state":"merged"} reports the variant although number
    // is missing too, and why a second state is reported as a duplicate before its unknown value
    // is looked at. A number with an exponent counts as floating point even when whole, so 7e0 is
    // refused for a u64. A key in the wrong case, such as Number, is skipped like an unknown key,
    // which leaves number missing.
    run({
        {message<GithubPullRequest>, pr(R"(,"state":"merged")"), "duplicate field `state`"},
        {message<GithubPullRequest>, R"({"state":"merged"})",
         "unknown variant `merged`, expected `open` or `closed`"},
        {message<GithubPullRequest>, R"({"state":"OPEN"})",
         "unknown variant `OPEN`, expected `open` or `closed`"},
        {message<GithubPullRequest>, R"({"state":null})", "expected value"},
        {message<GithubPullRequest>, R"({"number":-1})",
         "invalid value: integer `-1`, expected u64"},
        {message<GithubPullRequest>, R"({"number":7.5})",
         "invalid type: floating point `7.5`, expected u64"},
        {message<GithubPullRequest>, R"({"number":7e0})",
         "invalid type: floating point `7.0`, expected u64"},
        {message<GithubPullRequest>, R"({"number":"7"})",
         "invalid type: string \"7\", expected u64"},
        {message<GithubPullRequest>, pr(R"(,"comments_count":null)"),
         "invalid type: null, expected u64"},
        {message<GithubPullRequest>, pr(R"(,"created_at":null)"),
         "invalid type: null, expected a string"},
        {message<GithubPullRequest>, pr(R"(,"html_url":"h","merged_at":null)"), "ok"},
        {message<GithubPullRequest>,
         R"({"Number":7,"title":"t","state":"open","draft":false,"updated_at":"u","labels":[],)" +
             REPO + "}",
         "missing field `number`"},
        {message<GithubPullRequestsResponse>,
         R"({"pullRequests":[{"number":7,"title":"t","state":"open","draft":false,)"
         R"("updated_at":"u","labels":[]}]})",
         "missing field `repository`"},
        {message<GithubPullRequestAuthor>, R"(["mona"])",
         "invalid length 1, expected struct GithubPullRequestAuthor with 3 elements"},
        {message<GithubPullRequestLabel>, R"(["bug"])", "ok"},
        {message<GithubPullRequestLabel>, R"({"name":"bug","color":null})", "ok"},
        {message<GithubRepositoryPullRequestsResponse>,
         R"({"pullRequests":[],"pullRequestCount":0,"page":null})",
         "invalid type: null, expected u64"},
        {message<GithubRepositoryPullRequestsResponse>, R"({"pullRequests":[]})",
         "missing field `pullRequestCount`"},
        {message<GithubRepositoryPullRequestsResponse>, R"([[]])",
         "invalid length 1, expected struct GithubRepositoryPullRequestsResponse with 5 elements"},
    });
}

TEST(PullRequestRecords, DetailsReadinessAndDescriptionRules) {
    // These three fields accept an explicit null, while the lists are left out altogether and come
    // back empty. A null list is an error, as the assignees row below shows.
    auto d = json_read_document<GithubPullRequestDetails>(
        "{" + DETAILS_REQUIRED + R"(,"merged_at":null,"body":null,"head_repository":null})");
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_TRUE(d->reactions.empty() && d->assignees.empty() && d->requested_reviewers.empty());
    EXPECT_EQ(d->merged_at, std::nullopt);
    EXPECT_EQ(d->head_repository, std::nullopt);

    // In the array form the position decides the field: 7 is the number, null the optional middle
    // field and "t" the update time. A null has to hold the middle place, or "t" would move into
    // it.
    auto update = json_read_document<GithubPullRequestDescriptionUpdate>(R"([7,null,"t"])");
    ASSERT_TRUE(update);
    EXPECT_EQ(*update, (GithubPullRequestDescriptionUpdate{7, std::nullopt, "t"}));

    // Leaves out auto_merge_enabled on purpose, so that the same text serves the row that misses
    // the field and the row that adds it.
    const std::string readiness =
        R"("status":"ready","message":"m","current_head_sha":"h","available_methods":[],)"
        R"("can_merge_now":false,"viewer_can_merge":true)";
    // Missing fields are reported in a fixed order, whatever the input holds: node_id first, then
    // number once node_id is there. The length in an array error is the position where a needed
    // element was missing, not the number of elements given. So [] reports 0, but ["n"] reports 2,
    // because position 1 may be absent and is passed over. The cut details text ends in a comma,
    // and the added "x":0 only makes it valid JSON again.
    run({
        {message<GithubPullRequestDetails>, R"({"reactions":[]})", "missing field `node_id`"},
        {message<GithubPullRequestDetails>, R"({"node_id":"n"})", "missing field `number`"},
        {message<GithubPullRequestDetails>,
         "{" + DETAILS_REQUIRED.substr(0, DETAILS_REQUIRED.find("\"labels\"")) + R"("x":0})",
         "missing field `labels`"},
        {message<GithubPullRequestDetails>, "{" + DETAILS_REQUIRED + R"(,"assignees":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubPullRequestDetails>, R"({"comments":-1})",
         "invalid value: integer `-1`, expected u64"},
        {message<GithubPullRequestDetails>, "[]",
         "invalid length 0, expected struct GithubPullRequestDetails with 27 elements"},
        {message<GithubPullRequestDetails>, R"(["n"])",
         "invalid length 2, expected struct GithubPullRequestDetails with 27 elements"},
        {message<GithubPullRequestDetailsResponse>, R"({"pullRequest":null})",
         "invalid type: null, expected struct GithubPullRequestDetails"},
        {message<GithubPullRequestMergeReadiness>, "{" + readiness + "}",
         "missing field `auto_merge_enabled`"},
        {message<GithubPullRequestMergeReadiness>,
         "{" + readiness + R"(,"auto_merge_enabled":false,"mergeable":"x"})", "ok"},
        {message<GithubPullRequestMergeReadiness>,
         R"({"status":"ready","available_methods":["merge","fast-forward"]})",
         "unknown variant `fast-forward`, expected one of `merge`, `squash`, `rebase`"},
        {message<GithubPullRequestMergeReadiness>, R"({"status":"approved"})",
         "unknown variant `approved`, expected one of `checking`, `ready`, `blocked`, "
         "`forbidden`, `draft`, `closed`, `merged`"},
        {message<GithubPullRequestMergeReadiness>,
         R"(["ready","m","h",[],null,true,true,null,null])",
         "invalid length 9, expected struct GithubPullRequestMergeReadiness with 10 elements"},
        {message<GithubPullRequestDescriptionUpdate>, R"({"number":7})",
         "missing field `updated_at`"},
        {message<GithubPullRequestsResponse>, "{}", "missing field `pullRequests`"},
        {message<GithubPullRequestMergeResult>,
         R"({"merged":true,"sha":"s","message":"m","method":"MERGE"})",
         "unknown variant `MERGE`, expected one of `merge`, `squash`, `rebase`"},
        {message<GithubPullRequestMergeResultResponse>, "{}", "missing field `mergeResult`"},
    });
}

TEST(ReviewRecords, DefaultsNullsAndRequiredFields) {
    // Has no user, so each row can leave it out, set it to null or give a proper one; the three
    // lead to different results. Rows that add members start them with a comma.
    const std::string comment =
        R"("id":1,"diff_hunk":"@@","path":"p","commit_id":"c","original_commit_id":"o",)"
        R"("body":"b","created_at":"c","updated_at":"u")";
    // The side is kept as plain text, so the lower-case left comes back unchanged instead of being
    // checked against a list of variants. The null line and the absent node_id end differently: an
    // empty optional for one, an empty string for the other.
    auto c = json_read_document<GithubPullRequestReviewComment>(
        "{" + comment +
        R"(,"user":{"login":"a"},"line":null,"start_line":null,"side":"left",)"
        R"("in_reply_to_id":null,"html_url":"h"})");
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(c->node_id, "");
    EXPECT_TRUE(c->reactions.empty());
    EXPECT_EQ(c->line, std::nullopt);
    EXPECT_EQ(c->side, "left");

    // A field with a default may be absent but not null, as node_id shows. The user must be an
    // object in a review comment, while an issue comment accepts null there. The line takes -4, so
    // it is read as a signed number, whereas a review id of -1 is refused. An empty array reports
    // length 2 because the first two positions may be absent. Review states match in upper case
    // only, so pending is an unknown variant.
    run({
        {message<GithubPullRequestReviewComment>,
         "{" + comment + R"(,"user":{"login":"a"},"node_id":null})",
         "invalid type: null, expected a string"},
        {message<GithubPullRequestReviewComment>, "{" + comment + R"(,"user":null})",
         "invalid type: null, expected struct GithubPullRequestReviewCommentUser"},
        {message<GithubPullRequestReviewComment>, "{" + comment + "}", "missing field `user`"},
        {message<GithubPullRequestReviewComment>, R"({"id":1})", "missing field `diff_hunk`"},
        {message<GithubPullRequestReviewComment>,
         "{" + comment + R"(,"user":{"login":"a"},"line":-4})", "ok"},
        {message<GithubPullRequestReviewComment>, "[]",
         "invalid length 2, expected struct GithubPullRequestReviewComment with 21 elements"},
        {message<GithubPullRequestReview>, R"({"id":1})", "missing field `state`"},
        {message<GithubPullRequestReview>, R"({"id":1,"state":"PENDING","html_url":"h"})", "ok"},
        {message<GithubPullRequestReview>, R"({"id":1,"state":"pending","html_url":"h"})",
         "unknown variant `pending`, expected one of `COMMENTED`, `APPROVED`, "
         "`CHANGES_REQUESTED`, `DISMISSED`, `PENDING`"},
        {message<GithubPullRequestReview>, R"({"id":-1,"state":"PENDING","html_url":"h"})",
         "invalid value: integer `-1`, expected u64"},
        {message<GithubPullRequestIssueComment>,
         R"({"id":1,"body":"b","created_at":"c","updated_at":"u","user":null})", "ok"},
        {message<GithubReactionGroup>, R"({"content":"EYES","count":0})",
         "missing field `viewer_has_reacted`"},
        {message<GithubReactionGroupsResponse>, R"({"reactions":[]})", "ok"},
        {message<GithubPullRequestReviewUser>, R"({"avatar_url":"x"})", "missing field `login`"},
    });
}

TEST(ChecksRecords, EveryListIsRequiredAndStatesAreThreeTexts) {
    // Check states accept three lower-case texts; error, neutral and PENDING are refused instead
    // of being mapped to the nearest one. The legacy status array has six elements but reports
    // length 7, since position 6 may be absent and position 7 may not. A workflow step needs all
    // seven places, so a trailing null has to be written out: seven elements pass and six fail.
    // The check run with id 18446744073709551615 gets as far as the missing name, which shows that
    // the largest u64 is accepted.
    run({
        {message<GithubPullRequestChecksSummary>, R"({"head_sha":"h","overall_state":"success"})",
         "missing field `required_state`"},
        {message<GithubPullRequestChecksSummary>, R"({"legacy_statuses":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubPullRequestChecksSummary>, R"({"total_checks":1.5})",
         "invalid type: floating point `1.5`, expected u64"},
        {message<GithubPullRequestLegacyStatus>, R"({"state":"error"})",
         "unknown variant `error`, expected one of `success`, `pending`, `failure`"},
        {message<GithubPullRequestLegacyStatus>, R"([1,"c","s","success",null,null])",
         "invalid length 7, expected struct GithubPullRequestLegacyStatus with 10 elements"},
        {message<GithubPullRequestLegacyStatus>,
         R"({"id":1,"context":"c","status":"s","state":"success","created_at":"c",)"
         R"("required":false})",
         "missing field `updated_at`"},
        {message<GithubPullRequestWorkflowStep>, R"([1,"build",null,null,"success",null,null])",
         "ok"},
        {message<GithubPullRequestWorkflowStep>, R"([1,"build",null,null,"success",null])",
         "invalid length 6, expected struct GithubPullRequestWorkflowStep with 7 elements"},
        {message<GithubPullRequestWorkflowStep>, R"({"name":"a","name":"b"})",
         "duplicate field `name`"},
        {message<GithubPullRequestWorkflowStep>, R"({"name":"a"})", "missing field `number`"},
        {message<GithubPullRequestWorkflowStep>, R"({"number":1.5})",
         "invalid type: floating point `1.5`, expected u64"},
        {message<GithubPullRequestCheckRun>,
         R"({"id":18446744073709551615,"Name":"x","state":"success"})", "missing field `name`"},
        {message<GithubPullRequestCheckRun>,
         R"({"id":1,"name":" ","state":"success","required":true,"annotations_count":0,)"
         R"("status":"","conclusion":null,"node_id":"x"})",
         "ok"},
        {message<GithubPullRequestCheckRun>, R"({"state":"PENDING"})",
         "unknown variant `PENDING`, expected one of `success`, `pending`, `failure`"},
        {message<GithubPullRequestWorkflowJob>, R"({"id":1,"name":"j","required":true})",
         "missing field `state`"},
        {message<GithubPullRequestWorkflowJob>,
         R"({"id":1,"name":"j","state":"success","required":true,"steps":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubPullRequestWorkflowRun>,
         R"({"id":1,"event":"push","state":"success","created_at":"c","updated_at":"u",)"
         R"("run_number":null,"jobs":[]})",
         "invalid type: null, expected u64"},
        {message<GithubPullRequestWorkflowRun>, R"({"state":"neutral"})",
         "unknown variant `neutral`, expected one of `success`, `pending`, `failure`"},
    });
    // Not called run, which would hide the helper of that name. An empty status stays an empty
    // string and is not turned into an empty optional, while the absent conclusion is.
    auto run_record = json_read_document<GithubPullRequestCheckRun>(
        R"({"id":1,"name":"n","state":"pending","required":false,"annotations_count":0,)"
        R"("status":""})");
    ASSERT_TRUE(run_record);
    EXPECT_EQ(run_record->status, "");
    EXPECT_EQ(run_record->conclusion, std::nullopt);
}

TEST(IssueAndRepositoryRecords, RequiredFieldsNullsAndArrayLengths) {
    // Leaves out labels, which both the list record and the details record need. The first row
    // below uses the text as it stands, and later ones append labels to get past that check to the
    // rule they are about.
    const std::string issue =
        R"("id":1,"number":2,"title":"t","state":"closed","created_at":"c","updated_at":"u",)"
        R"("comments_count":0,)" +
        REPO;
    // Sixteen of twenty elements are enough, because the last four places may be absent;
    // contributors_count is among them and becomes 0. The license stands in its own array form,
    // ["o",null], inside the outer array. The table below drops the final null, and the remaining
    // fifteen elements are refused with length 15.
    auto details = json_read_document<GithubRepositoryDetails>(
        R"(["","r","o/r",false,null,null,null,"main",1,2,3,4,null,"h",["o",null],null])");
    ASSERT_TRUE(details) << details.error().display();
    EXPECT_EQ(details->contributors_count, 0u);
    // 0.25 is a power of two and so exact in binary, which makes the comparison with EXPECT_EQ
    // reliable. A value such as 0.1 would depend on rounding.
    auto language =
        json_read_document<GithubRepositoryLanguage>(R"({"name":"C","size":1,"percentage":0.25})");
    ASSERT_TRUE(language);
    EXPECT_EQ(language->percentage, 0.25);

    // The state reason may be null, but a text outside its four variants is an error, not an empty
    // reason. A star count of -1 and a size of 12.5 are both refused for a u64, with different
    // messages: one is a wrong value, the other a wrong type. A list read as the whole document
    // follows the same rule as a list field: [] is fine and null is not. The readme and the file
    // commit accept null for the fields shown, and the file asset response accepts an empty
    // object, whereas the asset resolve response insists on a url.
    run({
        {message<GithubIssue>, "{" + issue + "}", "missing field `labels`"},
        {message<GithubIssue>, "{" + issue + R"(,"labels":[],"state_reason":"wontfix"})",
         "unknown variant `wontfix`, expected one of `completed`, `reopened`, `not_planned`, "
         "`duplicate`"},
        {message<GithubIssue>, "{" + issue + R"(,"labels":[],"state_reason":null,"user":null})",
         "ok"},
        {message<GithubIssue>, R"([1,2,"t","open",null,"c","u",null,[],0,null])",
         "invalid length 11, expected struct GithubIssue with 12 elements"},
        {message<GithubRepositoryIssuesResponse>, R"({"issues":[],"issueCount":0,"page":null})",
         "invalid type: null, expected u64"},
        {message<GithubRepositoryIssuesResponse>, R"([[]])",
         "invalid length 1, expected struct GithubRepositoryIssuesResponse with 5 elements"},
        {message<GithubIssueDetails>, R"({"node_id":null})",
         "invalid type: null, expected a string"},
        {message<GithubIssueDetails>, "{" + issue + R"(,"labels":[]})", "missing field `comments`"},
        {message<GithubIssueDetailsComment>, R"({"id":1,"created_at":"c","updated_at":"u"})", "ok"},
        {message<GithubIssueDetailsComment>, R"({"id":1,"updated_at":"u"})",
         "missing field `created_at`"},
        {message<GithubIssueDetailsComment>, R"([1])",
         "invalid type: integer `1`, expected a string"},
        {message<GithubIssueDescriptionUpdateResponse>, R"({"issue":{"id":1,"number":2}})",
         "missing field `updated_at`"},
        {message<GithubRepositoryDetails>, R"({"languages":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubRepositoryDetails>, R"({"stargazers_count":-1})",
         "invalid value: integer `-1`, expected u64"},
        {message<GithubRepositoryDetails>, R"({"size":12.5})",
         "invalid type: floating point `12.5`, expected u64"},
        {message<GithubRepositoryDetails>,
         R"(["","r","o/r",false,null,null,null,"main",1,2,3,4,null,"h",["o",null]])",
         "invalid length 15, expected struct GithubRepositoryDetails with 20 elements"},
        {message<GithubRepositoryLicense>, R"({"key":"mit"})", "missing field `name`"},
        {message<GithubRepositoryContributor>, R"({"login":"a"})", "missing field `avatar_url`"},
        {message<GithubRepositoryCommit>, R"({"sha":"s","message":"m"})",
         "missing field `committed_at`"},
        {message<GithubRepositoryLanguage>, R"({"name":"C","size":1,"percentage":null})",
         "invalid type: null, expected f64"},
        {message<GithubStarResult>, R"({"viewer_has_starred":true})",
         "missing field `stargazers_count`"},
        {message<GithubRepositoryTreeEntry>,
         R"({"path":"p","mode":"m","type":"blob","sha":"s","size":"12"})",
         "invalid type: string \"12\", expected u64"},
        {message<GithubRepositoryTreeEntry>, R"({"path":"p","type":"blob","sha":"s"})",
         "missing field `mode`"},
        {message<GithubRepositoryTree>, R"({"sha":"s","tree":[]})", "missing field `truncated`"},
        {message<GithubRepositoryBranch>, R"({"name":"n","commit":{"sha":"s"}})",
         "missing field `url`"},
        {message<std::vector<GithubRepositoryBranch>>, "null",
         "invalid type: null, expected a sequence"},
        {message<std::vector<GithubRepositoryBranch>>, "[]", "ok"},
        {message<GithubRepositoryReadme>, R"({"content":null,"path":null})", "ok"},
        {message<GithubAssetResolveResponse>, "{}", "missing field `url`"},
        {message<GithubAssetResolveResponse>, R"({"url":null})",
         "invalid type: null, expected a string"},
        {message<GithubFileCommit>, R"({"message":null,"sha":null,"html_url":null})", "ok"},
        {message<GithubFileAssetResponse>, "{}", "ok"},
        {message<GithubUserRepository>, R"({"owner":"o","repo":"r","full_name":"f"})",
         "missing field `private`"},
    });
}

TEST(NotificationAndAccountRecords, KeysAreMatchedWithCase) {
    // A key that differs only in case or spelling is passed over, so Unread and email_verified end
    // as missing fields, not as accepted aliases. Values are not converted either: the text "true"
    // is no boolean and the number 1 is no string id. Records in array form may stand inside a
    // record in object form, as in the row with the repository and subject arrays. An error in a
    // nested record ends the reading at once, so the artifact without sha256 is reported before
    // the missing fields of the outer response.
    run({
        {message<GithubNotificationsResponse>, "{}", "missing field `notifications`"},
        {message<GithubNotificationsResponse>, R"({"notifications":[]})", "ok"},
        {message<GithubNotification>, R"({"id":1})",
         "invalid type: integer `1`, expected a string"},
        {message<GithubNotification>, R"({"unread":"true"})",
         "invalid type: string \"true\", expected a boolean"},
        {message<GithubNotification>,
         R"({"id":"1","repository":["r","o/r",null],"subject":["t","Issue",null,null],)"
         R"("reason":"r","Unread":true,"updated_at":"u","url":"l","subscription_url":"s"})",
         "missing field `unread`"},
        {message<GithubNotification>,
         R"(["1",["r","o/r",null],["t","x",null,null],"r",true,)"
         R"("u",null,"l"])",
         "invalid length 8, expected struct GithubNotification with 9 elements"},
        {message<GithubNotificationRepository>, R"({"name":"r","id":5,"private":true})",
         "missing field `full_name`"},
        {message<GithubNotificationRepositoryOwner>, R"(["o",null])", "ok"},
        {message<GithubNotificationRepositoryOwner>, R"(["o"])",
         "invalid length 1, expected struct GithubNotificationRepositoryOwner with 2 elements"},
        {message<User>, R"({"id":"i","name":"n","email":"e","emailVerified":"true"})",
         "invalid type: string \"true\", expected a boolean"},
        {message<User>, R"({"id":"i","name":"n","email":"e","email_verified":true})",
         "missing field `emailVerified`"},
        {message<User>, R"({"id":"i","name":"n","emailVerified":true})", "missing field `email`"},
        {message<DesktopUpdateCheckResponse>,
         R"({"updateAvailable":false,"currentVersion":"a","latestVersion":"b",)"
         R"("minimumSupportedVersion":"c","releaseNotesUrl":"d"})",
         "missing field `forceUpdate`"},
        {message<DesktopUpdateCheckResponse>, R"({"artifact":{"url":"u","size":1}})",
         "missing field `sha256`"},
        {message<DesktopUpdateArtifact>, R"({"url":"u","sha256":"s","size":-1})",
         "invalid value: integer `-1`, expected u64"},
        {message<DesktopUpdateArtifact>, R"({"url":"u","sha256":"s","size":"1"})",
         "invalid type: string \"1\", expected u64"},
        {message<ExchangeCodeResponse>, R"({"session":"t"})", "missing field `token`"},
        {message<ApiErrorResponse>, R"({"error":null})", "invalid type: null, expected a string"},
    });
}

TEST(FilterAndConversationRecords, DefaultedFieldsRefuseNull) {
    // The filters are read through the from_str variant. Comparing with a default-constructed
    // record would still pass if a default were changed by mistake, so the ones that are not empty
    // are checked by value as well.
    auto defaults = json_read_document_from_str<GithubPullRequestSearchFilters>("{}");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(*defaults, GithubPullRequestSearchFilters{});
    EXPECT_TRUE(defaults->include_drafts);
    EXPECT_EQ(defaults->review_status, PullRequestReviewStatusFilter::Any);
    EXPECT_EQ(defaults->sort, PullRequestSortOrder::UpdatedDesc);

    // An absent pull_request gives a default record here, while an explicit null is refused in the
    // table below.
    auto conversation = json_read_document<GithubPullRequestConversation>(
        R"({"issue_comments":[],"reviews":[],"review_comments":[]})");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->pull_request, GithubPullRequestConversationPullRequest{});

    // Does the work of message<T> for the from_str reader. It has to stay free of captures, since
    // only then does it convert to the function pointer in Case.
    const auto filters = [](std::string_view json) -> std::string {
        auto r = json_read_document_from_str<GithubPullRequestSearchFilters>(json);
        return r ? "ok" : r.error().message;
    };
    // An unknown key is skipped together with its whole nested value, so filters holding extra
    // keys still load. Of the fields set to null here, only base accepts it. The record has nine
    // fields; the array row gives ten elements, and the surplus 1 is reported as trailing
    // characters, the same message as for text after the closing brace. A conversation read from
    // [] reports length 1 because its first place may be absent. The commit author needs a login,
    // although the author in the pull request details may be an empty object.
    run({
        {filters, R"({"include_drafts":false,"future_key":{"x":[1]}})", "ok"},
        {filters, R"({"base":null})", "ok"},
        {filters, R"({"labels":null})", "invalid type: null, expected a sequence"},
        {filters, R"({"sort":null})", "expected value"},
        {filters, R"({"include_drafts":null})", "invalid type: null, expected a boolean"},
        {filters, R"({"sort":"Updated_desc"})",
         "unknown variant `Updated_desc`, expected one of `updated_desc`, `created_desc`, "
         "`created_asc`, `comments_desc`"},
        {filters, R"({"sort":{"updated_desc":null}})", "ok"},
        {filters, R"({"review_status":"CHANGES_REQUESTED"})",
         "unknown variant `CHANGES_REQUESTED`, expected one of `any`, `none`, `required`, "
         "`approved`, `changes_requested`"},
        {filters, R"({"repos":[],"repos":[]})", "duplicate field `repos`"},
        {filters, R"([[],[],[],[],[],"any",true,null,"updated_desc",1])", "trailing characters"},
        {filters, R"({} x)", "trailing characters"},
        {message<GithubPullRequestFilterOptions>, R"({"labels":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubPullRequestFilterOptionsResponse>, R"({"options":null})",
         "invalid type: null, expected struct GithubPullRequestFilterOptions"},
        {message<GithubPullRequestFilterOptionUser>, R"(["a"])",
         "invalid length 1, expected struct GithubPullRequestFilterOptionUser with 2 elements"},
        {message<GithubPullRequestConversation>, R"({"pull_request":null})",
         "invalid type: null, expected struct GithubPullRequestConversationPullRequest"},
        {message<GithubPullRequestConversation>, "[]",
         "invalid length 1, expected struct GithubPullRequestConversation with 4 elements"},
        {message<GithubPullRequestConversationPullRequest>, R"({"node_id":"n","reactions":null})",
         "invalid type: null, expected a sequence"},
        {message<GithubPullRequestCommit>, R"({"sha":"s","message":"m","author":{}})",
         "missing field `login`"},
        {message<GithubPullRequestCommit>, R"(["s","m",null,null,null,null])",
         "invalid length 6, expected struct GithubPullRequestCommit with 7 elements"},
        {message<GithubPullRequestFile>, R"({"filename":"f"})", "missing field `status`"},
    });

    // The reader keeps the values as they are: the repeated label and the blank one stay in the
    // list, in order, and an empty base remains distinct from an absent one. Code that needs
    // trimmed or unique values has to do that itself.
    auto filter_list = json_read_document_from_str<GithubPullRequestSearchFilters>(
        R"({"labels":["b"," ","b"],"review_status":"changes_requested","base":""})");
    ASSERT_TRUE(filter_list);
    EXPECT_EQ(filter_list->labels, (std::vector<std::string>{"b", " ", "b"}));
    EXPECT_EQ(filter_list->review_status, PullRequestReviewStatusFilter::ChangesRequested);
    EXPECT_EQ(filter_list->base, "");
}

TEST(CrashRecords, ContextRulesAndSizeReader) {
    // Leaves out happenedAt, so the rows can show the report with and without it. Each row adds
    // its own closing brace.
    const std::string required =
        R"("crashId":"c","message":"m","appVersion":"0.4.0","os":"windows","arch":"aarch64",)"
        R"("appProfile":"dev")";
    // Blank lines after the report are accepted, but a second object is not. A context may be
    // absent as a whole, yet once present it must be complete: a gitContext with only sidebarMode
    // fails for diffView. Both of these are free text, so the value anything passes. The active
    // tab may be null but not negative, and its message names usize, unlike the u64 of the other
    // counts.
    run({
        {message<StartupCrashReport>, "{" + required + R"(,"happenedAt":"h"})", "ok"},
        {message<StartupCrashReport>, "{" + required + "}", "missing field `happenedAt`"},
        {message<StartupCrashReport>, R"({"crashId":5})",
         "invalid type: integer `5`, expected a string"},
        {message<StartupCrashReport>, "{" + required + R"(,"happenedAt":"h"} {})",
         "trailing characters"},
        {message<StartupCrashReport>, "{" + required + R"(,"happenedAt":"h"})" + "\n\n", "ok"},
        {message<StartupCrashReport>,
         "{" + required + R"(,"happenedAt":"h","gitContext":{"sidebarMode":"history"}})",
         "missing field `diffView`"},
        {message<CrashGitContext>, "{}", "missing field `sidebarMode`"},
        {message<CrashGitContext>, R"({"sidebarMode":"anything","diffView":"x"})", "ok"},
        {message<CrashGithubPrContext>, R"({"owner":"o","repo":"r","number":1,"activeTab":-1})",
         "invalid value: integer `-1`, expected usize"},
        {message<CrashGithubPrContext>, R"({"owner":"o","repo":"r","number":1,"activeTab":null})",
         "ok"},
        {message<CrashGithubPrContext>, R"(["o","r",1])",
         "invalid length 3, expected struct CrashGithubPrContext with 6 elements"},
        {message<CrashGithubPrContext>, R"({"owner":"o","owner":"o"})", "duplicate field `owner`"},
    });
}

TEST(WrittenRecords, SavedFiltersRoundTripWithEveryKeyInOrder) {
    GithubPullRequestSearchFilters f;
    f.repos = {"octo/hello", "octo/\xFFworld"}; // an ill-formed byte is replaced on writing
    f.authors = {"@me"};
    f.review_status = PullRequestReviewStatusFilter::Approved;
    f.include_drafts = false;
    f.sort = PullRequestSortOrder::CommentsDesc;

    // Default values are written too, with empty lists as [] and an unset base as null. The full
    // text is compared, so adding, dropping or moving a key in the writer fails here.
    EXPECT_EQ(GithubPullRequestSearchFilters{}.to_json(),
              R"({"repos":[],"labels":[],"authors":[],"assignees":[],"requested_reviewers":[],)"
              R"("review_status":"any","include_drafts":true,"base":null,"sort":"updated_desc"})");
    const std::string json = f.to_json();
    EXPECT_EQ(json, R"({"repos":["octo/hello","octo/)"
                    "\xEF\xBF\xBD"
                    R"(world"],"labels":[],"authors":["@me"],"assignees":[],)"
                    R"("requested_reviewers":[],"review_status":"approved","include_drafts":false,)"
                    R"("base":null,"sort":"comments_desc"})");
    auto back = json_read_document_from_str<GithubPullRequestSearchFilters>(json);
    ASSERT_TRUE(back) << back.error().display();
    // The round trip does not give back the ill-formed byte: \xFF was written as the three bytes
    // EF BF BD. The expected value is changed to match before the records are compared.
    f.repos[1] = "octo/\xEF\xBF\xBDworld";
    EXPECT_EQ(*back, f);

    // The first pass covered base as null; this one covers it as a string.
    f.base = "release/1.0";
    auto with_base = json_read_document_from_str<GithubPullRequestSearchFilters>(f.to_json());
    ASSERT_TRUE(with_base);
    EXPECT_EQ(*with_base, f);
}

TEST(WrittenRecords, PendingCrashReportReadsBackFromTheIndentedAndCompactForms) {
    StartupCrashReport report;
    report.crash_id = "crash-1700000000000-42";
    // Combines a newline, quotes, a tab and a bare control byte, so the comparison at the end also
    // proves that escaping and unescaping undo each other.
    report.message = "index out of range\n\"quoted\"\ttab \x01";
    report.panic_location = "src/x.cpp:10:5";
    report.thread_name = std::nullopt;
    report.app_version = "0.4.0";
    report.os = "windows";
    report.arch = "aarch64";
    report.app_profile = "prod";
    report.happened_at = "2024-05-01T12:00:00Z";
    report.pathname = "/git";
    report.workspace_page = "git";
    // The values are matched to fields by position, with the third left empty. Reordering the
    // struct's string fields would still compile here but put the values under other keys.
    report.git_context = CrashGitContext{"nubex", "0123456789ab", std::nullopt,
                                         "main",  "changes",      "markdown_preview"};
    report.github_pr_context = CrashGithubPrContext{"o", "r", 7, "a.c", 1, std::nullopt};

    // The same write_json serves both forms; only the writer decides about line breaks and blanks.
    JsonWriter pretty = JsonWriter::indented("  ");
    report.write_json(pretty);
    JsonWriter compact;
    report.write_json(compact);

    // The message contains a newline, so this also shows that it is written as the two characters
    // \n and not as a raw line break.
    EXPECT_EQ(compact.text().find('\n'), std::string::npos);
    // The first 50 characters end three letters into the message: 11 for the brace and the first
    // key with its colon, 24 for the quoted id, 12 up to the opening quote of the message, and 3
    // for "ind".
    EXPECT_EQ(compact.text().substr(0, 50),
              R"({"crashId":"crash-1700000000000-42","message":"ind)");
    // The indent unit is repeated once per level, so gitContext stands after two blanks and its
    // first field after four.
    EXPECT_NE(pretty.text().find("\n  \"gitContext\": {\n    \"repoName\": \"nubex\",\n"),
              std::string::npos);
    EXPECT_NE(pretty.text().find("\"threadName\": null"), std::string::npos);
    EXPECT_NE(pretty.text().find("\"activeTab\": 1"), std::string::npos);

    // The list holds its own strings for the whole loop, so the reference stays valid. Both
    // layouts must read back to the same record, which makes the blanks irrelevant to the reader.
    for (const std::string& text : {pretty.text(), compact.text()}) {
        auto back = json_read_document<StartupCrashReport>(text);
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(*back, report);
    }

    // A report with nothing set still writes all its keys: plain strings as "" and optionals as
    // null. The two contexts are null as well and not empty objects, which the reader would
    // refuse, since {} lacks the fields a context requires.
    StartupCrashReport minimal;
    JsonWriter w;
    minimal.write_json(w);
    EXPECT_EQ(w.text(), R"({"crashId":"","message":"","panicLocation":null,"backtrace":null,)"
                        R"("threadName":null,"appVersion":"","release":null,"os":"","arch":"",)"
                        R"("appProfile":"","happenedAt":"","pathname":null,"workspacePage":null,)"
                        R"("gitContext":null,"githubPrContext":null})");
}

} // namespace
} // namespace nubex::api
