// The home page's notification list under a pointer that stays still while its rows move: the
// row's "Mark as done" button is drawn on the row under the pointer, and a click there marks
// that row's notification done.

#include <QScrollBar>

#include "home_widget_support.h"
#include "kit/theme.h"
#include "ui/ui_test_support.h"
#include "workspace/github_page/notification_list.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;

class HomeListHoverTest : public HomeWidgetFixture {
  protected:
    ui::VariableList* list() const { return widget_->notification_list(); }
    QWidget* viewport() const { return list()->list_view()->viewport(); }
    const GithubNotificationListDelegate& notifications() const {
        return page_->notification_delegate();
    }

    // The notification rows whose done button is drawn hovered (filled), over a part of the
    // button its check mark leaves free.
    std::set<int> rows_with_done_drawn() const {
        const QImage frame = viewport()->grab().toImage();
        const QRgb fill = kit::theme().colors().accent.to_qcolor().rgb();
        std::set<int> rows;
        for (int i = 0; i < static_cast<int>(notifications().rows().size()); ++i) {
            if (notifications().rows()[static_cast<std::size_t>(i)].is_header) continue;
            const QRect done =
                GithubNotificationListDelegate::done_button_rect(list()->row_rect(i));
            const QPoint probe(done.left() + 2, done.center().y());
            if (!viewport()->rect().contains(probe)) continue;
            if (frame.pixel(probe * frame.devicePixelRatio()) == fill) rows.insert(i);
        }
        return rows;
    }
    std::string id_of(int row) const {
        return notifications().rows()[static_cast<std::size_t>(row)].item->id;
    }
};

TEST_F(HomeListHoverTest, TheDoneButtonUnderAStillPointerIsThatOfTheRowTheListScrolledUnderIt) {
    sign_in();
    settle();
    // Short enough that the notifications scroll.
    root_->resize(1400, 480);
    settle();
    QScrollBar* bar = list()->list_view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    enum class Move { ScrollBar, Wheel };
    for (const Move move : {Move::Wheel, Move::ScrollBar}) {
        SCOPED_TRACE(move == Move::ScrollBar ? "the scroll bar" : "the wheel");
        bar->setValue(0);
        settle();
        // The pointer on the done button of 1001, the first notification of acme/web.
        ASSERT_EQ(id_of(1), "1001");
        const QPoint at =
            GithubNotificationListDelegate::done_button_rect(list()->row_rect(1)).center();
        QTest::mouseMove(root_.get(), QPoint(1, 1));
        QTest::mouseMove(viewport(), at);
        settle();
        ASSERT_EQ(rows_with_done_drawn(), std::set<int>{1});

        if (move == Move::ScrollBar) {
            // By one row: 1002 comes where 1001 was.
            bar->setValue(list()->row_rect(2).top() - list()->row_rect(1).top());
        } else {
            ui::testing::wheel_down_from_window(*root_->windowHandle(),
                                                viewport()->mapToGlobal(at));
        }
        settle();
        ASSERT_GT(bar->value(), 0);
        const int under = list()->list_view()->indexAt(at).row();
        ASSERT_NE(under, 1);
        const bool on_a_notification =
            under >= 0 && !notifications().rows()[static_cast<std::size_t>(under)].is_header;
        EXPECT_EQ(rows_with_done_drawn(),
                  on_a_notification ? std::set<int>{under} : std::set<int>{});

        const bool on_done =
            on_a_notification &&
            GithubNotificationListDelegate::done_button_rect(list()->row_rect(under)).contains(at);
        if (move == Move::ScrollBar) {
            ASSERT_TRUE(on_done);
        }
        if (!on_done) continue;
        const std::string id = id_of(under);
        backend_.clear_requests();
        QTest::mouseClick(root_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          viewport()->mapTo(root_.get(), at));
        settle();
        EXPECT_EQ(requests(),
                  (std::vector<std::string>{"DELETE /github/notifications/" + id + "/done"}));
        EXPECT_EQ(navigation::current_location(stores_), "/git");
    }
}

} // namespace
} // namespace nubex::workspace::github_page
