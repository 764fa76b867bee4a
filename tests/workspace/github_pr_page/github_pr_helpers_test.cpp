// The pull-request page's pure rules: references, routes, reviewer status, the commit list and
// its selector, commit links, the actions menu, the file tree and the small list updates.

#include <gtest/gtest.h>

#include "workspace/github_pr_page/actions_menu.h"
#include "workspace/github_pr_page/changes_types.h"
#include "workspace/github_pr_page/commit_index.h"
#include "workspace/github_pr_page/confirm_dialogs.h"
#include "workspace/github_pr_page/github_pr_types.h"
#include "workspace/github_pr_page/page_helpers.h"
#include "workspace/github_pr_page/pr_links.h"

namespace nubex::workspace::github_pr_page {
namespace {

// Each test builds small pull-request values or path strings, passes them straight to the page's
// helpers and compares the results with literals written out in the test. Where one rule has many
// inputs, the rows sit in a local `Case` table and one loop runs them, with `SCOPED_TRACE` putting
// the row's input or name into a failure message. No state passes from one test to the next, so
// they can run in any order. The two builders below keep commit rows short: a commit made from a
// sha alone has no times and the message "Subject".
api::GithubPullRequestCommit commit(std::string sha, std::optional<std::string> committed = {},
                                    std::optional<std::string> authored = {},
                                    std::string message = "Subject") {
    api::GithubPullRequestCommit c;
    c.sha = std::move(sha);
    c.committed_at = std::move(committed);
    c.authored_at = std::move(authored);
    c.message = std::move(message);
    return c;
}

// Reducing a list to its shas lets one comparison check both the order and the contents, and a
// failure prints the whole sequence.
std::vector<std::string> shas(const std::vector<api::GithubPullRequestCommit>& commits) {
    std::vector<std::string> out;
    for (const auto& c : commits) out.push_back(c.sha);
    return out;
}

TEST(GithubPrRef, IsNoneWhenEitherPartIsBlankAndKeepsTheBlanksOtherwise) {
    struct Case {
        std::string owner, repo;
        bool some;
    };
    // Blankness is judged beyond ASCII: the ideographic space U+3000 counts as blank just as a
    // space and tab do. The last row shows that blanks around a real name neither reject it nor
    // get trimmed away.
    const Case cases[] = {{"acme", "web", true},   {"  \t", "web", false},  {"acme", "", false},
                          {"\u3000", "web", false}, {" acme ", "web ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner + "|" + c.repo);
        const auto ref = GithubPrRef::from_parts(c.owner, c.repo);
        // A mismatch here ends the whole test, so the rows after it do not run. The `if` below is
        // still needed for rows that rightly give no reference.
        ASSERT_EQ(ref.has_value(), c.some);
        if (ref) {
            EXPECT_EQ(ref->owner, c.owner);
            EXPECT_EQ(ref->repo, c.repo);
        }
    }
}

TEST(PullRequestRoute, NamesTheTabAndReadsBackOnlyPullRequestRoutes) {
    // The overview tab is the bare route with no suffix. Only the changes tab adds a segment.
    EXPECT_EQ(pull_request_route({"acme", "web", 42}, GithubPrTab::Overview), "/github/acme/web/pull/42");
    EXPECT_EQ(pull_request_route({"acme", "web", 42}, GithubPrTab::Changes),
              "/github/acme/web/pull/42/changes");
    // An owner the backend sent with a slash cannot reach another route.
    EXPECT_EQ(pull_request_route({"a/b", "web", 1}, GithubPrTab::Overview), "/github/a%2Fb/web/pull/1");

    // An empty `number` means the route must be refused. The defaults for tab and owner let a row
    // name only what differs from an overview route of "acme".
    struct Case {
        std::string path;
        std::optional<std::uint64_t> number;
        GithubPrTab tab = GithubPrTab::Overview;
        std::string owner = "acme";
    };
    // An unknown last segment such as "other" falls back to the overview tab instead of failing.
    // 18446744073709551615 is the largest 64-bit unsigned value, so the next row, one higher, must
    // be refused and not wrap round to 0. "%2E%2E" decodes to "..", so dot segments are refused
    // whether they arrive encoded or plain.
    const Case cases[] = {
        {"/github/acme/web/pull/42", 42},
        {"/github/acme/web/pull/42/changes", 42, GithubPrTab::Changes},
        {"/github/acme/web/pull/42/other", 42},
        {"/github/acme/web/pull/18446744073709551615", 18446744073709551615ull},
        {"/github/acme/web/pull/18446744073709551616", std::nullopt},
        {"/github/acme/web/pull/4x", std::nullopt},
        {"/github/acme/web/issues", std::nullopt},
        // The names read back as they were before the route encoded them.
        {"/github/ac%2Fme/web/pull/1", 1, GithubPrTab::Overview, "ac/me"},
        {"/github/octocat_acme/web/pull/1", 1, GithubPrTab::Overview, "octocat_acme"},
        {"/github/%2E%2E/web/pull/1", std::nullopt},
        {"/github/./web/pull/1", std::nullopt},
        {"/git", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto routed = pull_request_from_route(c.path);
        ASSERT_EQ(routed.has_value(), c.number.has_value());
        // Refused rows have nothing more to compare. Past this point `c.number` holds a value,
        // because the assertion above has tied it to `routed`, so it can be dereferenced below.
        if (!routed) continue;
        EXPECT_EQ(routed->ref.owner, c.owner);
        EXPECT_EQ(routed->ref.number, *c.number);
        EXPECT_EQ(routed->tab, c.tab);
    }
}

TEST(ReviewerStatus, RequestedWinsThenTheLatestDecisionThenComments) {
    using State = api::GithubPullRequestReviewState;
    // The time is optional because a review without one is an input of its own: the "unsent" row
    // below passes an approval with no time and expects it to be ignored.
    const auto review = [](std::string login, State state, std::optional<std::string> at) {
        api::GithubPullRequestReview r;
        r.user = api::GithubPullRequestReviewUser{std::move(login), std::nullopt};
        r.state = state;
        r.submitted_at = std::move(at);
        return r;
    };
    // The upper-case login is deliberate: the loop asks about "bob", so the request counts only if
    // logins are matched without regard to case.
    const std::vector<api::GithubPullRequestFilterOptionUser> requested_bob = {{"BOB", std::nullopt}};
    struct Case {
        const char* name;
        std::vector<api::GithubPullRequestReview> reviews;
        std::vector<api::GithubPullRequestFilterOptionUser> requested;
        ReviewerStatus status;
    };
    // On equal times the review later in the list wins. The zone rows are chosen so that comparing
    // text would give the wrong answer: 10:30+02:00 is 08:30Z, earlier than 09:00Z, and
    // 10:00+01:00 is exactly 09:00Z, a tie. "00.5Z" also sorts before "00Z" as text, though it is
    // half a second later. In the last row the approvals fall at 07:00Z and 10:00Z around a change
    // request at 09:30Z, so stopping at the first approval would give the wrong status.
    const Case cases[] = {
        {"approved, then requested again",
         {review("bob", State::Approved, "2026-01-02")},
         requested_bob,
         ReviewerStatus::Pending},
        {"changes requested, then approved",
         {review("bob", State::ChangesRequested, "2026-01-01"),
          review("Bob", State::Approved, "2026-01-02")},
         {},
         ReviewerStatus::Approved},
        {"equal times",
         {review("bob", State::Approved, "2026-01-02"),
          review("bob", State::ChangesRequested, "2026-01-02")},
         {},
         ReviewerStatus::ChangesRequested},
        {"comments only",
         {review("bob", State::Commented, "2026-01-02")},
         {},
         ReviewerStatus::Commented},
        {"dismissed and unsent reviews count for nothing",
         {review("bob", State::Dismissed, "2026-01-02"),
          review("bob", State::Pending, "2026-01-03"),
          review("bob", State::Approved, std::nullopt)},
         {},
         ReviewerStatus::Pending},
        {"another reviewer's decision",
         {review("carol", State::Approved, "2026-01-02")},
         {},
         ReviewerStatus::Pending},
        // Times are compared as the moments they name, not as text.
        {"approved later, in an earlier-looking zone",
         {review("bob", State::ChangesRequested, "2026-01-02T10:30:00+02:00"),
          review("bob", State::Approved, "2026-01-02T09:00:00Z")},
         {},
         ReviewerStatus::Approved},
        {"the same moment in two zones",
         {review("bob", State::Approved, "2026-01-02T10:00:00+01:00"),
          review("bob", State::ChangesRequested, "2026-01-02T09:00:00Z")},
         {},
         ReviewerStatus::ChangesRequested},
        {"approved half a second later",
         {review("bob", State::ChangesRequested, "2026-01-02T09:00:00Z"),
          review("bob", State::Approved, "2026-01-02T09:00:00.5Z")},
         {},
         ReviewerStatus::Approved},
        {"the latest of several approvals decides",
         {review("bob", State::Approved, "2026-01-02T07:00:00Z"),
          review("bob", State::Approved, "2026-01-02T11:00:00+01:00"),
          review("bob", State::ChangesRequested, "2026-01-02T09:30:00Z")},
         {},
         ReviewerStatus::Approved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reviewer_status(c.reviews, "bob", c.requested), c.status);
    }
}

TEST(CommitList, NewestFirstByCommitTimeThenAuthorTimeKeepingTheReplyOrderOnTies) {
    // "may2" has only an author time, which stands in for the missing commit time and puts it
    // first. "none" has neither and goes last. The two equal times need a stable sort to keep
    // "tie-a" ahead of "tie-b".
    std::vector<api::GithubPullRequestCommit> commits = {
        commit("may1", "2024-05-01T09:00:00Z"), commit("none"), commit("may2", std::nullopt, "2024-05-02T10:00:00Z"),
        commit("tie-a", "2024-04-01T00:00:00Z"), commit("tie-b", "2024-04-01T00:00:00Z")};
    sort_commits_newest_first(commits);
    EXPECT_EQ(shas(commits), (std::vector<std::string>{"may2", "may1", "tie-a", "tie-b", "none"}));
    // Times in other zones are ordered as the moments they name.
    std::vector<api::GithubPullRequestCommit> zoned = {commit("at-9z", "2024-05-01T09:00:00Z"),
                                                       commit("at-8z", "2024-05-01T10:00:00+02:00"),
                                                       commit("at-9.5z", "2024-05-01T09:00:00.5Z")};
    // 10:00+02:00 is 08:00Z, so "at-8z" belongs last even though its text reads as the latest
    // hour.
    sort_commits_newest_first(zoned);
    EXPECT_EQ(shas(zoned), (std::vector<std::string>{"at-9.5z", "at-9z", "at-8z"}));
}

TEST(CommitList, IndexKeepsTheLastOfRepeatedShas) {
    CommitsBySha index;
    // The sha "a" comes first and third, so three commits leave two entries, and the later message
    // replaces the earlier one.
    index_commits_by_sha(std::vector{commit("a", {}, {}, "first"), commit("b"), commit("a", {}, {}, "second")},
                         index);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("a").message, "second");
    CommitsBySha empty;
    index_commits_by_sha({}, empty);
    EXPECT_TRUE(empty.empty());
}

TEST(CommitSelector, ItemsAreSearchedInLowerCaseAndOfferAllChangesFirst) {
    // The message starts with a line break and spaces and goes on to a body, so the label has to
    // come from the trimmed subject alone. The Ü checks that lower-casing reaches past ASCII.
    auto fix = commit("0123456789abcdef", {}, {}, "\n  Fix Crash on Empty Ürl  \nbody");
    fix.author = api::GithubPullRequestCommitUser{"Alice", std::nullopt};
    const auto nobody = commit("fedcba9876543210", {}, {}, "Add toggle");
    // The second argument is the full sha of the current selection. It marks the matching commit
    // and leaves "All changes" unselected.
    const auto items = commit_select_items(std::vector{fix, nobody}, std::string("fedcba9876543210"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "All changes");
    EXPECT_FALSE(items[0].sha.has_value());
    EXPECT_FALSE(items[0].selected);
    EXPECT_EQ(items[1].label, "0123456 Fix Crash on Empty Ürl");
    // The search text joins the seven-character sha, the subject, the full sha and the author, all
    // in lower case. The label keeps its original case.
    EXPECT_EQ(items[1].search_text, "0123456 fix crash on empty ürl 0123456789abcdef alice");
    EXPECT_EQ(items[2].author, "unknown");
    EXPECT_TRUE(items[2].selected);

    struct Case {
        std::string query;
        std::vector<std::string> labels;
    };
    // Queries are trimmed and lower-cased before matching, and a blank one matches every item.
    // "UNKNOWN" finds the commit with no author through its fallback name. "9876" runs past the
    // short sha "fedcba9", so it can only match through the full one.
    const Case cases[] = {{"   ", {"All changes", "0123456 Fix Crash on Empty Ürl", "fedcba9 Add toggle"}},
                          {"fix", {"0123456 Fix Crash on Empty Ürl"}},
                          {" ÜRL ", {"0123456 Fix Crash on Empty Ürl"}},
                          {"UNKNOWN", {"fedcba9 Add toggle"}},
                          {"all", {"All changes"}},
                          {"9876", {"fedcba9 Add toggle"}},
                          {"nothing", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::string> labels;
        for (const auto& item : items)
            if (item.matches(c.query)) labels.push_back(item.label);
        EXPECT_EQ(labels, c.labels);
    }
    // No commit, or an empty sha, selects "All changes".
    EXPECT_TRUE(commit_select_items({}, std::string())[0].selected);
    // The list holds the "All changes" item even when there are no commits, which is why index 0
    // can be read here.
    EXPECT_TRUE(commit_select_items({}, std::nullopt)[0].selected);
}

TEST(CommitLookup, ExactShaFirstThenOneUnambiguousPrefix) {
    // The mixed-case sha shows that matching ignores case while the result keeps the spelling
    // stored in the list, not the one typed.
    const std::vector<api::GithubPullRequestCommit> commits = {
        commit("abc1234def"), commit("abc1234DEF0000"), commit("fed9999aaa"), commit("fed9999bbb")};
    struct Case {
        std::string text;
        std::optional<std::string> sha;
    };
    // The text must be a prefix of the sha, never the reverse, so a text longer than
    // "abc1234DEF0000" finds nothing. "0000" occurs only at the end of a sha and does not count
    // either.
    const Case cases[] = {{"ABC1234DEF", "abc1234def"},       // exact, though also a prefix of the next
                          {"  abc1234def0 ", "abc1234DEF0000"}, // a unique prefix, trimmed
                          {"fed9999", std::nullopt},          // two commits begin with it
                          {"abc1234def00000000", std::nullopt},
                          {" \t ", std::nullopt},
                          {"0000", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(find_commit_for_link(commits, c.text), c.sha);
    }
}

TEST(CommitLinks, OnlyCommitFormsOfTheRepositoryOnShowGiveACommitText) {
    struct Case {
        std::string link;
        std::optional<std::string> text;
    };
    // Scheme, host, owner and repository match in any case, and the scheme may be left out.
    // Doubled slashes, a query, a fragment and further segments are dropped, while the commit text
    // keeps its case, which `find_commit_for_link` ignores. The last row needs a comparison of the
    // whole host: "github.company.com" begins with the very characters "github.com", so a prefix
    // test would let it through.
    const Case cases[] = {
        {"https://github.com/Acme/WEB/commit/ABC123", "ABC123"},
        {"  HTTP://GitHub.com/acme/web/commit/abc123/extra#diff ", "abc123"},
        {"github.com/acme/web/pull/99/commits/abc123?w=1", "abc123"},
        {"https://github.com//acme//web/commit//abc123", "abc123"},
        {"https://github.com/acme/api/commit/abc123", std::nullopt},
        {"https://github.com/acme/web/pull/99/files", std::nullopt},
        {"https://github.com/acme/web/commit/", std::nullopt},
        {"https://example.com/acme/web/commit/abc123", std::nullopt},
        {"https://github.company.com/acme/web/commit/abc123", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(commit_text_from_link(c.link, "acme", "web"), c.text);
    }
}

TEST(ActionsMenu, EntriesFollowTheStateOfThePullRequest) {
    api::GithubPullRequestDetails open;
    open.number = 7;
    open.repository = {"acme", "web"};
    // The variants are copies, so each differs from `open` only in the fields set here. `merged`
    // starts from `closed` and therefore has both the closed state and a merge time.
    auto draft = open;
    draft.draft = true;
    auto closed = open;
    closed.state = api::GithubPullRequestState::Closed;
    auto merged = closed;
    merged.merged_at = "2026-01-01T00:00:00Z";
    api::GithubPullRequestMergeReadiness dirty;
    // The padding and capitals check that the state is trimmed and compared without regard to case
    // before it disables "Update branch".
    dirty.mergeable_state = " DIRTY\t";
    api::GithubPullRequestMergeReadiness dirtier;
    dirtier.mergeable_state = "dirty-ish";

    using Entries = std::vector<std::pair<std::string, bool>>; // label, disabled
    // Only label and disabled flag are kept, in menu order, so the comparisons below also fix the
    // order of the entries.
    const auto entries = [](const ActionsMenuInputs& inputs) {
        Entries out;
        for (const auto& e : actions_menu_entries(inputs)) out.emplace_back(e.label, e.disabled);
        return out;
    };
    // Without pull-request details the menu is empty; not even the link is offered.
    EXPECT_EQ(entries(actions_menu_inputs(std::nullopt, std::nullopt, false, false)), Entries{});
    EXPECT_EQ(entries(actions_menu_inputs(open, std::nullopt, false, false)),
              (Entries{{"View on GitHub", false}, {"Update branch", false}, {"Convert to draft", false}}));
    // A disabled entry keeps its place in the menu. The draft flag changes the third label from
    // "Convert to draft" to "Ready for review" without changing the number of entries.
    EXPECT_EQ(entries(actions_menu_inputs(draft, dirty, false, true)),
              (Entries{{"View on GitHub", false}, {"Update branch", true}, {"Ready for review", true}}));
    EXPECT_EQ(entries(actions_menu_inputs(open, dirtier, true, false)),
              (Entries{{"View on GitHub", false}, {"Update branch", true}, {"Convert to draft", false}}));
    // A closed pull request loses the branch and draft entries altogether instead of showing them
    // disabled, and a merged one is treated the same way.
    EXPECT_EQ(entries(actions_menu_inputs(closed, std::nullopt, false, false)), (Entries{{"View on GitHub", false}}));
    EXPECT_EQ(entries(actions_menu_inputs(merged, std::nullopt, false, false)), (Entries{{"View on GitHub", false}}));
    EXPECT_EQ(actions_menu_inputs(open, std::nullopt, false, false).web_url,
              "https://github.com/acme/web/pull/7");
}

TEST(FileTree, FoldersComeFirstAndNamesCompareByteByByte) {
    // The input is out of order on purpose. At the top level the folder "b" comes first, then "B"
    // (0x42) before "a" (0x61), an order that a case-blind comparison would reverse.
    const std::vector<std::string> paths = {"b/x", "a", "B", "b/c/d.txt", "b/a.txt"};
    const auto tree = build_file_tree_nodes(paths);
    ASSERT_EQ(tree.items.size(), 3u);
    EXPECT_EQ(tree.items[0].id, "b");
    EXPECT_EQ(tree.items[1].id, "B");
    EXPECT_EQ(tree.items[2].id, "a");
    std::vector<std::string> order;
    // A lambda cannot name itself, so it receives itself as `self`. The written `void` return type
    // is required, because the recursive call would otherwise use a return type not yet deduced.
    const auto walk = [&order](const auto& self, const std::vector<kit::TreeItem>& items) -> void {
        for (const auto& item : items) {
            order.push_back(item.id);
            self(self, item.children);
        }
    };
    walk(walk, tree.items);
    // The walk lists a parent before its children, giving the order of a fully expanded tree.
    // Inside "b" the folder "b/c" again precedes the files.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "b/c", "b/c/d.txt", "b/a.txt", "b/x", "B", "a"}));
    // The first file is taken in tree order, not input order, where "b/x" comes first.
    EXPECT_EQ(tree.first_file, "b/c/d.txt");
    EXPECT_TRUE(tree.items[0].expanded);

    // Without a set, folders start expanded; with one, only the listed ids do. Each folder is
    // judged by its own full path, so "b/c" stays expanded inside the collapsed "b".
    const std::set<std::string, std::less<>> expanded = {"b/c"};
    const auto collapsed = build_file_tree_nodes(paths, &expanded);
    EXPECT_FALSE(collapsed.items[0].expanded);
    EXPECT_TRUE(collapsed.items[0].children[0].expanded);
    EXPECT_FALSE(build_file_tree_nodes({}).first_file.has_value());
}

TEST(PageHelpers, PermalinksKeysAndListUpdates) {
    // Equal start and end lines give a single anchor, "#L7" and not "#L7-L7".
    EXPECT_EQ(thread_permalink("acme", "web", "abc", "src/a.cpp", 7, 7),
              "https://github.com/acme/web/blob/abc/src/a.cpp#L7");
    EXPECT_EQ(thread_permalink("acme", "web", "abc", "src/a.cpp", 7, 9),
              "https://github.com/acme/web/blob/abc/src/a.cpp#L7-L9");
    // Line breaks are removed, not turned into spaces, and "\r\n" goes as a whole.
    EXPECT_EQ(file_search_item("a\r\nb\nc"), "abc");

    std::vector<api::GithubPullRequestLabel> labels = {{"bug", "ff0000"}, {"ui", std::nullopt}};
    // Labels match by name without regard to case. "Bug" therefore overwrites "bug" in place,
    // taking over both the new spelling and the colour, while "docs" matches nothing and is
    // appended.
    upsert_label(labels, {"Bug", "00ff00"});
    upsert_label(labels, {"docs", std::nullopt});
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].name, "Bug");
    EXPECT_EQ(labels[0].color, "00ff00");
    EXPECT_EQ(labels[2].name, "docs");

    api::GithubPullRequestReview old;
    old.id = 5;
    old.node_id = "RV_5";
    old.reactions = {{api::GithubReactionContent::Heart, 2, false}};
    old.body = "old";
    std::vector<api::GithubPullRequestReview> reviews = {old};
    // The update carries the same id but sets no node id and no reactions. The merge must take its
    // body and keep those two from the stored review, or an update with fewer fields would wipe
    // them.
    api::GithubPullRequestReview updated;
    updated.id = 5;
    updated.body = "new";
    upsert_review(reviews, updated);
    api::GithubPullRequestReview other;
    // An id not yet in the list is appended, so the existing review stays at index 0.
    other.id = 6;
    upsert_review(reviews, other);
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].body, "new");
    EXPECT_EQ(reviews[0].node_id, "RV_5");
    EXPECT_EQ(reviews[0].reactions.size(), 1u);
}

TEST(ConfirmDialogs, DeletionsDifferOnlyInTheBodyAndTheSwitchNamesTheBranch) {
    const auto overview = delete_overview_comment_dialog();
    const auto review = delete_review_comment_dialog();
    EXPECT_EQ(overview.title, "Delete comment?");
    EXPECT_EQ(review.title, "Delete comment?");
    EXPECT_EQ(overview.body, "This comment will be permanently deleted.");
    EXPECT_EQ(review.body, "This review comment will be permanently deleted.");
    EXPECT_TRUE(overview.danger && review.danger);
    const auto stash = stash_before_switch_dialog("feature/x");
    // Only the end of the sentence is checked, so the wording before the branch name can change
    // without breaking this test.
    EXPECT_TRUE(stash.body.ends_with("switch to feature/x?"));
    EXPECT_FALSE(stash.danger);
    EXPECT_EQ(stash.confirm_label, "Stash and switch");
    EXPECT_EQ(stash_before_git_page_dialog().confirm_label, "Stash and open Git page");
}

} // namespace
} // namespace nubex::workspace::github_pr_page
