/*
 * Drives key presses through a KeyDispatcher into a small widget tree and checks which listener,
 * binding or input ends up with them. The fixture fills a keymap, tags widgets with key contexts
 * and installs the dispatcher for the root; its tests then focus an input and send keys with
 * QTest. The path from the focused widget up to the root decides both which bindings match and
 * which listeners are asked. The last test needs no window and checks how one Qt key event becomes
 * keystroke text.
 */
#include "framework/dispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "framework/app_actions.h"
#include "framework/keymap.h"

namespace nubex::fw {
namespace {

// Records a test failure if make refuses its arguments. Leaving the context out gives a binding
// tied to no part of the window, as with editor::Enter below.
KeyBinding binding(std::string_view keystroke, const Action& action,
                   std::optional<std::string_view> context = {}) {
    auto b = KeyBinding::make(keystroke, action, context);
    EXPECT_TRUE(b.has_value());
    return std::move(*b);
}

// A window shaped like the workspace: root (Workspace ...) > page (WorkspaceGit) > a list
// (VariableList) holding a search input, plus a second input directly on the page.
class DispatchTest : public testing::Test {
protected:
    void SetUp() override {
        keymap_.add_bindings({
            binding("escape", ui_variable_list::VariableListCancel{}, "VariableList"),
            binding("enter", ui_variable_list::VariableListConfirm(false), "VariableList"),
            binding("secondary-enter", ui_variable_list::VariableListConfirm(true), "VariableList"),
            binding("up", ui_variable_list::VariableListSelectUp{}, "VariableList"),
        });
        keymap_.add_bindings({
            binding("enter", editor::Enter{}),
            binding("cmd-k", workspace::ShowCommandPalette{},
                    "(Workspace && !CommandPalette) && workspace_shortcuts_generation == 1"),
            binding("cmd-/", workspace::ToggleDiffView{}, "WorkspaceGit"),
            binding("cmd-w", workspace::CloseWorkspacePage{}, "Workspace"),
        });

        root_ = new QWidget;
        root_->setObjectName("workspace-root");
        // The generation value has to equal the 1 in the cmd-k predicate; otherwise that binding
        // would not match and the tests expecting the palette to open would fail.
        set_key_context(root_, "Workspace WorkspaceGit workspace_shortcuts_generation=1");
        page_ = new QWidget(root_);
        set_key_context(page_, "WorkspaceGit");
        list_ = new QWidget(page_);
        set_key_context(list_, "VariableList");
        search_ = new QLineEdit(list_);
        search_->setObjectName("variable-list-search");
        other_input_ = new QLineEdit(page_);
        auto* layout = new QVBoxLayout(page_);
        layout->addWidget(list_);
        layout->addWidget(other_input_);
        auto* root_layout = new QVBoxLayout(root_);
        root_layout->addWidget(page_);

        dispatcher_ = new KeyDispatcher(keymap_, root_);
        dispatcher_->install();
        // Qt gives keyboard focus to widgets of the active window, so the root is shown and
        // activated before a test calls setFocus.
        root_->show();
        QApplication::setActiveWindow(root_);
    }
    // Deleting the root also deletes its child widgets. A test may delete list_ earlier, because a
    // destroyed QWidget removes itself from its parent.
    void TearDown() override { delete root_; }

