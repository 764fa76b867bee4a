/*
 * Checks the free functions that decide what the Overview does with edits, comment lists,
 * reactions, merging, reviews, people and labels. The tests work on small values built in memory,
 * with no page, widget or server reply involved. Some functions return a decision, where an empty
 * optional means there is nothing to send or nothing to refuse; others change a list in place. Two
 * of them undo an optimistic change and depend on an earlier result: restore_removed() takes what
 * remove_by_id() returned, and restore_reaction() takes the groups recorded before and after the
 * toggle. Where many inputs lead to one kind of answer, a table of cases is used, with a trace
 * naming the failing one.
 */
#include "workspace/github_pr_page/overview/overview_rules.h"

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubPullRequestMergeMethod;
using api::GithubReactionContent;

namespace {

// The node id follows from the id, 5 giving "IC_5", and the reaction test looks comments up by
// that string. Reactions start empty.
api::GithubPullRequestIssueComment issue_comment(std::uint64_t id, std::string body = "text") {
    api::GithubPullRequestIssueComment c;
    c.id = id;
    c.body = std::move(body);
    c.node_id = "IC_" + std::to_string(id);
    return c;
}

// The message is filled in even when merging is possible, so a test can tell that merge_refusal()
// reports it only when can_merge_now is false.
api::GithubPullRequestMergeReadiness readiness(std::vector<GithubPullRequestMergeMethod> methods,
                                               std::optional<GithubPullRequestMergeMethod> def,
                                               bool can_merge_now = true) {
    api::GithubPullRequestMergeReadiness r;
    r.status = api::GithubPullRequestMergeReadinessStatus::Ready;
    r.available_methods = std::move(methods);
    r.default_method = def;
    r.can_merge_now = can_merge_now;
    r.message = "Required checks have not passed.";
    return r;
}

// Reduces a list to its ids so that one comparison covers content, order and duplicates.
std::vector<std::uint64_t> ids(const std::vector<api::GithubPullRequestIssueComment>& list) {
    std::vector<std::uint64_t> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

} // namespace

TEST(OverviewRules, EditedBodyIsTheTrimmedTextOnlyWhenItChangedAndIsNotBlank) {
    struct Case {
        const char* new_text;
        const char* old_text;
        std::optional<std::string> sent;
    };
    // An empty result means no request is needed. The last case has an ideographic space in front
    // and a no-break space behind, so trimming has to know Unicode white space and not just ASCII;
    // the space between the two words stays.
    const Case cases[] = {
        {"  same  ", "same", std::nullopt},   // only surrounding white space differs
        {" \n\t", "anything", std::nullopt},  // emptied: nothing to send
        {"new\n", " old ", "new"},
        {"\u3000fixed typo\u00a0", "fixd typo", "fixed typo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.new_text);
        EXPECT_EQ(edited_body(c.new_text, c.old_text), c.sent);
    }
}

TEST(OverviewRules, UpsertReplacesInPlaceKeepingNodeIdAndReactionsTheReplyLacks) {
    std::vector<api::GithubPullRequestIssueComment> list = {issue_comment(1), issue_comment(2)};
    list[1].reactions = {{GithubReactionContent::Rocket, 2, false}};
    auto edited = issue_comment(2, "edited");
    // The helper would have set "IC_2", so it is cleared to imitate a reply without a node id. The
    // reactions are empty already. The old values must survive, or later reaction changes could no
    // longer find the comment by its node id.
    edited.node_id.clear();
    upsert_issue_comment(list, edited);
    ASSERT_EQ(ids(list), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(list[1].body, "edited");
    EXPECT_EQ(list[1].node_id, "IC_2");
    EXPECT_EQ(list[1].reactions.size(), 1u);
    // An id the list does not hold is appended: {1, 2} becomes {1, 2, 9}.
    upsert_issue_comment(list, issue_comment(9));
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{1, 2, 9}));
}

TEST(OverviewRules, ARefusedDeletionPutsTheCommentBackOnceAtItsPlaceOrTheEnd) {
    std::vector<api::GithubPullRequestIssueComment> list = {issue_comment(1), issue_comment(2),
                                                            issue_comment(3)};
    // The result keeps the comment together with the index it had, which is all that
    // restore_removed() needs to undo the removal.
    auto removed = remove_by_id(list, 2);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->index, 1u);
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_FALSE(remove_by_id(list, 42));

