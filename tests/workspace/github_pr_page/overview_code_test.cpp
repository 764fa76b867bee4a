/*
 * Pins down how a review comment leads to the code lines shown with it, and how code links are
 * gathered from the conversation's bodies. A comment's line range and side select lines from file
 * texts held in memory, and the sources supply the owner, repository and commit for the permalink.
 * thread_code_context works on a given comment, while thread_code_preview first finds it by the id
 * of its entry. Most tests share a fixture with one modified and one added file.
 */
#include "workspace/github_pr_page/overview/overview_code.h"

#include "workspace/github_pr_page/github_pr_types.h"

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;

namespace {

std::string numbered_lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
}

// Base and head differ in owner, repository, commit and line text, so a mix-up of the two sides
// shows in both the link and the lines.
struct Fixture {
    ChangedFiles files;
    std::unordered_map<std::string, GithubPrFileContents> contents;
    GithubPrFileSources sources{"base-owner", "app", "base-sha", "head-owner", "app-fork", "head-sha"};

    Fixture() {
        files["src/a.cpp"] = std::make_shared<GithubPrChangedFile>(
            GithubPrChangedFile{"src/a.cpp", std::nullopt, GithubPrFileStatus::Modified});
        files["src/new.cpp"] = std::make_shared<GithubPrChangedFile>(
            GithubPrChangedFile{"src/new.cpp", std::nullopt, GithubPrFileStatus::Added});
        // The base text comes first, then the head text. The added file below has no base text,
        // which is what makes its old side fall back to the head.
        contents["src/a.cpp"] = {numbered_lines("old ", 20), numbered_lines("new ", 20), "head-sha"};
        contents["src/new.cpp"] = {std::nullopt, numbered_lines("added ", 5), "head-sha"};
    }
};

// Every comment gets id 1, so a test with several in one thread has to give the others their own.
// Without a side the head is read.
api::GithubPullRequestReviewComment comment(std::string path, std::optional<std::int64_t> start,
                                            std::optional<std::int64_t> line,
                                            std::optional<std::string> side = std::nullopt) {
    api::GithubPullRequestReviewComment c;
    c.id = 1;
    c.path = std::move(path);
    c.start_line = start;
    c.line = line;
    c.side = std::move(side);
    return c;
}

} // namespace

