/*
 * Drives a list of rows with differing heights through key presses, clicks and typed searches in a
 * shown window. It compares three things that must agree: the selection in the state, the calls
 * made on the delegate and the events sent out. The state owns the delegate and the list widget
 * shows the state, while the delegate writes what it was told into a record the test can read. A
 * test that changes the delegate's rows or the display fields directly has to call notify() and
 * then pump() before it looks at the result.
 */
#include "ui/variable_list.h"

#include <algorithm>

#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/icons.h"
#include "kit/theme.h"

#include "framework/app_actions.h"
#include "kit/text_input.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;
using Kind = VariableListEvent::Kind;

struct Record {
    std::vector<QString> searches;
    std::vector<std::pair<int, bool>> confirms; // selection handed over, secondary
    // The last selection the list handed to the delegate; empty both before the first one and
    // after it was cleared.
    std::optional<int> delegate_selection;
};

class TestDelegate final : public VariableListDelegate {
public:
    // Both lists start equal. all_ stays complete as the source for searches, and rows_ holds what
    // is shown.
    TestDelegate(std::vector<QString> rows, Record& record) : all_(rows), rows_(rows), record_(record) {}
    int items_count() const override { return static_cast<int>(rows_.size()); }
    void set_selected_index(std::optional<int> index) override { record_.delegate_selection = index; }
    // Filters from all_ and not from the rows left by the last search, so a changed query can
    // bring rows back. With apple, banana and cherry, "an" leaves only banana. The task returned
    // is already finished.
    fw::Task<void> perform_search(const QString& query) override {
        record_.searches.push_back(query);
        rows_.clear();
        for (const auto& r : all_)
            if (r.contains(query, Qt::CaseInsensitive)) rows_.push_back(r);
        return fw::ready_task();
    }
    void confirm(bool secondary) override {
        // confirm() is given no index, so the delegate relies on the selection having been handed
        // over before. A confirm without one would be recorded as -1 and show up in the
        // comparison.
        record_.confirms.push_back({record_.delegate_selection.value_or(-1), secondary});
    }
    bool loading() const override { return loading_; }
    int item_height(int index) const override {
        // set_rows() can shorten the list before the widget has caught up, so an index past the
        // end gives height 0 and does not read outside the vector.
        if (index < 0 || index >= items_count()) return 0;
        // A leading '#' marks a group heading of 26 px; other rows are 56 px.
        return rows_[index].startsWith('#') ? 26 : 56;
    }
    void paint_item(QPainter& painter, const QRect& rect, int index, bool) const override {
        painter.drawText(rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter, rows_[index]);
    }
    // Replaces the search source along with the shown rows, so a later search cannot bring old
    // rows back. It tells nobody: the caller has to notify the state.
    void set_rows(std::vector<QString> rows) { all_ = rows_ = std::move(rows); }
    // With a height of 0 the base class's own empty view is used. Another value gives a view at
    // least that tall, which a test uses to make it overflow the window.
    QWidget* render_empty(QWidget* parent) const override {
        if (empty_height_ == 0) return VariableListDelegate::render_empty(parent);
        auto* tall = new QWidget(parent);
        tall->setObjectName(QStringLiteral("test-empty-view"));
        tall->setMinimumHeight(empty_height_);
        return tall;
    }

    bool loading_ = false;
    int empty_height_ = 0;

private:
    std::vector<QString> all_;
    std::vector<QString> rows_;
    Record& record_;
};

struct Fixture {
    explicit Fixture(std::vector<QString> rows, bool searchable = false) {
        // The key bindings have to be in place before a test presses a key, or no list action
        // would run.
        install_keys();
        auto owned = std::make_unique<TestDelegate>(std::move(rows), record);
        // Taken before the move, which leaves owned empty. The pointer is good for as long as the
        // state keeps the delegate.
        delegate = owned.get();
        state = new VariableListState(std::move(owned), &window);
        state->set_searchable(searchable);
        // The events are copied in the order sent, so a test can compare the whole sequence and
        // not only the end state.
        QObject::connect(state, &VariableListState::list_event, &window,
                         [this](const VariableListEvent& e) { events.push_back(e); });
        auto* layout = new QVBoxLayout(&window);
        list = new VariableList(state, &window);
        layout->addWidget(list);
        // Kept small, so that forty rows or a tall empty view do not fit and have to scroll.
        window.resize(300, 200);
        show_window(window);
        state->focus();
        pump();
    }
    QWidget window;
    Record record;
    TestDelegate* delegate = nullptr;
    VariableListState* state = nullptr;
    VariableList* list = nullptr;
    std::vector<VariableListEvent> events;
};