    Keymap keymap_;
    QWidget* root_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* other_input_ = nullptr;
    KeyDispatcher* dispatcher_ = nullptr;
};

TEST_F(DispatchTest, TheInnermostListenerOnTheFocusPathHandlesTheAction) {
    int page_calls = 0, root_calls = 0;
    // A callback that returns nothing counts as handling the action. page_ is closer to search_
    // than root_ is, so its listener ends the dispatch and root_calls stays 0.
    on_action<workspace::ToggleDiffView>(page_, [&] { ++page_calls; });
    on_action<workspace::ToggleDiffView>(root_, [&] { ++root_calls; });
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(page_calls, 1);
    EXPECT_EQ(root_calls, 0);
    EXPECT_EQ(search_->text(), QString());  // the key did not reach the input
}

// cmd-w matches through the Workspace context, but this test registers no listener for its action.
// The letters sent afterwards must still type normally and leave exactly "ab".
TEST_F(DispatchTest, AnActionNobodyListensForIsDroppedAndTheKeyReachesTheWidget) {
    other_input_->setFocus();
    QTest::keyClick(other_input_, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClicks(other_input_, "ab");
    EXPECT_EQ(other_input_->text(), QString("ab"));
}

TEST_F(DispatchTest, APropagatingListenerLetsTheEnclosingListenerHandleItToo) {
    std::vector<std::string> calls;
    on_action<ui_variable_list::VariableListCancel>(list_, [&] {
        calls.push_back("list");
        return Propagation::Continue;
    });
    on_action<ui_variable_list::VariableListCancel>(root_, [&] { calls.push_back("root"); });
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_Escape);
    EXPECT_EQ(calls, (std::vector<std::string>{"list", "root"}));
}

TEST_F(DispatchTest, AKeyWhoseActionsAllPropagateIsOfferedOnceAndThenReachesTheWidget) {
    int list_calls = 0;
    on_action<ui_variable_list::VariableListCancel>(list_, [&] {
        ++list_calls;
        return Propagation::Continue;
    });
    search_->setFocus();
    // A line edit ignores Escape, so Qt hands it on to the parents; they must not see the
    // bindings a second time.
    QTest::keyClick(search_, Qt::Key_Escape);
    EXPECT_EQ(list_calls, 1);
}

TEST_F(DispatchTest, UnhandledBindingsFallThroughToTheNextMatchingBinding) {
    // editor::Enter (no context) is offered first; nobody in the list listens for it, so the
    // list's own Enter binding gets its turn.
    std::vector<bool> confirms;
    // Taking the action as an argument lets the listener read its field: Return yields false,
    // while Control+Return matches secondary-enter and yields true.
    on_action<ui_variable_list::VariableListConfirm>(
        list_, [&](const ui_variable_list::VariableListConfirm& a) { confirms.push_back(a.secondary); });
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_Return);
    QTest::keyClick(search_, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(confirms, (std::vector<bool>{false, true}));
}

TEST_F(DispatchTest, BindingsOutsideTheirContextDoNothing) {
    int confirms = 0;
    bool returned = false;
    // page_ does listen for the action, but the path from other_input_ through page_ to root_ has
    // no VariableList context, so the list's enter binding does not match. returnPressed then
    // proves that the key got to the input.
    on_action<ui_variable_list::VariableListConfirm>(page_, [&] { ++confirms; });
    QObject::connect(other_input_, &QLineEdit::returnPressed, other_input_, [&] { returned = true; });
    other_input_->setFocus();
    QTest::keyClick(other_input_, Qt::Key_Return);
    EXPECT_EQ(confirms, 0);
    EXPECT_TRUE(returned);
}

TEST_F(DispatchTest, ANegatedContextOnThePathTurnsTheBindingOff) {
    int opened = 0;
    on_action<workspace::ShowCommandPalette>(root_, [&] { ++opened; });
    other_input_->setFocus();
    QTest::keyClick(other_input_, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    // root_ still satisfies the predicate by itself. The negation covers the whole focus path, so
    // CommandPalette on list_ is enough to switch cmd-k off and opened stays 1.
    set_key_context(list_, "VariableList CommandPalette");
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
}

TEST_F(DispatchTest, AKeyTheFocusedWidgetClaimsReachesItBeforeAnyBinding) {
    int closes = 0;
    on_action<workspace::CloseWorkspacePage>(root_, [&] { ++closes; });
    int claimed = 0;
    // Returning true gives the press to the widget ahead of the bindings. The count below is a
    // lower bound, so the test does not depend on how often one press asks the claim.
    set_key_claim(other_input_, [&](const QKeyEvent& e, std::span<const KeyBinding* const>) {
        ++claimed;
        return e.key() == Qt::Key_W && e.modifiers() == Qt::ControlModifier;
    });
    other_input_->setFocus();
    QTest::keyClick(other_input_, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 0);
    EXPECT_GE(claimed, 1);
    // Keys it does not claim, and the same key in a widget without the claim, bind as before.
    QTest::keyClick(other_input_, Qt::Key_K, Qt::ControlModifier);
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
    set_key_claim(other_input_, {});
    other_input_->setFocus();
    QTest::keyClick(other_input_, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 2);
}

TEST_F(DispatchTest, AListenerMayDestroyTheFocusedWidget) {
    // Deleting list_ also destroys search_, the child that received the key, so dispatch must
    // touch neither once the listener returns. The assignment after the delete uses the captured
    // this, so the closure must outlive the widget.
    on_action<ui_variable_list::VariableListSelectUp>(list_, [&] { delete list_; list_ = nullptr; });
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_Up);
    EXPECT_EQ(list_, nullptr);
}

TEST_F(DispatchTest, CaptureListenersRunOutermostFirstBeforeAnyBubbleListener) {
    std::vector<std::string> calls;
    bool page_takes_it = false;
    on_action<ui_variable_list::VariableListSelectUp>(list_, [&] { calls.push_back("list"); });
    on_action_capture<ui_variable_list::VariableListSelectUp>(page_, [&] {
        calls.push_back("page capture");
        // Stop from a capture listener ends the dispatch on the way down: on the second press
        // page_ is recorded, but the list's listener is not reached.
        return page_takes_it ? Propagation::Stop : Propagation::Continue;
    });
    on_action_capture<ui_variable_list::VariableListSelectUp>(root_, [&] {
        calls.push_back("root capture");
        return Propagation::Continue;
    });
    search_->setFocus();
    QTest::keyClick(search_, Qt::Key_Up);
    EXPECT_EQ(calls, (std::vector<std::string>{"root capture", "page capture", "list"}));

    calls.clear();
    page_takes_it = true;
    QTest::keyClick(search_, Qt::Key_Up);
    EXPECT_EQ(calls, (std::vector<std::string>{"root capture", "page capture"}));
}

TEST_F(DispatchTest, AnOverlayWithAFocusParentTakesTheContextsAndListenersOfItsOpener) {
    // Placed on the root like a popover, opened from the page.
    auto* overlay = new QWidget(root_);
    auto* input = new QLineEdit(overlay);
    int page_calls = 0;
    on_action<workspace::ToggleDiffView>(page_, [&] { ++page_calls; });
    input->setFocus();
    // root_ carries WorkspaceGit as well, so the binding matches from the overlay already. What is
    // missing is page_'s listener, since the overlay's widget parent is root_.
    QTest::keyClick(input, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(page_calls, 0);  // the page is not on the overlay's own path

    // The focus parent replaces the widget parent when the path is walked, giving input, overlay,
    // page_, root_. Passing nullptr later brings the widget parent back.
    set_focus_parent(overlay, page_);
    EXPECT_EQ(focus_path_parent(overlay), page_);
    QTest::keyClick(input, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(page_calls, 1);

    set_focus_parent(overlay, nullptr);
    EXPECT_EQ(focus_path_parent(overlay), root_);
}

TEST_F(DispatchTest, AKeystrokeObserverSeesPressesFirstAndMayConsumeThemWhileItsContextLives) {
    int palette_calls = 0;
    on_action<workspace::ShowCommandPalette>(root_, [&] { ++palette_calls; });
    auto* context = new QObject;
    std::vector<std::string> seen;
    bool consume = true;
    observe_keystrokes(context, [&](const Keystroke& k) {
        seen.push_back(k.text());
        return consume;
    });
    other_input_->setFocus();

    QTest::keyClick(other_input_, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(other_input_, Qt::Key_A);
    // Holding Control is a press of its own before the K.
    EXPECT_EQ(seen, (std::vector<std::string>{"cmd-platform", "cmd-k", "a"}));
    EXPECT_EQ(palette_calls, 0); // neither the binding nor the input saw them
    EXPECT_EQ(other_input_->text(), QString());

    consume = false;
    QTest::keyClick(other_input_, Qt::Key_B);
    EXPECT_EQ(other_input_->text(), QString("b"));

    // Destroying the context ends the observation. seen held three entries and b made it four; the
    // last Control+K adds none, and its binding works again.
    delete context;
    QTest::keyClick(other_input_, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(palette_calls, 1);
}

TEST(KeystrokeFromKeyEvent, ReportsControlAsThePlatformKeyAndShiftedSymbolsUnshifted) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string_view text;
    };
    // The text puts shift and alt before cmd and names a shifted symbol by its base key, so
    // Control+Shift+{ becomes shift-cmd-[. Return and keypad Enter both read enter, with the
    // keypad flag dropped.
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier, "cmd-k"},
        {Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier, "shift-cmd-["},
        {Qt::Key_Return, Qt::NoModifier, "enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "enter"},
        {Qt::Key_Up, Qt::AltModifier | Qt::ControlModifier, "alt-cmd-up"},
        {Qt::Key_F5, Qt::NoModifier, "f5"},
        {Qt::Key_Shift, Qt::ShiftModifier, "shift"},  // a modifier pressed alone
        {Qt::Key_Plus, Qt::NoModifier, "+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The event is built without text, so the keystroke has to come from the key code and the
        // modifiers.
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        auto k = keystroke_from_key_event(event);
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(k->text(), c.text);
    }
}

} // namespace
} // namespace nubex::fw
