// The home page at the window sizes people use, with saved lists whose names and filters are
// long, right-to-left or emoji: the right column stays inside the window and gives way to the
// pull requests first, its two sections share its height, the tabs scroll by whole tabs
// instead of widening the page with "Manage tabs" always in reach, the manage cards keep their
// buttons and the focus, and the counts follow the searches keystroke by keystroke.

#include <QLineEdit>

#include <cstdlib>
#include <QWheelEvent>

#include "home_widget_support.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/status.h"
#include "workspace/config/config.h"
#include "workspace/github_page/manage_tabs_view.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;

const QSize WINDOW_SIZES[] = {{1200, 800}, {1000, 700}};

// The rectangle of `w` in `ancestor`'s coordinates.
QRect rect_in(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

class HomeLayoutTest : public HomeWidgetFixture {
protected:
    void before_page() override {
        auto db = config::open_database();
        std::vector<GithubHomePullRequestTab> tabs = {
            {"long", "Security reviews across every platform repository we maintain", {}},
            {"rtl", "مراجعات الأمان لفريق المنصة", {}},
            {"emoji", "🚀 Release train — everything labelled ready-to-ship", {}},
            {"named", std::string(140, 'N'), {}},
        };
        tabs[0].filters.authors = {"@me"};
        tabs[3].filters.labels = {std::string(84, 'L')};
        tabs[3].filters.repos = {"acme/a-repository-with-a-rather-long-name-for-testing"};
        EXPECT_TRUE(config::save_github_home_pr_tabs(*db, tabs));
    }
    void SetUp() override {
        HomeWidgetFixture::SetUp();
        sign_in();
        settle();
    }

    kit::TabBar* tabs() const { return find<kit::TabBar>(QStringLiteral("github-home-pr-tabs")); }
    kit::Tag* tag(const char* id) const { return find<kit::Tag>(QString::fromLatin1(id)); }
    ui::StatusTag* unread_badge() const { return find<ui::StatusTag>(QStringLiteral("github-home-unread-badge")); }
    void resize_window(QSize size) {
        root_->resize(size);
        settle();
    }
    // The right column is at most 600 px wide and ends inside the page's padding; it is
    // narrower only while the left column would be cut under its comfortable width, and never
    // under its own minimum. Everything in its headers is inside the window, and its two
    // sections are equally tall.
    void expect_right_column_in_window() {
        auto* right = find(QStringLiteral("github-home-right-column"));
        ASSERT_NE(right, nullptr);
        const auto& theme = kit::theme();
        EXPECT_LE(right->width(), GithubPageWidget::RIGHT_COLUMN_PX);
        EXPECT_GE(right->width(), theme.rem_px(GithubPageWidget::RIGHT_COLUMN_MIN_REM));
        if (right->width() > theme.rem_px(GithubPageWidget::RIGHT_COLUMN_MIN_REM) &&
            right->width() < GithubPageWidget::RIGHT_COLUMN_PX) {
            EXPECT_GE(tabs()->width(), theme.rem_px(GithubPageWidget::LEFT_COLUMN_COMFORT_REM));
        }
        const int pad = kit::theme().rem_px(1);
        EXPECT_LE(rect_in(right, widget_).right(), widget_->width() - 1 - pad);
        for (const char* id : {"github-home-notification-count", "github-home-repository-count"}) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(tag(id)->isVisible());
            EXPECT_LE(rect_in(tag(id), widget_).right(), widget_->width() - 1);
        }
        // The left column ends before the right one starts.
        EXPECT_LT(rect_in(tabs(), widget_).right(), rect_in(right, widget_).left());
        const int notes = find(QStringLiteral("github-home-notifications-section"))->height();
        const int repos = find(QStringLiteral("github-home-repositories-section"))->height();
        EXPECT_LE(std::abs(notes - repos), 1) << notes << " " << repos;
    }
    // Where the scrolling tabs start: after the back arrow when it shows.
    int strip_start() const {
        auto* back = find<kit::Button>(QStringLiteral("tab-bar-scroll-back"));
        return back && back->isVisible() ? back->width() : 0;
    }
    // No scrolling tab lies across the strip's start: the first one in view shows whole.
    void expect_whole_first_tab() {
        kit::TabBar* bar = tabs();
        const int start = strip_start();
        for (int i = 0; i + 1 < bar->count(); ++i) {
            const QRect r = rect_in(bar->tab(i), bar);
            EXPECT_FALSE(r.left() < start && r.right() >= start) << "tab " << i << " cut at " << r.left();
        }
    }
};

TEST_F(HomeLayoutTest, TheRightColumnGivesWayFirstAndSharesItsHeight) {
    const int comfort = kit::theme().rem_px(GithubPageWidget::LEFT_COLUMN_COMFORT_REM);
    for (const int width : {900, 1000, 1200, 1400, 1800}) {
        SCOPED_TRACE(width);
        resize_window({width, 700});
        expect_right_column_in_window();
        auto* right = find(QStringLiteral("github-home-right-column"));
        // The widest windows give the right column its whole width; at 1000 px the pull
        // requests keep the room for their titles.
        if (width >= 1400) {
            EXPECT_EQ(right->width(), GithubPageWidget::RIGHT_COLUMN_PX);
        }
        if (width == 1000) {
            EXPECT_LT(right->width(), GithubPageWidget::RIGHT_COLUMN_PX);
            EXPECT_GE(widget_->pull_request_list()->width(), comfort);
        }
    }
}

