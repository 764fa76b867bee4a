/*
 * Checks a reaction bar inside a shown window: which chips, add button and picker entries it
 * builds from a subject id, options and reactions, and what its toggle callback receives. The
 * tests feed the bar through chained setters, let queued work run with pump(), and then look
 * widgets up by object names that begin with the id given to the constructor. A toggle carries the
 * subject id, the reacted flag as it was shown and the reaction. Tests that check toggles collect
 * them in the fixture's vector, and some callbacks render the bar again in the middle of a click.
 */
#include "ui/reaction_bar.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/button.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;
using C = ReactionContent;

struct Fixture {
    // The window is shown while the bar has no data yet, so each setter in a test acts on a bar
    // that is already on screen. The stretch under the bar takes the spare height of the page,
    // which leaves the bar at the height its content asks for.
    Fixture() {
        root.resize(600, 400);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        bar = new ReactionBar("issue-1-reactions", page);
        layout->addWidget(bar);
        layout->addStretch(1);
        root.set_view(page);
        show_window(root);
    }
    // Searches the whole tree below the root, so it reaches picker entries as well as chips. It
    // gives null when no button has the name, and the tests use that to show that an entry is
    // absent.
    kit::Button* button(const QString& name) { return root.findChild<kit::Button*>(name); }
    kit::Root root;
    ReactionBar* bar = nullptr;
    std::vector<ReactionToggle> toggles;
};

TEST(ReactionBar, EmptySubjectDrawsNothing) {
    Fixture f;
    // Options and a callback are both given, so the subject id is what the add button is still
    // waiting for.
    f.bar->set_options(github_reaction_options()).set_on_toggle([](const ReactionToggle&) {});
    EXPECT_EQ(f.bar->add_button(), nullptr);
    EXPECT_TRUE(f.bar->findChildren<kit::Button*>().isEmpty());
}

TEST(ReactionBar, ChipsIdsStatesAndToggles) {
    Fixture f;
    f.bar->set_subject_id("I_1")
        .set_options(github_reaction_options())
        .set_reactions(reaction_items({{C::Heart, 3, true}, {C::Eyes, 0, false}}))
        .set_on_toggle([&](const ReactionToggle& t) { f.toggles.push_back(t); });
    pump();
    ASSERT_NE(f.button("issue-1-reactions-add-reaction"), nullptr);
    // Chip ids count the groups in the order they were passed: Heart is 0 and Eyes is 1.
    auto* heart = f.button("issue-1-reactions-reaction-0");
    auto* eyes = f.button("issue-1-reactions-reaction-1");
    ASSERT_TRUE(heart && eyes);
    EXPECT_EQ(heart->label(), QString::fromUtf8("\u2764\uFE0F 3"));
    // A group with a count of 0 still gets its chip, and the 0 is written out.
    EXPECT_EQ(eyes->label(), QString::fromUtf8("\U0001F440 0"));
    EXPECT_TRUE(heart->is_selected());
    EXPECT_FALSE(eyes->is_selected());
    EXPECT_EQ(heart->tooltip_text(), "Heart: 3");
    // The callback only records, so the chips keep their state and each toggle reports the flag
    // its chip was built with: true for Heart, false for Eyes.
    QTest::mouseClick(heart, Qt::LeftButton);
    QTest::mouseClick(eyes, Qt::LeftButton);
    EXPECT_EQ(f.toggles, (std::vector<ReactionToggle>{{"I_1", true, C::Heart}, {"I_1", false, C::Eyes}}));
}

TEST(ReactionBar, PickerRowsSelectionAndToggle) {
    Fixture f;
    f.bar->set_subject_id("I_1")
        .set_options(github_reaction_options())
        .set_reactions(reaction_items({{C::Heart, 3, true}}))
        .set_on_toggle([&](const ReactionToggle& t) {
            f.toggles.push_back(t);
            f.bar->set_reactions({}); // the owner renders again from inside the click
        });
    QTest::mouseClick(f.bar->add_button(), Qt::LeftButton);
    pump();
    ASSERT_NE(f.bar->popover(), nullptr);
    EXPECT_TRUE(f.bar->popover()->is_open());
    EXPECT_EQ(f.bar->popover()->objectName(), "issue-1-reactions-add-reaction-popover");
    ASSERT_NE(f.root.findChild<QWidget*>("issue-1-reactions-reaction-picker"), nullptr);
    // Picker ids end in row and column, both from 0, with four entries to a row. Heart is option
    // 6, so 6 / 4 = 1 and 6 % 4 = 2 give "1-2"; laugh is option 1 and becomes "0-1".
    auto* heart = f.button("issue-1-reactions-picker-reaction-1-2");
    auto* laugh = f.button("issue-1-reactions-picker-reaction-0-1");
    ASSERT_TRUE(heart && laugh);
    EXPECT_EQ(f.button("issue-1-reactions-picker-reaction-1-3")->label(),
              QString::fromUtf8("\U0001F440"));
    EXPECT_EQ(heart->tooltip_text(), "Heart");
    EXPECT_TRUE(heart->is_selected());
    EXPECT_FALSE(laugh->is_selected());
    // The callback clears the reactions while this click is still being handled, so the entry must
    // not be used after this point. The toggle must still arrive exactly once and with the flag
    // shown before the change.
    QTest::mouseClick(heart, Qt::LeftButton);
    pump();
    EXPECT_EQ(f.toggles, (std::vector<ReactionToggle>{{"I_1", true, C::Heart}}));
}

