/*
 * Checks the text of a pull request row and the painting of a group header. The text tests build a
 * record, change the fields that matter and compare the resulting pieces against a fixed present
 * time, so the relative dates do not depend on the clock. The header test paints into an image in
 * both theme modes and judges the pixels by alpha and colour distance.
 */
#include "ui/github_rows.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "api/records/pull_requests.h"
#include "kit/theme.h"

namespace nubex::ui::github_rows {
namespace {

using Kind = PullRequestMetaPiece::Kind;
using Pieces = std::vector<PullRequestMetaPiece>;

// The time is read as UTC with timegm; mktime would shift it by the machine's time zone and could
// change a "yesterday". The struct starts zeroed because strptime sets only the fields its format
// names.
std::chrono::system_clock::time_point at(const char* rfc3339) {
    std::tm tm{};
    strptime(rfc3339, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// The dates are chosen against a present of 15 March at noon: created on the 10th gives "opened 5
// days ago", updated on the 14th gives "updated yesterday".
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
    // The bot flag is off here, so only the "[bot]" ending of the login marks it. The ending is
    // cut from the shown name and a tag takes its place.
    auto merged = pull_request("renovate[bot]", false);
    // The state is Closed for a merged request as well; the merge time is what turns the wording
    // into "was merged".
    merged.state = api::GithubPullRequestState::Closed;
    merged.merged_at = "2026-03-13T12:00:00Z";
    auto closed = pull_request("ada", false);
    closed.state = api::GithubPullRequestState::Closed;
    // A blank close time counts as none. The text then uses the update time, 14 March, and reads
    // "was closed yesterday".
    closed.closed_at = "  ";
    struct Case {
        const char* name;
        api::GithubPullRequest pr;
        bool show_author;
        Pieces meta;
    };
    // The order of the pieces depends on the state: an open request says when before who, a merged
    // or closed one says who before when. A bot has a tag after its name and no avatar before it,
    // and hiding the author also drops the "by".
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
    // A count of zero gives no value at all rather than "0", and a draft replaces the "Open" chip.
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

// Sum of the differences in red, green and blue, from 0 to 765. Alpha is left out, so a
// half-transparent fill can be compared with its opaque colour.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST(GroupHeader, ARoundedBarOfTheSidebarAccentWithSmallIconsAndAMutedTitle) {
    auto& theme = kit::theme();
    for (const auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        SCOPED_TRACE(mode == kit::ThemeMode::Dark ? "dark" : "light");
        // The mode is set before the colours and sizes are read, so that the expectations and the
        // painting use the same theme.
        theme.set_mode(mode);
        const auto& c = theme.colors();
        QImage image(320, GROUP_HEADER_HEIGHT, QImage::Format_ARGB32);
        // On a clear background, alpha alone tells what was painted.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            paint_group_header(p, image.rect(), QStringLiteral("octo/app"), true);
        }
        // The bar is 1.5 rem high and centred, so this is its top row, where the rounding of the
        // corners shows.
        const int bar_top = (GROUP_HEADER_HEIGHT - theme.rem_px(1.5)) / 2;
        const int middle = GROUP_HEADER_HEIGHT / 2;
        // The corners are rounded away; the bar's own colour is the accent at half its alpha.
        EXPECT_EQ(image.pixelColor(0, bar_top).alpha(), 0);
        EXPECT_EQ(image.pixelColor(319, bar_top).alpha(), 0);
        // Taken at mid height, clear of the rounded corners, and to the right of the columns
        // scanned for ink below.
        const QColor fill = image.pixelColor(316, middle);
        EXPECT_NEAR(fill.alphaF(), c.sidebar_accent.a * 0.5, 0.02);
        EXPECT_LE(distance(fill, c.sidebar_accent.to_qcolor()), 6);

        // Ink: what differs from the bar. The two icons stand in a 0.75 rem box each; the
        // title's ink is muted, never the foreground colour.
        const int pad = theme.rem_px(0.5);
        const int icon = theme.rem_px(0.75);
        // Each icon is followed by a gap of 0.375 rem. With a rem of 16 pixels this is 8 + 2 * (12
        // + 6) = 44, the first column of the title.
        const int title_from = pad + 2 * (icon + theme.rem_px(0.375));
        int icon_top = GROUP_HEADER_HEIGHT, icon_bottom = -1, icon_right = -1;
        int muted_ink = 0, foreground_ink = 0;
        for (int y = 0; y < GROUP_HEADER_HEIGHT; ++y) {
            for (int x = 0; x < 310; ++x) {
                const QColor px = image.pixelColor(x, y);
                // Ink laid over the half-transparent bar raises the alpha. The margin of 8 skips
                // the bar itself and very faint edges.
                if (px.alpha() <= fill.alpha() + 8) continue;
                if (x < title_from) {
                    icon_top = std::min(icon_top, y);
                    icon_bottom = std::max(icon_bottom, y);
                    // Ink left of the title widens the icons' bounds. Ink further right is sorted
                    // by the nearer text colour, and blended edge pixels close to neither are not
                    // counted.
                    icon_right = std::max(icon_right, x);
                } else if (distance(px, c.muted_foreground.to_qcolor()) < 40) {
                    ++muted_ink;
                } else if (distance(px, c.foreground.to_qcolor()) < 40) {
                    ++foreground_ink;
                }
            }
        }
        EXPECT_LE(icon_bottom - icon_top + 1, icon);
        // With a rem of 16 pixels the limit is 8 + 24 + 6 = 38, so the second icon ends at column
        // 37 at the latest and the gap before the title stays empty.
        EXPECT_LT(icon_right, pad + 2 * icon + theme.rem_px(0.375));
        EXPECT_GT(muted_ink, 10);
        EXPECT_EQ(foreground_ink, 0);
    }
    // The theme is shared by the whole process, so the light mode is put back for the tests that
    // follow.
    theme.set_mode(kit::ThemeMode::Light);
}

} // namespace
} // namespace nubex::ui::github_rows
