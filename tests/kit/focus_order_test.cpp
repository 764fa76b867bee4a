// Tab and Shift+Tab in a root and in its popovers, driven by real key presses offscreen.

#include "kit/button.h"
#include "kit/focus_order.h"
#include "kit/popover.h"
#include "kit/radio_group.h"
#include "kit/root.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nubex::kit;

namespace {

QString focus_name() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

Button* button(const QString& name, QWidget* parent) {
    auto* b = new Button(name, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit* line_edit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// A page as pages are built: a header row whose action buttons another view adds last, a side
// panel and a pane beside it, and controls that are hidden or disabled.
class FocusOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = std::make_unique<Root>();
        auto* view = new QWidget();
        auto* column = new QVBoxLayout(view);
        auto* header = new QWidget(view);
        auto* header_row = new QHBoxLayout(header);
        header_row->addWidget(button(QStringLiteral("back"), header));
        auto* actions = new QWidget(header);
        auto* actions_row = new QHBoxLayout(actions);
        header_row->addWidget(actions);
        header_row->addStretch();
        header_row->addWidget(button(QStringLiteral("menu"), header));
        column->addWidget(header);

        auto* body = new QWidget(view);
        auto* body_row = new QHBoxLayout(body);
        auto* side = new QWidget(body);
        auto* side_column = new QVBoxLayout(side);
        side_column->addWidget(line_edit(QStringLiteral("search"), side));
        side_column->addWidget(button(QStringLiteral("tree"), side), 1);
        auto* pane = new QWidget(body);
        auto* pane_column = new QVBoxLayout(pane);
        auto* toolbar = new QHBoxLayout();
        toolbar->addWidget(button(QStringLiteral("split"), pane));
        Button* hidden = button(QStringLiteral("hidden"), pane);
        hidden->hide();
        toolbar->addWidget(hidden);
        Button* disabled = button(QStringLiteral("disabled"), pane);
        disabled->setEnabled(false);
        toolbar->addWidget(disabled);
        toolbar->addWidget(button(QStringLiteral("next"), pane));
        pane_column->addLayout(toolbar);
        pane_column->addWidget(line_edit(QStringLiteral("text"), pane), 1);
        body_row->addWidget(side, 1);
        body_row->addWidget(pane, 3);
        column->addWidget(body, 1);

        // Made last, so Qt's focus chain would put them after the pane.
        actions_row->addWidget(button(QStringLiteral("merge"), actions));
        actions_row->addWidget(button(QStringLiteral("review"), actions));

        root->set_view(view);
        root->resize(900, 600);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        QApplication::processEvents();
    }

    void TearDown() override { root.reset(); }

    QWidget* find(const QString& name) const { return root->findChild<QWidget*>(name); }

    // The names the focus visits from `start`, `count` presses of Tab (or Shift+Tab).
    QStringList walk(const QString& start, int count, bool forward) {
        find(start)->setFocus();
        QStringList seen;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            seen << focus_name();
        }
        return seen;
    }

    std::unique_ptr<Root> root;
};

} // namespace

TEST_F(FocusOrderTest, TabReadsThePageRowByRowAndEachPanelWholeAndWraps) {
    const QStringList order{
        QStringLiteral("merge"),  QStringLiteral("review"), QStringLiteral("menu"),
        QStringLiteral("search"), QStringLiteral("tree"),   QStringLiteral("split"),
        QStringLiteral("next"),   QStringLiteral("text"),   QStringLiteral("back")};
    EXPECT_EQ(walk(QStringLiteral("back"), 9, true), order);

    QStringList reversed;
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it)
        reversed << *it;
    reversed << QStringLiteral("back");
    EXPECT_EQ(walk(QStringLiteral("back"), 9, false), reversed);

    // A page that takes the focus for its keys is no stop itself: from it Tab goes to the
    // first control inside.
    QWidget* page = root->view();
    page->setFocusPolicy(Qt::StrongFocus);
    EXPECT_EQ(walk(QStringLiteral("back"), 9, true), order);
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab);
    EXPECT_EQ(focus_name(), QStringLiteral("back"));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focus_name(), QStringLiteral("text"));

    // From a widget that takes the focus only by a click, Tab goes on from where it sits.
    QWidget* side = find(QStringLiteral("tree"))->parentWidget();
    side->setFocusPolicy(Qt::ClickFocus);
    side->setFocus();
    QTest::keyClick(side, Qt::Key_Tab);
    EXPECT_EQ(focus_name(), QStringLiteral("search"));
}

