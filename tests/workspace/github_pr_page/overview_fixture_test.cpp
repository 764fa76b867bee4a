// The Overview over the fixture pull request nubex-demo/app#42: a long conversation with
// Markdown tables, code, pictures, emoji and right-to-left text, loaded by the page from the
// fake backend as the program loads it. Screenshots of both themes go to the artifacts.

#include "kit/theme.h"
#include "kit/widget_list.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

#include <QDir>

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

class FixtureTest : public PrWidgetFixture {
protected:
    void SetUp() override {
        PrWidgetFixture::SetUp();
        // Later routes win: the fixture's pull request 42 replaces the generated one.
        ASSERT_EQ(backend_.load_fixtures(NUBEX_PR_PAGE_FIXTURES), "");
        page_->open_pull_request("nubex-demo", "app", 42, std::nullopt, {});
        settle();
    }
    PrOverview& overview() const { return page_->overview(); }
};

} // namespace

TEST_F(FixtureTest, TheLongConversationReadsShowsAndTakesWrites) {
    ASSERT_TRUE(overview().merge().readiness());
    EXPECT_FALSE(overview().merge().readiness()->can_merge_now);
    EXPECT_GT(overview().timeline().size(), 700u);

    auto* list = widget_->overview_tab()->overview()->list();
    EXPECT_EQ(list->row_count(), static_cast<int>(overview().timeline().size()) + 2);
    ASSERT_TRUE(list->shown_rows());
    EXPECT_LT(list->shown_rows()->second, 20);  // only what is in view is built

    // A reaction on the description, a comment and a merge refused for its checks.
    overview().conversation().toggle_reaction("PR_kwDOnubex42", api::GithubReactionContent::Heart, false);
    overview().conversation().set_comment_draft("Thanks, merging once the checks pass.");
    overview().conversation().create_issue_comment();
    settle();
    EXPECT_EQ(overview().details()->reactions,
              (ReactionGroups{{api::GithubReactionContent::Heart, 1, true}}));
    EXPECT_EQ(page_->details()->reactions, overview().details()->reactions);
    EXPECT_EQ(overview().conversation().issue_comments().back().id, 990001u);
    EXPECT_EQ(page_->issue_comments().back().id, 990001u);
    overview().merge().merge_pull_request();
    EXPECT_EQ(overview().merge().merge_error(), "Required checks have not passed.");

    const QString artifacts = QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS);
    QDir().mkpath(artifacts);
    for (const QSize size : {QSize(1200, 800), QSize(1000, 700)}) {
        root_->resize(size);
        for (auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
            kit::theme().set_mode(mode);
            kit::theme().apply(*qApp);
            const QString name = QStringLiteral("%1-%2x%3")
                                     .arg(mode == kit::ThemeMode::Dark ? "dark" : "light")
                                     .arg(size.width())
                                     .arg(size.height());
            list->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
            settle();
            root_->grab().save(artifacts + QStringLiteral("/fixture-top-") + name + QStringLiteral(".png"));
            list->scroll_to_row(300, kit::WidgetList::ScrollHint::Top);
            settle();
            root_->grab().save(artifacts + QStringLiteral("/fixture-middle-") + name + QStringLiteral(".png"));
        }
    }
    kit::theme().set_mode(kit::ThemeMode::Light);
    kit::theme().apply(*qApp);
}

} // namespace nubex::workspace::github_pr_page