    // Works on a copy, so `list` is still {1, 3} for the next step.
    auto at_place = list;
    restore_removed(at_place, *removed);
    EXPECT_EQ(ids(at_place), (std::vector<std::uint64_t>{1, 2, 3}));

    // The list became shorter meanwhile: the comment goes to the end.
    std::vector<api::GithubPullRequestIssueComment> shorter = {issue_comment(1)};
    // Comment 3 now sits at index 1, because 2 has already left the list. `shorter` has one entry,
    // so index 1 is its end and the comment is appended.
    auto third = remove_by_id(list, 3);
    restore_removed(shorter, *third);
    EXPECT_EQ(ids(shorter), (std::vector<std::uint64_t>{1, 3}));

    // A reload brought the comment back already: no second copy.
    std::vector<api::GithubPullRequestIssueComment> reloaded = {issue_comment(2), issue_comment(1)};
    // The saved index is 1, but comment 2 is already at index 0. The id check comes before the
    // index, so the list keeps its new order.
    restore_removed(reloaded, *removed);
    EXPECT_EQ(ids(reloaded), (std::vector<std::uint64_t>{2, 1}));
}

TEST(OverviewRules, ToggledReactionsMoveTheViewersCountByOne) {
    using G = api::GithubReactionGroup;
    // A group holds the content, the count and whether the viewer is among those counted. The
    // viewer gave the heart but not the thumbs up, so both directions can be tried from one start.
    const ReactionGroups start = {{GithubReactionContent::ThumbsUp, 3, false},
                                  {GithubReactionContent::Heart, 1, true}};
    struct Case {
        const char* name;
        GithubReactionContent content;
        bool remove;
        ReactionGroups expected;
    };
    // Taking back the heart brings its count from 1 to 0 and the whole group goes, rather than
    // staying with a zero. A new kind is added at the end with count 1. The viewer flag is what
    // makes a repeated add or remove harmless: Heart is already true, so adding it leaves 1 and
    // not 2.
    const Case cases[] = {
        {"add to a group", GithubReactionContent::ThumbsUp, false,
         {G{GithubReactionContent::ThumbsUp, 4, true}, G{GithubReactionContent::Heart, 1, true}}},
        {"take back the last one", GithubReactionContent::Heart, true,
         {G{GithubReactionContent::ThumbsUp, 3, false}}},
        {"a new kind", GithubReactionContent::Eyes, false,
         {G{GithubReactionContent::ThumbsUp, 3, false}, G{GithubReactionContent::Heart, 1, true},
          G{GithubReactionContent::Eyes, 1, true}}},
        {"adding twice changes nothing", GithubReactionContent::Heart, false, start},
        {"removing what the viewer never gave changes nothing", GithubReactionContent::ThumbsUp,
         true, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggled_reactions(start, c.content, c.remove), c.expected);
    }
}

