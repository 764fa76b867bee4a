/*
 * Drives a DropdownSelect in a shown window with simulated clicks and keys, then checks what it
 * displays, highlights and reports. Rows are Branch items, whose selected flag marks the owner's
 * current choice; the highlight is separate state, held as an index by the list delegate and
 * mirrored by the list and its view. Typed text narrows the delegate's filtered rows, Enter picks
 * the highlighted one, and the change callback appends its label to the fixture's chosen vector.
 * Most tests set items first, open the panel, act, and then compare the delegate with the list or
 * with chosen. Several close and reopen the panel to check that no query, scroll position or moved
 * highlight is carried over.
 */
#include "ui/dropdown_select.h"

#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/button.h"
#include "kit/drop_shadow.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// A minimal item whose name serves as label, search text and key at once, so a test can tell from
// one string which row was shown, matched or chosen.
struct Branch final : DropdownSelectItem {
    Branch(QString n, bool s) : name(std::move(n)), selected(s) {}
    QString name;
    bool selected;
    bool is_selected() const override { return selected; }
    QString trigger_label() const override { return name; }
    // A substring match that ignores case, so "feat" finds "feature/a" and "merged" finds
    // "unmerged-local" too.
    bool matches(const QString& q) const override { return name.contains(q, Qt::CaseInsensitive); }
    // The downcast holds only because the lists in these tests contain nothing but Branch objects.
    // The selected flag is left out on purpose of the key: an item that becomes current is still
    // the same item.
    bool same_key(const DropdownSelectItem& other) const override {
        return static_cast<const Branch&>(other).name == name;
    }
    QString item_label() const override { return name; }
};

// Each call makes new objects, so two lists with equal names share no pointers and can be matched
// only through same_key. Tests that need the very same objects must keep the returned vector and
// pass it again.
std::vector<DropdownItem> branches(std::initializer_list<std::pair<const char*, bool>> list) {
    std::vector<DropdownItem> out;
    for (const auto& [name, selected] : list)
        out.push_back(std::make_shared<Branch>(QString::fromUtf8(name), selected));
    return out;
}

QString highlighted(const DropdownSelect& d) {
    const auto i = d.list_delegate()->selected_index();
    return i ? d.list_delegate()->filtered_items()[*i]->item_label() : QString("<none>");
}

// Puts the dropdown in a page under a kit::Root, with a stretch below it that takes the spare
// height. The callback captures this, so a Fixture has to stay where it was built and must not be
// copied or moved.
struct Fixture {
    Fixture() {
        root.resize(600, 500);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        dropdown = new DropdownSelect("branch-select", page);
        dropdown->set_on_change([this](const DropdownSelectItem& item) {
            chosen.push_back(item.item_label());
            // Reading chosen after the fact could not show the order of events, so closing before
            // reporting is checked here, at the moment of the call. It therefore applies to each
            // test that picks an item.
            EXPECT_FALSE(dropdown->popover()->is_open()); // dismissed before the callback
        });
        layout->addWidget(dropdown);
        layout->addStretch(1);
        root.set_view(page);
        show_window(root);
    }
    // Sends a click to the trigger and does not check the result, because one test relies on a
    // click that opens nothing. Tests that need the panel assert is_open() themselves.
    void open() {
        QTest::mouseClick(dropdown->trigger(), Qt::LeftButton);
        pump();
    }
    kit::Root root;
    DropdownSelect* dropdown = nullptr;
    std::vector<QString> chosen;
};

