// The Changes tab's pure rules: file statuses and sources, thread roots, anchors and labels,
// and the entries the tree lists.

#include <gtest/gtest.h>

#include <QColor>

#include "kit/theme.h"
#include "workspace/github_pr_page/changes/changes_style.h"
#include "workspace/github_pr_page/changes_types.h"

namespace nubex::workspace::github_pr_page {
namespace {

// Optional fields left out stay empty, so a test can make a reply whose line or side has to come
// from the comment it answers. The author is always "Ada" with a capital, which the check of own
// comments relies on when it asks for "ada".
ReviewComment comment(std::uint64_t id, std::optional<std::uint64_t> reply_to = std::nullopt,
                      std::optional<std::int64_t> line = std::nullopt,
                      std::optional<std::int64_t> start_line = std::nullopt,
                      std::optional<std::string> side = std::nullopt) {
    ReviewComment c;
    c.id = id;
    c.in_reply_to_id = reply_to;
    c.line = line;
    c.start_line = start_line;
    c.side = std::move(side);
    c.path = "a.txt";
    c.user.login = "Ada";
    c.created_at = "2026-03-01T10:00:00Z";
    return c;
}

// The second half changes one set of details step by step, so the order of the assertions matters:
// the head repository is filled in after the fallback to the base repository was checked, and the
// head SHA is emptied last.
TEST(ChangesRules, StatusesAndWhereTheTwoVersionsAreRead) {
    struct Status {
        std::string text;
        GithubPrFileStatus status;
    };
    // Words are matched without regard to case or surrounding blanks, so " Deleted " and "REMOVED"
    // give the same status. Text with no status of its own, here "" and "copied", counts as
    // Modified.
    const Status statuses[] = {{"added", GithubPrFileStatus::Added},
                               {" Deleted ", GithubPrFileStatus::Removed},
                               {"REMOVED", GithubPrFileStatus::Removed},
                               {"renamed", GithubPrFileStatus::Renamed},
                               {"", GithubPrFileStatus::Modified},
                               {"copied", GithubPrFileStatus::Modified}};
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(parse_file_status(s.text), s.status);
    }
    // The change letters' colours: green for added, amber for modified (hues in degrees).
    struct Hue {
        GithubPrFileStatus status;
        QString letter;
        int hue;
    };
    for (const Hue& h : {Hue{GithubPrFileStatus::Added, "A", 140}, Hue{GithubPrFileStatus::Modified, "M", 28}}) {
        EXPECT_EQ(file_status_letter(h.status), h.letter);
        EXPECT_NEAR(file_status_color(h.status).to_qcolor().hslHue(), h.hue, 2) << h.letter.toStdString();
    }

