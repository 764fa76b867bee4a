/*
 * Popovers are opened from a trigger button inside a real Root window, and their position, closing
 * and keyboard path are checked. A popover is built from its trigger but becomes a child of the
 * root, so it can lie above the page or a dialog while still belonging to the trigger's place in
 * the window. The fixture must have put the trigger into the root before a popover is made. Clicks
 * and keys then go through the widgets that would get them in use, and the root's own record of
 * the top popover is checked after closing.
 */
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/input_actions.h"

#include "framework/dispatch.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace nubex::kit;

namespace {

// A root with a trigger button placed at a known spot in the middle of the view.
class PopoverTest : public ::testing::Test {
protected:
    // The buttons get fixed positions with no layout, so tests can compare exact pixels. They are
    // children of the view, and the fixture's pointers to them own nothing.
    void SetUp() override {
        root = std::make_unique<Root>();
        auto* view = new QWidget();
        trigger = new Button(QStringLiteral("Reviewers"), view);
        trigger->setObjectName(QStringLiteral("pr-reviewers"));
        trigger->setGeometry(300, 200, 100, 30);
        other = new Button(QStringLiteral("Other"), view);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(10, 500, 80, 30);
        root->set_view(view);
        root->resize(800, 600);
        root->show();
        root->activateWindow();
        // A fatal failure here keeps the test body from running against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    // `fixed_width`: the popover's own width, wider than its content asks for (0: none).
    Popover* make_popover(Corner corner, int fixed_width = 0) {
        auto* popover = new Popover(trigger, corner);
        popover->setObjectName(QStringLiteral("pr-reviewers-popover"));
        if (fixed_width > 0) popover->setFixedWidth(fixed_width);
        auto* content = new QWidget();
        // The content is 150 pixels wide, so a fixed width of 320 forces the popover to be wider
        // than its content and shows which edge stays anchored.
        content->setFixedSize(150, 80);
        popover->set_content(content);
        connect_toggle(popover);
        return popover;
    }

    void connect_toggle(Popover* popover) {
        // The popover is the connection's context object, so deleting it also removes the
        // connection. Without that, a later click on the trigger would call toggle on a deleted
        // popover.
        QObject::connect(trigger, &Button::clicked, popover, [popover] { popover->toggle(); });
    }

    std::unique_ptr<Root> root;
    Button* trigger = nullptr;
    Button* other = nullptr;
};

} // namespace

TEST_F(PopoverTest, AnchorsTheChosenCornerToTheTrigger) {
    // The trigger's rectangle in the view is compared directly with popover geometry in the root,
    // which works because the view starts at the root's origin. QRect edges are inclusive: right
    // is 399 and bottom is 229, so a 320 pixel popover anchored on the right starts at x = 80.
    const QRect t(300, 200, 100, 30);
    struct Case {
        Corner corner;
        const char* name;
        int fixed_width; // the popover's own width, wider than its content (a menu width); 0: none
    };
    const Case cases[] = {{Corner::TopLeft, "top-left", 0},         {Corner::TopRight, "top-right", 0},
                          {Corner::BottomLeft, "bottom-left", 0},   {Corner::BottomRight, "bottom-right", 0},
                          {Corner::TopLeft, "top-left", 320},       {Corner::TopRight, "top-right", 320},
                          {Corner::BottomLeft, "bottom-left", 320}, {Corner::BottomRight, "bottom-right", 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.fixed_width);
        Popover* popover = make_popover(c.corner, c.fixed_width);
        popover->open();
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->parentWidget(), root.get());
        const QRect g = popover->geometry();
        if (c.fixed_width > 0) {
            EXPECT_EQ(g.width(), c.fixed_width);
        }
        switch (c.corner) {
        case Corner::TopLeft:
            EXPECT_EQ(g.left(), t.left());
            EXPECT_GT(g.top(), t.bottom());
            break;
        case Corner::TopRight:
            EXPECT_EQ(g.right(), t.right());
            EXPECT_GT(g.top(), t.bottom());
            break;
        case Corner::BottomLeft:
            EXPECT_EQ(g.left(), t.left());
            EXPECT_LT(g.bottom(), t.top());
            break;
        case Corner::BottomRight:
            EXPECT_EQ(g.right(), t.right());
            EXPECT_LT(g.bottom(), t.top());
            break;
        }
        // Bounds the gap between popover and trigger. With k empty pixels between them the two
        // distances are k + 1 and height + 29 + k, which add up to height + 30 + 2k. The limit of
        // height + 30 + 16 therefore allows a gap of at most 8 pixels, above or below.
        EXPECT_LE(std::abs(g.top() - t.bottom()) + std::abs(g.bottom() - t.top()),
                  g.height() + t.height() + 2 * 8);
        popover->close_popover();
        delete popover;
    }
}