TEST(DropdownSelect, TriggerShowsFirstCurrentItemOrPlaceholder) {
    Fixture f;
    EXPECT_EQ(f.dropdown->value_text(), "Select...");
    // Two items are flagged as current. The first in list order, dev at index 1, supplies both the
    // trigger text and the highlight, while both get a check mark.
    f.dropdown->set_items(branches({{"main", false}, {"dev", true}, {"topic", true}}));
    EXPECT_EQ(f.dropdown->value_text(), "dev");
    EXPECT_EQ(highlighted(*f.dropdown), "dev");
    EXPECT_EQ(f.dropdown->width(), 240);
    f.open();
    // Check marks follow the current flag, not the highlight.
    EXPECT_EQ(f.dropdown->list_delegate()->item_icon(0), "");
    EXPECT_EQ(f.dropdown->list_delegate()->item_icon(1), "icons/check.svg");
    EXPECT_EQ(f.dropdown->list_delegate()->item_icon(2), "icons/check.svg");
}

TEST(DropdownSelect, TypingFiltersAndEnterChoosesAfterDismissal) {
    Fixture f;
    f.dropdown->set_items(branches({{"main", true}, {"feature/a", false}, {"feature/b", false}}));
    f.open();
    ASSERT_TRUE(f.dropdown->popover()->is_open());
    ASSERT_TRUE(f.dropdown->list()->search_input()->has_input_focus());
    // Keys go to whichever widget has focus, hence the assertion just above that the search input
    // holds it. The query drops main, the highlighted row, so the highlight has to land on the
    // first row left.
    QTest::keyClicks(QApplication::focusWidget(), "feat");
    pump();
    EXPECT_EQ(f.dropdown->list_delegate()->items_count(), 2);
    EXPECT_EQ(highlighted(*f.dropdown), "feature/a");
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // Comparing the whole vector also proves that the callback ran exactly once.
    EXPECT_EQ(f.chosen, (std::vector<QString>{"feature/b"}));
    EXPECT_FALSE(f.dropdown->popover()->is_open());
}

// In two cases the typed text is the full name of one item but also part of a longer name listed
// earlier: "gravy" sits inside "deep_gravy". The exact name must win there. "merged" equals no
// name, so the first row containing it, unmerged-local, is chosen.
TEST(DropdownSelect, AWholeNameTypedSelectsThatItemThoughLongerNamesComeFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"merged-local", "merged-local"}, {"gravy", "gravy"}, {"merged", "unmerged-local"}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        Fixture f;
        f.dropdown->set_items(branches({{"main", true},
                                        {"unmerged-local", false},
                                        {"merged-local", false},
                                        {"deep_gravy", false},
                                        {"gravy", false}}));
        f.open();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        pump();
        press(Qt::Key_Return);
        EXPECT_EQ(f.chosen, (std::vector<QString>{expected}));
    }
}

// The highlight is first moved off the first match, since a repeated search would put it back on
// feature/a and so be noticed. If the space were kept, "feat " would match no name at all and the
// list would go empty.
TEST(DropdownSelect, ASpaceAfterTheQueryKeepsTheHighlightAndTheOpenPanelMarksItsTrigger) {
    Fixture f;
    f.dropdown->set_items(branches({{"main", true}, {"feature/a", false}, {"feature/b", false}}));
    EXPECT_FALSE(f.dropdown->trigger()->is_selected());
    f.open();
    EXPECT_TRUE(f.dropdown->trigger()->is_selected());
    QTest::keyClicks(QApplication::focusWidget(), "feat");
    pump();
    press(Qt::Key_Down);
    ASSERT_EQ(highlighted(*f.dropdown), "feature/b");
    // The trimmed text is the query already searched: nothing moves.
    QTest::keyClicks(QApplication::focusWidget(), " ");
    pump();
    EXPECT_EQ(f.dropdown->list_delegate()->query(), "feat");
    EXPECT_EQ(highlighted(*f.dropdown), "feature/b");
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.dropdown->trigger()->is_selected());
}