TEST(OverviewCode, AThreadShowsItsLinesFromTheSideItWasMadeOnWithTheirPermalink) {
    Fixture f;
    const std::string web = github_web_origin();
    auto outdated = comment("src/a.cpp", std::nullopt, std::nullopt);
    // Both current line numbers are empty, so the range comes from this one. It is set before the
    // table because the table takes a copy.
    outdated.original_line = 9;
    const struct {
        const char* name;
        api::GithubPullRequestReviewComment head;
        std::string url;
        std::vector<std::string> lines;
    } cases[] = {
        {"a range on the head", comment("src/a.cpp", 12, 15),
         web + "/head-owner/app-fork/blob/head-sha/src/a.cpp#L12-L15",
         {"new 12", "new 13", "new 14", "new 15"}},
        {"one line", comment("src/a.cpp", std::nullopt, 15),
         web + "/head-owner/app-fork/blob/head-sha/src/a.cpp#L15", {"new 15"}},
        {"left in any case reads the base", comment("src/a.cpp", std::nullopt, 3, "left"),
         web + "/base-owner/app/blob/base-sha/src/a.cpp#L3", {"old 3"}},
        {"an outdated comment shows its original lines", outdated,
         web + "/head-owner/app-fork/blob/head-sha/src/a.cpp#L9", {"new 9"}},
        {"the old side of an added file reads the head", comment("src/new.cpp", 2, 3, "LEFT"),
         web + "/head-owner/app-fork/blob/head-sha/src/new.cpp#L2-L3", {"added 2", "added 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = thread_code_context(c.head, f.files, f.contents, f.sources);
        // The result is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->url, c.url);
        EXPECT_EQ(s->lines, c.lines);
        EXPECT_EQ(s->start_line + s->lines.size() - 1, s->end_line);
        EXPECT_EQ(s->path, c.head.path);
    }
}

TEST(OverviewCode, NoCodeWithoutTextsSourcesOrAPositiveLine) {
    Fixture f;
    EXPECT_FALSE(thread_code_context(comment("src/a.cpp", 0, 0), f.files, f.contents, f.sources));
    EXPECT_FALSE(thread_code_context(comment("src/gone.cpp", 1, 2), f.files, f.contents, f.sources));
    // Both texts have 20 lines, so this range lies wholly past the end.
    EXPECT_FALSE(thread_code_context(comment("src/a.cpp", 30, 31), f.files, f.contents, f.sources));
    // The file and its lines are there, but without sources there is no commit to link to.
    EXPECT_FALSE(thread_code_context(comment("src/a.cpp", 1, 2), f.files, f.contents, std::nullopt));
    f.contents.erase("src/a.cpp");  // not fetched (yet)
    EXPECT_FALSE(thread_code_context(comment("src/a.cpp", 1, 2), f.files, f.contents, f.sources));
}

TEST(OverviewCode, AThreadShowsCodeOnlyWhenItsEntryIsTheRootOfItsThread) {
    Fixture f;
    // Keeps id 1 from the helper, which is the id the reply below answers.
    auto root = comment("src/a.cpp", std::nullopt, 3);
    auto reply = comment("src/a.cpp", std::nullopt, 4);
    reply.id = 2;
    reply.in_reply_to_id = 1;
    // A comment that names itself as what it answers is still its thread's root.
    auto looped = comment("src/a.cpp", std::nullopt, 5);
    looped.id = 3;
    looped.in_reply_to_id = 3;
    const std::vector<api::GithubPullRequestReviewComment> comments{root, reply, looped};
    const CommentsById by_id = comments_by_id(comments);
    const struct {
        std::uint64_t entry;
        bool shown;
    } cases[] = {{1, true}, {2, false}, {3, true}, {9, false}};
    // Entry 9 matches none of the comments, so nothing is shown for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(thread_code_preview(c.entry, by_id, f.files, f.contents, f.sources).has_value(), c.shown);
    }
}

TEST(OverviewCode, LineRangesPreferTheCurrentPairAndOrderTheirBounds) {
    // The bounds arrive reversed and come back as 12 to 15.
    auto c = comment("p", 15, 12);
    EXPECT_EQ(comment_line_range(c), (std::pair<std::uint64_t, std::uint64_t>{12, 15}));
    c = comment("p", -1, 7);
    EXPECT_EQ(comment_line_range(c), (std::pair<std::uint64_t, std::uint64_t>{7, 7}));
    c = comment("p", 4, std::nullopt);
    EXPECT_EQ(comment_line_range(c), (std::pair<std::uint64_t, std::uint64_t>{4, 4}));
    c = comment("p", std::nullopt, 0);
    c.original_start_line = 2;
    c.original_line = 5;
    EXPECT_EQ(comment_line_range(c), (std::pair<std::uint64_t, std::uint64_t>{2, 5}));
    c.original_start_line.reset();
    c.original_line.reset();
    EXPECT_EQ(comment_line_range(c), std::nullopt);
}

TEST(OverviewCode, ThePermalinksOfTheBodiesAreDistinctAndBounded) {
    const std::string link = "https://github.com/o/r/blob/abc/src/a.cpp#L";
    std::vector<api::GithubPullRequestIssueComment> issue_comments(2);
    issue_comments[0].body = link + "1\n" + link + "2\n" + link + "3";
    issue_comments[1].body = link + "2\nno link here";
    std::vector<api::GithubPullRequestReview> reviews(1);
    reviews[0].body = link + "4";
    std::vector<api::GithubPullRequestReviewComment> review_comments(1);
    review_comments[0].body = link + "5-L6";
    auto urls = [](const std::vector<markdown::CodeReference>& refs) {
        std::vector<std::string> out;
        for (const auto& r : refs) out.push_back(r.url);
        return out;
    };
    // The first limit is 2, so the first body's third link is left out while the reviews still add
    // theirs. The repeated second link appears once.
    EXPECT_EQ(urls(conversation_code_references(issue_comments, reviews, review_comments, 2, 10)),
              (std::vector<std::string>{link + "1", link + "2", link + "4", link + "5-L6"}));
    // Here the second limit, 3, cuts the whole list: the first body fills it and nothing from the
    // reviews gets in.
    EXPECT_EQ(urls(conversation_code_references(issue_comments, reviews, review_comments, 8, 3)),
              (std::vector<std::string>{link + "1", link + "2", link + "3"}));
}
