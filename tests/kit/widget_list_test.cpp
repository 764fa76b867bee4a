#include "kit/widget_list.h"

#include "scroll_bar_drag.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace nubex::kit;

namespace {

// Rows of fixed heights, each with a line edit; counts what the list asks of it.
class Rows final : public WidgetListDelegate {
public:
    struct Row {
        QString key;
        int height = 40;
    };
    std::vector<Row> rows;
    int created = 0;
    int asked_beyond = 0; // rows asked for that it does not have
    std::map<QString, int> updated;

    int row_count() const override { return static_cast<int>(rows.size()); }
    QString row_key(int index) const override { return rows[index].key; }
    QWidget* create_row(int index) override {
        if (index < 0 || index >= row_count()) {
            ++asked_beyond;
            return new QWidget;
        }
        ++created;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("row-") + rows[index].key);
        row->setFixedHeight(rows[index].height);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* input = new QLineEdit(row);
        input->setObjectName(QStringLiteral("input-") + rows[index].key);
        layout->addWidget(input);
        return row;
    }
    void update_row(QWidget* row, int index) override {
        ++updated[rows[index].key];
        row->setFixedHeight(rows[index].height);
    }
    int estimated_height(int) const override { return 30; }
};

Rows numbered(int n, int height = 40) {
    Rows rows;
    for (int i = 0; i < n; ++i) rows.rows.push_back({QString::number(i), height + (i % 3) * 10});
    return rows;
}

// A list 300 px high in a shown, active window.
struct Shown {
    explicit Shown(Rows& rows) {
        list.resize(320, 300);
        list.set_delegate(&rows);
        list.show();
        QApplication::setActiveWindow(&list);
        QApplication::processEvents();
    }
    WidgetList list;
};

int built(const WidgetList& list) {
    int n = 0;
    for (int i = 0; i < list.row_count(); ++i) n += list.row_widget(i) ? 1 : 0;
    return n;
}

} // namespace

TEST(WidgetList, BuildsOnlyTheRowsNearTheViewAndDropsThemWhenScrolledAway) {
    Rows rows = numbered(1000);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.set_overscan(0);
    list.setFocus();  // activating the window focused the first row's input, which would keep it
    list.reload();
    EXPECT_LT(rows.created, 30);  // a 300 px view of 40-60 px rows, plus the default margin
    EXPECT_LE(built(list), 8);
    ASSERT_TRUE(list.shown_rows());
    EXPECT_EQ(list.shown_rows()->first, 0);

    QPointer<QWidget> first = list.row_widget(0);
    list.scroll_to_row(999);
    EXPECT_EQ(list.row_widget(0), nullptr);
    EXPECT_TRUE(first->isHidden());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(list.row_widget(999), nullptr);
    EXPECT_EQ(list.shown_rows()->second, 999);
    EXPECT_EQ(list.row_rect(999).bottom(), list.viewport()->height() - 1);
    EXPECT_LE(built(list), 8);
}

TEST(WidgetList, RowsTakeTheHeightsOfTheirWidgetsAndPlaceThemOneBelowTheOther) {
    Rows rows = numbered(6);
    Shown shown(rows);
    WidgetList& list = shown.list;
    int y = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QWidget* row = list.row_widget(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(list.row_rect(i), QRect(0, y, list.viewport()->width(), rows.rows[i].height));
        EXPECT_EQ(row->geometry(), list.row_rect(i));
        EXPECT_EQ(list.row_at(y + 1), i);
        y += rows.rows[i].height;
    }
    EXPECT_EQ(list.content_height(), y);
    EXPECT_EQ(list.row_at(y), std::nullopt);
}

