/*
 * Checks how commits, issue comments, reviews and review comments become one ordered timeline. The
 * tests first cover the merged order from build_timeline, compared through the entry keys, and
 * then the steps that shape single events: which reviews are shown, how bodies are trimmed, and
 * how replies are gathered into threads. Threads rest on thread_root_id, which follows
 * in_reply_to_id upwards, so its results are checked next to those of review_thread_events. The
 * builders fill only the fields that the timeline tests look at.
 */
#include "workspace/github_pr_page/overview/overview_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubPullRequestReviewState;

namespace {

// The authored time is separate because it matters only when the committed one is absent; most
// commits here leave it out.
api::GithubPullRequestCommit commit(std::string sha, std::optional<std::string> committed,
                                    std::optional<std::string> authored = std::nullopt) {
    api::GithubPullRequestCommit c;
    c.sha = std::move(sha);
    c.committed_at = std::move(committed);
    c.authored_at = std::move(authored);
    return c;
}

api::GithubPullRequestIssueComment issue_comment(std::uint64_t id, std::string at,
                                                 std::string body = "hello") {
    api::GithubPullRequestIssueComment c;
    c.id = id;
    c.created_at = std::move(at);
    c.body = std::move(body);
    c.user = api::GithubPullRequestIssueCommentUser{"octocat", "https://avatars/octocat"};
    return c;
}

// No user is set, so events made from these reviews have to fall back to the author name
// "unknown".
api::GithubPullRequestReview review(std::uint64_t id, std::optional<std::string> at,
                                    GithubPullRequestReviewState state,
                                    std::optional<std::string> body) {
    api::GithubPullRequestReview r;
    r.id = id;
    r.submitted_at = std::move(at);
    r.state = state;
    r.body = std::move(body);
    return r;
}

// The node id is derived from the id, so 10 gives "RC_10", and a test can tell which comment an
// event or a reply took its node id from.
api::GithubPullRequestReviewComment review_comment(std::uint64_t id, std::string at,
                                                   std::optional<std::uint64_t> reply_to,
                                                   std::string body = "line note") {
    api::GithubPullRequestReviewComment c;
    c.id = id;
    c.created_at = std::move(at);
    c.in_reply_to_id = reply_to;
    c.body = std::move(body);
    c.user.login = "reviewer";
    c.node_id = "RC_" + std::to_string(id);
    return c;
}

// Reduces entries to their keys so that an order can be compared as plain text. A commit's key
// holds its sha; a conversation key holds a number for the kind (0 issue comment, 1 review, 2
// thread) and then the id.
std::vector<std::string> keys(const std::vector<TimelineEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(timeline_entry_key(e));
    return out;
}

} // namespace

// Within each list the input runs against the expected order (bbb before aaa, 7 before 3, 20
// before 11), so the result cannot come from keeping the input order. At t1 the commit
// "authored-only" goes before comment 3, because equal times are settled by kind before id.
TEST(OverviewTimeline, OrdersByTimeThenCommitsIssueCommentsReviewsThreadsThenId) {
    const std::string t1 = "2024-05-01T10:00:00Z";
    const std::string t2 = "2024-05-01T11:00:00Z";
    const auto entries = build_timeline(
        {commit("bbb", t2), commit("aaa", t2), commit("undated", std::nullopt),
         commit("authored-only", std::nullopt, t1)},
        {issue_comment(7, t2), issue_comment(3, t1)},
        {review(20, t2, GithubPullRequestReviewState::Approved, std::nullopt),
         review(11, t2, GithubPullRequestReviewState::ChangesRequested, "fix it")},
        {review_comment(100, t2, std::nullopt)});
    EXPECT_EQ(keys(entries), (std::vector<std::string>{
                                 "commit-undated",       // no time sorts first
                                 "commit-authored-only", // authored time stands in
                                 "conversation-0-3",     //
                                 "commit-aaa",           // equal times: commits first, by sha
                                 "commit-bbb",           //
                                 "conversation-0-7",     // then issue comments
                                 "conversation-1-11",    // then reviews, lower id first
                                 "conversation-1-20",    //
                                 "conversation-2-100",   // then threads
                             }));
    // A shorter text with a common prefix sorts first.
    const auto prefixed = build_timeline({}, {issue_comment(1, "2024-05-01T10:00:00.5Z"),
                                              issue_comment(2, "2024-05-01T10:00:00")},
                                         {}, {});
    // Comment 2 has neither a fraction nor a zone, and still sorts ahead of comment 1, which is
    // half a second later.
    EXPECT_EQ(keys(prefixed), (std::vector<std::string>{"conversation-0-2", "conversation-0-1"}));
    EXPECT_EQ(build_timeline({}, {}, {}, {}).size(), 0u);
    // Times written in other zones, or with a fraction, are ordered as the moments they name.
    const auto zoned = build_timeline(
        {commit("at-11", "2024-05-01T11:00:00Z")},
        {issue_comment(1, "2024-05-01T12:30:00+02:00"),
         issue_comment(2, "2024-05-01T11:00:00.25Z")},
        {review(3, "2024-05-01T07:01:00-04:00", GithubPullRequestReviewState::Approved, "ok")}, {});
    // In UTC the moments are 10:30 for comment 1, 11:00 for the commit, 11:00:00.25 for comment 2
    // and 11:01 for the review. Comparing the texts would have put the review first, since "07:01"
    // is the smallest.
    EXPECT_EQ(keys(zoned), (std::vector<std::string>{"conversation-0-1", "commit-at-11",
                                                     "conversation-0-2", "conversation-1-3"}));
}

