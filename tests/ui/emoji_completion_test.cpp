/*
 * Checks emoji completion at two levels: find_emoji_completion as a plain function of text and
 * cursor, and GithubEmojiInput, which wraps a text input and shows a menu of the matches. The
 * widget tests type a colon and part of a name, then choose, dismiss or move through the rows and
 * compare the input's text. Keys go to the focused widget, so focus decides which of the fixture's
 * two inputs is being tested. The last tests cover the menu's shadow, its position after a resize
 * and its lifetime.
 */
#include "ui/emoji_completion.h"

#include <QInputMethodEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/drop_shadow.h"
#include "kit/text_input.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// A negative cursor stands for the end of the text. No completion and an empty match list both
// give an empty vector, so tests that care about the difference call find_emoji_completion
// directly.
std::vector<QString> shortcodes(const QString& text, int cursor = -1) {
    const auto c = find_emoji_completion(text, cursor < 0 ? static_cast<int>(text.size()) : cursor);
    std::vector<QString> out;
    if (c)
        for (const auto* e : c->matches) out.push_back(QString::fromUtf8(e->shortcode));
    return out;
}

using V = std::vector<QString>;

TEST(EmojiCompletion, TableAndMatching) {
    EXPECT_EQ(github_emojis().size(), 102u);
    // A bare colon is already a query. It yields eight entries, although the table holds 102.
    EXPECT_EQ(shortcodes(":"), (V{"+1", "-1", "100", "accessibility", "airplane", "alarm_clock", "alien", "ambulance"}));
    EXPECT_EQ(shortcodes(":check"), (V{"heavy_check_mark", "checkered_flag", "white_check_mark"}));
    // Neither "+1" nor "-1" contains "thumbs", so matching looks at more than the shortcode
    // itself.
    EXPECT_EQ(shortcodes(":thumbs"), (V{"+1", "-1"}));
    EXPECT_EQ(shortcodes(":bus"), (V{"bus", "business_suit_levitating", "busstop"}));
    // Names starting with "ch" come before those that merely contain it, such as anchor and
    // wrench.
    EXPECT_EQ(shortcodes(":ch"), (V{"chart_with_upwards_trend", "checkered_flag", "cherry_blossom",
                                    "heavy_check_mark", "anchor", "speech_balloon", "white_check_mark",
                                    "wrench"}));
    EXPECT_EQ(shortcodes(":TADA"), (V{"tada"}));
    // The character before the colon decides. An ASCII letter or digit blocks completion, so
    // "12:ta" is left alone, while a space, a bracket, another colon or an accented letter allows
    // it. A space after the query ends it, and a query without matches gives no completion at all.
    const std::vector<std::pair<QString, bool>> where = {
        {"x:ta", false}, {"12:ta", false}, {" :ta", true}, {"(:ta", true},
        {QString::fromUtf8("\u00e9:ta"), true}, {":ta da", false}, {"::ta", true},
        {":" + QString(64, u'a'), false}, {":zzz", false}, {"", false}};
    for (const auto& [text, shown] : where)
        EXPECT_EQ(find_emoji_completion(text, static_cast<int>(text.size())).has_value(), shown)
            << text.toStdString();
    EXPECT_FALSE(find_emoji_completion(":" + QString(65, u'a'), 66).has_value());
    // Positions count UTF-16 units, as QString does. The emoji takes units 0 and 1 and the space
    // unit 2, so the colon is at 3 and the end at 7. Counting characters would give 2 and 6.
    const auto c = find_emoji_completion(QString::fromUtf8("\U0001F600 :tad"), 7);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->start, 3);
    EXPECT_EQ(c->end, 7);
}