// Checks the shadow twice: by its geometry and place among its siblings, then by the pixels it
// leaves on the page. Geometry alone would not show that it is painted, and pixels alone would not
// show that it lies under the panel.
TEST(DropdownSelect, TheOpenPanelCastsASoftShadowOverWhatLiesBelowIt) {
    Fixture f;
    // A page of one colour, so the shadow and what it lies on can be told apart.
    const QColor page(200, 60, 40);
    QWidget* view = f.root.view();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, page);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
    f.dropdown->set_items(branches({{"main", true}, {"dev", false}, {"topic", false}}));
    f.open();
    kit::Popover* panel = f.dropdown->popover();
    ASSERT_TRUE(panel->is_open());
    auto* shadow = static_cast<kit::DropShadow*>(
        f.root.findChild<QWidget*>(QStringLiteral("dropdown-select-popover:branch-select-shadow")));
    ASSERT_NE(shadow, nullptr);
    ASSERT_TRUE(shadow->isVisible());
    const int m = shadow->margin();
    EXPECT_EQ(shadow->geometry(), panel->geometry().adjusted(-m, -m, m, m));
    // Right below the panel on the stack, so the panel is drawn over it and all else under it.
    const auto siblings = panel->parentWidget()->children();
    EXPECT_EQ(siblings.indexOf(shadow) + 1, siblings.indexOf(panel));

    // Renders the root anew on each call, so the same point can be compared before and after
    // closing. The panel's rectangle is used directly as root coordinates, which needs its parent
    // to share the root's origin.
    const auto pixel = [&f](QPoint at) { return f.root.grab().toImage().pixelColor(at); };
    const QRect r = panel->geometry();
    const QColor under = pixel({r.center().x(), r.bottom() + 4});
    // The page still shows below the shadow, a little darker; farther off it is untouched.
    EXPECT_LT(under.red(), page.red());
    // With a page red of 200, the shaded value must lie strictly between 140 and 200. Red staying
    // above green shows that the page colour still comes through instead of a flat grey.
    EXPECT_GT(under.red(), page.red() - 60);
    EXPECT_GT(under.red(), under.green());
    // A point m + 6 past the panel's edge is outside the shadow's rectangle, so the page colour
    // must match exactly there, both below and to the right.
    EXPECT_EQ(pixel({r.center().x(), r.bottom() + m + 6}), page);
    EXPECT_EQ(pixel({r.right() + m + 6, r.center().y()}), page);

    press(Qt::Key_Escape);
    EXPECT_FALSE(shadow->isVisible());
    EXPECT_EQ(pixel({r.center().x(), r.bottom() + 4}), page);
}

// No items are set, so there is no highlighted row for Enter to pick. The key must neither close
// the panel nor call back.
TEST(DropdownSelect, EnterWithNoRowsKeepsThePopoverOpen) {
    Fixture f;
    f.open();
    ASSERT_TRUE(f.dropdown->popover()->is_open());
    press(Qt::Key_Return);
    EXPECT_TRUE(f.dropdown->popover()->is_open());
    EXPECT_TRUE(f.chosen.empty());
}

TEST(DropdownSelect, HighlightFollowsItsKeyWhenItemsChange) {
    Fixture f;
    f.dropdown->set_items(branches({{"a", true}, {"b", false}, {"c", false}}));
    f.open();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(highlighted(*f.dropdown), "c");
    // All three items are new objects in a new order, and c moves from index 2 to 0. The highlight
    // goes with its key and does not jump to a, although a is the current item.
    f.dropdown->set_items(branches({{"c", false}, {"a", true}, {"b", false}}));
    EXPECT_EQ(f.dropdown->list_delegate()->selected_index(), 0);
    EXPECT_EQ(f.dropdown->list()->selected_index(), 0);
    // The highlighted item removed: the first current item takes the highlight.
    f.dropdown->set_items(branches({{"b", false}, {"a", true}}));
    EXPECT_EQ(highlighted(*f.dropdown), "a");
    // With c long gone and now a removed too, b remains but is not flagged as current. The
    // highlight becomes empty and does not fall back to the first row.
    f.dropdown->set_items(branches({{"b", false}}));
    EXPECT_EQ(highlighted(*f.dropdown), "<none>");
}

