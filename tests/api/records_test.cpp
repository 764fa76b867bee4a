// Every record read once as an object and once as an array; both must give the same record.
// The objects leave out optional and defaulted keys where they may, the arrays end early where
// trailing fields are defaulted, so the equality also checks the defaults of missing fields.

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
#include <vector>

namespace nubex::api {
namespace {

// One record written as two pieces of JSON text. They are plain strings, not parsed values, so a
// larger fixture can splice a smaller one's object text into its own object and the array text
// into its own array.
struct Forms {
    std::string object;
    std::string array;
};

// T has to be named by the caller, since nothing in the argument reveals it, and it needs an
// operator==. The two parses are compared with each other rather than with a third expected value,
// so a fixture tests a default only where one form omits a field and the other spells it out.
template <typename T> void expect_same(const Forms& forms) {
    // Adds the record's name to every failure below, including those raised by the ASSERT lines.
    // Without it a failure would point at this shared helper and not say which record broke.
    SCOPED_TRACE(json_record_name_text<T>());
    auto a = json_read_document<T>(forms.object);
    auto b = json_read_document<T>(forms.array);
    // A failed ASSERT returns from this helper before the results are dereferenced below. It
    // leaves only the helper, so the calling test still goes on to its next record.
    ASSERT_TRUE(a) << a.error().display();
    ASSERT_TRUE(b) << b.error().display();
    EXPECT_EQ(*a, *b);
}

// Shared pieces, each in both forms.
const Forms LABEL{R"({"name":"bug","color":"d73a4a"})", R"(["bug","d73a4a"])"};
const Forms REPO{R"({"owner":"octo","repo":"hello"})", R"(["octo","hello"])"};
// Neither form omits anything here, so this pair checks names against positions: content is slot
// 0, count slot 1 and viewer_has_reacted slot 2, counting from zero as in the comments below.
const Forms REACTION{R"({"content":"HEART","count":2,"viewer_has_reacted":true})",
                     R"(["HEART",2,true])"};
// is_bot is true on purpose: false is its default, as the author slot in PULL_REQUEST shows. If
// the object reader missed the key, it would yield false against the array's true and the
// comparison would fail.
const Forms AUTHOR{R"({"login":"mona","avatar_url":"https://a/m.png","is_bot":true})",
                   R"(["mona","https://a/m.png",true])"};
// The null in slot 1 stands for a key the object leaves out, so an absent optional and an explicit
// null must compare equal.
const Forms OPTION_USER{R"({"login":"hubot"})", R"(["hubot",null])"};
const Forms ISSUE_USER{R"({"login":"mona","name":"Mona"})", R"(["mona","Mona",null])"};

// Joined at start-up from LABEL and REPO. Namespace-scope objects in one source file are
// initialised in order of definition, so each piece must stay above the fixtures built from it.
// The object omits created_at, closed_at, merged_at, comments_count and author; array slots 3, 4,
// 5, 8 and 9 spell out their defaults, such as 0 for comments_count and a whole default author
// record rather than null.
const Forms PULL_REQUEST{
    R"({"number":7,"title":"Fix","state":"open","draft":false,"updated_at":"u","labels":[)" +
        LABEL.object + R"(],"repository":)" + REPO.object + "}",
    R"([7,"Fix","open","",null,null,false,"u",0,["",null,false],[)" + LABEL.array + "]," +
        REPO.array + "]"};

// node_id and reactions are the first two fields, and an array can drop fields only at its end, so
// the array must fill slots 0 and 1 even though the object skips both. The id therefore sits in
// slot 2.
const Forms ISSUE_COMMENT{R"({"id":5,"body":"hi","created_at":"c","updated_at":"u","user":)" +
                              ISSUE_USER.object + "}",
                          R"(["",[],5,"hi","c","u",)" + ISSUE_USER.array + "]"};

// Same seven keys as ISSUE_COMMENT with the gaps reversed: node_id and reactions are present,
// while user is missing from the object and null in the last slot.
const Forms PR_ISSUE_COMMENT{R"({"node_id":"IC_1","reactions":[)" + REACTION.object +
                                 R"(],"id":5,"body":"hi","created_at":"c","updated_at":"u"})",
                             R"(["IC_1",[)" + REACTION.array + R"(],5,"hi","c","u",null])"};

// The object skips body, submitted_at and commit_id, which become null in slots 3, 5 and 6. Its
// user has a login only, so the nested array ends in null as well.
const Forms REVIEW{R"({"id":9,"state":"APPROVED","html_url":"h","user":{"login":"r"}})",
                   R"(["",[],9,null,"APPROVED",null,null,"h",["r",null]])"};

// The object's keys are deliberately not in field order: in_reply_to_id comes last but belongs to
// slot 10, and user precedes body, line and side. Object keys must thus be matched by name, while
// the array relies on position across all 21 slots. The line value -3, in slot 18, also requires a
// signed number to survive both readings.
const Forms REVIEW_COMMENT{
    R"({"id":11,"diff_hunk":"@@","path":"a.c","commit_id":"c1","original_commit_id":"c0",)"
    R"("user":{"login":"r","avatar_url":"x"},"body":"b","created_at":"c","updated_at":"u",)"
    R"("line":-3,"side":"RIGHT","in_reply_to_id":10})",
    R"(["",[],11,null,"@@","a.c",null,null,"c1","c0",10,["r","x"],"b","c","u",null,null,)"
    R"(null,-3,null,"RIGHT"])"};

// The object gives only number, name and state. Status and conclusion come before state in field
// order, so state lands in slot 4 behind two nulls.
const Forms STEP{R"({"number":1,"name":"build","state":"success"})",
                 R"([1,"build",null,null,"success",null,null])"};
// steps is the last of the 13 fields, so the array cannot end early and every omitted optional
// before it needs its own null. required is slot 8.
const Forms JOB{
    R"({"id":2,"name":"ci","state":"failure","required":true,"steps":[)" + STEP.object + "]}",
    R"([2,"ci",null,null,"failure",null,null,null,true,null,null,null,[)" + STEP.array + "]]"};
// Third level of nesting: this run holds JOB, which holds STEP. A change to STEP's text therefore
// reaches the run, the summary and the summary response too.
const Forms WORKFLOW_RUN{
    R"({"id":3,"event":"push","state":"pending","created_at":"c","updated_at":"u",)"
    R"("run_number":4,"run_attempt":1,"jobs":[)" +
        JOB.object + "]}",
    R"([3,null,null,"push",null,null,"pending","c","u",null,4,1,null,[)" + JOB.array + "]]"};
// required and annotations_count are written out in the object even though they are false and 0.
// In the array, six nulls from app_name to text separate them, putting required in slot 9 and
// annotations_count in slot 16.
const Forms CHECK_RUN{
    R"({"id":5,"name":"lint","state":"success","required":false,"annotations_count":0,)"
    R"("details_url":"d"})",
    R"([5,"lint",null,null,"success",null,null,null,"d",false,null,null,null,null,null,null,0])"};
// status and state are neighbouring text fields with different values, "error" in slot 2 and
// "failure" in slot 3, so reading one for the other in just one form would show up as a
// difference.
const Forms LEGACY{
    R"({"id":6,"context":"ci/x","status":"error","state":"failure","created_at":"c",)"
    R"("updated_at":"u","required":true})",
    R"([6,"ci/x","error","failure",null,null,null,"c","u",true])"};
// The totals agree with the nested records: the check run succeeded, the legacy status failed and
// the workflow run is pending, giving 1 + 1 + 1 = 3 total checks. Keep them in step when changing
// a nested state, so that the sample stays believable.
const Forms SUMMARY{
    R"({"head_sha":"h","overall_state":"failure","required_state":"success","total_checks":3,)"
    R"("successful_checks":1,"failed_checks":1,"pending_checks":1,"required_checks_total":1,)"
    R"("required_checks_passed":1,"required_checks_failed":0,"required_checks_pending":0,)"
    R"("required_contexts":["ci"],"missing_required_contexts":[],)"
    R"("requires_up_to_date_branch":true,"actions_runs":[)" +
        WORKFLOW_RUN.object + R"(],"other_checks":[)" + CHECK_RUN.object +
        R"(],"legacy_statuses":[)" + LEGACY.object + "]}",
    R"(["h","failure","success",3,1,1,1,1,1,0,0,["ci"],[],true,[)" + WORKFLOW_RUN.array + "],[" +
        CHECK_RUN.array + "],[" + LEGACY.array + "]]"};

// The six counters from comments to changed_files run from 1 to 6, so a swapped pair in either
// form changes the result. The object omits reactions, body, assignees, requested_reviewers and
// head_repository; the array fills them with empty lists or null. merge_base_sha is written in
// both forms.
const Forms DETAILS{
    R"({"node_id":"PR_1","number":7,"title":"T","state":"closed","draft":false,)"
    R"("created_at":"c","updated_at":"u","merged_at":"m","merge_base_sha":"","base_sha":"b",)"
    R"("head_sha":"h","base_ref_name":"main","head_ref_name":"topic","author":)" +
        AUTHOR.object +
        R"(,"comments":1,"review_comments":2,"commits":3,"additions":4,"deletions":5,)"
        R"("changed_files":6,"labels":[],"repository":)" +
        REPO.object + "}",
    R"(["PR_1",[],7,"T","closed",false,"c","u","m","","b","h","main","topic",null,)" +
        AUTHOR.array + R"(,[],[],1,2,3,4,5,6,[],)" + REPO.array + ",null]"};

// A merge method may be written as a bare name or as a one-key object whose value is null: the
// object form uses "merge" and {"squash":null}, the array form two plain names, and both must give
// the same list. default_method, mergeable_state and rebaseable are left to default to null.
const Forms READINESS{R"({"status":"ready","message":"ok","current_head_sha":"h",)"
                      R"("available_methods":["merge",{"squash":null}],"can_merge_now":true,)"
                      R"("viewer_can_merge":true,"auto_merge_enabled":false})",
                      R"(["ready","ok","h",["merge","squash"],null,true,true,null,null,false])"};

// authored_at, committed_at and parent_sha lie between message and author, hence three nulls
// before the author record. The missing committer is the closing null.
const Forms COMMIT{R"({"sha":"s","message":"m","author":{"login":"a"}})",
                   R"(["s","m",null,null,null,["a",null],null])"};
// previous_filename is slot 3, so the array needs a null in slot 2 for a field that the object
// leaves out.
const Forms FILE{R"({"filename":"a.c","status":"renamed","previous_filename":"b.c"})",
                 R"(["a.c","renamed",null,"b.c"])"};
// state_reason is given here, whereas ISSUE_DETAILS leaves it out, so the two issue fixtures cover
// both cases. closed_at and user are the omitted optionals, in slots 7 and 10.
const Forms ISSUE{
    R"({"id":1,"number":2,"title":"t","state":"closed","state_reason":"not_planned",)"
    R"("created_at":"c","updated_at":"u","labels":[],"comments_count":0,"repository":)" +
        REPO.object + "}",
    R"([1,2,"t","closed","not_planned","c","u",null,[],0,null,)" + REPO.array + "]"};
// Not an extension of ISSUE's layout: node_id and reactions come first, which moves id to slot 2,
// and body sits between title and state. An array written for one of the two types does not fit
// the other.
const Forms ISSUE_DETAILS{
    R"({"id":1,"number":2,"title":"t","state":"open","created_at":"c","updated_at":"u",)"
    R"("labels":[)" +
        LABEL.object + R"(],"comments":[)" + ISSUE_COMMENT.object + R"(],"repository":)" +
        REPO.object + "}",
    R"(["",[],1,2,"t",null,"open",null,"c","u",null,[)" + LABEL.array + "],[" +
        ISSUE_COMMENT.array + "],null," + REPO.array + "]"};
// The JSON key "private" is a C++ keyword, so no struct member can bear that name. This pair
// checks that the field is still found under its JSON key, in slot 4.
const Forms USER_REPOSITORY{
    R"({"owner":"o","repo":"r","full_name":"o/r","private":true,"updated_at":"u"})",
    R"(["o","r","o/r",null,true,null,"u"])"};
// mode is text, not a number, while size is a number. The final null is an optional that the
// object omits.
const Forms TREE_ENTRY{R"({"path":"a/b","mode":"100644","type":"blob","sha":"s","size":12})",
                       R"(["a/b","100644","blob","s",12,null])"};
// The id is a string even though it looks numeric. The object omits last_read_at, so slot 6 is
// null between updated_at and url, and the nested owner and subject each end with an omitted
// optional.
const Forms NOTIFICATION{
    R"({"id":"1","repository":{"name":"r","full_name":"o/r","owner":{"login":"o"}},)"
    R"("subject":{"title":"t","type":"Issue","url":"https://api/x/3"},"reason":"mention",)"
    R"("unread":true,"updated_at":"u","url":"l","subscription_url":"s"})",
    R"(["1",["r","o/r",["o",null]],["t","Issue","https://api/x/3",null],"mention",true,"u",)"
    R"(null,"l","s"])"};
// The crash context records use camelCase keys, unlike the snake_case keys in most fixtures above.
// The key spelling matters for the object form only.
const Forms GIT_CONTEXT{R"({"repoName":"nubex","sidebarMode":"changes","diffView":"split"})",
                        R"(["nubex",null,null,null,"changes","split"])"};
const Forms PR_CONTEXT{R"({"owner":"o","repo":"r","number":7,"activeTab":1})",
                       R"(["o","r",7,null,1,null])"};

TEST(RecordForms, PullRequestListRecords) {
    // Color is missing from both forms: the object has no such key and the array simply stops
    // after the name. Both routes must end at the same default.
    expect_same<GithubPullRequestLabel>({R"({"name":"bug"})", R"(["bug"])"});
    expect_same<GithubRepository>(REPO);
    // An empty object sets nothing, so the array states the defaults of the first two fields and
    // ends before is_bot, leaving that one to the array reader's own default.
    expect_same<GithubPullRequestAuthor>({"{}", R"(["",null])"});
    expect_same<GithubPullRequest>(PULL_REQUEST);
    expect_same<GithubRepositoryPullRequestsResponse>(
        {R"({"pullRequests":[)" + PULL_REQUEST.object + R"(],"pullRequestCount":1})",
         "[[" + PULL_REQUEST.array + "],1]"});
    // With its only listed field absent, the response holds null, not a default pull request.
    expect_same<GithubPullRequestResponse>({"{}", "[null]"});
    expect_same<GithubPullRequestsResponse>(
        {R"({"pullRequests":[)" + PULL_REQUEST.object + "]}", "[[" + PULL_REQUEST.array + "]]"});
    expect_same<GithubUserRepositoriesResponse>(
        {R"({"repositories":[)" + USER_REPOSITORY.object + "]}",
         "[[" + USER_REPOSITORY.array + "]]"});
}

TEST(RecordForms, PullRequestDetailsReadinessAndDescriptionRecords) {
    expect_same<GithubPullRequestDetails>(DETAILS);
    expect_same<GithubPullRequestDetailsResponse>(
        {R"({"pullRequest":)" + DETAILS.object + "}", "[" + DETAILS.array + "]"});
    expect_same<GithubPullRequestMergeReadiness>(READINESS);
    expect_same<GithubPullRequestMergeReadinessResponse>(
        {R"({"mergeReadiness":)" + READINESS.object + "}", "[" + READINESS.array + "]"});
    // body is the middle field, so leaving it out of the object needs an explicit null in slot 1.
    // The response below supplies a body, covering the other case.
    expect_same<GithubPullRequestDescriptionUpdate>(
        {R"({"number":7,"updated_at":"u"})", R"([7,null,"u"])"});
    // The outer brackets are the response and the inner ones the update it wraps. Dropping a pair
    // would offer the number 7 where a record is expected.
    expect_same<GithubPullRequestDescriptionUpdateResponse>(
        {R"({"pullRequest":{"number":7,"body":"b","updated_at":"u"}})", R"([[7,"b","u"]])"});
    expect_same<GithubPullRequestMergeResult>(
        {R"({"merged":true,"sha":"s","message":"m","method":"rebase"})",
         R"([true,"s","m","rebase"])"});
    expect_same<GithubPullRequestMergeResultResponse>(
        {R"({"mergeResult":{"merged":false,"sha":"","message":"no","method":"merge"}})",
         R"([[false,"","no","merge"]])"});
}

TEST(RecordForms, FilterOptionRecords) {
    expect_same<GithubPullRequestFilterOptionUser>(OPTION_USER);
    expect_same<GithubPullRequestFilterOptionLabel>({R"({"name":"bug"})", R"(["bug"])"});
    // assignees is the third field, so two empty lists must precede it in the array. The object
    // reaches it by name alone.
    expect_same<GithubPullRequestFilterOptions>(
        {R"({"assignees":[)" + OPTION_USER.object + "]}", "[[],[],[" + OPTION_USER.array + "]]"});
    // The inner brackets are not an empty list of options but the options record in array form
    // with no elements, so each of its fields takes its default, just as with the object's empty
    // braces.
    expect_same<GithubPullRequestFilterOptionsResponse>({R"({"options":{}})", "[[]]"});
}

TEST(RecordForms, ReviewCommentAndReactionRecords) {
    expect_same<GithubReactionGroup>(REACTION);
    expect_same<GithubReactionGroupsResponse>(
        {R"({"reactions":[)" + REACTION.object + "]}", "[[" + REACTION.array + "]]"});
    // The three user types below share a shape but are separate types, each with its own reading
    // code to exercise, so one call cannot stand in for the others.
    expect_same<GithubPullRequestReviewUser>({R"({"login":"a"})", R"(["a",null])"});
    expect_same<GithubPullRequestIssueCommentUser>({R"({"login":"a"})", R"(["a",null])"});
    expect_same<GithubPullRequestReviewCommentUser>({R"({"login":"a"})", R"(["a",null])"});
    expect_same<GithubPullRequestIssueComment>(PR_ISSUE_COMMENT);
    expect_same<GithubPullRequestReview>(REVIEW);
    expect_same<GithubPullRequestReviewComment>(REVIEW_COMMENT);
    expect_same<GithubIssueCommentResponse>(
        {R"({"comment":)" + ISSUE_COMMENT.object + "}", "[" + ISSUE_COMMENT.array + "]"});
}

TEST(RecordForms, ConversationCommitAndFileRecords) {
    expect_same<GithubPullRequestConversationPullRequest>({R"({"node_id":"PR_1"})", R"(["PR_1"])"});
    // Kept local because only this test uses it. The object omits the pull request, and the
    // array's slot 0 shows that it defaults to a record with default fields rather than null.
    const Forms conversation{R"({"issue_comments":[)" + PR_ISSUE_COMMENT.object +
                                 R"(],"reviews":[)" + REVIEW.object + R"(],"review_comments":[)" +
                                 REVIEW_COMMENT.object + "]}",
                             R"([["",[]],[)" + PR_ISSUE_COMMENT.array + "],[" + REVIEW.array +
                                 "],[" + REVIEW_COMMENT.array + "]]"};
    expect_same<GithubPullRequestConversation>(conversation);
    expect_same<GithubPullRequestConversationResponse>(
        {R"({"conversation":)" + conversation.object + "}", "[" + conversation.array + "]"});
    expect_same<GithubPullRequestReviewResponse>(
        {R"({"review":)" + REVIEW.object + "}", "[" + REVIEW.array + "]"});
    expect_same<GithubPullRequestCommentResponse>(
        {R"({"comment":)" + REVIEW_COMMENT.object + "}", "[" + REVIEW_COMMENT.array + "]"});
    expect_same<GithubPullRequestCommitUser>({R"({"login":"a"})", R"(["a",null])"});
    expect_same<GithubPullRequestCommit>(COMMIT);
    expect_same<GithubPullRequestCommitsResponse>(
        {R"({"commits":[)" + COMMIT.object + "]}", "[[" + COMMIT.array + "]]"});
    expect_same<GithubPullRequestFile>(FILE);
    expect_same<GithubPullRequestFilesResponse>(
        {R"({"files":[)" + FILE.object + "]}", "[[" + FILE.array + "]]"});
}

// Runs from the innermost record outwards. When a nested type breaks, its own trace appears first,
// and the failures of the records that contain it follow from that.
TEST(RecordForms, ChecksRecords) {
    expect_same<GithubPullRequestWorkflowStep>(STEP);
    expect_same<GithubPullRequestWorkflowJob>(JOB);
    expect_same<GithubPullRequestWorkflowRun>(WORKFLOW_RUN);
    expect_same<GithubPullRequestCheckRun>(CHECK_RUN);
    expect_same<GithubPullRequestLegacyStatus>(LEGACY);
    expect_same<GithubPullRequestChecksSummary>(SUMMARY);
    expect_same<GithubPullRequestChecksSummaryResponse>(
        {R"({"checks":)" + SUMMARY.object + "}", "[" + SUMMARY.array + "]"});
}

TEST(RecordForms, IssueRecords) {
    expect_same<GithubIssueUser>(ISSUE_USER);
    expect_same<GithubIssue>(ISSUE);
    // The object omits the field between issueCount and perPage. The array's slot 2 shows that its
    // default is 1, not the 0 a plain number would get, so the two values of 1 there are
    // unrelated.
    expect_same<GithubRepositoryIssuesResponse>(
        {R"({"issues":[)" + ISSUE.object + R"(],"issueCount":1,"perPage":50})",
         "[[" + ISSUE.array + "],1,1,50]"});
    expect_same<GithubIssueDetailsComment>(ISSUE_COMMENT);
    expect_same<GithubIssueDetails>(ISSUE_DETAILS);
    expect_same<GithubIssueDetailsResponse>(
        {R"({"issue":)" + ISSUE_DETAILS.object + "}", "[" + ISSUE_DETAILS.array + "]"});
    expect_same<GithubIssueDescriptionUpdate>(
        {R"({"id":1,"number":2,"updated_at":"u"})", R"([1,2,null,"u"])"});
    expect_same<GithubIssueDescriptionUpdateResponse>(
        {R"({"issue":{"id":1,"number":2,"body":"b","updated_at":"u"}})", R"([[1,2,"b","u"]])"});
}

TEST(RecordForms, RepositoryAndFileRecords) {
    expect_same<GithubRepositoryDetailsOwner>({R"({"login":"o"})", R"(["o",null])"});
    expect_same<GithubRepositoryLicense>(
        {R"({"key":"mit","name":"MIT License"})", R"(["mit","MIT License",null])"});
    // The percentage is written as 100 in one form and 100.0 in the other. Both spellings must
    // read as the same floating-point value.
    expect_same<GithubRepositoryLanguage>(
        {R"({"name":"C","size":10,"percentage":100})", R"(["C",null,10,100.0])"});
    expect_same<GithubRepositoryCommit>(
        {R"({"sha":"s","message":"m","committed_at":"c"})", R"(["s","m","c",null,null])"});
    expect_same<GithubRepositoryContributor>({R"({"login":"a","avatar_url":"x"})", R"(["a","x"])"});
    // The array stops after license, slot 15 of 20, so languages, recent_commits, contributors and
    // contributors_count are missing from both forms. Fields before that point, such as
    // viewer_has_starred, are spelled out as false or null where the object omits them.
    expect_same<GithubRepositoryDetails>(
        {R"({"name":"r","full_name":"o/r","default_branch":"main","stargazers_count":1,)"
         R"("forks_count":2,"subscribers_count":3,"size":4,"html_url":"h","owner":{"login":"o"}})",
         R"(["","r","o/r",false,null,null,null,"main",1,2,3,4,null,"h",["o",null],null])"});
    expect_same<GithubStarResult>(
        {R"({"viewer_has_starred":true,"stargazers_count":5})", "[true,5]"});
    expect_same<GithubUserRepository>(USER_REPOSITORY);
    expect_same<GithubRepositoryTreeEntry>(TREE_ENTRY);
    expect_same<GithubRepositoryTree>(
        {R"({"sha":"s","tree":[)" + TREE_ENTRY.object + R"(],"truncated":false})",
         R"(["s",null,[)" + TREE_ENTRY.array + "],false]"});
    expect_same<GithubRepositoryBranchCommit>({R"({"sha":"s","url":"u"})", R"(["s","u"])"});
    expect_same<GithubRepositoryBranch>({R"({"name":"main","commit":{"sha":"s","url":"u"},)"
                                         R"("protected":true})",
                                         R"(["main",["s","u"],true])"});
    expect_same<GithubRepositoryReadme>({"{}", "[null,null]"});
    // Here the object writes the null out instead of leaving the key away, unlike the readme
    // above, whose object is empty.
    expect_same<GithubFileContentResponse>({R"({"content":null})", "[null]"});
    expect_same<GithubAssetResolveResponse>({R"({"url":"u"})", R"(["u"])"});
    // The sha is the middle field, so the array needs a null before it as well as after it.
    expect_same<GithubFileCommit>({R"({"sha":"s"})", R"([null,"s",null])"});
    expect_same<GithubFileAssetResponse>({R"({"contentBase64":"AA=="})", R"(["AA=="])"});
}

TEST(RecordForms, NotificationRecords) {
    expect_same<GithubNotificationSubject>(
        {R"({"title":"t","type":"Release"})", R"(["t","Release",null,null])"});
    expect_same<GithubNotificationRepositoryOwner>({R"({"login":"o"})", R"(["o",null])"});
    expect_same<GithubNotificationRepository>(
        {R"({"name":"r","full_name":"o/r"})", R"(["r","o/r",null])"});
    expect_same<GithubNotification>(NOTIFICATION);
    expect_same<GithubNotificationsResponse>(
        {R"({"notifications":[)" + NOTIFICATION.object + "]}", "[[" + NOTIFICATION.array + "]]"});
}

TEST(RecordForms, AccountUpdateErrorAndCrashRecords) {
    expect_same<User>({R"({"id":"u1","name":"Mona","email":"m@x","emailVerified":true})",
                       R"(["u1","Mona","m@x",true,null,null])"});
    expect_same<ApiErrorResponse>({R"({"error":"boom"})", R"(["boom"])"});
    expect_same<ExchangeCodeResponse>({R"({"token":"t"})", R"(["t"])"});
    expect_same<DesktopUpdateArtifact>(
        {R"({"url":"u","sha256":"ab","size":0})", R"(["u","ab",0])"});
    expect_same<DesktopUpdateCheckResponse>(
        {R"({"updateAvailable":true,"forceUpdate":false,"currentVersion":"0.1.0",)"
         R"("latestVersion":"0.2.0","minimumSupportedVersion":"0.1.0","releaseNotesUrl":"r",)"
         R"("artifact":{"url":"u","sha256":"ab","size":3}})",
         R"([true,false,"0.1.0","0.2.0","0.1.0","r",["u","ab",3]])"});
    expect_same<CrashGitContext>(GIT_CONTEXT);
    expect_same<CrashGithubPrContext>(PR_CONTEXT);
    // Combines both context fixtures in the last two of 15 slots. The object's missing optionals
    // become nulls in slots 2 to 4, 6, 11 and 12, which puts appVersion in slot 5 and happenedAt
    // in slot 10.
    expect_same<StartupCrashReport>(
        {R"({"crashId":"crash-1-2","message":"m","appVersion":"0.4.0","os":"windows",)"
         R"("arch":"aarch64","appProfile":"prod","happenedAt":"1970-01-01T00:00:00Z",)"
         R"("gitContext":)" +
             GIT_CONTEXT.object + R"(,"githubPrContext":)" + PR_CONTEXT.object + "}",
         R"(["crash-1-2","m",null,null,null,"0.4.0",null,"windows","aarch64","prod",)"
         R"("1970-01-01T00:00:00Z",null,null,)" +
             GIT_CONTEXT.array + "," + PR_CONTEXT.array + "]"});
    // Every one of the nine filter fields has a default, so an empty object and an empty array are
    // both complete filters and must be equal.
    expect_same<GithubPullRequestSearchFilters>({"{}", "[]"});
}

// Pins key names and order as literals. The array form depends wholly on field order, so inserting
// or moving a field changes what existing arrays mean; a deliberate change has to be repeated here
// and in the array fixtures above.
TEST(RecordKeys, KeyListsAreTheRecordsFieldsInDeclarationOrder) {
    // The expected keys are views of string literals, which live as long as the program, so
    // nothing here dangles.
    struct Case {
        JsonRecordInfo info;
        std::vector<std::string_view> keys;
    };
    // Each record type is passed as an empty type_identity tag, so its description is obtained
    // without building a record.
    const Case cases[] = {
        {json_record_info(std::type_identity<User>{}),
         {"id", "name", "email", "emailVerified", "image", "githubLogin"}},
        {json_record_info(std::type_identity<DesktopUpdateCheckResponse>{}),
         {"updateAvailable", "forceUpdate", "currentVersion", "latestVersion",
          "minimumSupportedVersion", "releaseNotesUrl", "artifact"}},
        {json_record_info(std::type_identity<GithubIssue>{}),
         {"id", "number", "title", "state", "state_reason", "created_at", "updated_at", "closed_at",
          "labels", "comments_count", "user", "repository"}},
        {json_record_info(std::type_identity<GithubIssueDetails>{}),
         {"node_id", "reactions", "id", "number", "title", "body", "state", "state_reason",
          "created_at", "updated_at", "closed_at", "labels", "comments", "user", "repository"}},
        {json_record_info(std::type_identity<GithubNotification>{}),
         {"id", "repository", "subject", "reason", "unread", "updated_at", "last_read_at", "url",
          "subscription_url"}},
        {json_record_info(std::type_identity<GithubUserRepository>{}),
         {"owner", "repo", "full_name", "description", "private", "owner_avatar_url",
          "updated_at"}},
        {json_record_info(std::type_identity<GithubRepositoryDetails>{}), {"node_id",
                                                                           "name",
                                                                           "full_name",
                                                                           "viewer_has_starred",
                                                                           "description",
                                                                           "homepage",
                                                                           "language",
                                                                           "default_branch",
                                                                           "stargazers_count",
                                                                           "forks_count",
                                                                           "subscribers_count",
                                                                           "size",
                                                                           "pushed_at",
                                                                           "html_url",
                                                                           "owner",
                                                                           "license",
                                                                           "languages",
                                                                           "recent_commits",
                                                                           "contributors",
                                                                           "contributors_count"}},
        {json_record_info(std::type_identity<GithubPullRequest>{}),
         {"number", "title", "state", "created_at", "closed_at", "merged_at", "draft", "updated_at",
          "comments_count", "author", "labels", "repository"}},
        {json_record_info(std::type_identity<GithubPullRequestDetails>{}),
         {"node_id",        "reactions",       "number",
          "title",          "state",           "draft",
          "created_at",     "updated_at",      "merged_at",
          "merge_base_sha", "base_sha",        "head_sha",
          "base_ref_name",  "head_ref_name",   "body",
          "author",         "assignees",       "requested_reviewers",
          "comments",       "review_comments", "commits",
          "additions",      "deletions",       "changed_files",
          "labels",         "repository",      "head_repository"}},
        {json_record_info(std::type_identity<GithubPullRequestCommit>{}),
         {"sha", "message", "authored_at", "committed_at", "parent_sha", "author", "committer"}},
        {json_record_info(std::type_identity<GithubPullRequestReview>{}),
         {"node_id", "reactions", "id", "body", "state", "submitted_at", "commit_id", "html_url",
          "user"}},
        {json_record_info(std::type_identity<GithubPullRequestIssueComment>{}),
         {"node_id", "reactions", "id", "body", "created_at", "updated_at", "user"}},
        {json_record_info(std::type_identity<GithubIssueDetailsComment>{}),
         {"node_id", "reactions", "id", "body", "created_at", "updated_at", "user"}},
        {json_record_info(std::type_identity<GithubPullRequestReviewComment>{}),
         {"node_id",
          "reactions",
          "id",
          "pull_request_review_id",
          "diff_hunk",
          "path",
          "position",
          "original_position",
          "commit_id",
          "original_commit_id",
          "in_reply_to_id",
          "user",
          "body",
          "created_at",
          "updated_at",
          "start_line",
          "original_start_line",
          "start_side",
          "line",
          "original_line",
          "side"}},
        {json_record_info(std::type_identity<GithubPullRequestMergeReadiness>{}),
         {"status", "message", "current_head_sha", "available_methods", "default_method",
          "can_merge_now", "viewer_can_merge", "mergeable_state", "rebaseable",
          "auto_merge_enabled"}},
        {json_record_info(std::type_identity<GithubPullRequestChecksSummary>{}),
         {"head_sha", "overall_state", "required_state", "total_checks", "successful_checks",
          "failed_checks", "pending_checks", "required_checks_total", "required_checks_passed",
          "required_checks_failed", "required_checks_pending", "required_contexts",
          "missing_required_contexts", "requires_up_to_date_branch", "actions_runs", "other_checks",
          "legacy_statuses"}},
        {json_record_info(std::type_identity<GithubPullRequestCheckRun>{}),
         {"id", "name", "status", "conclusion", "state", "started_at", "completed_at", "html_url",
          "details_url", "required", "app_name", "app_slug", "app_avatar_url", "title", "summary",
          "text", "annotations_count"}},
        {json_record_info(std::type_identity<GithubPullRequestWorkflowRun>{}),
         {"id", "name", "display_title", "event", "status", "conclusion", "state", "created_at",
          "updated_at", "run_started_at", "run_number", "run_attempt", "html_url", "jobs"}},
        {json_record_info(std::type_identity<GithubPullRequestWorkflowJob>{}),
         {"id", "name", "status", "conclusion", "state", "started_at", "completed_at", "html_url",
          "required", "app_name", "app_slug", "app_avatar_url", "steps"}},
        {json_record_info(std::type_identity<GithubPullRequestWorkflowStep>{}),
         {"number", "name", "status", "conclusion", "state", "started_at", "completed_at"}},
        {json_record_info(std::type_identity<GithubPullRequestLegacyStatus>{}),
         {"id", "context", "status", "state", "description", "target_url", "avatar_url",
          "created_at", "updated_at", "required"}},
        {json_record_info(std::type_identity<GithubPullRequestSearchFilters>{}),
         {"repos", "labels", "authors", "assignees", "requested_reviewers", "review_status",
          "include_drafts", "base", "sort"}},
    };
    // The keys are copied into a vector so that a single comparison covers length, spelling and
    // order; a missing, extra or swapped key fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.info.name));
        EXPECT_EQ(std::vector<std::string_view>(c.info.keys.begin(), c.info.keys.end()), c.keys);
    }
    // "id" is field 0 of an issue but field 2 of the issue details, after node_id and reactions.
    EXPECT_EQ(json_match_key<GithubIssue>("id"), 0u);
    // The result is a position in the record's key list, the same number as the slot in its array
    // form.
    EXPECT_EQ(json_match_key<GithubIssueDetails>("id"), 2u);
    // A failed match returns the number of fields, one past the last valid index:
    // GithubPullRequest has 12, indexed 0 to 11. "Number" fails because matching is
    // case-sensitive. Callers must compare the result with the field count before using it as an
    // index.
    EXPECT_EQ(json_match_key<GithubPullRequest>("Number"), 12u);
    // The field exists as owner_avatar_url at index 5, but the camelCase spelling is not accepted
    // as an alias, so the result is the field count, 7.
    EXPECT_EQ(json_match_key<GithubUserRepository>("ownerAvatarUrl"), 7u);
    // The display text carries the word "struct" before the type name. This is the same text
    // expect_same puts in its trace.
    EXPECT_EQ(json_record_name_text<GithubPullRequest>(), "struct GithubPullRequest");
}

} // namespace
} // namespace nubex::api