TEST_F(FocusOrderTest, APopoverKeepsTabInsideAndGivesTheFocusBackWhenItCloses) {
    auto* trigger = find(QStringLiteral("merge"));
    auto* popover = new Popover(trigger, Corner::TopLeft);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* methods = new RadioGroup(content);
    column->addWidget(methods);
    column->addWidget(line_edit(QStringLiteral("title"), content));
    auto* foot = new QHBoxLayout();
    Button* cancel = button(QStringLiteral("cancel"), content);
    Button* submit = button(QStringLiteral("submit"), content);
    submit->setEnabled(false);
    foot->addWidget(cancel);
    foot->addWidget(submit);
    column->addLayout(foot);
    popover->set_content(content);
    QObject::connect(cancel, &Button::clicked, popover, &Popover::close_popover);
    // The radios arrive after the rest while the popover is closed, as an answer from the server
    // would bring them; opening measures them.
    methods->set_items({{QStringLiteral("method-merge"), QStringLiteral("Merge"), false, {}},
                        {QStringLiteral("method-squash"), QStringLiteral("Squash"), false, {}},
                        {QStringLiteral("method-rebase"), QStringLiteral("Rebase"), false, {}}});
    methods->set_checked(1);
    QObject::connect(methods, &RadioGroup::chosen, methods,
                     [methods](int i) { methods->set_checked(i); });

    for (const auto close : {Qt::Key_Escape, Qt::Key_Space}) {
        SCOPED_TRACE(close == Qt::Key_Escape ? "escape" : "cancel");
        trigger->setFocus();
        popover->open();
        ASSERT_EQ(focus_name(), QStringLiteral("title"));
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << focus_name();
        }
        // One stop for the radios, at the checked one; the disabled submit is skipped.
        EXPECT_EQ(seen, (QStringList{QStringLiteral("cancel"), QStringLiteral("method-squash"),
                                     QStringLiteral("title"), QStringLiteral("cancel")}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focus_name(), QStringLiteral("method-squash"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(focus_name(), QStringLiteral("method-rebase"));
        EXPECT_EQ(methods->checked(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focus_name(), QStringLiteral("cancel"));

        if (close == Qt::Key_Escape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::keyClick(cancel, Qt::Key_Space);
        }
        EXPECT_FALSE(popover->is_open());
        EXPECT_EQ(focus_name(), QStringLiteral("merge"));
        methods->set_checked(1);
    }
}

TEST_F(FocusOrderTest, AClosedPopoverGivesTheFocusToItsTriggerWhenWhatHadItIsGone) {
    auto* trigger = find(QStringLiteral("review"));
    auto* popover = new Popover(trigger, Corner::TopLeft);
    popover->set_content(line_edit(QStringLiteral("body"), nullptr));
    auto* opener = find(QStringLiteral("split"));
    opener->setFocus();
    popover->open();
    ASSERT_EQ(focus_name(), QStringLiteral("body"));
    opener->hide();
    root->handle_escape();
    EXPECT_EQ(focus_name(), QStringLiteral("review"));
}

// The program takes the keyboard's control away (disables it while its task runs, closes the
// panel it is in, builds it again): the keyboard stays by it or goes back to where it was
// before, never to the window's next control, where Space would act on something unrelated.
TEST_F(FocusOrderTest, AControlTheProgramDisablesHidesOrDeletesLeavesTheKeyboardWhereItWas) {
    root->view()->setObjectName(QStringLiteral("page"));
    // A composer opened by "review": its box holds the text, Save sits beside it; "review"
    // is off while it is open, as an edit pencil is.
    auto* opener = find(QStringLiteral("review"));
    auto* pane = find(QStringLiteral("split"))->parentWidget();
    pane->setObjectName(QStringLiteral("pane"));
    struct Composer {
        QPointer<QWidget> panel;
        QWidget* box;
        QWidget* save;
    };
    const auto open_composer = [&] {
        auto* panel = new QWidget(pane);
        panel->setObjectName(QStringLiteral("composer"));
        auto* column = new QVBoxLayout(panel);
        auto* box = new QWidget(panel);
        (new QVBoxLayout(box))->addWidget(line_edit(QStringLiteral("body"), box));
        column->addWidget(box);
        Button* save = button(QStringLiteral("save"), panel);
        column->addWidget(save);
        static_cast<QVBoxLayout*>(pane->layout())->addWidget(panel);
        opener->setFocus();
        panel->show();
        opener->setEnabled(false);
        find(QStringLiteral("body"))->setFocus();
        QApplication::processEvents();
        return Composer{panel, box, save};
    };
    struct Case {
        const char* name;
        std::function<void()> act; // what the program does while the keyboard is in the pane
        QString expected;
    };
    int next_clicks = 0;
    QObject::connect(static_cast<Button*>(find(QStringLiteral("next"))), &Button::clicked,
                     [&] { ++next_clicks; });
    Composer c{};
    const Case cases[] = {
        {"a button starting its task", [&] { find(QStringLiteral("split"))->setEnabled(false); },
         QStringLiteral("pane")},
        {"the same task ended", [&] {
             find(QStringLiteral("split"))->setFocus();
             find(QStringLiteral("split"))->setEnabled(false);
             QApplication::processEvents();
             find(QStringLiteral("split"))->setEnabled(true);
         }, QStringLiteral("split")},
        {"a composer closed by its button", [&] {
             c = open_composer();
             c.save->setFocus();
             opener->setEnabled(true);
             c.panel->hide();
         }, QStringLiteral("review")},
        {"a composer built again", [&] {
             c = open_composer();
             opener->setEnabled(true);
             delete c.panel;
         }, QStringLiteral("review")},
        {"a composer sending its text", [&] {
             c = open_composer();
             c.save->setFocus();
             c.save->setEnabled(false);
             c.box->setEnabled(false);
         }, QStringLiteral("composer")},
        {"a composer whose text was refused", [&] {
             c = open_composer();
             c.box->setEnabled(false);
             QApplication::processEvents();
             c.box->setEnabled(true);
         }, QStringLiteral("body")},
        {"a composer whose text was taken", [&] {
             c = open_composer();
             c.save->setFocus();
             c.save->setEnabled(false);
             c.box->setEnabled(false);
             QApplication::processEvents();
             c.panel->hide();
             opener->setEnabled(true);
         }, QStringLiteral("review")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        find(QStringLiteral("split"))->setEnabled(true);
        opener->setEnabled(true);
        find(QStringLiteral("split"))->setFocus();
        k.act();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(focus_name(), k.expected);
        if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(next_clicks, 0);
        if (c.panel) {
            c.panel->hide();
            c.panel->deleteLater();
            c = {};
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