TEST(VariableList, ArrowKeysMoveAndWrapAtBothEnds) {
    Fixture f({"a", "b", "c"});
    press(Qt::Key_Up); // nothing selected: up goes to the last row
    EXPECT_EQ(f.state->selected_index(), 2);
    press(Qt::Key_Down); // from the last row down wraps to 0
    EXPECT_EQ(f.state->selected_index(), 0);
    press(Qt::Key_Up); // from row 0 up wraps to the last
    EXPECT_EQ(f.state->selected_index(), 2);
    press(Qt::Key_Up);
    EXPECT_EQ(f.state->selected_index(), 1);
    EXPECT_EQ(f.record.delegate_selection, 1);
    // Each move sends one event with the row it arrived at, wraps included.
    EXPECT_EQ(f.events, (std::vector<VariableListEvent>{
                            {Kind::Select, 2}, {Kind::Select, 0}, {Kind::Select, 2}, {Kind::Select, 1}}));
}

TEST(VariableList, EmptyListIgnoresMovesAndConfirm) {
    Fixture f({});
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(f.state->selected_index().has_value());
    EXPECT_TRUE(f.record.confirms.empty());
}

TEST(VariableList, EnterConfirmsAndSecondaryEnterIsSecondary) {
    Fixture f({"a", "b"});
    press(Qt::Key_Return); // nothing selected: nothing happens
    EXPECT_TRUE(f.record.confirms.empty());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    // Down twice from no selection goes to row 0 and then to row 1. The first confirm leaves that
    // selection in place, so the second one hands over row 1 again.
    EXPECT_EQ(f.record.confirms, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
    EXPECT_EQ(f.events.back(), (VariableListEvent{Kind::Confirm, 1}));
}

TEST(VariableList, EscapeClearsSelectionAndGoesOnToTheEnclosingWidget) {
    Fixture f({"a", "b"});
    int outer_cancels = 0;
    // Stands for a surrounding widget that also handles cancel. The list acts on Escape and still
    // lets the action travel on, so the counter must reach 1.
    fw::on_action<ui_variable_list::VariableListCancel>(&f.window, [&] { ++outer_cancels; });
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.state->selected_index().has_value());
    EXPECT_FALSE(f.record.delegate_selection.has_value());
    // A cancel concerns no row, so its event carries -1.
    EXPECT_EQ(f.events.back(), (VariableListEvent{Kind::Cancel, -1}));
    EXPECT_EQ(outer_cancels, 1);
}

TEST(VariableList, ClampAfterRowsChange) {
    Fixture f({"a", "b", "c"});
    press(Qt::Key_Up);
    ASSERT_EQ(f.state->selected_index(), 2);
    // Three rows become one: the selected index 2 no longer exists and is pulled back to the last
    // valid one, 1 - 1 = 0. The delegate has to hear of it as well, or a confirm would act on a
    // missing row.
    f.delegate->set_rows({"a"});
    f.state->notify();
    pump();
    EXPECT_EQ(f.state->selected_index(), 0);
    EXPECT_EQ(f.record.delegate_selection, 0);
    f.delegate->set_rows({});
    f.state->notify();
    pump();
    // With no rows there is no valid index to clamp to, so the selection is dropped.
    EXPECT_FALSE(f.state->selected_index().has_value());
    // The clamp never creates a selection.
    f.delegate->set_rows({"x", "y"});
    f.state->notify();
    pump();
    EXPECT_FALSE(f.state->selected_index().has_value());
}