TEST(OverviewRules, ReactionsGoToTheFirstSubjectWithTheNodeIdAndARefusalRestoresOnlyUnchangedOnes) {
    api::GithubPullRequestDetails details;
    details.node_id = "PR_1";
    std::vector<api::GithubPullRequestIssueComment> comments = {issue_comment(5)};
    std::vector<api::GithubPullRequestReview> reviews(1);
    reviews[0].node_id = "IC_5";  // a clash: the issue comment comes first
    std::vector<api::GithubPullRequestReviewComment> review_comments(1);
    review_comments[0].node_id = "RC_9";
    // Holds pointers to the local values, so applying groups changes those directly and the checks
    // can read them there.
    const ReactionSubjects subjects{&details, &comments, &reviews, &review_comments};

    const ReactionGroups heart = {{GithubReactionContent::Heart, 1, true}};
    // The subjects are searched in a fixed order and the search stops at the first match, which is
    // why the review with the same node id stays without reactions. The returned kind tells the
    // caller what was changed.
    EXPECT_EQ(apply_reaction_groups(subjects, "IC_5", heart), ReactionSubjectKind::IssueComment);
    EXPECT_EQ(comments[0].reactions, heart);
    EXPECT_TRUE(reviews[0].reactions.empty());
    EXPECT_EQ(apply_reaction_groups(subjects, "RC_9", heart), ReactionSubjectKind::ReviewComment);
    EXPECT_EQ(apply_reaction_groups(subjects, "PR_1", heart), ReactionSubjectKind::PullRequest);
    // An unknown node id, such as that of a subject that has since disappeared, is reported as
    // None and not treated as an error.
    EXPECT_EQ(apply_reaction_groups(subjects, "gone", heart), ReactionSubjectKind::None);

    // Records the groups before and after the toggle. Removing the single heart leaves `after`
    // empty.
    const PendingReaction pending{"IC_5", heart, toggled_reactions(heart, GithubReactionContent::Heart, true)};
    comments[0].reactions = pending.after;
    // The comment still shows exactly `after`, so the old heart may be put back.
    EXPECT_EQ(restore_reaction(subjects, pending), ReactionSubjectKind::IssueComment);
    EXPECT_EQ(comments[0].reactions, heart);
    // Something newer replaced the optimistic groups: the refusal leaves them alone.
    const ReactionGroups newer = {{GithubReactionContent::Rocket, 7, false}};
    comments[0].reactions = newer;
    EXPECT_EQ(restore_reaction(subjects, pending), ReactionSubjectKind::None);
    EXPECT_EQ(comments[0].reactions, newer);
}

TEST(OverviewRules, TheMergeMethodSettlesOnWhatTheReadinessOffers) {
    using M = GithubPullRequestMergeMethod;
    struct Case {
        const char* name;
        std::optional<api::GithubPullRequestMergeReadiness> readiness;
        std::optional<M> chosen;
        M settled;
    };
    // The order of choice is the current method if offered, then the default, then the first one
    // offered, then Merge. In "default wins", Merge is not offered, so the default Rebase is taken
    // although Squash stands first. Without any readiness there is nothing to check against, and
    // the choice stands.
    const Case cases[] = {
        {"no readiness keeps the choice", std::nullopt, M::Rebase, M::Rebase},
        {"no readiness and no choice is merge", std::nullopt, std::nullopt, M::Merge},
        {"no choice takes the default", readiness({M::Merge, M::Squash}, M::Squash), std::nullopt,
         M::Squash},
        {"offered choice stays", readiness({M::Merge, M::Rebase}, M::Merge), M::Rebase, M::Rebase},
        {"default wins", readiness({M::Squash, M::Rebase}, M::Rebase), M::Merge, M::Rebase},
        {"first offered without default", readiness({M::Squash}, std::nullopt), M::Merge,
         M::Squash},
        {"nothing offered falls back to merge", readiness({}, std::nullopt), M::Rebase, M::Merge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settle_merge_method(c.readiness, c.chosen), c.settled);
    }
}

TEST(OverviewRules, MergeRefusalsComeInOrder) {
    using M = GithubPullRequestMergeMethod;
    // Passes every check, so the first refusal below can come only from the missing selection.
    const auto ready = readiness({M::Squash}, M::Squash);
    EXPECT_EQ(merge_refusal(false, ready, M::Squash), "No pull request selected");
    EXPECT_EQ(merge_refusal(true, std::nullopt, M::Squash), "Merge readiness is not available yet.");
    // A method that is not offered is refused before can_merge_now is looked at.
    EXPECT_EQ(merge_refusal(true, readiness({M::Squash}, M::Squash, false), M::Merge),
              "No merge method is available.");
    // The method is offered this time, so the check reaches can_merge_now and answers with the
    // readiness's own message.
    EXPECT_EQ(merge_refusal(true, readiness({M::Squash}, M::Squash, false), M::Squash),
              "Required checks have not passed.");
    // An empty result is the permission to merge.
    EXPECT_EQ(merge_refusal(true, ready, M::Squash), std::nullopt);
}