    api::GithubPullRequestDetails d;
    d.repository = {"base-owner", "repo"};
    // Blanks count as no merge base, and the padded base SHA below must come out trimmed: the
    // sources expect "base", not " base ".
    d.merge_base_sha = "  ";
    d.base_sha = " base ";
    d.head_sha = "head";
    CommitsBySha commits;
    api::GithubPullRequestCommit first;
    first.sha = "c1";
    commits["c1"] = first;
    // c1 has no parent and c2 names c1, which covers both ways of finding the old version of a
    // commit's files.
    api::GithubPullRequestCommit second;
    second.sha = "c2";
    second.parent_sha = "c1";
    commits["c2"] = second;
    // All changes: a blank merge base falls back to the base; no head repository means the base's.
    EXPECT_EQ(file_source_refs(d, std::nullopt, commits),
              (GithubPrFileSources{"base-owner", "repo", "base", "base-owner", "repo", "head"}));
    d.head_repository = api::GithubRepository{"fork", "repo"};
    // A commit is read in the head repository, against its parent or the base.
    EXPECT_EQ(file_source_refs(d, std::string("c2"), commits),
              (GithubPrFileSources{"fork", "repo", "c1", "fork", "repo", "c2"}));
    // With no parent recorded for c1, its old side falls back as for all changes: the merge base
    // is blank, so the trimmed base SHA is used.
    EXPECT_EQ(file_source_refs(d, std::string("c1"), commits)->base_ref, "base");
    // An unknown commit reads like all changes.
    EXPECT_EQ(file_source_refs(d, std::string("zz"), commits)->head_ref, "head");
    // Without a head there is no new version to read, so the result is empty rather than half
    // filled.
    d.head_sha = "";
    EXPECT_FALSE(file_source_refs(d, std::nullopt, commits));
    EXPECT_FALSE(file_source_refs(std::nullopt, std::nullopt, commits));
}

TEST(ChangesRules, ThreadRootsFollowRepliesThroughLoopsAndBrokenChains) {
    // The comment at index i has id i + 1. Index 2 walks 3, 2, 1 and ends at root 1. Id 6 answers
    // 5, which answers the absent 99, and it becomes its own root instead of joining 5.
    std::vector<ReviewComment> list = {comment(1), comment(2, 1), comment(3, 2), comment(4, 4),
                                       comment(5, 99), comment(6, 5)};
    // Seventy comments in a row, each answering the one before, make a chain longer than the step
    // limit. From 169 the walk stops at 105 and never reaches 100, the real start.
    for (std::uint64_t id = 100; id < 170; ++id) list.push_back(comment(id, id == 100 ? std::nullopt : std::optional(id - 1)));
    const CommentsById by_id = comments_by_id(list);
    const auto root = [&](std::size_t i) { return thread_root_id(list[i], by_id); };
    EXPECT_EQ(root(2), 1u);
    EXPECT_EQ(root(3), 4u); // answers itself
    EXPECT_EQ(root(4), 5u); // its parent is unknown
    EXPECT_EQ(root(5), 6u); // a chain through an unknown id: its own thread
    EXPECT_EQ(thread_root_id(list.back(), by_id), 169u - 64u); // 64 steps at most
    // The parent is looked up in the map, not in the list: with an empty map, comment 3 cannot
    // find 2 and stands as its own root.
    EXPECT_EQ(thread_root_id(list[2], {}), 3u);
}

TEST(ChangesRules, AnchorsAndLabelsTakeMissingLinesAndSidesFromAncestors) {
    // Ids are again index + 1. Comment 2 has neither line nor side and answers 1, while 7 answers
    // an id that is not in the list and so has nothing to inherit.
    std::vector<ReviewComment> list = {comment(1, std::nullopt, 15, 12, "LEFT"),
                                       comment(2, 1), comment(3, std::nullopt, 7, 7),
                                       comment(4, std::nullopt, std::nullopt, 7),
                                       comment(5, std::nullopt, 0), comment(6, std::nullopt, 9, std::nullopt, "left"),
                                       comment(7, 99)};
    const CommentsById by_id = comments_by_id(list);
    struct Case {
        std::size_t index;
        std::optional<std::uint64_t> line_index;
        bool new_side;
        std::string label;
    };
    const Case cases[] = {{0, 14, false, "L12-15"}, {1, 14, false, "L15"}, {2, 6, true, "L7"},
                          {3, 6, true, "L7"},       {4, std::nullopt, true, ""},
                          {5, 8, true, "L9"},       {6, std::nullopt, true, ""}};
    const auto now = std::chrono::system_clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto record = inline_review_comment(by_id, list[c.index], now);
        // This has to come before the skip below: it proves that record and expectation are both
        // present or both empty, so reading line_index afterwards is valid.
        ASSERT_EQ(record.has_value(), c.line_index.has_value());
        if (!record) continue;
        EXPECT_EQ(record->line, *c.line_index);
        EXPECT_EQ(editor::is_right_side(record->side), c.new_side);
        EXPECT_EQ(record->line_label->str(), c.label);
    }
    // Own comments compare the login ignoring ASCII case.
    EXPECT_EQ(viewer_review_comment_ids(list, std::string("ada")).size(), list.size());
    EXPECT_TRUE(viewer_review_comment_ids(list, std::nullopt).empty());
}

