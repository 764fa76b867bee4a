/*
 * Drives a SearchableList with key and mouse events, backed by a small in-memory delegate. Typed
 * text reaches the delegate as a query and rebuilds its shown rows, which the list's model then
 * presents. Selecting, confirming and cancelling travel the other way, and the tests compare what
 * the delegate recorded with the list's own state and signals. Each test builds a fresh fixture,
 * so no filter or selection carries over to the next.
 */
#include "kit/searchable_list.h"
#include "kit/text_input.h"

#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace nubex::kit;

namespace {

// Filters branch names by a case-insensitive substring and records what the list tells it.
class Branches final : public ListDelegate {
public:
    int items_count() const override { return static_cast<int>(shown.size()); }
    QString item_text(int index) const override { return shown.at(index); }
    void perform_search(const QString& query) override {
        // Rebuilds from the full set rather than narrowing the previous result, so deleting
        // characters brings rows back. An empty query is contained in every name and therefore
        // shows all four.
        shown.clear();
        for (const auto& b : all) {
            if (b.contains(query, Qt::CaseInsensitive)) shown << b;
        }
    }
    void set_selected_index(std::optional<int> index) override { selected = index; }
    // Stores the row's text, because the same index can mean another row after the next search.
    void confirm(int index, bool secondary) override { confirms.emplace_back(shown.at(index), secondary); }
    void cancel() override { ++cancels; }

    QStringList all{QStringLiteral("main"), QStringLiteral("feature/login"),
                    QStringLiteral("feature/<b>bold</b>"), QStringLiteral("release-1.0")};
    // Must stay declared below `all`: members are initialised in declaration order, and this one
    // copies it.
    QStringList shown = all;
    std::optional<int> selected;
    std::vector<std::pair<QString, bool>> confirms;
    int cancels = 0;
};

struct ListFixture {
    // The list is given the delegate here, so `branches` has to be declared before `list`; that
    // order also destroys the list first.
    ListFixture() : list(branches) {
        list.resize(300, 400);
        list.show();
        list.activateWindow();
        (void)QTest::qWaitForWindowActive(&list);
        list.focus_search();
    }
    QWidget* editor() const { return list.search_input()->editor(); }

    Branches branches;
    SearchableList list;
};

} // namespace

TEST(SearchableList, TypingFiltersAndSelectsTheFirstRow) {
    ListFixture f;
    // Matches the two "feature/" names despite the capitals. The query then grows to "FEATzzz",
    // which matches nothing, and the selection becomes empty instead of staying at 0.
    QTest::keyClicks(f.editor(), QStringLiteral("FEAT"));
    EXPECT_EQ(f.list.list_view()->model()->rowCount(), 2);
    EXPECT_EQ(f.list.selected_index(), 0);
    EXPECT_EQ(f.branches.selected, 0);
    QTest::keyClicks(f.editor(), QStringLiteral("zzz"));
    EXPECT_EQ(f.list.list_view()->model()->rowCount(), 0);
    EXPECT_EQ(f.list.selected_index(), std::nullopt);
    // Enter with nothing to confirm does nothing.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    EXPECT_TRUE(f.branches.confirms.empty());
}

TEST(SearchableList, ArrowsMoveAndEnterConfirmsWithTheSecondaryFlag) {
    ListFixture f;
    QSignalSpy confirmed(&f.list, &SearchableList::confirmed);
    QTest::keyClick(f.editor(), Qt::Key_Down);
    // Nothing is selected at the start, so the first Down lands on row 0. Two more reach row 2,
    // and Up returns to row 1.
    EXPECT_EQ(f.list.selected_index(), 0);
    QTest::keyClick(f.editor(), Qt::Key_Down);
    QTest::keyClick(f.editor(), Qt::Key_Down);
    QTest::keyClick(f.editor(), Qt::Key_Up);
    EXPECT_EQ(f.list.selected_index(), 1);
    QTest::keyClick(f.editor(), Qt::Key_Return);
    // Confirming leaves the selection in place, so this acts on the same row, now with the
    // secondary flag.
    QTest::keyClick(f.editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(f.branches.confirms.size(), 2u);
    EXPECT_EQ(f.branches.confirms[0], std::make_pair(QStringLiteral("feature/login"), false));
    EXPECT_EQ(f.branches.confirms[1], std::make_pair(QStringLiteral("feature/login"), true));
    EXPECT_EQ(confirmed.count(), 2);
    // The selection stops at the ends.
    for (int i = 0; i < 10; ++i) QTest::keyClick(f.editor(), Qt::Key_Down);
    EXPECT_EQ(f.list.selected_index(), 3);
}

TEST(SearchableList, ClickConfirmsTheRowAndEscapeCancels) {
    ListFixture f;
    QListView* view = f.list.list_view();
    const QRect row2 = view->visualRect(view->model()->index(2, 0));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, row2.center());
    ASSERT_EQ(f.branches.confirms.size(), 1u);
    EXPECT_EQ(f.branches.confirms[0], std::make_pair(QStringLiteral("feature/<b>bold</b>"), true));
    EXPECT_EQ(f.list.selected_index(), 2);
    // Text from outside is a plain display string.
    EXPECT_EQ(view->model()->index(2, 0).data().toString(), QStringLiteral("feature/<b>bold</b>"));

    QSignalSpy cancelled(&f.list, &SearchableList::cancelled);
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    EXPECT_EQ(f.branches.cancels, 1);
    EXPECT_EQ(cancelled.count(), 1);
}

TEST(SearchableList, RefreshKeepsTheSelectionInRange) {
    ListFixture f;
    f.list.set_selected_index(3);
    // Changes the rows without a search, so the list learns of it only through refresh(). Index 3
    // no longer exists and falls back to row 0; with no rows left, the selection is empty.
    f.branches.shown = {QStringLiteral("only")};
    f.list.refresh();
    EXPECT_EQ(f.list.selected_index(), 0);
    f.branches.shown.clear();
    f.list.refresh();
    EXPECT_EQ(f.list.selected_index(), std::nullopt);
    f.list.set_loading(true);
    EXPECT_FALSE(f.list.list_view()->isVisible());
    EXPECT_TRUE(f.list.findChild<QWidget*>(QStringLiteral("skeleton-rows"))->isVisible());
}

TEST(SearchableList, ASearchWithNoMatchesSaysSoUnderAWholeSearchField) {
    ListFixture f;
    const int search_height = f.list.search_input()->sizeHint().height();
    auto* empty = f.list.findChild<QLabel*>(QStringLiteral("searchable-list-empty"));
    ASSERT_NE(empty, nullptr);
    // A host that sizes the list to its rows gives it the search field's height and one row's
    // when nothing matches.
    f.list.setFixedHeight(search_height + f.list.layout()->spacing() + empty->height());
    QTest::keyClicks(f.editor(), QStringLiteral("zzz"));
    ASSERT_EQ(f.list.list_view()->model()->rowCount(), 0);
    // Lets pending layout work run before the heights are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list.search_input()->height(), search_height);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No matches"));
    EXPECT_FALSE(f.list.list_view()->isVisible());
    // Three Backspaces remove "zzz", and the empty query brings the rows back.
    QTest::keyClick(f.editor(), Qt::Key_Backspace);
    QTest::keyClick(f.editor(), Qt::Key_Backspace);
    QTest::keyClick(f.editor(), Qt::Key_Backspace);
    EXPECT_FALSE(empty->isVisible());
}