TEST(OverviewRules, TheDraftPlaceholderRefusesMergingAndKeepsWhatTheServerSaid) {
    // Starts from a readiness that allows merging and offers a method, so the test shows that both
    // are overridden. The three fields set next differ from what a placeholder without a
    // predecessor holds, which tells kept values from defaults.
    auto previous = readiness({GithubPullRequestMergeMethod::Merge}, std::nullopt);
    previous.viewer_can_merge = false;
    previous.auto_merge_enabled = true;
    previous.rebaseable = false;
    const auto r = draft_merge_readiness(previous, "abc123");
    EXPECT_EQ(r.status, api::GithubPullRequestMergeReadinessStatus::Draft);
    EXPECT_EQ(r.message, "This pull request is still marked as a draft.");
    EXPECT_EQ(r.current_head_sha, "abc123");
    EXPECT_TRUE(r.available_methods.empty());
    EXPECT_FALSE(r.can_merge_now);
    EXPECT_EQ(r.mergeable_state, "draft");
    EXPECT_FALSE(r.viewer_can_merge);
    EXPECT_TRUE(r.auto_merge_enabled);
    // The field is optional, so this also requires a value to be present: an empty optional does
    // not equal false.
    EXPECT_EQ(r.rebaseable, false);
    // With no earlier readiness the viewer is assumed able to merge, auto merge is off and
    // rebaseable stays unknown.
    const auto fresh = draft_merge_readiness(std::nullopt, "abc");
    EXPECT_TRUE(fresh.viewer_can_merge);
    EXPECT_FALSE(fresh.auto_merge_enabled);
    EXPECT_EQ(fresh.rebaseable, std::nullopt);

    // The phrase is found inside a longer message and in any mix of ASCII case.
    EXPECT_TRUE(is_already_up_to_date("HEAD has NO NEW COMMITS to merge"));
    EXPECT_FALSE(is_already_up_to_date("merge conflict"));
}

TEST(OverviewRules, ReviewsOfTheAuthorAndWithoutBodyAreRefused) {
    using E = ReviewEvent;
    EXPECT_TRUE(viewer_is_author("OctoCat", "octocat"));
    EXPECT_FALSE(viewer_is_author("ZOË", "zoë"));  // only ASCII letters fold
    EXPECT_FALSE(viewer_is_author(std::nullopt, "octocat"));  // signed out: no check
    struct Case {
        E event;
        const char* body;
        bool author;
        std::optional<std::string> refusal;
    };
    // Approving needs no body, while commenting and requesting changes do, and white space alone
    // does not count as one. The author may still comment on their own pull request but not
    // approve it, even with a body.
    const Case cases[] = {
        {E::Approve, "", false, std::nullopt},
        {E::Comment, " \n ", false, std::string(REVIEW_BODY_REQUIRED)},
        {E::RequestChanges, "\t", false, std::string(REVIEW_BODY_REQUIRED)},
        {E::RequestChanges, "please fix", false, std::nullopt},
        {E::Approve, "lgtm", true, std::string(AUTHOR_REVIEW_REFUSAL)},
        {E::Comment, "note to self", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(review_refusal(true, c.event, c.body, c.author), c.refusal);
        // The button's state must agree with the refusal: it is disabled exactly when
        // review_refusal() gives a reason.
        EXPECT_EQ(review_submit_disabled(true, false, c.event, c.body, c.author),
                  c.refusal.has_value());
        // The second flag disables submitting on its own, also for the cases that have no refusal.
        EXPECT_TRUE(review_submit_disabled(true, true, c.event, c.body, c.author));
    }
    EXPECT_EQ(review_refusal(false, E::Approve, "", false), "No pull request selected");
}

TEST(OverviewRules, PeopleMatchIgnoringAsciiCaseAndResolveToTheCandidatesSpelling) {
    const std::vector<api::GithubPullRequestFilterOptionUser> candidates = {
        {"MonaLisa", "https://a/mona"}, {"bob", std::nullopt}};
    // The query is trimmed and matched without regard to case, but the candidate's whole entry is
    // returned, with its spelling and avatar.
    EXPECT_EQ(resolve_user_login(candidates, "  MONALISA "),
              (api::GithubPullRequestFilterOptionUser{"MonaLisa", "https://a/mona"}));
    // A login that is not among the candidates is still accepted, trimmed and without an avatar,
    // so users missing from the list can be entered.
    EXPECT_EQ(resolve_user_login(candidates, " dependabot[bot] "),
              (api::GithubPullRequestFilterOptionUser{"dependabot[bot]", std::nullopt}));

    std::vector<api::GithubPullRequestFilterOptionUser> assignees = {
        {"monalisa", std::nullopt}, {"bob", std::nullopt}, {"MONALISA", std::nullopt}};
    // Replaces the first match in place and leaves the later "MONALISA" alone, which is why the
    // size stays 3.
    upsert_user_by_login(assignees, candidates[0]);
    EXPECT_EQ(assignees[0].login, "MonaLisa");
    EXPECT_EQ(assignees.size(), 3u);
    remove_users_by_login(assignees, "monaLISA");  // both spellings go
    ASSERT_EQ(assignees.size(), 1u);
    EXPECT_EQ(assignees[0].login, "bob");

    std::vector<api::GithubPullRequestLabel> labels = {{"Bug", "d73a4a"}, {"docs", std::nullopt}};
    // Label names are compared without regard to case as well, so "BUG" removes "Bug".
    remove_labels_by_name(labels, "BUG");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].name, "docs");
}