TEST(ChangesRules, TheTreeListsChangedFilesAndTheClonesNarrowedByTheSearch) {
    std::map<std::string, api::GithubPullRequestFile, std::less<>> records;
    records["src/lib.rs"] = {"src/lib.rs", "modified", std::nullopt, std::nullopt};
    // A record with an empty path is listed as "unknown", whatever its key in the map.
    records["new.rs"] = {"", "added", std::nullopt, std::nullopt};
    records["b/c.rs"] = {"b/c.rs", "renamed", std::nullopt, std::string("old/c.rs")};
    const ChangedFiles files = changed_files_from(records);
    EXPECT_TRUE(files.contains("unknown"));
    ASSERT_TRUE(file_entry_by_path(files, "old/c.rs"));
    // A renamed file is also found by its previous path, and the entry returned carries the new
    // one.
    EXPECT_EQ(file_entry_by_path(files, "old/c.rs")->path, "b/c.rs");
    // src/lib.rs is both changed and in the clone, yet it appears once in the sorted result.
    const std::unordered_set<std::string> local = {"docs/guide.md", "src/lib.rs"};
    EXPECT_EQ(file_tree_entries(files, &local),
              (std::vector<std::string>{"b/c.rs", "docs/guide.md", "src/lib.rs", "unknown"}));
    EXPECT_EQ(file_tree_entries(files, nullptr).size(), 3u);
    const auto entries = file_tree_entries(files, nullptr);
    // A blank query ignores the matches, even an empty set. With a query but no matches yet
    // (nullopt), the list also stays whole; a set that is present narrows it.
    EXPECT_EQ(visible_file_tree_entries(entries, " ", std::unordered_set<std::string>{}), entries);
    EXPECT_EQ(visible_file_tree_entries(entries, "x", std::nullopt), entries);
    EXPECT_EQ(visible_file_tree_entries(entries, "x", std::unordered_set<std::string>{"src/lib.rs"}),
              std::vector<std::string>{"src/lib.rs"});
    // Folders come from current paths: "old" is missing although b/c.rs was renamed from there,
    // and a file at the top level adds none.
    EXPECT_EQ(changed_file_ancestors(files), (std::set<std::string, std::less<>>{"b", "src"}));
}

TEST(ChangesRules, BranchWorkIsNeededWhenConflictedBehindOrRequiredUpToDateAndNotBlocked) {
    using Status = api::GithubPullRequestMergeReadinessStatus;
    // Returning an optional lets a row of the table hold either a built value or nullopt.
    const auto readiness = [](std::optional<std::string> state, Status status) {
        api::GithubPullRequestMergeReadiness r;
        r.mergeable_state = std::move(state);
        r.status = status;
        return std::optional(r);
    };
    const auto checks = [](bool requires_up_to_date) {
        api::GithubPullRequestChecksSummary c;
        c.requires_up_to_date_branch = requires_up_to_date;
        return std::optional(c);
    };
    struct Case {
        const char* name;
        std::optional<api::GithubPullRequestMergeReadiness> readiness;
        std::optional<api::GithubPullRequestChecksSummary> checks;
        bool needed;
    };
    // The first two rows are Blocked and still need work: a dirty or behind state decides by
    // itself. Blocked merely silences the up-to-date rule from the checks, as the last row shows.
    const Case cases[] = {
        {"conflicts", readiness("dirty", Status::Blocked), std::nullopt, true},
        {"behind, any case and blanks", readiness(" BEHIND ", Status::Blocked), std::nullopt, true},
        {"clean", readiness("clean", Status::Ready), checks(false), false},
        {"nothing loaded", std::nullopt, std::nullopt, false},
        {"rules ask for an up-to-date branch, no readiness", std::nullopt, checks(true), true},
        // The checks count also once the readiness is loaded, unless it is blocked.
        {"rules ask, readiness not blocked", readiness("unstable", Status::Ready), checks(true), true},
        {"rules ask, readiness blocked", readiness("blocked", Status::Blocked), checks(true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needs_local_branch_work(c.readiness, c.checks), c.needed);
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page