TEST(VariableList, SearchSkipsQueriesThatOnlyChangeOuterWhiteSpace) {
    Fixture f({"apple", "banana", "cherry"}, true);
    ASSERT_TRUE(f.list->search_input()->has_input_focus());
    QTest::keyClicks(f.list->search_input()->editor(), "an");
    pump();
    // Each typed character searches by itself, so two keys leave two queries.
    EXPECT_EQ(f.record.searches, (std::vector<QString>{"a", "an"}));
    EXPECT_EQ(f.state->last_query(), QString("an"));
    EXPECT_EQ(f.state->selected_index(), 0); // search resets to the first row
    EXPECT_FALSE(f.state->is_search_loading());
    QTest::keyClick(f.list->search_input()->editor(), Qt::Key_Space);
    pump();
    // The text is now "an " and equals the last query once outer white space is ignored, so the
    // delegate is not asked again and the count stays at 2.
    EXPECT_EQ(f.record.searches.size(), 2u);
    // Arrow keys in the search input move the list's selection.
    press(Qt::Key_Down);
    EXPECT_EQ(f.state->selected_index(), 0); // one match: wraps onto itself
    // Clearing to empty searches again and no match clears the selection.
    f.list->search_input()->editor()->setFocus();
    // No row contains "zz", so the search leaves the delegate without rows and there is nothing
    // left to select.
    QTest::keyClicks(f.list->search_input()->editor(), "zz");
    pump();
    EXPECT_FALSE(f.state->selected_index().has_value());
}

