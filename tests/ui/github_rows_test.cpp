#include "ui/github_rows.h"

#include <gtest/gtest.h>

#include "api/records/pull_requests.h"

namespace nubex::ui::github_rows {
namespace {

using Kind = PullRequestMetaPiece::Kind;
using Pieces = std::vector<PullRequestMetaPiece>;

std::chrono::system_clock::time_point at(const char* rfc3339) {
    std::tm tm{};
    strptime(rfc3339, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

api::GithubPullRequest pull_request(std::string login, bool is_bot) {
    api::GithubPullRequest pr;
    pr.number = 42;
    pr.title = "Add dark theme toggle";
    pr.created_at = "2026-03-10T12:00:00Z";
    pr.updated_at = "2026-03-14T12:00:00Z";
    pr.author.login = std::move(login);
    pr.author.is_bot = is_bot;
    return pr;
}

PullRequestMetaPiece text(const char* t) { return {Kind::Text, QString::fromUtf8(t)}; }

TEST(PullRequestRowText, TheSecondLineFollowsTheStateAndShowsBotsWithoutAnAvatar) {
    const auto now = at("2026-03-15T12:00:00Z");
    auto merged = pull_request("renovate[bot]", false);
    merged.state = api::GithubPullRequestState::Closed;
    merged.merged_at = "2026-03-13T12:00:00Z";
    auto closed = pull_request("ada", false);
    closed.state = api::GithubPullRequestState::Closed;
    closed.closed_at = "  ";
    struct Case {
        const char* name;
        api::GithubPullRequest pr;
        bool show_author;
        Pieces meta;
    };
    const Case cases[] = {
        {"open",
         pull_request("ada", false),
         true,
         {text("#42"), text("opened 5 days ago"), text("by"), {Kind::Avatar, "ada"},
          {Kind::Author, "ada"}, text("\u2022"), text("updated yesterday")}},
        {"merged by a bot named so",
         merged,
         true,
         {text("#42"), text("by"), {Kind::Author, "renovate"}, {Kind::BotTag, "bot"},
          text("was merged 2 days ago"), text("\u2022"), text("updated yesterday")}},
        {"flagged bot",
         pull_request("ci-helper", true),
         true,
         {text("#42"), text("opened 5 days ago"), text("by"), {Kind::Author, "ci-helper"},
          {Kind::BotTag, "bot"}, text("\u2022"), text("updated yesterday")}},
        {"closed without a close time",
         closed,
         true,
         {text("#42"), text("by"), {Kind::Avatar, "ada"}, {Kind::Author, "ada"},
          text("was closed yesterday"), text("\u2022"), text("updated yesterday")}},
        {"author hidden",
         pull_request("ada", false),
         false,
         {text("#42"), text("opened 5 days ago"), text("\u2022"), text("updated yesterday")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = pull_request_row_text(c.pr, {.show_author = c.show_author}, now);
        EXPECT_EQ(row.meta, c.meta);
    }
}

TEST(PullRequestRowText, TheFirstLineHasTheTitleTheCommentCountAndTheStateChip) {
    const auto now = at("2026-03-15T12:00:00Z");
    struct Case {
        std::uint64_t comments;
        bool draft;
        std::optional<QString> shown;
        QString chip;
    };
    const Case cases[] = {{0, false, std::nullopt, "Open"}, {1, false, "1", "Open"}, {128, true, "128", "Draft"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comments);
        auto pr = pull_request("ada", false);
        pr.comments_count = c.comments;
        pr.draft = c.draft;
        const auto row = pull_request_row_text(pr, {}, now);
        EXPECT_EQ(row.title, "Add dark theme toggle");
        EXPECT_EQ(row.comments, c.shown);
        EXPECT_EQ(row.state_chip, c.chip);
    }
}

} // namespace
} // namespace nubex::ui::github_rows
