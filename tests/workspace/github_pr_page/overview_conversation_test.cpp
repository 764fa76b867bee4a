/*
 * Exercises PrConversation directly, with no widgets, against a fake backend that gives canned
 * replies. The fixture opens a pull request and hands the state its details and comments, so each
 * test starts from loaded data without a request. Writes then run in two halves: checks made
 * before settle() see the busy or already updated state, and checks after it see what the reply
 * left behind. Moving a check across a settle() therefore changes what it proves.
 */
#include "workspace/github_pr_page/overview/overview_conversation.h"

#include "pr_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubReactionContent;

namespace {

constexpr const char* PR = test::PR_PATH;
constexpr const char* ISSUE_COMMENTS = test::ISSUE_COMMENTS_PATH;

// The node id is derived from the id, so comment 2 is the subject "IC_2" that the reaction tests
// pass to toggle_reaction. The one reaction starts at two thumbs up with the viewer not among
// them.
api::GithubPullRequestIssueComment issue_comment(std::uint64_t id) {
    api::GithubPullRequestIssueComment c;
    c.id = id;
    c.node_id = "IC_" + std::to_string(id);
    c.body = "comment " + std::to_string(id);
    c.created_at = "2024-06-01T09:00:00Z";
    c.reactions = {{GithubReactionContent::ThumbsUp, 2, false}};
    return c;
}

// The body "line note" matters to the edit tests: a draft that trims to the same text counts as
// unchanged. No reactions are set here.
api::GithubPullRequestReviewComment review_comment(std::uint64_t id) {
    api::GithubPullRequestReviewComment c;
    c.id = id;
    c.node_id = "RC_" + std::to_string(id);
    c.body = "line note";
    c.user.login = "reviewer";
    return c;
}

class ConversationTest : public test::BackendTest {
protected:
    // The tests rely on this starting set by position as well as by id: issue comments 1, 2, 3 and
    // review comments 10, 11, with no reviews. The details come after open(), since opening
    // another pull request leaves the state without them.
    void SetUp() override {
        conversation_ = std::make_unique<PrConversation>(client());
        conversation_->open(PrRef{"octo", "app", 5});
        api::GithubPullRequestDetails details;
        details.number = 5;
        details.node_id = "PR_5";
        details.body = "Old description";
        conversation_->set_details(details);
        conversation_->set_conversation({issue_comment(1), issue_comment(2), issue_comment(3)}, {},
                                        {review_comment(10), review_comment(11)});
    }
    std::vector<std::uint64_t> issue_ids() const {
        std::vector<std::uint64_t> out;
        for (const auto& c : conversation_->issue_comments()) out.push_back(c.id);
        return out;
    }

    std::unique_ptr<PrConversation> conversation_;
};

} // namespace

// Runs a reply and a reaction side by side, then saves the description while a refresh arrives.
// The three writes have separate busy flags, and each reply must clear only its own.
TEST_F(ConversationTest, WritesInFlightTogetherAreEachAppliedAndARefreshCancelsNone) {
    PrConversation& c = *conversation_;
    backend_.on("POST", std::string(PR) + "/comments/10/replies",
                {201, test::review_comment_json(12, 10, "reply")});
    backend_.on("PATCH", PR, {200, R"({"pullRequest":{"number":5,"body":"New description","updated_at":"2024-06-02T00:00:00Z"}})"});
    backend_.on("POST", std::string(PR) + "/reactions",
                {200, R"({"reactions":[{"content":"HEART","count":1,"viewer_has_reacted":true}]})"});
    QSignalSpy saved(&c, &PrConversation::description_saved);

    c.start_reply(10);
    c.set_reply_draft("  reply ");
    c.reply_from_overview();
    EXPECT_TRUE(c.overview_reply_sending());
    c.toggle_reaction("IC_2", GithubReactionContent::Heart, false);
    // The description waits for the reply (the conversation lock), then goes on its own.
    c.start_description_edit();
    // The first attempt is ignored and not queued: the edit has to be started again after settle()
    // has delivered the reply.
    EXPECT_FALSE(c.description_editing());
    // The two requests are the reply and the reaction; the ignored description edit adds none.
    EXPECT_EQ(c.requests_in_flight(), 2u);
    settle();
    c.start_description_edit();
    c.set_description_text("New description\n");
    c.save_description();
    ASSERT_TRUE(c.description_saving());
    // A refresh of the conversation and details lands while the save waits: the save survives.
    c.set_conversation(c.issue_comments(), c.reviews(), c.review_comments());
    settle();

    EXPECT_FALSE(c.overview_reply_sending());
    EXPECT_FALSE(c.description_saving());
    EXPECT_FALSE(c.reaction_pending());
    ASSERT_EQ(c.review_comments().size(), 3u);
    // The new reply goes to the end of the list, behind 10 and 11, hence index 2.
    EXPECT_EQ(c.review_comments()[2].id, 12u);
    EXPECT_EQ(c.reply_target(), std::nullopt);
    EXPECT_EQ(c.reply_draft(), "");
    ASSERT_EQ(saved.count(), 1);
    // The typed text ended in a line break, while the body the server returned does not.
    EXPECT_EQ(c.details()->body, "New description");
    EXPECT_FALSE(c.description_editing());
    // The server's list replaces the comment's reactions as a whole. Its answer names only HEART,
    // so the two thumbs up the comment started with are gone.
    EXPECT_EQ(c.issue_comments()[1].reactions,
              (ReactionGroups{{GithubReactionContent::Heart, 1, true}}));
    EXPECT_EQ(c.requests_in_flight(), 0u);
    EXPECT_FALSE(c.has_unsent_text());
}