TEST(VariableList, TheSearchBarShowsTheSearchIconAndFramesTheInputWithItsBottomLine) {
    Fixture f({"apple", "banana"}, true);
    auto* input = f.list->search_input();
    auto* icon = input->findChild<kit::Icon*>(QStringLiteral("text-input-icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(input->is_frameless());
    // The bar's last pixel row is a line in the border colour, under the input.
    auto* bar = f.window.findChild<QWidget*>(QStringLiteral("variable-list-search-bar"));
    ASSERT_NE(bar, nullptr);
    const QImage shot = bar->grab().toImage();
    // Samples the middle of the bottom row, away from the corners.
    const QColor line = shot.pixelColor(shot.width() / 2, shot.height() - 1);
    EXPECT_EQ(line.rgb(), kit::theme().colors().border.to_qcolor().rgb());
    // QRect::bottom() is the last row inside the rectangle. In a bar 33 px tall the line is row
    // 32, so the input may reach row 31 at most, which is height - 2.
    EXPECT_LE(input->geometry().bottom(), bar->height() - 2);
}

// The list's size step reaches its search input, which takes that step's height; only the
// small step narrows the bar's side spacing.
TEST(VariableList, TheListSizeSetsTheSearchInputHeightAndTheBarSpacing) {
    const auto& theme = kit::theme();
    const struct {
        ControlSize size;
        double side_rem;
        double height_rem;
    } cases[] = {
        {ControlSize::XSmall, 0.5, 1.25},
        {ControlSize::Small, 0.375, 1.5},
        {ControlSize::Medium, 0.5, 2},
        {ControlSize::Large, 0.5, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.size));
        Fixture f({"apple", "banana"}, true);
        // The size is a plain field of the state, so the widgets learn of it only through
        // notify().
        f.state->display.size = c.size;
        f.state->notify();
        pump();
        auto* bar = f.window.findChild<QWidget*>(QStringLiteral("variable-list-search-bar"));
        ASSERT_NE(bar, nullptr);
        auto* input = f.list->search_input();
        EXPECT_EQ(input->control_size(), c.size);
        EXPECT_EQ(input->height(), theme.rem_px(c.height_rem));
        EXPECT_EQ(input->editor()->height(), input->height());
        EXPECT_EQ(input->geometry().left(), theme.rem_px(c.side_rem));
        // QRect::right() is the last column inside, hence the - 1. With a bar 300 px wide and an
        // input 284 px wide starting at 8, right() is 291 and 300 - 1 - 291 = 8, the same gap as
        // on the left.
        EXPECT_EQ(bar->width() - 1 - input->geometry().right(), theme.rem_px(c.side_rem));
        // The bar is the input and its bottom line.
        EXPECT_EQ(bar->height(), input->height() + 1);
    }
    // A list that is given no size is of the medium step.
    Fixture f({"apple"}, true);
    EXPECT_EQ(f.list->search_input()->height(), theme.rem_px(2));
}

TEST(VariableList, WhileLoadingKeysGoToTheEnclosingWidget) {
    Fixture f({"a", "b"});
    f.delegate->loading_ = true;
    f.state->notify();
    pump();
    int outer_downs = 0;
    // The list does not take the key while loading, so the action must arrive at the enclosing
    // window exactly once.
    fw::on_action<ui_variable_list::VariableListSelectDown>(&f.window, [&] { ++outer_downs; });
    press(Qt::Key_Down);
    EXPECT_EQ(outer_downs, 1);
    EXPECT_FALSE(f.state->selected_index().has_value());
    // The body shows six placeholder rows as tall as a list row instead of the rows: a 220 x 14
    // bar with a 50 x 18 pill at the row's far end, and under them a 200 x 12 and a 60 x 12 bar.
    const auto placeholders = f.list->findChildren<QWidget*>("variable-list-placeholder-row");
    EXPECT_EQ(placeholders.size(), 6);
    for (QWidget* row : placeholders) {
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(row->height(), 56);
        std::vector<QRect> blocks;
        for (QWidget* block : row->findChildren<QWidget*>("skeleton")) blocks.push_back(block->geometry());
        ASSERT_EQ(blocks.size(), 4u);
        // Sorts into reading order, by line and then from the left. Centres are compared because
        // the blocks of a line differ in height: a 14 px bar centred on an 18 px pill has its top
        // at 2 and the pill at 0, yet both centres are 8. Sorting by top would put the pill first.
        std::sort(blocks.begin(), blocks.end(), [](const QRect& a, const QRect& b) {
            return std::pair(a.center().y(), a.left()) < std::pair(b.center().y(), b.left());
        });
        EXPECT_EQ(blocks[0].size(), QSize(220, 14));
        EXPECT_EQ(blocks[1].size(), QSize(50, 18));
        EXPECT_EQ(blocks[1].right(), row->width() - 1 - kit::theme().rem_px(0.5)) << "the pill ends the line";
        EXPECT_EQ(blocks[2].size(), QSize(200, 12));
        EXPECT_EQ(blocks[3].size(), QSize(60, 12));
        // The two lines of a placeholder must not overlap.
        EXPECT_LT(blocks[0].bottom(), blocks[2].top());
    }
    EXPECT_FALSE(f.list->list_view()->isVisible());
}

TEST(VariableList, TheEmptyViewKeepsTheScrollBarUnlessTheListHasNone) {
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar);
        Fixture f({"a"});
        // Set before the notify below, since the list asks for the empty view once it finds no
        // rows.
        f.delegate->empty_height_ = 600; // taller than the 200 px window
        f.delegate->set_rows({});
        f.state->display.show_scrollbar = bar;
        f.state->notify();
        pump();
        auto* empty = f.list->findChild<QWidget*>(QStringLiteral("test-empty-view"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        auto* scroll = f.list->findChild<QScrollArea*>(QStringLiteral("variable-list-empty-scroll"));
        ASSERT_NE(scroll, nullptr);
        // The setting alone decides whether the bar shows; the view overflows in both passes.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), bar);
        if (bar) {
            // A maximum above 0 means that the content is taller than the viewport and can be
            // scrolled.
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest of the view is in reach";
        }
    }
}

TEST(VariableList, ClickConfirmsRowAndControlClickIsSecondary) {
    Fixture f({"#group", "a", "b"});
    auto* viewport = f.list->list_view()->viewport();
    EXPECT_EQ(f.list->row_rect(0).height(), 26);
    // Row 1 starts where the 26 px heading ends; rows follow each other without a gap.
    EXPECT_EQ(f.list->row_rect(1).top(), 26);
    // row_rect() is in the coordinates of the viewport, so the clicks have to go to the viewport
    // and not to the list view. No key was pressed before, so a click must select its row as well
    // as confirm it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, f.list->row_rect(1).center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, f.list->row_rect(2).center());
    pump();
    EXPECT_EQ(f.record.confirms, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_EQ(f.state->selected_index(), 2);
}

TEST(VariableList, SelectionMovesScrollTheRowIntoView) {
    std::vector<QString> rows;
    // Forty rows of 56 px make 2240 px, far more than the 200 px window can show.
    for (int i = 0; i < 40; ++i) rows.push_back(QString::number(i));
    Fixture f(rows);
    auto* bar = f.list->list_view()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    press(Qt::Key_Up); // to the last row: scrolled to the bottom
    // Read after the move, because the rectangle shifts with the scroll position. Its bottom
    // inside the viewport means the row's lower edge is in view.
    const QRect last = f.list->row_rect(39);
    EXPECT_LE(last.bottom(), f.list->list_view()->viewport()->height());
    EXPECT_GT(bar->value(), 0);
    press(Qt::Key_Down); // wraps to row 0: back at the top
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace nubex::ui