TEST(OverviewTimeline, ReviewsNeedASubmissionAndCommentedOnesNeedText) {
    // Where shown is false, the fields after it are not compared, which is why those cases leave
    // them empty.
    struct Case {
        const char* name;
        std::optional<std::string> submitted;
        GithubPullRequestReviewState state;
        std::optional<std::string> body;
        bool shown;
        std::optional<std::string> text;
        GithubPullRequestReviewState shown_state;
    };
    using S = GithubPullRequestReviewState;
    // The submission time "t" is no date: only its presence decides here. Trimming has to remove
    // the no-break space U+00A0 and the ideographic space U+3000 as well as ASCII blanks, and a
    // body that ends up empty becomes no body, not an empty text.
    const Case cases[] = {
        {"pending", std::nullopt, S::Approved, "looks good", false, {}, {}},
        {"commented blank", "t", S::Commented, " \n\t ", false, {}, {}},
        {"commented without body", "t", S::Commented, std::nullopt, false, {}, {}},
        {"commented word", "t", S::Commented, "  nit  ", true, "nit", S::Commented},
        {"approved empty", "t", S::Approved, "", true, std::nullopt, S::Approved},
        {"changes with text", "t", S::ChangesRequested, "\u00a0please fix\u3000", true,
         "please fix", S::ChangesRequested},
        {"dismissed", "t", S::Dismissed, std::nullopt, true, std::nullopt, S::Dismissed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = review(5, c.submitted, c.state, c.body);
        const auto event = review_timeline_event(r);
        // Fatal, so that a missing event ends the test before the fields below are read through an
        // empty optional.
        ASSERT_EQ(event.has_value(), c.shown);
        if (!event) continue;
        EXPECT_EQ(event->body, c.text);
        EXPECT_EQ(event->review_state, c.shown_state);
        EXPECT_EQ(event->author_login, "unknown");  // no user on the record
        EXPECT_EQ(event->author_avatar, std::nullopt);
    }
}

TEST(OverviewTimeline, IssueCommentsShowTrimmedBodiesOrThePlaceholderAndUnknownAuthors) {
    auto anonymous = issue_comment(2, "t", "   ");
    // Without a user the name becomes "unknown"; the node id and the reactions must still reach
    // the event, as reacting to a comment needs them whoever wrote it.
    anonymous.user.reset();
    anonymous.node_id = "IC_2";
    anonymous.reactions = {{api::GithubReactionContent::Heart, 3, true}};
    const auto events = issue_comment_events({issue_comment(1, "t", "\n  **bold** \n"), anonymous});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].body, "**bold**");
    EXPECT_EQ(events[0].author_login, "octocat");
    EXPECT_EQ(events[0].author_avatar, "https://avatars/octocat");
    EXPECT_EQ(events[1].body, "No comment body.");
    EXPECT_EQ(events[1].author_login, "unknown");
    EXPECT_EQ(events[1].node_id, "IC_2");
    EXPECT_EQ(events[1].reactions, anonymous.reactions);
}