TEST_F(PopoverTest, StaysInsideTheWindowNearAnEdge) {
    // Placed below this trigger, a 150 by 80 popover would reach x = 909 and y = 669 in an 800 by
    // 600 window, so it has to move on both axes.
    trigger->setGeometry(760, 570, 30, 20);
    Popover* popover = make_popover(Corner::TopLeft);
    popover->open();
    EXPECT_TRUE(root->rect().contains(popover->geometry()));
}

TEST_F(PopoverTest, OutsideClickClosesAndIsNotPassedOn) {
    Popover* popover = make_popover(Corner::TopLeft);
    int other_clicks = 0;
    QObject::connect(other, &Button::clicked, other, [&] { ++other_clicks; });
    QTest::mouseClick(trigger, Qt::LeftButton);
    ASSERT_TRUE(popover->is_open());

    // A click inside keeps it open.
    QTest::mouseClick(popover->content(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popover->is_open());

    // The first click outside is used up by closing the popover, which is why the count stays 0
    // until the next click.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(popover->is_open());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(other_clicks, 0);
    // With no popover open, clicks reach their widgets again.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(other_clicks, 1);
}

TEST_F(PopoverTest, TriggerTogglesAndEscapeCloses) {
    Popover* popover = make_popover(Corner::TopRight);
    bool last_state = false;
    QObject::connect(popover, &Popover::open_changed, popover, [&](bool open) { last_state = open; });
    QTest::mouseClick(trigger, Qt::LeftButton);
    EXPECT_TRUE(popover->is_open());
    EXPECT_TRUE(last_state);
    // The trigger lies outside the popover. If this click closed it as an outside click and then
    // also reached the trigger, toggle would open it again.
    QTest::mouseClick(trigger, Qt::LeftButton);
    EXPECT_FALSE(popover->is_open());
    EXPECT_FALSE(last_state);

    QTest::mouseClick(trigger, Qt::LeftButton);
    ASSERT_TRUE(popover->is_open());
    // Escape goes to whatever holds the focus, so opening must leave the focus somewhere from
    // which the key reaches the popover.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popover->is_open());
    EXPECT_FALSE(last_state);
}

TEST_F(PopoverTest, EscapeInsideADialogClosesThePopoverBeforeTheDialog) {
    Button* dialog_trigger = nullptr;
    // The builder fills in dialog_trigger through a reference, and the pointer is used right after
    // the call, so open_dialog has to run the builder before it returns.
    DialogHandle dialog = root->open_dialog([&](Dialog& d) {
        dialog_trigger = new Button(QStringLiteral("Pick"));
        d.set_body(dialog_trigger);
    });
    auto* popover = new Popover(dialog_trigger, Corner::TopLeft);
    popover->set_content(new Label(QStringLiteral("choices")));
    EXPECT_EQ(popover->parentWidget(), root.get());
    dialog_trigger->setFocus();
    popover->open();
    // Qt draws later children of a widget above earlier ones, so the higher index means the
    // popover lies over the layer that holds the dialog.
    EXPECT_GT(root->children().indexOf(popover), root->children().indexOf(dialog.data()->parent()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popover->is_open());
    ASSERT_TRUE(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // No event loop runs between these statements, so the pending deletion is carried out by hand
    // before the handle is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

TEST_F(PopoverTest, GoesAwayWithItsTrigger) {
    QPointer<Popover> popover = make_popover(Corner::TopLeft);
    popover->open();
    // The popover is not a child of the trigger, so Qt's parent and child deletion does not cover
    // it. The fixture's pointer is cleared because the button is gone.
    delete trigger;
    trigger = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    EXPECT_EQ(root->top_popover(), nullptr);
}

TEST_F(PopoverTest, KeysInsideSeeTheTriggersViewOnTheFocusPath) {
    // The popover's widget parent is the root, so walking up from its input by parents alone would
    // miss the view. The test needs the focus path to continue from the popover to its trigger,
    // and through that to the view's key context and its action.
    nubex::fw::set_key_context(root->view(), "PopoverTestView");
    int enters = 0;
    nubex::fw::on_action<input::Enter>(root->view(), [&] { ++enters; });
    auto* popover = new Popover(trigger, Corner::TopLeft);
    auto* input = new TextInput();
    popover->set_content(input);
    popover->open();
    EXPECT_TRUE(input->has_input_focus());
    const auto contexts = nubex::fw::key_context_stack(input->editor());
    ASSERT_FALSE(contexts.empty());
    EXPECT_TRUE(contexts.front().contains("PopoverTestView"));
    QTest::keyClick(input->editor(), Qt::Key_Return);
    EXPECT_EQ(enters, 1);
}

TEST_F(PopoverTest, OpeningADialogClosesThePagesPopovers) {
    Popover* popover = make_popover(Corner::TopLeft);
    popover->open();
    // An empty builder is enough: opening the dialog closes the page's popover, whereas a popover
    // opened from within a dialog stays above it.
    DialogHandle dialog = root->open_dialog([](Dialog&) {});
    EXPECT_FALSE(popover->is_open());
    EXPECT_EQ(root->top_popover(), nullptr);
}
