/*
 * Tests the state behind the merge popover and the state for reviews, reviewers, assignees and
 * labels, without widgets and against a fake backend. Merge readiness is passed in by hand rather
 * than loaded, and signal spies stand where the page would listen. Checks before settle() see a
 * request still running, and those after it see its outcome. Input that fails a local check is
 * refused at once with a message and sends no request.
 */
#include "workspace/github_pr_page/overview/overview_merge.h"
#include "workspace/github_pr_page/overview/overview_people.h"

#include "pr_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubPullRequestMergeMethod;

namespace {

constexpr const char* PR = test::PR_PATH;

// The default method is Squash whatever list is passed, so a test can tell a kept Merge from a
// fallback to the default. The message stays "Ready to merge" even when can_merge is false, and
// the tests use it to recognise a refusal that shows the readiness' own text.
api::GithubPullRequestMergeReadiness
readiness(const std::string& head, bool can_merge,
          std::vector<GithubPullRequestMergeMethod> methods = {GithubPullRequestMergeMethod::Merge,
                                                               GithubPullRequestMergeMethod::Squash,
                                                               GithubPullRequestMergeMethod::Rebase}) {
    api::GithubPullRequestMergeReadiness r;
    r.status = api::GithubPullRequestMergeReadinessStatus::Ready;
    r.message = "Ready to merge";
    r.current_head_sha = head;
    r.available_methods = std::move(methods);
    r.default_method = GithubPullRequestMergeMethod::Squash;
    r.can_merge_now = can_merge;
    r.viewer_can_merge = true;
    r.mergeable_state = "clean";
    r.rebaseable = true;
    return r;
}

// The head differs from the "newer-head" used below, which shows whose head a merge sends. The
// capital in "Author" lets the tests check that logins are compared without regard to case.
api::GithubPullRequestDetails details() {
    api::GithubPullRequestDetails d;
    d.number = 5;
    d.node_id = "PR_5";
    d.head_sha = "shown-head";
    d.author.login = "Author";
    d.labels = {{"bug", "d73a4a"}};
    return d;
}

class PrStateTest : public test::BackendTest {
protected:
    // No readiness is set here, so the merge state starts in the phase where merging is refused
    // for lack of it.
    void SetUp() override {
        merge_ = std::make_unique<PrMergeState>(client());
        people_ = std::make_unique<PrPeopleState>(client());
        merge_->open(PrRef{"octo", "app", 5});
        people_->open(PrRef{"octo", "app", 5});
        merge_->set_details(details());
        people_->set_details(details());
    }
    std::unique_ptr<PrMergeState> merge_;
    std::unique_ptr<PrPeopleState> people_;
};

} // namespace

TEST_F(PrStateTest, OneMergeInFlightSendsTheReadinessHeadAndARefusalKeepsThePopoverAndReloadsReadiness) {
    PrMergeState& m = *merge_;
    QSignalSpy reloads(&m, &PrMergeState::readiness_reload_requested);
    // The readiness was judged on a newer head than the details show.
    backend_.on("PUT", std::string(PR) + "/merge",
                {409, R"({"error":"Head branch was modified. Review and try the merge again."})"});
    m.set_readiness(readiness("newer-head", true), false, std::nullopt);
    ASSERT_TRUE(m.readiness());
    // Merge is offered: it stays, whatever the readiness' default.
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Merge);
    m.set_popover_open(true);
    // The index counts within the offered methods, in their order: 0 is Merge, 1 is Squash and 2
    // is Rebase.
    m.choose_method(0);
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Merge);
    m.choose_method(1);
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Squash);
    // The title is trimmed only for the request; the form keeps the blanks as typed, as the check
    // after the refusal shows. A message of nothing but blanks is left out of the request
    // altogether.
    m.set_commit_title("  Add the overview  ");
    m.set_commit_message("   ");

    m.merge_pull_request();
    EXPECT_TRUE(m.merging());
    EXPECT_TRUE(m.submit_disabled());
    m.merge_pull_request();  // a second press while the first runs does nothing
    settle();

    // Two calls to merge_pull_request() but one request. The count has to be asserted before the
    // body of that request is read.
    ASSERT_EQ(count_requests(std::string("PUT ") + PR + "/merge"), 1u);
    const std::string body = last_body("PUT", std::string(PR) + "/merge");
    EXPECT_NE(body.find(R"("expectedHeadSha":"newer-head")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("method":"squash")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("commitTitle":"Add the overview")"), std::string::npos) << body;
    EXPECT_EQ(body.find("commitMessage"), std::string::npos) << body;

    EXPECT_FALSE(m.merging());
    // The popover stays open after a refusal, so the error and the typed title remain in front of
    // the user.
    EXPECT_TRUE(m.popover_open());
    EXPECT_EQ(m.merge_error(), "Couldn't merge the pull request. Head branch was modified. Review and "
                               "try the merge again.\nHTTP 409 Conflict");
    EXPECT_EQ(m.commit_title(), "  Add the overview  ");
    EXPECT_EQ(reloads.count(), 1);  // the page reloads the readiness after a 409
}