TEST_F(HomeLayoutTest, TheRightColumnStaysInsideTheWindowWhateverTheTabs) {
    for (const QSize size : WINDOW_SIZES) {
        SCOPED_TRACE(size.width());
        resize_window(size);
        expect_right_column_in_window();
        EXPECT_TRUE(tabs()->is_scrollable());
        // The manage view fits the same column.
        click(tabs()->tab(tabs()->count() - 1));
        ASSERT_TRUE(page_->manage_view_shown());
        expect_right_column_in_window();
        (void)root_->grab().toImage().save(
            artifact(QStringLiteral("github_home_manage_%1.png").arg(size.width())));
        click(tabs()->tab(0));
        (void)root_->grab().toImage().save(
            artifact(QStringLiteral("github_home_%1.png").arg(size.width())));
    }
}

TEST_F(HomeLayoutTest, TabsCutLongNamesAndScrollToTheSelectedTab) {
    resize_window({1000, 700});
    kit::TabBar* bar = tabs();
    const int cap = kit::theme().rem_px(kit::TabBar::MAX_TAB_REM);
    for (int i = 0; i < bar->count(); ++i) EXPECT_LE(bar->tab(i)->width(), cap);
    // A cut name shows whole in the tooltip.
    EXPECT_EQ(bar->tab(3)->tooltip_text(), QString(140, QLatin1Char('N')));
    EXPECT_TRUE(bar->tab(1)->tooltip_text().isEmpty());

    const auto visible_in_bar = [bar](int i) {
        return bar->rect().contains(rect_in(bar->tab(i), bar));
    };
    const int manage = bar->count() - 1;
    const int last = manage - 1;
    EXPECT_TRUE(visible_in_bar(0));
    EXPECT_FALSE(visible_in_bar(last));
    // "Manage tabs" stays in reach at the end, and selecting it scrolls nothing.
    EXPECT_TRUE(visible_in_bar(manage));
    click(bar->tab(manage));
    EXPECT_TRUE(page_->manage_view_shown());
    EXPECT_EQ(bar->scroll_offset(), 0);
    // Selecting the last list scrolls it into view, whole tabs first; the forward arrow then
    // has nowhere to go.
    click(bar->tab(last));
    EXPECT_TRUE(visible_in_bar(last));
    EXPECT_TRUE(visible_in_bar(manage));
    expect_whole_first_tab();
    auto* back = find<kit::Button>(QStringLiteral("tab-bar-scroll-back"));
    auto* forward = find<kit::Button>(QStringLiteral("tab-bar-scroll-forward"));
    ASSERT_TRUE(back && forward);
    EXPECT_TRUE(back->isVisible() && back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // The wheel and the back arrow scroll towards the first tab, a whole tab at a time.
    const int before = bar->scroll_offset();
    const QPointF at = bar->rect().center();
    QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_LT(bar->scroll_offset(), before);
    expect_whole_first_tab();
    while (back->isEnabled()) {
        click(back);
        expect_whole_first_tab();
    }
    EXPECT_EQ(bar->scroll_offset(), 0);
    EXPECT_TRUE(visible_in_bar(0));
    while (forward->isEnabled()) {
        click(forward);
        expect_whole_first_tab();
    }
    EXPECT_TRUE(visible_in_bar(last));
}

TEST_F(HomeLayoutTest, ASavedTabsCountShowsWholeHoweverNarrowTheWindow) {
    // The list on show finds 200 pull requests.
    std::string rows;
    for (int i = 1; i <= 200; ++i) {
        rows += std::string(i > 1 ? "," : "") + R"({"number":)" + std::to_string(i) +
                R"(,"title":"Change","state":"open","created_at":"2026-03-01T10:00:00Z","closed_at":null,)"
                R"("merged_at":null,"draft":false,"updated_at":"2026-03-02T09:30:00Z","comments_count":0,)"
                R"("author":{"login":"ada","avatar_url":null,"is_bot":false},"labels":[],)"
                R"("repository":{"owner":"acme","repo":"web"}})";
    }
    backend_.on("POST", "/github/pr/search", test::FakeReply(200, R"({"pullRequests":[)" + rows + "]}"));
    page_->refresh_all();
    settle();
    kit::TabBar* bar = tabs();
    ASSERT_EQ(bar->tab(0)->trailing_tag(), QStringLiteral("200"));
    for (const QSize size : {QSize(800, 600), QSize(1000, 700), QSize(1200, 800)}) {
        SCOPED_TRACE(size.width());
        resize_window(size);
        // The tab on show lies whole between the bar's scroll arrows, its count with it.
        const QRect shown = rect_in(bar->tab(0), bar);
        auto* forward = find<kit::Button>(QStringLiteral("tab-bar-scroll-forward"));
        const int end = forward && forward->isVisible() ? rect_in(forward, bar).left() : bar->width();
        EXPECT_GE(shown.left(), strip_start());
        EXPECT_LE(shown.right(), end - 1) << "cut at " << end;
    }
}

TEST_F(HomeLayoutTest, ANewListShowsWholeTabsAndADeleteLeavesTheFocusInTheManageView) {
    resize_window({1000, 700});
    GithubHomePullRequestTab added{"", "Another list with a name long enough to be cut short", {}};
    page_->save_pull_request_tab(added, std::nullopt);
    settle();
    kit::TabBar* bar = tabs();
    // The new list is selected and in view, and no tab is cut under the back arrow.
    EXPECT_EQ(bar->selected_index(), bar->count() - 2);
    EXPECT_GT(bar->scroll_offset(), 0);
    expect_whole_first_tab();

    click(bar->tab(bar->count() - 1));
    ASSERT_TRUE(page_->manage_view_shown());
    for (const int card : {1, 3}) { // a card in the middle, then the last one
        SCOPED_TRACE(card);
        const std::size_t before = page_->pull_request_tabs().size();
        click(button(QStringLiteral("github-home-manage-delete-pr-tab%1").arg(card)));
        auto* dialog = root_->top_dialog();
        ASSERT_NE(dialog, nullptr);
        click(dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
        ASSERT_EQ(page_->pull_request_tabs().size(), before - 1);
        ASSERT_TRUE(page_->manage_view_shown());
        // The card now in its place (the new last one) has the focus, not a tab of the strip.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(widget_->manage_view()->isAncestorOf(focus)) << focus->objectName().toStdString();
        const int expected = std::min<int>(card, static_cast<int>(before) - 2);
        EXPECT_EQ(focus->objectName(), QStringLiteral("github-home-manage-edit-pr-tab%1").arg(expected));
    }
}

TEST_F(HomeLayoutTest, ManageCardsCutLongNamesAndAlwaysShowEditAndDelete) {
    click(tabs()->tab(tabs()->count() - 1));
    for (const QSize size : {QSize(1000, 700), QSize(1200, 800), QSize(1600, 900)}) {
        SCOPED_TRACE(size.width());
        resize_window(size);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            QWidget* card = find(QStringLiteral("github-home-manage-tab-row%1").arg(i));
            ASSERT_NE(card, nullptr);
            const QRect inside = card->rect();
            for (const char* id : {"github-home-manage-edit-pr-tab", "github-home-manage-delete-pr-tab"}) {
                auto* b = button(QString::fromLatin1(id) + QString::number(i));
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(b->isVisible());
                EXPECT_TRUE(inside.contains(rect_in(b, card))) << id;
                EXPECT_EQ(b->width(), b->sizeHint().width()) << id;
            }
            // The card itself is inside the manage view.
            EXPECT_LE(rect_in(card, widget_->manage_view()).right(), widget_->manage_view()->width() - 1);
        }
        auto* name = find<kit::ElidedLabel>(QStringLiteral("github-home-manage-tab-name3"));
        ASSERT_NE(name, nullptr);
        EXPECT_NE(name->shown_text(), name->text());
        EXPECT_TRUE(name->shown_text().endsWith(QChar(0x2026)));
        // The long label's tag is cut to the card's width and the summary wraps onto more lines.
        QWidget* summary = find(QStringLiteral("github-home-manage-tab-summary3"));
        for (auto* t : summary->findChildren<kit::Tag*>())
            EXPECT_LE(rect_in(t, summary).right(), summary->width() - 1);
    }
}

TEST_F(HomeLayoutTest, CountsFollowTheSearchWithEveryKeystroke) {
    struct Case {
        ui::VariableList* list;
        const char* tag;
        QString query;
        std::vector<int> counts; // after each keystroke
        int total;
    };
    const Case cases[] = {
        {widget_->notification_list(), "github-home-notification-count", QStringLiteral("theme"),
         {3, 2, 1, 1, 1}, 4},
        {widget_->repository_list(), "github-home-repository-count", QStringLiteral("hand"),
         {3, 1, 1, 1}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        c.list->search_input()->focus_input();
        settle();
        std::vector<int> seen;
        for (const QChar ch : c.query) {
            type(QString(ch));
            seen.push_back(tag(c.tag)->isVisible() ? tag(c.tag)->text().toInt() : 0);
        }
        EXPECT_EQ(seen, c.counts);
        // Emptying the search brings back the whole list's count.
        for (int i = 0; i < c.query.size(); ++i) press(Qt::Key_Backspace);
        EXPECT_EQ(tag(c.tag)->text().toInt(), c.total);
    }
    // A search that leaves nothing hides the row count; the unread badge stays.
    widget_->notification_list()->search_input()->focus_input();
    type(QStringLiteral("zzz"));
    EXPECT_FALSE(tag("github-home-notification-count")->isVisible());
    EXPECT_TRUE(unread_badge()->isVisible());
}

} // namespace
} // namespace nubex::workspace::github_page