TEST(WidgetList, ARowThatGrowsMovesTheRowsBelowAndKeepsTheTopRowInPlace) {
    Rows rows = numbered(40);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.scroll_to_row(10, WidgetList::ScrollHint::Top);
    ASSERT_EQ(list.row_rect(10).top(), 0);
    const int below = list.row_rect(11).top();

    // A row in view grows through its own layout (an edit box opening, say).
    auto* extra = new QLabel(QStringLiteral("more"), list.row_widget(10));
    list.row_widget(10)->setFixedHeight(rows.rows[10].height + 70);
    list.row_widget(10)->layout()->addWidget(extra);
    QApplication::processEvents();
    EXPECT_EQ(list.row_rect(10).top(), 0);
    EXPECT_EQ(list.row_rect(11).top(), below + 70);
    EXPECT_EQ(list.row_widget(11)->geometry().top(), below + 70);

    // A row above the view grows: what is in view does not move.
    list.scroll_to_row(20, WidgetList::ScrollHint::Top);
    QWidget* above = list.row_widget(19);
    ASSERT_NE(above, nullptr);  // inside the margin
    above->setFixedHeight(above->height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(list.row_rect(20).top(), 0);
    EXPECT_EQ(list.row_widget(20)->geometry().top(), 0);
}

TEST(WidgetList, ReloadKeepsWidgetsOfKeptRowsAndTheRowInViewWhenRowsAreInsertedAbove) {
    Rows rows = numbered(50);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.scroll_to_row(20, WidgetList::ScrollHint::Top);
    QWidget* twenty = list.row_widget(20);
    auto* input = twenty->findChild<QLineEdit*>();
    input->setText(QStringLiteral("typed"));

    rows.rows.insert(rows.rows.begin(), {QStringLiteral("new-a"), 90});
    rows.rows.insert(rows.rows.begin() + 5, {QStringLiteral("new-b"), 90});
    rows.rows.erase(rows.rows.begin() + 30);  // the row keyed "28"
    rows.rows[22].height = 100;               // the row keyed "20" grows
    list.reload();

    EXPECT_EQ(list.row_count(), 51);
    EXPECT_EQ(list.row_widget(22), twenty);  // the same widget, updated in place
    EXPECT_EQ(rows.updated[QStringLiteral("20")], 1);
    EXPECT_EQ(input->text(), QStringLiteral("typed"));
    EXPECT_EQ(list.row_rect(22).top(), 0);
    EXPECT_EQ(list.row_rect(22).height(), 100);

    list.reset();
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(list.row_widget(0), nullptr);
    EXPECT_EQ(list.row_widget(22), nullptr);
}

TEST(WidgetList, TheFocusedRowKeepsItsWidgetAndTextWhileScrolledAwayAndTabBringsRowsIntoView) {
    Rows rows = numbered(200);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.set_overscan(0);
    auto* input = list.row_widget(1)->findChild<QLineEdit*>();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("draft"));

    list.scroll_to_row(150, WidgetList::ScrollHint::Top);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(list.row_widget(1), nullptr);
    EXPECT_EQ(list.row_widget(1)->findChild<QLineEdit*>(), input);
    EXPECT_EQ(input->text(), QStringLiteral("draft"));
    EXPECT_EQ(list.row_widget(2), nullptr);

    // Tab from the last input in view moves into the next row, built in the margin below the
    // view, and scrolls it into view.
    list.set_overscan(200);
    list.scroll_to_row(0, WidgetList::ScrollHint::Top);
    const auto [first, last] = *list.shown_rows();
    EXPECT_EQ(first, 0);
    auto* last_input = list.row_widget(last)->findChild<QLineEdit*>();
    last_input->setFocus();
    QTest::keyClick(last_input, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("input-%1").arg(last + 1));
    const QRect area(focused->mapTo(list.viewport(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(list.viewport()->rect().contains(area));
}

// The rows stay where they are when the focus comes from a press (on a control half out of
// view) or moves on because the focused control went (a row rebuilding its controls): what
// lies under the pointer stays there. Tab scrolls (above).
TEST(WidgetList, APressOrAControlThatGoesMovesNoRows) {
    Rows rows = numbered(200);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.set_overscan(200);
    list.setFocus();
    QScrollBar& bar = *list.verticalScrollBar();
    bar.setValue(20);
    QApplication::processEvents();
    const int last = list.shown_rows()->second;
    // The last row in view reaches past the view's bottom edge.
    ASSERT_GT(list.row_rect(last).bottom(), list.viewport()->height() - 1);
    const int before = bar.value();

    auto* half_shown = list.row_widget(last)->findChild<QLineEdit*>();
    QTest::mouseClick(half_shown, Qt::LeftButton, {}, QPoint(4, 4));
    QApplication::processEvents();
    ASSERT_TRUE(half_shown->hasFocus());
    EXPECT_EQ(bar.value(), before) << "a press moved the rows";

    // The focused control goes: the focus moves on to the next row's, below the view.
    half_shown->hide();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("input-%1").arg(last + 1));
    EXPECT_EQ(bar.value(), before) << "a control that went moved the rows";
}

TEST(WidgetList, ResettingWhileARowHasTheFocusBuildsOnlyRowsOfTheNewContent) {
    // Hiding the focused row hands the focus to the next row's input, which would scroll the
    // list to it while the rows still are the old ones.
    Rows rows = numbered(200);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.set_overscan(200);
    const int last = list.shown_rows()->second;
    list.row_widget(last)->findChild<QLineEdit*>()->setFocus();
    ASSERT_NE(list.row_widget(last + 2), nullptr);
    rows.rows.resize(3);
    list.reset();
    EXPECT_EQ(rows.asked_beyond, 0);
    EXPECT_EQ(list.row_count(), 3);
    EXPECT_NE(list.row_widget(2), nullptr);
}

TEST(WidgetList, TheWheelScrollsTheRows) {
    Rows rows = numbered(100);
    Shown shown(rows);
    WidgetList& list = shown.list;
    const QPoint at(10, 10);
    QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    EXPECT_GT(list.shown_rows()->first, 0);
}

// The keys of a scrolled text: End and Ctrl+End to the last row, Home and Ctrl+Home back to the
// first, Page Down and Page Up by a page.
TEST(WidgetList, HomeEndAndThePageKeysScrollTheRows) {
    Rows rows = numbered(300);
    Shown shown(rows);
    WidgetList& list = shown.list;
    list.setFocus();
    QScrollBar& bar = *list.verticalScrollBar();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row_shown; // -1: none in particular
        bool at_end;
    };
    const Case cases[] = {
        {Qt::Key_End, Qt::NoModifier, 299, true},      {Qt::Key_Home, Qt::NoModifier, 0, false},
        {Qt::Key_End, Qt::ControlModifier, 299, true}, {Qt::Key_Home, Qt::ControlModifier, 0, false},
        {Qt::Key_PageDown, Qt::NoModifier, -1, false}, {Qt::Key_PageUp, Qt::NoModifier, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        const int before = bar.value();
        QTest::keyClick(&list, c.key, c.modifiers);
        QApplication::processEvents();
        if (c.key == Qt::Key_PageDown) {
            EXPECT_EQ(bar.value(), before + bar.pageStep());
        }
        if (c.at_end) {
            EXPECT_EQ(bar.value(), bar.maximum());
        }
        if (c.row_shown >= 0) {
            ASSERT_NE(list.row_widget(c.row_shown), nullptr);
            const QRect row = list.row_rect(c.row_shown);
            EXPECT_TRUE(list.viewport()->rect().contains(row)) << row.top();
        }
    }
}

TEST(WidgetList, DraggingTheThumbToAnEndShowsThatEndAlthoughRowsAreTallerThanEstimated) {
    // Rows estimated at 30 px are 40 to 60 px, every seventh 200 px: each drag measures rows
    // that push the end further down.
    Rows rows = numbered(500);
    for (std::size_t i = 0; i < rows.rows.size(); i += 7) rows.rows[i].height = 200;
    Shown shown(rows);
    WidgetList& list = shown.list;
    QScrollBar& bar = *list.verticalScrollBar();
    const int view = list.viewport()->height();
    // The bar spans the rows as measured, and its thumb stands where the view is.
    auto thumb_matches_view = [&] {
        EXPECT_EQ(bar.maximum(), list.content_height() - view);
        EXPECT_EQ(bar.sliderPosition(), bar.value());
    };

    for (const double past_end : {1.0, 1.2}) {
        SCOPED_TRACE(past_end);
        nubex::test::drag_scroll_thumb(bar, past_end);
        EXPECT_EQ(bar.value(), bar.maximum());
        ASSERT_NE(list.row_widget(499), nullptr);
        EXPECT_EQ(list.row_rect(499).bottom(), view - 1);
        thumb_matches_view();

        nubex::test::drag_scroll_thumb(bar, -0.2);
        EXPECT_EQ(bar.value(), 0);
        ASSERT_NE(list.row_widget(0), nullptr);
        EXPECT_EQ(list.row_rect(0).top(), 0);
        thumb_matches_view();
    }

    // A drag to the middle leaves the rows in view where they were drawn once measured.
    nubex::test::drag_scroll_thumb(bar, 0.5);
    QApplication::processEvents();
    const int top = *list.row_at(0);
    const QRect before = list.row_rect(top);
    QApplication::processEvents();
    EXPECT_EQ(list.row_rect(top), before);
    EXPECT_EQ(list.row_widget(top)->geometry(), before);
}