// Goes through the outcomes in turn on one state object: no readiness, not mergeable, a reply that
// says it did not merge, a 422 and a success. Each step starts with the error the one before it
// left.
TEST_F(PrStateTest, MergeOutcomes) {
    PrMergeState& m = *merge_;
    QSignalSpy merged(&m, &PrMergeState::merged);
    QSignalSpy reloads(&m, &PrMergeState::readiness_reload_requested);
    m.merge_pull_request();
    EXPECT_EQ(m.merge_error(), "Merge readiness is not available yet.");

    m.set_readiness(readiness("shown-head", false, {GithubPullRequestMergeMethod::Squash}), false,
                    std::nullopt);
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Squash);  // settled on the default
    m.merge_pull_request();
    EXPECT_EQ(m.merge_error(), "Ready to merge");  // can_merge_now false: the readiness' text
    // Both refusals so far were decided locally.
    EXPECT_EQ(backend_.request_count(), 0u);

    m.set_readiness(readiness("shown-head", true), false, std::nullopt);
    // A 200 reply is not yet a merge: with merged false, its message is shown as the error, the
    // popover stays open and no merged signal is sent.
    backend_.on("PUT", std::string(PR) + "/merge",
                {200, R"({"mergeResult":{"merged":false,"sha":"","message":"Not mergeable","method":"squash"}})"});
    m.set_popover_open(true);
    m.merge_pull_request();
    settle();
    EXPECT_EQ(m.merge_error(), "Not mergeable");
    EXPECT_TRUE(m.popover_open());
    EXPECT_EQ(merged.count(), 0);
    // 422 does not reload the readiness.
    backend_.on("PUT", std::string(PR) + "/merge", {422, R"({"error":"Invalid"})"});
    // The failed attempt before has released the busy state, so merging can be tried again without
    // reopening the popover.
    m.merge_pull_request();
    settle();
    EXPECT_EQ(m.merge_error(), "Couldn't merge the pull request. Invalid.\nHTTP 422 Unprocessable Entity");
    // Covers the 200 reply without a merge as well as the 422. Only the 409 in the test above asks
    // for a reload.
    EXPECT_EQ(reloads.count(), 0);

    backend_.on("PUT", std::string(PR) + "/merge",
                {200, R"({"mergeResult":{"merged":true,"sha":"m1","message":"Merged","method":"squash"}})"});
    m.merge_pull_request();
    settle();
    EXPECT_EQ(merged.count(), 1);
    EXPECT_FALSE(m.popover_open());
    // A successful merge also clears the error text left by the 422.
    EXPECT_EQ(m.merge_error(), std::nullopt);
}

// The method starts as merge for each pull request and stays while the readiness offers it
// (its default method stands in only for one it does not offer).
TEST_F(PrStateTest, EachPullRequestStartsFromMergeAndAMethodLastsWhileOffered) {
    PrMergeState& m = *merge_;
    using M = GithubPullRequestMergeMethod;
    // Lets each step choose the default apart from the offered list, which the shared helper fixes
    // at Squash.
    auto offering = [](std::vector<M> methods, M default_method) {
        auto r = readiness("shown-head", true, std::move(methods));
        r.default_method = default_method;
        return r;
    };
    m.set_readiness(offering({M::Squash}, M::Squash), false, std::nullopt);
    EXPECT_EQ(m.merge_method(), M::Squash);

    // Opening another pull request forgets the Squash settled on above. Merge is offered here, so
    // it holds although the default is Squash.
    m.open(PrRef{"octo", "app", 6});
    m.set_readiness(offering({M::Merge, M::Squash}, M::Squash), false, std::nullopt);
    EXPECT_EQ(m.merge_method(), M::Merge);
    m.set_popover_open(true);
    m.choose_method(1);
    // A refreshed readiness keeps the user's choice while it offers it.
    m.set_readiness(offering({M::Merge, M::Squash, M::Rebase}, M::Merge), false, std::nullopt);
    // The new readiness has Merge as its default, but Squash is still among the three offered, so
    // the choice made by hand stays.
    EXPECT_EQ(m.merge_method(), M::Squash);
}