// Holds a multi-line and a single-line input in one window, which owns both through Qt parenting.
// The first has the focus when the constructor ends.
struct Fixture {
    Fixture() {
        install_keys();
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        first = new GithubEmojiInput(new kit::TextInput(kit::InputMode::MultiLine), &window);
        second = new GithubEmojiInput(new kit::TextInput(kit::InputMode::SingleLine), &window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch(1);
        show_window(window);
        first->input()->focus_input();
        pump();
    }
    void type(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        pump();
    }
    QWidget window;
    GithubEmojiInput* first = nullptr;
    GithubEmojiInput* second = nullptr;
};

TEST(EmojiCompletion, EnterReplacesTheQueryWithTheEmoji) {
    Fixture f;
    f.type("Nice :tad");
    EXPECT_TRUE(f.first->menu_visible());
    press(Qt::Key_Return);
    // The colon goes together with the query, and Enter adds no line break even though this input
    // is multi-line.
    EXPECT_EQ(f.first->input()->text(), QString::fromUtf8("Nice \U0001F389"));
    EXPECT_FALSE(f.first->menu_visible());
    f.type("x");
    EXPECT_EQ(f.first->input()->text(), QString::fromUtf8("Nice \U0001F389x")); // cursor after it
}

TEST(EmojiCompletion, UpDownWrapAndSecondaryEnterReachesTheInput) {
    Fixture f;
    f.type(":bus");
    // Three rows match, so Up from row 0 wraps to row 2 and Down from there returns to 0. One more
    // Down reaches business_suit_levitating, whose emoji consists of two code points that must
    // both be inserted.
    press(Qt::Key_Up);
    EXPECT_EQ(f.first->selected_index(), 2);
    press(Qt::Key_Down);
    EXPECT_EQ(f.first->selected_index(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(f.first->input()->text(), QString::fromUtf8("\U0001F574\uFE0F"));
    f.type(" :bus");
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.first->input()->text().contains(":bus")); // the input handled it
}

// Escape hides the menu but leaves the text alone. Coming back to ":ro" by Backspace shows the
// menu again, so the dismissal does not stay tied to that text once it has changed.
TEST(EmojiCompletion, EscapeDismissesUntilTheTextChangesAway) {
    Fixture f;
    f.type(":ro");
    ASSERT_TRUE(f.first->menu_visible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(f.first->menu_visible());
    EXPECT_EQ(f.first->input()->text(), ":ro");
    f.type("c");
    EXPECT_TRUE(f.first->menu_visible()); // :roc
    press(Qt::Key_Backspace);
    EXPECT_TRUE(f.first->menu_visible()); // the dismissal was cleared by that event
}

TEST(EmojiCompletion, InputsKeepSeparateStateAndClicksChooseTheirRow) {
    Fixture f;
    f.type(":bus");
    press(Qt::Key_Down);
    f.second->input()->focus_input();
    pump();
    f.type(":bus");
    EXPECT_EQ(f.first->selected_index(), 1);
    EXPECT_EQ(f.second->selected_index(), 0);
    ASSERT_TRUE(f.second->menu_visible());
    // The third row, although the first is highlighted.
    QWidget* menu = f.second->menu();
    const int pad = 4;
    // Derives the row height from the menu, taking a padding of 4 at top and bottom and three
    // equal rows. A height of 92 would give rows of 28 and a click at y = 4 + 56 + 14 = 74, the
    // middle of the third row.
    const int row_height = (menu->height() - 2 * pad) / 3;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, QPoint(40, pad + row_height * 2 + row_height / 2));
    pump();
    EXPECT_EQ(f.second->input()->text(), QString::fromUtf8("\U0001F68F"));
}

TEST(EmojiCompletion, TextBeingComposedCountsAsTypedInBothInputs) {
    Fixture f;
    for (GithubEmojiInput* input : {f.first, f.second}) {
        SCOPED_TRACE(input == f.first ? "multi-line" : "single-line");
        input->input()->focus_input();
        pump();
        f.type("Nice :");
        // An input method composes "tad" at the cursor: the menu follows it at once.
        QInputMethodEvent composing(QStringLiteral("tad"), {});
        // The composed text sits in the editor without being part of text(), so completion has to
        // join the two: the typed colon and the composed "tad".
        QApplication::sendEvent(input->input()->editor(), &composing);
        pump();
        ASSERT_TRUE(input->menu_visible());
        ASSERT_TRUE(input->completion().has_value());
        EXPECT_EQ(input->completion()->query, "tad");
        EXPECT_EQ(input->input()->text(), "Nice :"); // not committed yet
        // Choosing a row ends the composition and replaces the whole query.
        press(Qt::Key_Return);
        EXPECT_EQ(input->input()->text(), QString::fromUtf8("Nice \U0001F389"));
        EXPECT_FALSE(input->menu_visible());
        // A composition given up leaves the typed text's own completion.
        f.type(" :ro");
        QInputMethodEvent more(QStringLiteral("c"), {});
        QApplication::sendEvent(input->input()->editor(), &more);
        EXPECT_EQ(input->completion()->query, "roc");
        // An event with neither composed nor committed text ends the composition. sendEvent
        // delivers it before returning, so the query can be checked right away.
        QInputMethodEvent cancelled;
        QApplication::sendEvent(input->input()->editor(), &cancelled);
        EXPECT_EQ(input->completion()->query, "ro");
        input->input()->set_text({});
        pump();
    }
}

TEST(EmojiCompletion, TheMenuCastsALargeShadowWhileItShows) {
    Fixture f;
    f.type(":ta");
    QWidget* menu = f.first->menu();
    ASSERT_TRUE(menu->isVisible());
    auto* shadow =
        menu->parentWidget()->findChild<kit::DropShadow*>("github-emoji-completion-menu-shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->target(), menu);
    // Reaching 10 px below with 15 px of blur, as large panels do.
    EXPECT_GE(shadow->margin(), 15);
    EXPECT_GE(shadow->geometry().bottom(), menu->geometry().bottom() + 10);
    // The space ends the query, which closes the menu; the shadow is a separate widget and has to
    // go with it.
    f.type(" ");
    EXPECT_FALSE(shadow->isVisible());
}

TEST(EmojiCompletion, TheMenuStaysUnderItsInputWhenTheWindowIsResized) {
    install_keys();
    QWidget window;
    window.resize(400, 300);
    // The input in the middle of the window: a resize moves it.
    auto* layout = new QVBoxLayout(&window);
    auto* input = new GithubEmojiInput(new kit::TextInput(kit::InputMode::SingleLine), &window);
    layout->addStretch(1);
    layout->addWidget(input);
    layout->addStretch(1);
    show_window(window);
    input->input()->focus_input();
    pump();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(":ta"));
    pump();
    QWidget* menu = input->menu();
    ASSERT_TRUE(menu->isVisible());
    // The distance from input to menu is recorded once and must stay the same in a larger and a
    // smaller window. Comparing the menu's position alone would fail, since the input itself
    // moves.
    const QPoint offset = menu->pos() - input->mapTo(&window, QPoint(0, 0));
    for (const QSize size : {QSize(600, 700), QSize(300, 250)}) {
        SCOPED_TRACE(size.height());
        window.resize(size);
        pump();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->pos() - input->mapTo(&window, QPoint(0, 0)), offset);
    }
}

TEST(EmojiCompletion, MenuDiesWithItsInput) {
    Fixture f;
    f.type(":ta");
    // A QPointer turns null when its widget is destroyed, which a raw pointer could not show.
    // Deleting the input early is fine for the window, because a destroyed child removes itself
    // from its parent.
    QPointer<QWidget> menu = f.first->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    delete f.first;
    EXPECT_TRUE(menu.isNull());
}

} // namespace
} // namespace nubex::ui
