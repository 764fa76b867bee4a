/*
 * Checks the functions that turn a pull request's reviews, merge readiness and checks summary into
 * the texts of the Overview's status box, with no widget or server involved. Small builders make
 * the records, and each test compares the result with an expected list, text or flag. The list
 * that collect_reviewers returns is passed on to review_status, so the review row is checked
 * through both together. The other functions are called directly on hand-made input.
 */
#include "workspace/github_pr_page/overview/overview_status.h"

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubPullRequestReviewState;

namespace {

// Reviews made without an explicit time share the default one, so nothing in these tests can
// depend on which review came first.
api::GithubPullRequestReview review(const std::string& login, GithubPullRequestReviewState state,
                                    std::optional<std::string> at = "2024-05-01T10:00:00Z") {
    api::GithubPullRequestReview r;
    r.user = api::GithubPullRequestReviewUser{login, std::nullopt};
    r.state = state;
    r.submitted_at = std::move(at);
    return r;
}

UserEntries users(std::initializer_list<const char*> logins) {
    UserEntries out;
    for (const char* l : logins) out.push_back({l, std::nullopt});
    return out;
}

std::vector<std::string> logins(const UserEntries& list) {
    std::vector<std::string> out;
    for (const auto& u : list) out.push_back(u.login);
    return out;
}

// The message is the same in every record made here. A status text that has it as subtitle was
// therefore taken from the readiness, not worked out from the reviewers.
api::GithubPullRequestMergeReadiness readiness(api::GithubPullRequestMergeReadinessStatus status,
                                               std::optional<std::string> mergeable_state) {
    api::GithubPullRequestMergeReadiness r;
    r.status = status;
    r.mergeable_state = std::move(mergeable_state);
    r.message = "Merging is blocked by branch rules.";
    return r;
}

} // namespace

TEST(OverviewStatus, ReviewersAreTheRequestedThenTheReviewAuthorsOnceEachWithoutTheAuthor) {
    const std::vector<api::GithubPullRequestReview> reviews = {
        review("bob", GithubPullRequestReviewState::Approved),
        review("carol", GithubPullRequestReviewState::Commented),
        review("DAVE", GithubPullRequestReviewState::Commented),  // the author, other case
        review("ALICE", GithubPullRequestReviewState::Dismissed),
    };
    // Logins are compared without regard to case and the first spelling stays: "alice" and "Bob"
    // come from the requests, so the later "ALICE" and "bob" add nothing and only "carol" is new.
    // The author "dave" is dropped both as a requested reviewer and as the review author "DAVE".
    const auto list = collect_reviewers(users({"alice", "Bob", "dave"}), reviews, "dave");
    EXPECT_EQ(logins(list), (std::vector<std::string>{"alice", "Bob", "carol"}));
    // Without requests the login is spelled as first seen.
    EXPECT_EQ(logins(collect_reviewers({}, {review("ALICE", GithubPullRequestReviewState::Approved),
                                            review("alice", GithubPullRequestReviewState::Approved)},
                                       "dave")),
              (std::vector<std::string>{"ALICE"}));
}

TEST(OverviewStatus, TheReviewRowFollowsABlockedReadinessThenTheReviewers) {
    using S = GithubPullRequestReviewState;
    using R = api::GithubPullRequestMergeReadinessStatus;
    const auto approved = review("bob", S::Approved);
    const auto changes = review("carol", S::ChangesRequested);
    // Builds the reviewer list first and hands it to review_status with the same reviews and
    // requests, so that the two arguments cannot disagree.
    auto status = [](std::optional<api::GithubPullRequestMergeReadiness> r,
                     const std::vector<api::GithubPullRequestReview>& reviews,
                     const UserEntries& requested) {
        return review_status(r, collect_reviewers(requested, reviews, "dave"), reviews, requested);
    };
    const StatusText required{"Review required", "Awaiting review from requested reviewers."};
    const StatusText blocked{"Review required", "Merging is blocked by branch rules."};
    const StatusText ok{"Changes approved", "Pull request has been approved."};
    const StatusText changed{"Changes requested", "Some reviewers have requested changes."};

    // One request for changes outweighs an approval, so with bob approving and carol objecting the
    // row reads "Changes requested".
    EXPECT_EQ(status(std::nullopt, {approved, changes}, {}), changed);
    EXPECT_EQ(status(std::nullopt, {approved}, {}), ok);
    // Approved and asked again: pending.
    EXPECT_EQ(status(std::nullopt, {approved}, users({"bob"})), required);
    // Only the author reviewed and nobody is requested: no row.
    EXPECT_EQ(status(std::nullopt, {review("dave", S::Commented)}, {}), std::nullopt);
    // A blocked readiness speaks for the reviews, whatever they say, unless conflicts or a stale
    // branch block it.
    EXPECT_EQ(status(readiness(R::Blocked, "BLOCKED"), {approved}, {}), blocked);
    // A blocked readiness without a mergeable_state still counts as blocked by the rules; only a
    // state that names another cause hands the row back to the reviewers.
    EXPECT_EQ(status(readiness(R::Blocked, std::nullopt), {approved}, {}), blocked);
    // The state is matched after trimming and without regard to case: " Dirty " means conflicts,
    // so the approval by bob decides the text.
    EXPECT_EQ(status(readiness(R::Blocked, " Dirty "), {approved}, {}), ok);
    EXPECT_EQ(status(readiness(R::Ready, "clean"), {approved}, {}), ok);
}