TEST_F(PrStateTest, ADraftChangeClosesThePopoverAndTheNextOpeningResetsTheForm) {
    PrMergeState& m = *merge_;
    // With can_merge_now false the merge attempt below is refused locally, which gives the test an
    // error to clear without a backend route.
    m.set_readiness(readiness("shown-head", false), false, std::nullopt);
    m.set_popover_open(true);
    m.choose_method(1);
    m.set_commit_title("kept while open");
    m.merge_pull_request();  // refused: the readiness' text shows
    EXPECT_EQ(m.merge_error(), "Ready to merge");
    m.set_popover_open(false);
    m.set_popover_open(true);
    EXPECT_EQ(m.commit_title(), "kept while open");  // a dismissal keeps the form
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Squash);

    // Closes the popover and drops the error at once. Unlike a plain dismissal, it also makes the
    // next opening start with an empty title.
    m.reset_after_draft_change();
    EXPECT_FALSE(m.popover_open());
    EXPECT_EQ(m.merge_error(), std::nullopt);
    // Derives the readiness of a draft from the present one and the head shown; with it the submit
    // button is disabled.
    m.set_readiness(draft_merge_readiness(m.readiness(), "shown-head"), false, std::nullopt);
    EXPECT_EQ(m.merge_method(), GithubPullRequestMergeMethod::Merge);
    m.set_popover_open(true);
    EXPECT_EQ(m.commit_title(), "");
    EXPECT_TRUE(m.submit_disabled());
}

TEST_F(PrStateTest, ReviewsPeopleAndLabels) {
    PrPeopleState& p = *people_;
    // Differs from the login in the details only in case and must still be taken as the author.
    p.set_viewer_login("AUTHOR");
    p.set_options({{"MonaLisa", "https://a/mona"}, {"bob", std::nullopt}}, {"bug", "docs", "ui"});
    ASSERT_TRUE(p.viewer_is_author());
    // The author may not choose the review event at index 1, so the event stays Comment and the
    // refusal text is shown instead.
    p.choose_review_event(1);
    EXPECT_EQ(p.review_event(), ReviewEvent::Comment);
    EXPECT_EQ(p.review_error(), std::string(AUTHOR_REVIEW_REFUSAL));

    backend_.on("POST", std::string(PR) + "/reviews",
                {422, R"({"error":"Validation Failed: body is too long"})"});
    p.set_review_body("Looks good, one nit.");
    p.submit_review();
    settle();
    EXPECT_EQ(p.review_error(), "Couldn't submit the review. Validation Failed: body is too long.\n"
                                "HTTP 422 Unprocessable Entity");
    // The body survives the failed submit, so it can be sent again without retyping.
    EXPECT_EQ(p.review_body(), "Looks good, one nit.");
    EXPECT_FALSE(p.submitting_review());

    // Reviewers: the author is refused in any ASCII case; a known login resolves to the
    // candidate's spelling while the typed text is what the server gets.
    p.request_reviewer(" author ");
    // The typed login is trimmed before it is compared with the author's.
    EXPECT_EQ(p.people_error(), "You cannot request a review from the pull request author.");
    // Typing in either search keeps the failure shown.
    p.set_reviewer_query("mo");
    p.set_assignee_query("b");
    EXPECT_EQ(p.people_error(), "You cannot request a review from the pull request author.");
    p.set_reviewer_query("");
    p.set_assignee_query("");
    backend_.on("POST", std::string(PR) + "/requested-reviewers", {201, "{}"});
    p.request_reviewer("MONALISA");
    // Ignored rather than queued: the reviewer request is still running, and after settle() no
    // request for an assignee has been made.
    p.add_assignee("bob");  // the people family runs one request at a time
    settle();
    ASSERT_EQ(p.details()->requested_reviewers.size(), 1u);
    EXPECT_EQ(p.details()->requested_reviewers[0].login, "MonaLisa");
    EXPECT_EQ(count_requests(std::string("POST ") + PR + "/assignees"), 0u);
    EXPECT_NE(last_body("POST", std::string(PR) + "/requested-reviewers").find("MONALISA"), std::string::npos);
    // MonaLisa has just been requested and drops out of the suggestions, which leaves bob of the
    // two candidates.
    EXPECT_TRUE(p.reviewer_suggestions().size() == 1u && p.reviewer_suggestions()[0] == "bob");

    // Labels: a failure keeps the list, a success shows the label at once without colour.
    backend_.on("POST", std::string(PR) + "/labels", {404, R"({"error":"Label does not exist"})"});
    p.add_label("docs");
    settle();
    EXPECT_EQ(p.labels_error(), "Couldn't add the label \"docs\". Label does not exist.\nHTTP 404 Not Found");
    EXPECT_EQ(p.details()->labels.size(), 1u);
    backend_.on("POST", std::string(PR) + "/labels", {200, "{}"});
    // Created after the reviewer request and the failed label, so its count covers only the
    // successful add below.
    QSignalSpy changed(&p, &PrPeopleState::details_changed);
    p.add_label(" docs ");
    // Labels are locked while the request runs, and the new one joins the list once the reply is
    // in.
    EXPECT_FALSE(p.labels_editable());
    settle();
    ASSERT_EQ(p.details()->labels.size(), 2u);
    EXPECT_EQ(p.details()->labels[1], (api::GithubPullRequestLabel{"docs", std::nullopt}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());  // the page refreshes for the colour
    // Of bug, docs and ui, the first two are now on the pull request, so only ui is left to
    // suggest.
    EXPECT_EQ(p.suggested_labels(), (std::vector<std::string>{"ui"}));
}