TEST(ReactionBar, FiveOptionsMakeRowsOfFourAndOne) {
    Fixture f;
    auto options = github_reaction_options();
    // Keeps the first five options. Indexes 0 to 3 fill the first row and index 4 starts the
    // second as "1-0".
    options.resize(5);
    f.bar->set_subject_id("I_1").set_options(options).set_on_toggle([](const ReactionToggle&) {});
    QTest::mouseClick(f.bar->add_button(), Qt::LeftButton);
    pump();
    auto* first = f.button("issue-1-reactions-picker-reaction-0-0");
    auto* fourth = f.button("issue-1-reactions-picker-reaction-0-3");
    auto* fifth = f.button("issue-1-reactions-picker-reaction-1-0");
    ASSERT_TRUE(first && fourth && fifth);
    // One past the end of each row: a fifth column in the first row or a second entry in the last
    // one would mean a wrong split.
    EXPECT_EQ(f.button("issue-1-reactions-picker-reaction-0-4"), nullptr);
    EXPECT_EQ(f.button("issue-1-reactions-picker-reaction-1-1"), nullptr);
    EXPECT_EQ(fourth->y(), first->y());
    EXPECT_GT(fifth->y(), first->y());
}

TEST(ReactionBar, AReopenedPickerHasTheSameIdsAndAnEntryTogglesOnceEvenWhenClosed) {
    Fixture f;
    f.bar->set_subject_id("I_1")
        .set_options(github_reaction_options())
        .set_reactions(reaction_items({{C::Eyes, 2, true}}))
        .set_on_toggle([&](const ReactionToggle& t) {
            f.toggles.push_back(t);
            // Sets the same group again, so the reopened picker shows equal data and differs from
            // the old one only in its widgets.
            f.bar->set_reactions(reaction_items({{C::Eyes, 2, true}}));
        });
    QTest::mouseClick(f.bar->add_button(), Qt::LeftButton);
    pump();
    auto* eyes = f.button("issue-1-reactions-picker-reaction-1-3");
    ASSERT_NE(eyes, nullptr);
    // The popover closed before the click came through (the button is hidden by then).
    f.bar->popover()->close_popover();
    // Calls click() directly, because a hidden button is no target for a simulated mouse press.
    eyes->click();
    pump();
    // The shown group's reacted flag rides along: choosing a given reaction removes it.
    EXPECT_EQ(f.toggles, (std::vector<ReactionToggle>{{"I_1", true, C::Eyes}}));
    // The toggle rendered the bar again: before the old picker is gone, the new one alone
    // answers to the entries' ids.
    QTest::mouseClick(f.bar->add_button(), Qt::LeftButton);
    pump();
    auto* again = f.button("issue-1-reactions-picker-reaction-1-3");
    ASSERT_NE(again, nullptr);
    // Only the address of the old entry is compared. It may be gone by now, so it must not be read
    // through.
    EXPECT_NE(again, eyes);
    EXPECT_TRUE(again->isVisible());
}

TEST(ReactionBar, ChipsWrapInANarrowBarAndTheTooltipNamesTheCountAndTheReaction) {
    Fixture f;
    // Narrow enough that eight chips with four-digit counts cannot share one line.
    f.root.resize(360, 400);
    std::vector<api::GithubReactionGroup> groups;
    for (const auto& option : github_reaction_options())
        groups.push_back({option.content, 9999, false});
    f.bar->set_subject_id("I_1")
        .set_options(github_reaction_options())
        .set_reactions(reaction_items(groups))
        .set_on_toggle([](const ReactionToggle&) {});
    pump();
    // The anchored pattern matches the chips alone: the add button's name goes on with
    // "add-reaction" and the picker entries' names with "picker-reaction".
    const auto chips =
        f.bar->findChildren<kit::Button*>(QRegularExpression("^issue-1-reactions-reaction-"));
    ASSERT_EQ(chips.size(), 8);
    int lines = 0;
    int last_y = -1;
    for (auto* chip : chips) {
        SCOPED_TRACE(chip->objectName().toStdString());
        EXPECT_GE(chip->width(), chip->sizeHint().width()); // the count is never cut
        EXPECT_LE(chip->geometry().right(), f.bar->width());
        if (chip->y() != last_y) ++lines;
        last_y = chip->y();
    }
    EXPECT_GT(lines, 1);
    // The bar must grow with its lines, or the last chips would lie below its lower edge.
    EXPECT_GE(f.bar->height(), chips.last()->geometry().bottom());
    EXPECT_EQ(chips.first()->tooltip_text(), "Thumbs up: 9999");
    EXPECT_EQ(chips.last()->tooltip_text(), "Eyes: 9999");
}

TEST(ReactionBar, WithoutCallbackOrWhileDisabledEverythingIsInert) {
    // Two separate reasons to be inert: the first pass has no callback at all, the second has one
    // but disables the bar.
    for (const bool with_callback : {false, true}) {
        Fixture f;
        f.bar->set_subject_id("I_1")
            .set_options(github_reaction_options())
            .set_reactions(reaction_items({{C::Rocket, 1, false}}));
        if (with_callback) f.bar->set_on_toggle([&](const ReactionToggle& t) { f.toggles.push_back(t); }).set_disabled(true);
        // The message holds markup on purpose. With the label in plain text format, the tags and
        // the ampersand are shown as typed and not interpreted.
        f.bar->set_error(QStringLiteral("<b>failed</b> & more"));
        pump();
        EXPECT_FALSE(f.bar->add_button()->isEnabled());
        EXPECT_FALSE(f.button("issue-1-reactions-reaction-0")->isEnabled());
        auto* error = f.bar->findChild<kit::Label*>("issue-1-reactions-error");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->textFormat(), Qt::PlainText);
        EXPECT_TRUE(f.toggles.empty());
    }
}

} // namespace
} // namespace nubex::ui