// Works on a delegate alone, with no list or window. The query mixes ordinary spaces with the
// ideographic space U+3000, so trimming only ASCII blanks would leave a character that matches
// neither name. The highlight goes to b, the current item, and not to the first row.
TEST(DropdownSelect, WhiteSpaceQueryFiltersLikeEmpty) {
    DropdownSelectListDelegate delegate(branches({{"a", false}, {"b", true}}), nullptr);
    delegate.apply_query(QString::fromUtf8("  \u3000"), nullptr);
    EXPECT_EQ(delegate.query(), "");
    EXPECT_EQ(delegate.items_count(), 2);
    EXPECT_EQ(delegate.selected_index(), 1);
}

TEST(DropdownSelect, EscapeCancelsWithoutTellingTheOwner) {
    Fixture f;
    f.dropdown->set_items(branches({{"a", true}, {"b", false}}));
    f.open();
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.dropdown->popover()->is_open());
    EXPECT_TRUE(f.chosen.empty());
    // Cancelling drops the highlight altogether, so the move to b is not remembered. Setting items
    // again while the panel is closed puts it back on the current item.
    EXPECT_EQ(f.dropdown->list_delegate()->selected_index(), std::nullopt);
    f.dropdown->set_items(branches({{"a", true}, {"b", false}}));
    EXPECT_EQ(highlighted(*f.dropdown), "a");
}

