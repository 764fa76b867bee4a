/*
 * Checks the plain functions behind the repository page's lists: which state list and icon an
 * issue or pull request gets, whether it matches a search, and how filter values are stored,
 * listed and suggested. The tests build their input in memory and compare what comes back, with no
 * page, backend or event loop. The larger ones run a table of cases under a trace, so a failure
 * names its input. Suggestions and options are compared as whole vectors, which makes their order
 * part of the rule.
 */
#include "workspace/github_repo_page/list_filters.h"
#include "workspace/github_repo_page/list_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nubex::workspace::github_repo_page {
namespace {

using api::GithubIssueStateReason;

// Sets just the two fields that the state rules are tested on; the rest of the issue keeps its
// defaults.
api::GithubIssue issue(std::string state, std::optional<GithubIssueStateReason> reason) {
    api::GithubIssue i;
    i.state = std::move(state);
    i.state_reason = reason;
    return i;
}

TEST(ListRules, EachIssueGoesToOneStateListAndItsIconFollowsItsState) {
    struct Case {
        std::string state;
        std::optional<GithubIssueStateReason> reason;
        IssueStateTab list;
        IssueIconKind icon;
    };
    // The reason counts only once the state is not open: with Duplicate, "open" stays in the Open
    // list while "closed" goes to Not Planned. List and icon can part: a closed issue with the
    // reason Reopened is in the Closed list but has the Open icon.
    const Case cases[] = {
        {"open", std::nullopt, IssueStateTab::Open, IssueIconKind::Open},
        // The split compares "open" exactly; the icon ignores ASCII case.
        {"OPEN", std::nullopt, IssueStateTab::Closed, IssueIconKind::Open},
        {"closed", GithubIssueStateReason::Completed, IssueStateTab::Closed, IssueIconKind::Closed},
        {"closed", GithubIssueStateReason::Reopened, IssueStateTab::Closed, IssueIconKind::Open},
        {"closed", std::nullopt, IssueStateTab::Closed, IssueIconKind::Closed},
        {"closed", GithubIssueStateReason::NotPlanned, IssueStateTab::NotPlanned,
         IssueIconKind::NotPlanned},
        {"closed", GithubIssueStateReason::Duplicate, IssueStateTab::NotPlanned,
         IssueIconKind::NotPlanned},
        {"open", GithubIssueStateReason::Duplicate, IssueStateTab::Open, IssueIconKind::Open},
    };
    for (const auto& c : cases) {
        // The reason is traced as its enum number, with -1 standing for no reason.
        SCOPED_TRACE(c.state + " " + std::to_string(c.reason ? int(*c.reason) : -1));
        const auto i = issue(c.state, c.reason);
        EXPECT_EQ(issue_state_list(i), c.list);
        EXPECT_EQ(issue_icon_kind(i), c.icon);
    }
}

// One pull request is changed step by step, so each check builds on the fields set before it.
TEST(ListRules, APullRequestsOwnStateDecidesItsList) {
    api::GithubPullRequest pr;
    EXPECT_EQ(pull_request_state_list(pr), PrListTab::Open);
    pr.state = api::GithubPullRequestState::Closed;
    EXPECT_EQ(pull_request_state_list(pr), PrListTab::Closed);
    // The state is still Closed here, so this shows that a merge time outranks it.
    pr.merged_at = "2026-01-02T00:00:00Z";
    EXPECT_EQ(pull_request_state_list(pr), PrListTab::Merged);
    // An index with no tab, such as 7, falls back to Open instead of being cast to a value outside
    // the enum.
    EXPECT_EQ(pr_list_tab_of(7), PrListTab::Open);
    EXPECT_EQ(issue_state_tab_of(2), IssueStateTab::NotPlanned);
}

TEST(ListRules, SearchLowerCasesByUnicodeAndLooksInEachFieldApart) {
    api::GithubIssue i;
    i.title = "ÉCRAN NOIR ΣΟΦΟΣ";
    i.number = 142;
    i.labels = {{"bug-#7", std::nullopt}};
    i.user = api::GithubIssueUser{"octocat", std::string("Mona Lisa"), std::nullopt};
    struct Case {
        std::string query;
        bool match;
    };
    // "lisa octo" and "142bug" would match only if the fields were joined into one text. A number
    // matches in part without the sign, as "42" in 142, but "#42" and "#14" fail because the sign
    // asks for the whole number; "#7" matches through the label. The capital sigma that ends the
    // title lower-cases to its final form, so "σοφος" matches and "σοφοσ" does not.
    const Case cases[] = {
        {"", true},          {"   ", true},        {"  écran ", true},   {"σοφος", true},
        {"σοφοσ", false},    {"42", true},         {"#142", true},       {"#7", true},
        {"#14", false},      {"#42", false},       {"# 142", false},
        {"octocat", true},   {"mona", true},       {"lisa octo", false}, {"noir σ", true},
        {"142bug", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(issue_matches_query(i, c.query), c.match);
    }

    api::GithubPullRequest pr;
    pr.title = "Bump deps";
    pr.number = 42;
    pr.author.login = "renovate[bot]";
    pr.labels = {{"dependencies", std::string("0366d6")}};
    // The "[bot]" ending of a login and the colour of a label are not searched. "DEPEND" can match
    // only the label, as the title has just "deps".
    const Case pr_cases[] = {{"renovate", true}, {"[bot]", false}, {"42", true}, {"#42", true},
                             {"#4", false},      {"DEPEND", true},  {"0366d6", false}};
    for (const auto& c : pr_cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(pull_request_matches_query(pr, c.query), c.match);
    }
}

TEST(ListRules, AuthorTextFallsBackFromNameToLoginToUnknown) {
    using U = api::GithubIssueUser;
    EXPECT_EQ(issue_user_display_name(std::nullopt), "unknown");
    // Blankness is tested on the trimmed name, but the name is returned with its spaces as they
    // were.
    EXPECT_EQ(issue_user_display_name(U{"octo", std::string(" Mona "), std::nullopt}), " Mona ");
    EXPECT_EQ(issue_user_display_name(U{"octo", std::string("  "), std::nullopt}), "octo");
    EXPECT_EQ(issue_user_display_name(U{" ", std::nullopt, std::nullopt}), "unknown");
    // The typed text is trimmed and its case ignored; blank text matches whatever the item is.
    EXPECT_TRUE(searchable_item_matches("Develop", " DEV "));
    EXPECT_TRUE(searchable_item_matches("main", "  "));
    EXPECT_FALSE(searchable_item_matches("main", "dev"));
}

TEST(ListFilters, ValuesAreOneEachIgnoringAsciiCaseOnly) {
    std::vector<std::string> labels;
    EXPECT_TRUE(insert_filter_value(labels, "docs"));
    // The result tells whether the value was added. A refused one leaves the first spelling,
    // "docs", in place.
    EXPECT_FALSE(insert_filter_value(labels, "DOCS"));
    EXPECT_TRUE(insert_filter_value(labels, "ärger"));
    EXPECT_TRUE(insert_filter_value(labels, "Ärger"));
    // Values are not trimmed here, so a leading space makes a different value.
    EXPECT_TRUE(insert_filter_value(labels, " docs"));
    EXPECT_EQ(labels, (std::vector<std::string>{"docs", "ärger", "Ärger", " docs"}));
}

TEST(ListFilters, ActivePullRequestFiltersListTokensThenTheOtherChoices) {
    api::GithubPullRequestSearchFilters filters;
    EXPECT_TRUE(active_pr_filters(filters).empty());
    // A base of spaces alone is no filter, while leaving drafts out is one, because drafts are
    // included by default.
    filters.base = "   ";
    EXPECT_TRUE(active_pr_filters(filters).empty());
    filters.include_drafts = false;
    EXPECT_EQ(active_pr_filters(filters).size(), 1u);

    using K = PrFilterEntry::Kind;
    filters.labels = {"ui"};
    filters.requested_reviewers = {"@me"};
    filters.authors = {"bob"};
    filters.review_status = api::PullRequestReviewStatusFilter::Approved;
    filters.base = " main ";
    filters.sort = api::PullRequestSortOrder::CreatedAsc;
    // The entries come in a fixed order, whatever order the fields were set in: the reviewer was
    // set before the author but follows it. The base is listed trimmed.
    EXPECT_EQ(active_pr_filters(filters),
              (std::vector<PrFilterEntry>{{K::Label, "ui"},
                                          {K::Author, "bob"},
                                          {K::RequestedReviewer, "@me"},
                                          {K::ReviewStatus, ""},
                                          {K::DraftsExcluded, ""},
                                          {K::Base, "main"},
                                          {K::Sort, ""}}));
}

TEST(ListFilters, SuggestionsFollowTheTypedTextAndLeaveChosenValuesOut) {
    std::vector<api::GithubPullRequestFilterOptionLabel> labels;
    // "bug" is there twice to show that a name is suggested once. That leaves seven names for at
    // most six suggestions, so "infra" drops out when nothing is typed.
    for (const char* name : {"bug", "docs", "Ärger", "ui", "ux", "perf", "infra", "bug"})
        labels.push_back({name});
    std::vector<api::GithubPullRequestFilterOptionUser> users;
    for (const char* login : {"mona", "Memo", "bob", "amelie", "hubot", "meg", "zed"})
        users.push_back({login, std::nullopt});
    struct Case {
        std::string typed;
        std::vector<std::string> chosen;
        std::vector<std::string> labels;
        std::vector<std::string> users;
    };
    // "@me" is offered ahead of the logins and takes one of the six places: once it is chosen,
    // "meg" moves up into the free one. Typed text matches anywhere in a value, as "me" in
    // "amelie", and chosen values are left out whatever their case, as "memo" leaves out "Memo".
    const Case cases[] = {
        {"", {}, {"bug", "docs", "Ärger", "ui", "ux", "perf"},
         {"@me", "mona", "Memo", "bob", "amelie", "hubot"}},
        {"ä", {}, {"Ärger"}, {}},
        {"m", {}, {}, {"@me", "mona", "Memo", "amelie", "meg"}},
        {"@M", {}, {}, {"@me"}},
        {"mee", {}, {}, {}},
        {"me", {"@ME", "memo"}, {}, {"amelie", "meg"}},
        {"", {"@me"}, {"bug", "docs", "Ärger", "ui", "ux", "perf"},
         {"mona", "Memo", "bob", "amelie", "hubot", "meg"}},
        {"u", {"BUG"}, {"ui", "ux"}, {"hubot"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        EXPECT_EQ(label_filter_suggestions(labels, c.typed, c.chosen), c.labels);
        EXPECT_EQ(user_filter_suggestions(users, c.typed, c.chosen), c.users);
    }
}

TEST(ListFilters, BaseBranchesSortByLowerCaseWithTheDefaultFirstAndKeepTheChosenOne) {
    // "Develop" and "develop" count as one branch, and the spelling met first stays.
    EXPECT_EQ(base_branch_options({"main", "Develop", "develop", "feature"}, std::nullopt),
              (std::vector<std::string>{"Develop", "feature", "main"}));
    // A chosen branch that the repository does not list is still offered, in its sorted place, so
    // the current choice stays visible.
    EXPECT_EQ(base_branch_options({"main", "feature"}, std::string("gone")),
              (std::vector<std::string>{"feature", "gone", "main"}));
    EXPECT_EQ(base_branch_options({}, std::nullopt), std::vector<std::string>{});
    // The default branch, the usual base, leads (ASCII case ignored); one not listed adds nothing.
    EXPECT_EQ(base_branch_options({"dev", "Main", "feature"}, std::nullopt, std::string("main")),
              (std::vector<std::string>{"Main", "dev", "feature"}));
    EXPECT_EQ(base_branch_options({"dev", "feature"}, std::nullopt, std::string("main")),
              (std::vector<std::string>{"dev", "feature"}));
    std::vector<std::string> titles;
    for (const auto& option : review_status_options()) titles.emplace_back(option.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Any review state", "Review required", "Approved",
                                                "Changes requested", "No review"}));
}

} // namespace
} // namespace nubex::workspace::github_repo_page
