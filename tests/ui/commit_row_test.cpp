// The shared commit row: what it shows for a commit, and its copy control.

#include "ui/commit_row.h"

#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "core/relative_time.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/tag.h"

namespace nubex::ui::github_rows {
namespace {

// Only well-formed RFC 3339 text may be passed, since the parse result is dereferenced unchecked.
std::chrono::system_clock::time_point at(std::string_view text) {
    const auto instant = *relative_time::parse_rfc3339(text);
    return std::chrono::system_clock::time_point(instant.seconds);
}

TEST(CommitRow, ShowsTheSummaryShortShaAuthorAndTimeAndUnknownForNoAuthor) {
    struct Case {
        CommitRowData commit;
        QString summary, sha, author, time;
    };
    const std::string sha(40, 'c');
    // The summary is the first non-blank line without its carriage return, and the sha is cut to
    // seven characters, so "abc12" stays whole. Against a now of 12:00 on the 15th, 11:00 reads "1
    // hour ago" and exactly 24 hours earlier reads "yesterday". A blank author counts as none, and
    // "-", which is no timestamp, is shown as it stands.
    const Case cases[] = {
        {{sha, "\n\nFix the build\r\nmore", "2026-12-15T11:00:00Z", "mona", std::nullopt},
         "Fix the build", "ccccccc", "mona", "1 hour ago"},
        {{sha, "  ", "2026-12-14T12:00:00Z", std::nullopt, std::nullopt},
         "No commit message", "ccccccc", "unknown", "yesterday"},
        {{"abc12", "Short", "-", " ", std::nullopt}, "Short", "abc12", "unknown", "-"},
    };
    const auto now = at("2026-12-15T12:00:00Z");
    // One row serves every case, so each set_commit must overwrite all that the previous commit
    // left.
    CommitRow row({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.author.toStdString());
        row.set_commit(c.commit, now);
        EXPECT_EQ(row.summary()->text(), c.summary);
        EXPECT_EQ(row.short_sha()->text(), c.sha);
        EXPECT_EQ(row.author()->text(), c.author);
        EXPECT_EQ(row.time()->text(), c.time);
        // The initials come from the displayed name, so a missing author gets those of "unknown".
        EXPECT_EQ(row.avatar()->initials(), kit::avatar_initials(c.author));
    }
}

TEST(CommitRow, TheCopyControlCarriesTheShaInItsIdsAndCopiesItWhole) {
    std::vector<std::string> copied;
    const std::string sha = "0123456789abcdef0123456789abcdef01234567";
    auto* row = render_commit_row({sha, "Message", "2026-01-01T00:00:00Z", "mona", std::nullopt},
                                  [&](const std::string& text) { copied.push_back(text); });
    // Declared after copied, so the row and its callback are destroyed before the vector the
    // callback writes to.
    std::unique_ptr<CommitRow> owned(row);
    auto* copy = row->findChild<kit::Button*>(QStringLiteral("copy-commit-sha-") + QString::fromStdString(sha));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tooltip_text(), "Copy sha");
    ASSERT_NE(copy->parentWidget(), nullptr);
    EXPECT_EQ(copy->parentWidget()->objectName(), QStringLiteral("copy-commit-sha-tooltip-") + QString::fromStdString(sha));
    copy->click();
    EXPECT_EQ(copied, std::vector<std::string>{sha});
    // Another commit in the same row renames the control.
    row->set_commit({"fedcba9876", "Other", "2026-01-01T00:00:00Z", std::nullopt, std::nullopt});
    // The pointer found earlier is still used, so set_commit must rename the same button and not
    // build a new one.
    EXPECT_EQ(copy->objectName(), "copy-commit-sha-fedcba9876");
    copy->click();
    EXPECT_EQ(copied.back(), "fedcba9876");
}

} // namespace
} // namespace nubex::ui::github_rows