TEST(OverviewStatus, TheConflictRowComesFromMergedThenReadinessThenTheChecksRule) {
    using R = api::GithubPullRequestMergeReadinessStatus;
    api::GithubPullRequestChecksSummary strict;
    strict.requires_up_to_date_branch = true;
    // A case without a kind expects no row at all, and its subtitle is then not compared.
    struct Case {
        const char* name;
        bool merged;
        std::optional<api::GithubPullRequestMergeReadiness> readiness;
        std::optional<api::GithubPullRequestChecksSummary> checks;
        std::optional<ConflictKind> kind;
        std::string subtitle;
    };
    // The inputs overlap on purpose to show which source wins. "merged" beats a dirty readiness,
    // and "behind" gives the readiness text although strict is set too. "clean" shows that a
    // readiness without a state already silences the strict rule, which speaks only when there is
    // no readiness, as in "rule".
    const Case cases[] = {
        {"merged", true, readiness(R::Blocked, "dirty"), strict, ConflictKind::Merged,
         "You're all set - the branch has been merged."},
        {"dirty", false, readiness(R::Blocked, " Dirty "), std::nullopt, ConflictKind::Conflicts,
         "Resolve conflicts before continuing."},
        {"behind", false, readiness(R::Ready, "BEHIND"), strict, ConflictKind::OutOfDate,
         "Update this branch before merging."},
        {"clean", false, readiness(R::Blocked, std::nullopt), strict, ConflictKind::NoConflicts,
         "Merging can be performed automatically."},
        {"rule", false, std::nullopt, strict, ConflictKind::OutOfDate,
         "The base branch rules require this pull request to be up to date before merging."},
        {"nothing", false, std::nullopt, api::GithubPullRequestChecksSummary{}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = conflict_status(c.merged, c.readiness, c.checks);
        // Both must be present or both absent; the fatal check keeps the dereferences below from
        // reading an empty optional.
        ASSERT_EQ(s.has_value(), c.kind.has_value());
        if (!s) continue;
        EXPECT_EQ(s->kind, *c.kind);
        EXPECT_EQ(s->text.subtitle, c.subtitle);
    }
}

TEST(OverviewStatus, TheBannerAsksTheViewerOnlyOnAnOpenPullRequest) {
    // The state is left at its default, which has to count as open for the first expectation to
    // hold.
    api::GithubPullRequestDetails d;
    d.requested_reviewers = users({"Alice"});
    EXPECT_TRUE(review_requested_of_viewer(d, "alice"));
    EXPECT_FALSE(review_requested_of_viewer(d, std::nullopt));
    EXPECT_FALSE(review_requested_of_viewer(d, "bob"));
    d.state = api::GithubPullRequestState::Closed;
    EXPECT_FALSE(review_requested_of_viewer(d, "alice"));
    EXPECT_FALSE(review_requested_of_viewer(std::nullopt, "alice"));
}

TEST(OverviewStatus, TheBoxShowsWhenThereIsSomethingToSayElseASkeletonWhileLoading) {
    // The first flag wins over a loading one. Without it, each of the other three flags is enough
    // by itself for the skeleton.
    EXPECT_EQ(status_box_show(true, true, false, false), StatusBoxShow::Box);
    EXPECT_EQ(status_box_show(false, true, false, false), StatusBoxShow::Skeleton);
    EXPECT_EQ(status_box_show(false, false, true, false), StatusBoxShow::Skeleton);
    EXPECT_EQ(status_box_show(false, false, false, true), StatusBoxShow::Skeleton);
    EXPECT_EQ(status_box_show(false, false, false, false), StatusBoxShow::Nothing);
}