TEST(OverviewTimeline, ThreadsGroupRepliesUnderTheirRootInTimeOrder) {
    // Thread A: root 10 with replies 12 and 11 (11 answers 12). 60 and 61 answer a comment
    // that is not loaded, so each is a root of its own, as in the Changes tab. 70 and 71
    // answer each other: the walk still ends.
    const std::vector<api::GithubPullRequestReviewComment> comments = {
        review_comment(12, "2024-01-01T10:05:00Z", 10, " \n\t "),
        review_comment(10, "2024-01-01T10:00:00Z", std::nullopt, "  root  "),
        review_comment(11, "2024-01-01T10:07:00Z", 12, "\n  fixed, thanks\n"),
        review_comment(61, "2024-01-02T09:00:00Z", 50),
        review_comment(60, "2024-01-02T09:00:00Z", 50, ""),
        review_comment(70, "2024-01-03T09:00:00Z", 71),
        review_comment(71, "2024-01-03T09:01:00Z", 70),
        review_comment(80, "2024-01-04T09:00:00Z", 80),
    };
    // The walk goes from 11 to 12 to 10 and stops there, since 10 answers nothing.
    EXPECT_EQ(thread_root_id(comments, 11), 10u);
    EXPECT_EQ(thread_root_id(comments, 60), 60u);  // its parent is not loaded
    // An id that is not in the list comes back unchanged, so a caller gets an id in every case and
    // needs no check for "not found".
    EXPECT_EQ(thread_root_id(comments, 999), 999u);

    EXPECT_EQ(thread_root_id(comments, 80), 80u);  // answers itself

    const auto events = review_thread_events(comments);
    // The six threads are headed by 10, 61, 60, 70, 71 and 80. Comments 61 and 60 have the same
    // time and come out in the order they were loaded, not by id.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].id, 10u);
    EXPECT_EQ(events[0].body, "root");
    EXPECT_EQ(events[0].timestamp, "2024-01-01T10:00:00Z");
    // Replies are ordered by time, not by id: 12 was written at 10:05 and 11 at 10:07. The head is
    // part of comment_ids but not of replies, so the first list is one longer than the second.
    EXPECT_EQ(events[0].comment_ids, (std::vector<std::uint64_t>{10, 12, 11}));
    EXPECT_EQ(events[0].node_id, "RC_10");
    // Every comment but the head is a reply record, in thread order, its body trimmed or the
    // placeholder when blank.
    ASSERT_EQ(events[0].replies.size(), 2u);
    EXPECT_EQ(events[0].replies[0].id, 12u);
    EXPECT_EQ(events[0].replies[0].body, "No comment body.");
    EXPECT_EQ(events[0].replies[0].node_id, "RC_12");
    EXPECT_EQ(events[0].replies[0].created_at, "2024-01-01T10:05:00Z");
    EXPECT_EQ(events[0].replies[1].id, 11u);
    EXPECT_EQ(events[0].replies[1].body, "fixed, thanks");
    EXPECT_EQ(events[0].replies[1].author_login, "reviewer");
    EXPECT_TRUE(events[1].replies.empty());
    EXPECT_EQ(events[1].comment_ids, (std::vector<std::uint64_t>{61}));
    EXPECT_EQ(events[2].comment_ids, (std::vector<std::uint64_t>{60}));
    EXPECT_EQ(events[2].body, "No comment body.");
    EXPECT_EQ(events[3].comment_ids, (std::vector<std::uint64_t>{70}));
    EXPECT_EQ(events[4].comment_ids, (std::vector<std::uint64_t>{71}));
}

TEST(OverviewTimeline, AThreadOfOnlyRepliesIsHeadedByItsEarliestComment) {
    // The root 1 is loaded but every comment of the thread is a reply: 3 answers 2, which
    // answers the root 1, which itself answers 1 (a self-reply stops the walk).
    auto root = review_comment(1, "2024-01-01T12:00:00Z", 1);
    const auto events = review_thread_events({review_comment(3, "2024-01-01T10:00:00Z", 2),
                                              review_comment(2, "2024-01-01T11:00:00Z", 1), root});
    ASSERT_EQ(events.size(), 1u);
    // The walk from 3 ends at 1, which ties all the comments into one thread, but the event takes
    // its id from the earliest comment, written at 10:00. The root 1, from 12:00, ends up as the
    // last reply.
    EXPECT_EQ(events[0].id, 3u);
    EXPECT_EQ(events[0].comment_ids, (std::vector<std::uint64_t>{3, 2, 1}));
    ASSERT_EQ(events[0].replies.size(), 2u);
    EXPECT_EQ(events[0].replies[0].id, 2u);
    EXPECT_EQ(events[0].replies[1].id, 1u);
}
