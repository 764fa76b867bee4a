// The Overview over the fixture pull request nubex-demo/app#42: a long conversation with
// Markdown tables, code, pictures, emoji and right-to-left text, read through the client from
// the fake backend as the program reads it. Screenshots of both themes go to the artifacts.

#include "workspace/github_pr_page/overview_widget.h"

#include "api/records/checks.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "kit/widget_list.h"
#include "pr_test_support.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;

namespace {

class FixtureTest : public test::BackendTest {
protected:
    void SetUp() override {
        ASSERT_EQ(backend_.load_fixtures(NUBEX_PR_PAGE_FIXTURES), "");
        overview_ = std::make_unique<PrOverview>(client());
        overview_->open(PrRef{"nubex-demo", "app", 42});
    }
    // Loads what the page loads, straight through the client.
    void load() {
        const auto api = client();
        auto details = api.get_pull_request("nubex-demo", "app", 42);
        ASSERT_TRUE(details) << details.error().message();
        auto commits = api.list_pull_request_commits("nubex-demo", "app", 42);
        ASSERT_TRUE(commits) << commits.error().message();
        auto conversation = api.get_pull_request_conversation("nubex-demo", "app", 42);
        ASSERT_TRUE(conversation) << conversation.error().message();
        auto checks = api.get_pull_request_checks("nubex-demo", "app", 42);
        ASSERT_TRUE(checks) << checks.error().message();
        overview_->set_details(std::move(*details));
        overview_->set_commits(std::move(*commits));
        overview_->conversation().set_conversation(std::move(conversation->issue_comments),
                                                   std::move(conversation->reviews),
                                                   std::move(conversation->review_comments));
        overview_->set_checks(std::move(*checks));
        overview_->merge().load_merge_readiness();
        settle();
    }

    std::unique_ptr<PrOverview> overview_;
};

} // namespace

TEST_F(FixtureTest, TheLongConversationReadsShowsAndTakesWrites) {
    load();
    ASSERT_TRUE(overview_->merge().readiness());
    EXPECT_FALSE(overview_->merge().readiness()->can_merge_now);
    EXPECT_GT(overview_->timeline().size(), 700u);

    kit::Root root;
    auto* widget = new OverviewWidget(*overview_, {});
    root.set_view(widget);
    root.resize(1200, 800);
    root.show();
    QApplication::setActiveWindow(&root);
    settle();
    auto* list = widget->list();
    EXPECT_EQ(list->row_count(), static_cast<int>(overview_->timeline().size()) + 2);
    ASSERT_TRUE(list->shown_rows());
    EXPECT_LT(list->shown_rows()->second, 20);  // only what is in view is built

    // A reaction on the description, a comment and a merge refused for its checks.
    overview_->conversation().toggle_reaction("PR_kwDOnubex42", api::GithubReactionContent::Heart, false);
    overview_->conversation().set_comment_draft("Thanks, merging once the checks pass.");
    overview_->conversation().create_issue_comment();
    settle();
    EXPECT_EQ(overview_->details()->reactions,
              (ReactionGroups{{api::GithubReactionContent::Heart, 1, true}}));
    EXPECT_EQ(overview_->conversation().issue_comments().back().id, 990001u);
    overview_->merge().merge_pull_request();
    EXPECT_EQ(overview_->merge().merge_error(), "Required checks have not passed.");

    const QString artifacts = QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS);
    QDir().mkpath(artifacts);
    for (auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        kit::theme().set_mode(mode);
        kit::theme().apply(*qApp);
        const QString name = mode == kit::ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        list->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
        settle();
        root.grab().save(artifacts + QStringLiteral("/fixture-top-") + name + QStringLiteral(".png"));
        list->scroll_to_row(300, kit::WidgetList::ScrollHint::Top);
        settle();
        root.grab().save(artifacts + QStringLiteral("/fixture-middle-") + name + QStringLiteral(".png"));
    }
    kit::theme().set_mode(kit::ThemeMode::Light);
    kit::theme().apply(*qApp);
}