TEST(DropdownSelect, AfterEscapeEveryReopeningHighlightsTheCurrentItemForEnter) {
    // What happens between Escape and the next opening: the owner renders nothing, renders the
    // same item objects again, or hands new ones. Each reopening highlights the current item.
    enum class Between { Nothing, SameItems, NewItems };
    struct Case {
        const char* name;
        const char* typed; // typed before Escape
        int downs;         // Down presses before Escape
        Between between;
        bool searchable;
    };
    const Case cases[] = {
        {"plain Escape, no render", "", 0, Between::Nothing, true},
        {"moved, then Escape, no render", "", 1, Between::Nothing, true},
        {"moved, then Escape, same items rendered", "", 2, Between::SameItems, true},
        {"moved, then Escape, new items", "", 1, Between::NewItems, true},
        {"typed, then Escape, no render", "feat", 0, Between::Nothing, true},
        {"typed, then Escape, same items rendered", "b", 0, Between::SameItems, true},
        {"no search box, moved, then Escape", "", 1, Between::Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.dropdown->set_searchable(c.searchable);
        // Kept in a variable so that the SameItems case can hand over the same pointers, while
        // NewItems builds equal names in fresh objects.
        const auto items = branches({{"main", false}, {"dev", true}, {"feature/b", false}});
        f.dropdown->set_items(items);
        f.open();
        if (*c.typed) QTest::keyClicks(QApplication::focusWidget(), c.typed);
        pump();
        for (int i = 0; i < c.downs; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Escape);
        ASSERT_FALSE(f.dropdown->popover()->is_open());
        // Checked before the owner's step, so the reopening has to rebuild the highlight from
        // nothing, even when no items are set in between.
        EXPECT_EQ(f.dropdown->list_delegate()->selected_index(), std::nullopt);
        if (c.between == Between::SameItems) f.dropdown->set_items(items);
        if (c.between == Between::NewItems)
            f.dropdown->set_items(branches({{"main", false}, {"dev", true}, {"feature/b", false}}));
        pump();

        f.open();
        ASSERT_TRUE(f.dropdown->popover()->is_open());
        // The delegate, the list and the Qt view each report a position, and all three must agree
        // on dev at row 1. Enter then proves that the row shown is also the row picked.
        EXPECT_EQ(highlighted(*f.dropdown), "dev");
        EXPECT_EQ(f.dropdown->list()->selected_index(), 1);
        EXPECT_EQ(f.dropdown->list()->list_view()->currentIndex().row(), 1);
        press(Qt::Key_Return);
        EXPECT_EQ(f.chosen, (std::vector<QString>{"dev"}));
        EXPECT_FALSE(f.dropdown->popover()->is_open());
    }
}

// However the panel was left (scrolled away from the current item, the highlight moved on,
// closed with Escape or by a click beside it), it opens again on the current item, in view.
TEST(DropdownSelect, EveryOpeningShowsTheCurrentItemHighlightedInView) {
    struct Case {
        const char* name;
        int current;
        int downs;           // Down presses before leaving
        bool escape;         // left with Escape, else with a click beside the panel
    };
    const Case cases[] = {
        {"the first item, scrolled away, Escape", 0, 0, true},
        {"the first item, scrolled away, a click beside", 0, 0, false},
        {"an item far down, scrolled to the top, a click beside", 90, 0, false},
        {"the first item, highlight moved on, a click beside", 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<DropdownItem> items;
        // 120 rows are far more than the panel shows, so the current row can be scrolled out of
        // view. The assertions on in_view() fail early if that is ever not so.
        for (int i = 0; i < 120; ++i)
            items.push_back(std::make_shared<Branch>(QStringLiteral("commit %1").arg(i),
                                                     i == c.current));
        f.dropdown->set_items(items);
        f.open();
        QListView* view = f.dropdown->list()->list_view();
        // True only if the whole row lies inside the viewport; a row cut off at an edge counts as
        // out of view. It uses the view fetched at the first opening, so it also relies on the
        // same view serving the second one.
        const auto in_view = [&] {
            const QRect row = view->visualRect(view->model()->index(c.current, 0));
            return view->viewport()->rect().contains(row);
        };
        ASSERT_TRUE(in_view());
        for (int i = 0; i < c.downs; ++i)
            press(Qt::Key_Down);
        QScrollBar* bar = view->verticalScrollBar();
        // Scrolls away from the current item: to the middle of the range when it is row 0, to the
        // top when it is row 90.
        bar->setValue(c.current == 0 ? bar->maximum() / 2 : 0);
        pump();
        ASSERT_FALSE(in_view());
        if (c.escape)
            press(Qt::Key_Escape);
        else
            f.dropdown->popover()->close_popover();
        pump();
        ASSERT_FALSE(f.dropdown->popover()->is_open());

        f.open();
        EXPECT_EQ(f.dropdown->list()->selected_index(), c.current);
        EXPECT_EQ(view->currentIndex().row(), c.current);
        EXPECT_TRUE(in_view());
    }
}

TEST(DropdownSelect, DisabledOpensNothingUntilEnabled) {
    Fixture f;
    f.dropdown->set_disabled(true);
    f.dropdown->set_items(branches({{"a & b", true}}));
    // The ampersand has to survive as plain text, since Qt button labels take a single & as a
    // shortcut marker.
    EXPECT_EQ(f.dropdown->value_text(), "a & b");
    f.open();
    // The popover does not exist before the first successful opening. Code calling popover() must
    // therefore expect null, not just a closed popover.
    EXPECT_EQ(f.dropdown->popover(), nullptr);
    f.dropdown->set_disabled(false);
    f.open();
    ASSERT_NE(f.dropdown->popover(), nullptr);
    EXPECT_TRUE(f.dropdown->popover()->is_open());
    EXPECT_EQ(f.dropdown->popover()->objectName(), "dropdown-select-popover:branch-select");
}

// The highlight stays far down at row 30 while the user looks at the top. If setting the same
// items, or enabling what is already enabled, scrolled back to the highlight, the click would land
// on another row.
TEST(DropdownSelect, AClickPicksTheRowUnderThePointerThoughTheOwnerRendersAgain) {
    Fixture f;
    std::vector<DropdownItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(std::make_shared<Branch>(QStringLiteral("commit %1").arg(i), i == 30));
    f.dropdown->set_items(items);
    f.open();
    QListView* view = f.dropdown->list()->list_view();
    // It opens on the current item, far down; the user scrolls back to the top.
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    view->verticalScrollBar()->setValue(0);
    pump();
    // The owner renders again with the same items (a load ended elsewhere on the page).
    f.dropdown->set_items(items);
    f.dropdown->set_disabled(false);
    pump();
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    const QRect top = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, top.center());
    pump();
    EXPECT_EQ(f.chosen, (std::vector<QString>{"commit 0"}));
}

TEST(DropdownSelect, EveryOpeningStartsFromAnEmptySearch) {
    // Left by Escape with a query that matches nothing, some rows, or only blanks (no query,
    // but text the next typing would follow).
    for (const char* typed : {"zzz", "feat", "   "}) {
        SCOPED_TRACE(typed);
        Fixture f;
        f.dropdown->set_items(
            branches({{"All changes", true}, {"feature/a", false}, {"feature/b", false}}));
        f.open();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        pump();
        press(Qt::Key_Escape);
        f.open();
        EXPECT_EQ(f.dropdown->list()->search_input()->text(), "");
        EXPECT_EQ(f.dropdown->list_delegate()->query(), "");
        ASSERT_EQ(f.dropdown->list_delegate()->items_count(), 3);
        EXPECT_EQ(f.dropdown->list_delegate()->filtered_items()[0]->item_label(), "All changes");
        EXPECT_EQ(highlighted(*f.dropdown), "All changes");
        // What is typed now is the whole query.
        QTest::keyClicks(QApplication::focusWidget(), "b");
        pump();
        EXPECT_EQ(f.dropdown->list()->search_input()->text(), "b");
        EXPECT_EQ(highlighted(*f.dropdown), "feature/b");
        press(Qt::Key_Return);
        EXPECT_EQ(f.chosen, (std::vector<QString>{"feature/b"}));
    }
}

TEST(DropdownSelect, AfterAPickFromAFilteredListItOpensOnThePick) {
    Fixture f;
    const auto items = [](const char* current) {
        std::vector<DropdownItem> out;
        for (const char* name : {"All changes", "feature/a", "fix/b", "feature/c"})
            out.push_back(std::make_shared<Branch>(name, std::string_view(name) == current));
        return out;
    };
    f.dropdown->set_items(items("All changes"));
    f.open();
    QTest::keyClicks(QApplication::focusWidget(), "feature");
    pump();
    // The filter keeps feature/a and feature/c, so the pick is row 1 of the filtered list but row
    // 3 of the whole one. The reopened panel must use the latter; a reused filtered index would
    // highlight feature/a.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_EQ(f.chosen, (std::vector<QString>{"feature/c"}));
    // The owner shows the pick as current; the next opening starts from the whole list on it.
    f.dropdown->set_items(items("feature/c"));
    pump();
    f.open();
    ASSERT_EQ(f.dropdown->list_delegate()->items_count(), 4);
    EXPECT_EQ(highlighted(*f.dropdown), "feature/c");
    EXPECT_EQ(f.dropdown->list()->list_view()->currentIndex().row(), 3);
    press(Qt::Key_Return);
    // Picking the item that is already current is still reported, hence the second entry.
    EXPECT_EQ(f.chosen, (std::vector<QString>{"feature/c", "feature/c"}));
}

// Without a search box the list view itself must take the focus, or the arrow and Enter keys would
// not reach the rows.
TEST(DropdownSelect, NotSearchableFocusesTheList) {
    Fixture f;
    f.dropdown->set_searchable(false);
    f.dropdown->set_items(branches({{"a", true}, {"b", false}}));
    f.open();
    EXPECT_EQ(QApplication::focusWidget(), f.dropdown->list()->list_view());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(f.chosen, (std::vector<QString>{"b"}));
}

} // namespace
} // namespace nubex::ui