TEST(OverviewRules, SuggestionsSkipWhatIsAppliedFilterByTheQueryAndStopAtTheirLimit) {
    const std::vector<std::string> options = {"ui", "Ui-fix", "docs"};
    const std::vector<api::GithubPullRequestLabel> applied = {{"UI", std::nullopt}};
    // The applied "UI" hides "ui", as case is ignored, but not "Ui-fix": whole names are compared
    // here, while the query below may match any part of a name. An empty query filters nothing.
    EXPECT_EQ(label_suggestions(options, applied, ""), (std::vector<std::string>{"Ui-fix", "docs"}));
    EXPECT_EQ(label_suggestions(options, applied, " FIX "), (std::vector<std::string>{"Ui-fix"}));
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("label-" + std::to_string(i));
    const auto first = label_suggestions(many, {}, "label");
    // Of the twelve matches the first eight are kept in their given order, label-0 to label-7.
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first.back(), "label-7");

    const std::vector<api::GithubPullRequestFilterOptionUser> users = {
        {"Alan", std::nullopt}, {"sal", std::nullopt}, {"bob", std::nullopt}};
    // "al" matches at the start of "Alan" and in the middle of "sal".
    EXPECT_EQ(user_suggestions(users, {}, std::nullopt, " AL "),
              (std::vector<std::string>{"Alan", "sal"}));
    EXPECT_EQ(user_suggestions(users, {{"alan", std::nullopt}}, std::nullopt, "al"),
              (std::vector<std::string>{"sal"}));
    // Seven matches with the author third: six are taken, then the author leaves.
    std::vector<api::GithubPullRequestFilterOptionUser> seven;
    for (const char* l : {"u1", "u2", "author", "u4", "u5", "u6", "u7"}) seven.push_back({l, {}});
    // The query "u" also matches "author", so the first six are u1, u2, author, u4, u5 and u6.
    // Dropping the author leaves five, and u7 does not move up. Filtering the author before the
    // limit would give six.
    EXPECT_EQ(user_suggestions(seven, {}, std::string_view("AUTHOR"), "u").size(), 5u);
    EXPECT_EQ(user_suggestions(seven, {}, std::string_view("AUTHOR"), "").size(), 5u);
}