TEST_F(ConversationTest, FailedWritesShowTheServersTextKeepTypedTextAndClearTheirBusyFlags) {
    PrConversation& c = *conversation_;
    // The server's error text becomes the middle sentence of the message shown: a sentence naming
    // the failed action goes before it, a full stop is added, and the HTTP status follows on a
    // line of its own.
    backend_.on("POST", ISSUE_COMMENTS, {500, R"({"error":"GitHub is down"})"});
    backend_.on("PATCH", PR, {422, R"({"error":"Body is too long"})"});
    std::vector<std::string> failures;
    // Passing the conversation as context ties the connection to its lifetime. The lambda collects
    // the operation keys in the order the failures arrive.
    QObject::connect(&c, &PrConversation::operation_failed, &c,
                     [&](const std::string& key, const Error&) { failures.push_back(key); });

    c.set_comment_draft("My **careful** comment");
    c.create_issue_comment();
    EXPECT_TRUE(c.issue_comment_sending());
    EXPECT_TRUE(c.conversation_locked());
    settle();
    EXPECT_FALSE(c.issue_comment_sending());
    EXPECT_EQ(c.issue_comment_error(), "Couldn't add the comment. GitHub is down.\nHTTP 500 Internal Server Error");
    EXPECT_EQ(c.comment_draft(), "My **careful** comment");
    // The kept draft still counts as unsent text after the failure.
    EXPECT_TRUE(c.has_unsent_text());

    c.start_description_edit();
    c.set_description_text("x");
    c.save_description();
    settle();
    EXPECT_FALSE(c.description_saving());
    // A failed save leaves the editor open with its text, where a successful one closes it.
    EXPECT_TRUE(c.description_editing());
    EXPECT_EQ(c.description_error(),
              "Couldn't save the description. Body is too long.\nHTTP 422 Unprocessable Entity");
    EXPECT_EQ(c.description_text(), "x");

    EXPECT_EQ(failures, (std::vector<std::string>{"github.pr.issue_comment.create",
                                                  "github.pr.description.update"}));

    // Sent again once the server is back: the composer empties.
    backend_.on("POST", ISSUE_COMMENTS, {201, test::issue_comment_json(4, "My **careful** comment")});
    // No draft is set again before this call: it sends the text that survived the failure, so it
    // also proves that the kept draft is usable.
    c.create_issue_comment();
    settle();
    EXPECT_EQ(issue_ids(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(c.comment_draft(), "");
    // A success clears the error left by the earlier attempt.
    EXPECT_EQ(c.issue_comment_error(), std::nullopt);
}

// Deletes and reactions change the shown state before the server answers, so a refusal has to undo
// them. The undo must cope with a list that was reloaded in the meantime.
TEST_F(ConversationTest, ARefusedDeleteRestoresTheCommentOnceAndARefusedReactionItsCount) {
    PrConversation& c = *conversation_;
    // For a 403 the message shown uses a fixed sentence about access, not the "Forbidden" sent
    // here.
    backend_.on("DELETE", std::string(ISSUE_COMMENTS) + "/2", {403, R"({"error":"Forbidden"})"});
    backend_.on("DELETE", std::string(PR) + "/reactions", {502, ""});

    c.delete_overview_comment(2, CommentKind::IssueComment);
    EXPECT_EQ(issue_ids(), (std::vector<std::uint64_t>{1, 3}));  // gone at once
    // A refresh brings the comment back before the refusal arrives: no second copy.
    auto reloaded = c.issue_comments();
    // The reloaded list is a copy holding 1 and 3, so inserting at index 1 gives 1, 2, 3 without
    // touching the state until set_conversation is called.
    reloaded.insert(reloaded.begin() + 1, issue_comment(2));
    c.set_conversation(reloaded, {}, c.review_comments());
    settle();
    // Putting comment 2 back without looking for its id would give 1, 2, 2, 3 here.
    EXPECT_EQ(issue_ids(), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(c.issue_comment_error(),
              "Couldn't delete the comment. GitHub did not give access to this.\nHTTP 403 Forbidden");
    EXPECT_FALSE(c.issue_comment_sending());

    // Without a refresh the refused delete puts it back at its place.
    c.delete_overview_comment(2, CommentKind::IssueComment);
    settle();
    EXPECT_EQ(issue_ids(), (std::vector<std::uint64_t>{1, 2, 3}));

    // The viewer takes back a reaction it never gave: nothing changes, and a refused toggle
    // restores what the subject showed before.
    auto mine = c.issue_comments();
    // The viewer is now one of three. Taking the reaction back shows 2 and false at once, and the
    // refusal has to bring back 3 and true.
    mine[0].reactions = {{GithubReactionContent::ThumbsUp, 3, true}};
    c.set_conversation(mine, {}, c.review_comments());
    // The last argument says whether the viewer has already reacted: true sends a DELETE, while
    // false, as in the first test, sends a POST.
    c.toggle_reaction("IC_1", GithubReactionContent::ThumbsUp, true);
    EXPECT_EQ(c.issue_comments()[0].reactions,
              (ReactionGroups{{GithubReactionContent::ThumbsUp, 2, false}}));
    c.toggle_reaction("IC_3", GithubReactionContent::Heart, false);  // one toggle at a time
    // Had the second toggle been accepted, Heart would stand beside the thumbs up and the size
    // would be 2.
    EXPECT_EQ(c.issue_comments()[2].reactions.size(), 1u);
    settle();
    EXPECT_EQ(c.issue_comments()[0].reactions,
              (ReactionGroups{{GithubReactionContent::ThumbsUp, 3, true}}));
    ASSERT_TRUE(c.reaction_error());
    // The error carries the node id of its subject, which tells which comment it belongs to.
    EXPECT_EQ(c.reaction_error()->first, "IC_1");
    EXPECT_FALSE(c.reaction_pending());
}

TEST_F(ConversationTest, EditBoxesReplyComposerAndDeletesFollowEachOther) {
    PrConversation& c = *conversation_;
    // Review comments and issue comments live under different paths, so the CommentKind passed
    // with an id decides which route is called.
    backend_.on("DELETE", std::string(PR) + "/comments/11", {204, ""});
    backend_.on("PATCH", std::string(ISSUE_COMMENTS) + "/1", {200, test::issue_comment_json(1, "edited")});

    c.start_comment_edit(11, CommentKind::ReviewComment);
    ASSERT_TRUE(c.editing_comment());
    // An id that is no loaded review comment (an issue comment's, or none at all) gets no
    // composer, and the edit box stays.
    for (const std::uint64_t missing : {1u, 99u}) {
        c.start_reply(missing);
        EXPECT_EQ(c.reply_target(), std::nullopt);
        EXPECT_TRUE(c.editing_comment());
    }
    c.start_reply(10);  // the composer closes the edit box
    EXPECT_FALSE(c.editing_comment());
    c.start_comment_edit(11, CommentKind::ReviewComment);  // and the reverse
    EXPECT_EQ(c.reply_target(), std::nullopt);

    // Unchanged or blank edits send nothing and leave the box open, as their disabled Save.
    for (const char* text : {"  line note \n", "  \n"}) {
        SCOPED_TRACE(text);
        // The first draft trims to "line note", the loaded body, and so is unchanged; the second
        // trims to nothing.
        c.set_edit_draft(text);
        EXPECT_FALSE(c.can_save_comment_edit());
        c.update_overview_comment();
        EXPECT_TRUE(c.editing_comment());
        // The count covers the whole test so far: opening and closing composers and edit boxes
        // sends nothing either.
        EXPECT_EQ(backend_.request_count(), 0u);
    }

    // Deleting the comment whose box is open closes the box once the server confirms.
    c.delete_overview_comment(11, CommentKind::ReviewComment);
    EXPECT_TRUE(c.editing_comment());
    settle();
    EXPECT_FALSE(c.editing_comment());
    EXPECT_EQ(c.review_comments().size(), 1u);

    c.start_comment_edit(1, CommentKind::IssueComment);
    c.set_edit_draft(" edited ");
    c.update_overview_comment();
    settle();
    EXPECT_FALSE(c.editing_comment());
    // The body comes from the server's reply and is merged into the loaded comment, which is why
    // the reactions checked next can survive.
    EXPECT_EQ(c.issue_comments()[0].body, "edited");
    EXPECT_EQ(c.issue_comments()[0].reactions.size(), 1u);  // kept: the reply has none
}

TEST_F(ConversationTest, RePointingDropsEveryWriteAndNothingArrivesLate) {
    PrConversation& c = *conversation_;
    backend_.on("POST", ISSUE_COMMENTS, {201, test::issue_comment_json(4, "late")});
    c.set_comment_draft("late");
    c.create_issue_comment();
    // Opens another pull request while the comment's POST is still in flight. If its reply were
    // still applied, comment 4 would turn up in the new, empty conversation.
    c.open(PrRef{"octo", "other", 9});
    settle();
    EXPECT_TRUE(c.issue_comments().empty());
    EXPECT_FALSE(c.issue_comment_sending());
    EXPECT_EQ(c.requests_in_flight(), 0u);

    // Without loaded details every write says so and sends nothing.
    c.set_comment_draft("hello");
    // Only open() has run for this pull request, without set_details(), so the write ends in an
    // error instead of a request.
    c.create_issue_comment();
    EXPECT_EQ(c.issue_comment_error(), "No pull request selected");
    // A blank subject is dropped without an error, even though no details are loaded.
    c.toggle_reaction("   ", GithubReactionContent::Heart, false);
    EXPECT_FALSE(c.reaction_error());
}

// Text typed for a review comment that then went (deleted elsewhere, missing from the next load,
// or deleted here) can be shown nowhere: it no longer counts as unsent, so leaving the page asks
// no question whose Keep editing would show nothing.
TEST_F(ConversationTest, TextTypedForACommentThatWentNoLongerCountsAsUnsent) {
    PrConversation& c = *conversation_;
    backend_.on("DELETE", std::string(PR) + "/comments/11", {204, ""});
    // Each case pairs a label for the failure trace with the steps that leave text behind for
    // comment 11.
    struct Case {
        const char* typed;
        std::function<void()> type;
    };
    const Case cases[] = {
        {"an open reply", [&] { c.start_reply(11); c.set_reply_draft("Agreed"); }},
        {"a closed reply", [&] { c.start_reply(11); c.set_reply_draft("Agreed"); c.escape_reply(); }},
        {"a kept edit", [&] {
             c.start_comment_edit(11, CommentKind::ReviewComment);
             c.set_edit_draft("Changed");
             c.escape_comment_edit();
         }},
    };
    // Three ways of typing times two ways of losing the comment gives six passes, all on the same
    // conversation object.
    for (const bool deleted_here : {false, true}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.typed) + (deleted_here ? ", deleted here" : ", gone at a load"));
            // The pass before ended with comment 11 gone, so both comments are loaded again before
            // text is typed for it.
            c.set_conversation(c.issue_comments(), {}, {review_comment(10), review_comment(11)});
            k.type();
            // Guards the checks below, which would pass without proving anything if the typing had
            // left no unsent text.
            ASSERT_TRUE(c.has_unsent_text());
            if (deleted_here) {
                // Closes a composer that is still open, so the delete meets only kept text in
                // these passes. Closing alone keeps the reply, as the second case shows.
                c.escape_reply();
                c.delete_overview_comment(11, CommentKind::ReviewComment);
                settle();
            } else {
                c.set_conversation(c.issue_comments(), {}, {review_comment(10)});
            }
            EXPECT_FALSE(c.has_unsent_text());
            // Returns false because there is nothing left to reopen, in step with
            // has_unsent_text().
            EXPECT_FALSE(c.reopen_unsent_text());
            EXPECT_EQ(c.reply_target(), std::nullopt);
        }
    }
}
