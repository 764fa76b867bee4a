// The editor's widgets offscreen, driven by real key, pointer, wheel and input-method events.

#include "editor_widget_fixture.h"

#include "editor/editor_gutter.h"
#include "editor/editor_host.h"
#include "kit/button.h"
#include "kit/text_input.h"

#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace nubex::editor::testing {
namespace {

// Runs one editor through a chain of keys where each step starts from the text and caret the last
// one left, so moving or dropping a step changes the offsets expected further down.
TEST_F(EditorWidgetTest, KeysTypeMoveSelectAndUndoInTheText) {
    auto e = plain("hello world\nsecond line\n");
    auto& w = show(*e);
    EditorElement& text = *w.text_element();
    QTest::mouseClick(&text, Qt::LeftButton, {}, at(text, 0, 5));
    EXPECT_TRUE(text.hasFocus());
    EXPECT_EQ(e->head(), 5u);
    QTest::keyClicks(&text, ",");
    // Return and Backspace cancel each other out, so the comma is all that differs in the text
    // afterwards and the caret stands at 6, just behind it.
    QTest::keyClick(&text, Qt::Key_Return);
    QTest::keyClick(&text, Qt::Key_Backspace);
    EXPECT_EQ(e->text().to_string(), "hello, world\nsecond line\n");

    // The desktop's keys: Ctrl+Right by word, End to the line's end, Ctrl+End to the text's.
    QTest::keyClick(&text, Qt::Key_Right, Qt::ControlModifier);
    // From 6 the word move passes the space and stops at the end of "world", the line's end: 12,
    // as "hello, world" has 12 characters.
    EXPECT_EQ(e->head(), 12u);
    QTest::keyClick(&text, Qt::Key_Home);
    EXPECT_EQ(e->head(), 0u);
    QTest::keyClick(&text, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(e->selection(), (Selection{0, 12}));
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard_.content, "hello, world");
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    // Both lines count with their breaks, 13 + 12 = 25, so the caret stands on the empty line
    // after the last break.
    EXPECT_EQ(e->head(), e->text().len_chars());
    executor_.advance(1s); // a new edit group
    // Ctrl+Backspace: on the empty last line only the break, then the word before.
    QTest::keyClick(&text, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->text().to_string(), "hello, world\nsecond ");

    // One undo brings back both deletions, since no time passed between them and they share a
    // group. The comma stays, because the clock moved on a second after it was typed.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text().to_string(), "hello, world\nsecond line\n");
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->text().to_string(), "hello, world\nsecond ");
    // Ctrl+Y is redo too.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e->text().to_string(), "hello, world\nsecond ");
}

// A press in the gutter must act like one at the start of the row beside it. Each case clicks row
// 1, whose first character is at offset 6 because "first" and its break take six.
TEST_F(EditorWidgetTest, EveryPressInATextRowPlacesTheCaretAndTheNextKeysType) {
    struct Case {
        const char* where;
        bool in_gutter;
        int x; // from the left edge of the gutter or the text; negative: from the gutter's right
    };
    const Case cases[] = {{"the gutter's last pixel", true, -1},
                          {"the line number", true, 40},
                          {"the text's first pixel", false, 0}};
    const std::string text = "first\nsecond\nthird\n";
    auto e = plain(text);
    auto& w = show(*e);
    EditorElement& element = *w.text_element();
    auto* gutter = w.findChild<QWidget*>(QStringLiteral("editor-gutter-inline"));
    ASSERT_NE(gutter, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The case before left an X in the text, so each case loads it afresh.
        e->load_text(text);
        frame();
        // This click puts the caret at 6 + 7 + 3 = 16. The 6 expected below can then come from the
        // second click alone, not from a caret already there.
        QTest::mouseClick(&element, Qt::LeftButton, {}, at(element, 2, 3)); // elsewhere first
        QWidget* target = c.in_gutter ? gutter : static_cast<QWidget*>(&element);
        const int x = c.x < 0 ? target->width() + c.x : c.x;
        // The height is taken from the text's row 1 even when the target is the gutter, which
        // relies on both widgets having their rows at the same heights.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(x, at(element, 1, 0).y()));
        EXPECT_TRUE(element.hasFocus());
        EXPECT_EQ(e->head(), 6u);
        // The key goes to whichever widget has the focus, not straight to the text, so a press
        // that left the focus in the gutter would fail here.
        QTest::keyClicks(QApplication::focusWidget(), "X");
        EXPECT_EQ(e->text().to_string(), "first\nXsecond\nthird\n");
    }
}

TEST_F(EditorWidgetTest, PagesShiftWheelAndShiftCtrlArrowsMoveScrollAndSelect) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "row " + std::to_string(i) + " with some words to scroll sideways past the edge\n";
    auto e = plain(text);
    // The window is narrower than the rows are long, which leaves something to scroll sideways to
    // at the end of the test.
    auto& w = show(*e, {300, 300});
    EditorElement& el = *w.text_element();
    // Starting in column 0 matters: paging back up to the first row then has to give offset 0
    // exactly.
    QTest::mouseClick(&el, Qt::LeftButton, {}, at(el, 0, 0));
    const auto line_of = [&](std::uint64_t offset) { return e->text().char_to_line(offset); };
    const float in_view = rows_in_view(e->viewport_height(), effective_line_height(e->line_height()));
    // A page is one row less than the whole rows in view, and at least one row. With 14.6 rows in
    // view, floor gives 14 and the caret moves 13.
    const auto page = static_cast<std::uint64_t>(std::max(1.0f, std::floor(in_view) - 1));

    QTest::keyClick(&el, Qt::Key_PageDown);
    EXPECT_EQ(line_of(e->head()), page);
    EXPECT_GT(e->scroll_row(), 0.0f);
    QTest::keyClick(&el, Qt::Key_PageDown);
    EXPECT_EQ(line_of(e->head()), 2 * page);
    QTest::keyClick(&el, Qt::Key_PageUp);
    EXPECT_EQ(line_of(e->head()), page);
    EXPECT_EQ(e->head(), e->tail());
    QTest::keyClick(&el, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(line_of(e->head()), 2 * page);
    EXPECT_EQ(line_of(e->tail()), page) << "Shift+PageDown extends the selection";
    QTest::keyClick(&el, Qt::Key_PageUp, Qt::ShiftModifier);
    // The first Shift+PageUp brings the head back to the tail's row, the second takes it past to
    // row 0. The tail holds at one page throughout, so the selection now runs backwards.
    QTest::keyClick(&el, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(e->head(), 0u);
    EXPECT_EQ(line_of(e->tail()), page);
    EXPECT_FLOAT_EQ(e->scroll_row(), 0.0f);

    // Shift+Ctrl+Down and Up select to the text's ends, as Ctrl+Down and Up move there.
    QTest::keyClick(&el, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->head(), e->text().len_chars());
    EXPECT_EQ(line_of(e->tail()), page);
    QTest::keyClick(&el, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->head(), 0u);
    EXPECT_EQ(line_of(e->tail()), page);

    // Shift turns the wheel sideways.
    QTest::keyClick(&el, Qt::Key_Home, Qt::ControlModifier);
    frame();
    const float scroll_before = e->scroll_row();
    const QPointF pos(el.width() / 2.0, el.height() / 2.0);
    // One wheel notch down is 120 units of vertical angle. The event has no horizontal part, so
    // any sideways movement comes from the Shift modifier.
    QWheelEvent wheel(pos, el.mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&el, &wheel);
    EXPECT_LT(e->horizontal_offset(), 0.0f);
    // The notch must be turned sideways entirely, with no rows scrolled along with it.
    EXPECT_FLOAT_EQ(e->scroll_row(), scroll_before);
}

TEST_F(EditorWidgetTest, InputMethodCompositionShowsMarkedTextAndCommitsIt) {
    auto e = plain("ab");
    auto& w = show(*e);
    EditorElement& text = *w.text_element();
    QTest::mouseClick(&text, Qt::LeftButton, {}, at(text, 0, 1));
    // The Cursor attribute puts the caret after the second character of the composed text, and its
    // length of 1 makes it visible.
    QInputMethodEvent preedit(QStringLiteral("ni"),
                              {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QApplication::sendEvent(&text, &preedit);
    EXPECT_EQ(e->text().to_string(), "anib");
    EXPECT_EQ(e->marked_range(), (Selection{1, 3}));
    // The composition starts at offset 1 and its own caret is 2 characters in, so the position
    // reported to the input method is 1 + 2 = 3.
    EXPECT_EQ(text.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    // This event carries no preedit text, only the commit string: the marked "ni" is replaced by
    // one character and the composition ends.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(&text, &commit);
    EXPECT_EQ(e->text().to_string(), "a\u4f60b");
    EXPECT_FALSE(e->marked_range());
    // One undo goes from the committed character straight back to "ab", so the intermediate "ni"
    // must not become an undo step of its own.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text().to_string(), "ab");
}

TEST_F(EditorWidgetTest, DragSelectsAndTheWheelScrollsOnlyThePaintedRows) {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "row " + std::to_string(i) + "\n";
    auto e = plain(text);
    auto& w = show(*e);
    EditorElement& el = *w.text_element();
    const QPoint from = at(el, 1, 0), to = at(el, 3, 2);
    QTest::mousePress(&el, Qt::LeftButton, {}, from);
    // The move names no button as its cause but reports the left one as held, which is what Qt
    // sends while dragging.
    QMouseEvent move(QEvent::MouseMove, to, el.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&el, &move);
    QTest::mouseRelease(&el, Qt::LeftButton, {}, to);
    // Rows 0 to 9 take six characters each with their break, so row 1 starts at 6 and row 3,
    // column 2 is 3 * 6 + 2 = 20.
    EXPECT_EQ(e->selection(), (Selection{6, 20}));
    EXPECT_FALSE(e->mouse_selecting());

    const QPointF pos(el.width() / 2.0, el.height() / 2.0);
    QWheelEvent wheel(pos, el.mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&el, &wheel);
    // One notch down scrolls three rows, which is why the next painted frame must begin at row 3.
    EXPECT_FLOAT_EQ(e->scroll_row(), 3.0f);
    frame();
    // Only the rows in view were shaped.
    EXPECT_EQ(el.last_frame().rows.first, 3u);
    // Both limits lie far below the 500 rows, so shaping or caching the whole text would exceed
    // them.
    EXPECT_LE(el.last_frame().visible.size(), 17u);
    EXPECT_LE(e->layout_caches().lines.size(), 40u);
}

TEST_F(EditorWidgetTest, TheFindBarTakesTheKeysWhileItsInputHasTheFocus) {
    auto e = plain("one two one\nthree one");
    auto& w = show(*e);
    EditorElement& text = *w.text_element();
    QTest::mouseClick(&text, Qt::LeftButton, {}, at(text, 0, 0));
    QTest::keyClick(&text, Qt::Key_F, Qt::ControlModifier);
    frame();
    auto* input = w.findChild<kit::TextInput*>(QStringLiteral("editor-find-input"));
    ASSERT_TRUE(input);
    ASSERT_TRUE(input->isVisible());
    QTest::keyClicks(input->editor(), "one");
    // The matches start at offsets 0, 8 and 18, the last one on the second line.
    EXPECT_EQ(e->find_matches().size(), 3u);
    QTest::keyClick(input->editor(), Qt::Key_Backspace); // edits the query, not the text
    EXPECT_EQ(e->text().to_string(), "one two one\nthree one");
    // The Backspace left "on" as the query; this makes it "one" again, so there are three matches
    // to step through.
    QTest::keyClicks(input->editor(), "e");
    QTest::keyClick(input->editor(), Qt::Key_Return);
    // Matches count from 0, and Return moves on from the first to the second. The counter shows
    // the same position counted from 1, as "2/3".
    EXPECT_EQ(e->current_match(), 1u);
    frame();
    auto* counter = w.findChild<QWidget*>(QStringLiteral("editor-find-counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->property("text").toString(), QStringLiteral("2/3"));
    auto* next = w.findChild<kit::Button*>(QStringLiteral("editor-find-next"));
    // Two steps from match 1 go to 2 and then, past the last of the three, round to 0.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(e->current_match(), 0u); // wrapped
    QTest::keyClick(input->editor(), Qt::Key_Escape);
    EXPECT_FALSE(e->find_open());
}

TEST_F(EditorWidgetTest, ASplitDiffHasTwoPanesAndFoldButtonsRevealHiddenLines) {
    std::string old_text;
    for (int i = 0; i < 60; ++i)
        old_text += "value_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    std::string new_text = old_text;
    // The 13 replaced characters are exactly "value_30 = 30". One changed line among 60 leaves
    // long unchanged stretches on both sides for the diff to fold.
    new_text.replace(new_text.find("value_30 = 30"), 13, "value_30 = 31");
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.py", false);
    auto e = plain("");
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    e->set_diff_layout(Layout::Split);
    auto& w = show(*e);
    EXPECT_TRUE(w.findChild<QWidget*>(QStringLiteral("editor-diff-split")));
    EditorElement* left = w.old_side_element();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->objectName(), QStringLiteral("editor-content-left"));
    EXPECT_FALSE(left->last_frame().caret); // the old side never shows the caret

    const std::uint64_t before = e->row_count();
    kit::Button* fold = nullptr;
    // The button names carry a suffix, so they are matched by their beginning. With several
    // matches the last one found is used.
    for (auto* b : w.findChildren<kit::Button*>())
        if (b->objectName().startsWith(QStringLiteral("gap-expand-right-up-"))) fold = b;
    ASSERT_TRUE(fold);
    QTest::mouseClick(fold, Qt::LeftButton);
    frame();
    // One click reveals five of the hidden lines and not the whole gap.
    EXPECT_EQ(e->row_count(), before + 5);
}

TEST_F(EditorWidgetTest, TheAddCommentButtonStaysWhileThePointerGoesOverTheGutterOntoIt) {
    std::string old_text;
    for (int i = 0; i < 30; ++i)
        old_text += "value_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    std::string new_text = old_text;
    new_text.replace(new_text.find("value_10 = 10"), 13, "value_10 = 11");
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.py", false);
    auto e = plain("");
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    // The handler does nothing, as the test looks only at the button and at the selection that
    // pressing it starts.
    e->set_on_create_comment([](const NewReviewComment&) {});
    auto& w = show(*e);
    EditorElement* text = w.text_element();
    ASSERT_TRUE(text);
    auto* gutter = text->parentWidget()->findChild<QWidget*>(QStringLiteral("editor-gutter-inline"));
    ASSERT_TRUE(gutter);
    // The button is looked up afresh at every step, and hidden ones are passed over, so a pointer
    // to a replaced button is never used.
    const auto plus = [&]() -> kit::Button* {
        for (auto* b : gutter->findChildren<kit::Button*>())
            if (b->objectName().startsWith(QStringLiteral("review-comment-create-plus-")) && b->isVisible())
                return b;
        return nullptr;
    };
    const std::uint64_t row = 3;
    QTest::mouseMove(text, at(*text, row, 2));
    frame();
    kit::Button* shown = plus();
    ASSERT_TRUE(shown);
    // The name is kept rather than the pointer: what must stay the same is the button's identity,
    // even if the widget behind it was rebuilt.
    const QString id = shown->objectName();
    // On its way to the button the pointer leaves the text for the gutter, then reaches it.
    const QPoint beside = gutter->mapFromGlobal(text->mapToGlobal(at(*text, row, 2)));
    // The first stop is just inside the gutter's right edge. The second is just beside the button:
    // right() is the last column within it, so two more is still outside.
    for (const int x : {gutter->width() - 2, shown->geometry().right() + 2}) {
        QTest::mouseMove(gutter, QPoint(x, beside.y()));
        frame();
        ASSERT_TRUE(plus()) << x;
        EXPECT_EQ(plus()->objectName(), id);
    }
    // The press is not followed by a release, so the line selection it starts is still going on
    // when it is checked.
    QTest::mousePress(plus(), Qt::LeftButton);
    frame();
    EXPECT_TRUE(e->selecting_lines());
}

TEST_F(EditorWidgetTest, ScreenshotsOfSplitAndInlineDiffs) {
    const std::string old_text =
        "fn main() {\n    let x = 1;\n    let y = 2;\n    println!(\"{}\", x + y);\n}\n\n"
        "fn helper(a: i32) -> i32 {\n    a * 2\n}\n";
    const std::string new_text =
        "fn main() {\n    let x = 10;\n    println!(\"{}\", x);\n}\n\n"
        "fn helper(a: i32) -> i32 {\n    // doubled and one more\n    a * 2 + 1\n}\n";
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "main.rs", false);
    FileSnapshot s;
    s.language = "rust";
    auto e = std::make_unique<Editor>(".nubex-test-root-missing", "main.rs", std::move(s));
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    // Colours arrive from the highlighting pass on the pool.
    executor_.advance(200ms);
    // The clock moves on twice with the pending work run after each step, so what the first round
    // puts off for a moment gets its turn before the pictures are taken.
    executor_.run_until_idle();
    executor_.advance(50ms);
    executor_.run_until_idle();
    const QString dir = QStringLiteral(NUBEX_EDITOR_ARTIFACTS_DIR);
    // Saving an image does not create its directory, so the path is made first, with any parents
    // it lacks.
    QDir().mkpath(dir);
    auto& w = show(*e, {900, 320});
    // The test checks that each picture could be written, not what it shows; the files are there
    // to be looked at.
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/inline-diff.png")));
    e->set_diff_layout(Layout::Split);
    frame();
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/split-diff.png")));
}

TEST_F(EditorWidgetTest, EachOpenedFileShowsItsUnstagedHunksWhereTheirButtonsGo) {
    TestRepo repo;
    repo.write("a.txt", "one\ntwo\n");
    repo.write("b.txt", "three\nfour\n");
    repo.commit_all("init");
    // Written after the commit and never staged, so the second line of each file is an unstaged
    // change.
    repo.write("a.txt", "one\nTWO\n");
    repo.write("b.txt", "three\nFOUR\n");
    // A file view opens one editor after another; each reports its own file and an unstaged
    // hunk anchored to a row in view, where the file view puts its stage and restore buttons.
    for (const char* file : {"a.txt", "b.txt", "a.txt"}) {
        // The first file comes round again at the end, which shows that going back to a file
        // brings its own path and hunks, not those of the file shown before it.
        SCOPED_TRACE(file);
        auto e = open(repo, file);
        auto& w = show(*e);
        EXPECT_EQ(e->file_path(), repo.abs(file).string());
        const auto anchors = e->hunk_anchors();
        // One and the same anchor has to be both unstaged and in view; row_top gives no value for
        // a row that has no place on the screen.
        EXPECT_TRUE(std::ranges::any_of(anchors, [&](const HunkAnchor& anchor) {
            return anchor.unstaged && w.row_top(anchor.row).has_value();
        }));
        // The widget reads its editor while it goes.
        widget_.reset();
    }
}

TEST_F(EditorWidgetTest, TypingAndPastingInACrlfFileKeepsItsLineEndingsOnDisk) {
    TestRepo repo;
    // Two lines end in CR LF, one in LF: CR LF is the file's ending.
    repo.write("dos.txt", "one\r\ntwo\r\nthree\n");
    repo.commit_all("init");
    auto e = open(repo, "dos.txt");
    auto& w = show(*e);
    EditorElement& text = *w.text_element();
    QTest::mouseClick(&text, Qt::LeftButton, {}, at(text, 0, 1));
    // Enter at the end of a line: both the line and the new one end in CR LF.
    QTest::keyClick(&text, Qt::Key_End);
    QTest::keyClick(&text, Qt::Key_Return);
    QTest::keyClicks(&text, "new");
    frame();
    // The LF line keeps its LF when typed into.
    e->place_caret(e->text().line_to_char(3));
    QTest::keyClick(&text, Qt::Key_End);
    QTest::keyClicks(&text, "!");
    frame();
    // Every break of a pasted text takes the file's ending.
    clipboard_.content = "a\nb\r\nc\rd";
    // The paste goes in before "one", so its last piece, "d", joins that word and makes "done".
    // The pasted text holds one LF, one CR LF and one lone CR.
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_S, Qt::ControlModifier);
    // The save has to finish before the file is read back.
    settle();
    EXPECT_EQ(repo.read("dos.txt"), "a\r\nb\r\nc\r\ndone\r\nnew\r\ntwo\r\nthree!\n");

    // In an LF file the same keys write LF only.
    repo.write("unix.txt", "one\ntwo\n");
    auto u = open(repo, "unix.txt");
    auto& uw = show(*u);
    EditorElement& utext = *uw.text_element();
    QTest::mouseClick(&utext, Qt::LeftButton, {}, at(utext, 0, 1));
    QTest::keyClick(&utext, Qt::Key_End);
    QTest::keyClick(&utext, Qt::Key_Return);
    clipboard_.content = "x\r\ny";
    QTest::keyClick(&utext, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&utext, Qt::Key_S, Qt::ControlModifier);
    settle();
    // Return opened an empty line after "one", and the paste fills it: the CR LF between x and y
    // becomes LF.
    EXPECT_EQ(repo.read("unix.txt"), "one\nx\ny\ntwo\n");
}

TEST_F(EditorWidgetTest, TabMovesTheFocusOnFromAReadOnlyTextAndIndentsAnEditableOne) {
    const auto d = git::diff::diff_texts(git::DiffKind::Full, "a\nb\n", "a\nB\n", "f.txt", false);
    auto read_only = plain("");
    read_only->set_text_and_diff("a\nB\n", DiffSet{*d, {}, {}});
    auto editable = plain("one\n");
    for (Editor* e : {read_only.get(), editable.get()}) {
        SCOPED_TRACE(e == editable.get() ? "editable" : "read-only");
        // The host owns the three widgets and takes them with it at the end of each round, while
        // both editors are declared outside the loop and outlive it.
        QWidget host;
        // Qt's default tab order follows the order of creation, so Before, the view and After must
        // be made in this order for the text to have a neighbour on each side.
        auto* before = new kit::Button(QStringLiteral("Before"), &host);
        auto* view = new EditorWidget(*e, &host);
        auto* after = new kit::Button(QStringLiteral("After"), &host);
        before->setGeometry(0, 0, 80, 30);
        view->setGeometry(0, 30, 600, 200);
        after->setGeometry(0, 230, 80, 30);
        host.show();
        QApplication::setActiveWindow(&host);
        frame();
        EditorElement* text = view->text_element();
        for (const bool shift : {false, true}) {
            // The round before may have moved the focus to a button, so it is put back on the text
            // first.
            text->setFocus();
            QTest::keyClick(text, Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
            // Of the four combinations only a plain Tab in the editable text stays, adding four
            // spaces. Shift+Tab leaves even the editable text, for the button before it.
            if (e == editable.get() && !shift) {
                EXPECT_TRUE(text->hasFocus());
                EXPECT_EQ(e->text().to_string(), "    one\n");
            } else {
                EXPECT_EQ(QApplication::focusWidget(), shift ? before : after);
            }
        }
        EXPECT_EQ(read_only->text().to_string(), "a\nB\n");
    }
}

// Every pixel of `widget` as painted now has the colour of its top left corner.
bool paints_one_colour(QWidget& widget) {
    // Grabbing renders the widget afresh, child widgets included. An image without pixels counts
    // as one colour, since the loops then find nothing that differs.
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
}

// A page may drop its editor while the view still has work queued for it (a sync posted by a
// resize, a paint requested): the view then paints a blank pane and takes no input.
TEST_F(EditorWidgetTest, AViewWhoseEditorWentPaintsBlankAndTakesNoInput) {
    auto e = plain("first line\nsecond line\n");
    auto& w = show(*e);
    EditorElement& text = *w.text_element();
    auto* gutter = w.findChild<EditorGutter*>();
    ASSERT_NE(gutter, nullptr);
    QTest::mouseClick(&text, Qt::LeftButton, {}, at(text, 0, 2));
    // Without this check the blank pane expected later would prove little, as a view that never
    // painted its text would pass too.
    ASSERT_FALSE(paints_one_colour(text));
    w.resize(w.width() - 20, w.height()); // posts a sync for the next frame
    text.update();
    gutter->update();
    e->open_find();

    // The editor goes before its view here, with the resize, both paints and the opened find bar
    // still waiting to be handled by the next frame.
    e.reset();
    frame();
    EXPECT_EQ(w.editor(), nullptr);
    EXPECT_TRUE(paints_one_colour(text));
    EXPECT_TRUE(paints_one_colour(*gutter));
    // Keys, the pointer, the wheel and the input method reach nothing.
    text.setFocus();
    // None of the events down to the composition has a check of its own: the test passes if each
    // is handled without an editor to act on.
    QTest::keyClicks(&text, "x");
    QTest::keyClick(&text, Qt::Key_Down);
    QTest::keyClick(&text, Qt::Key_F, Qt::ControlModifier);
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(5, 5));
    QWheelEvent wheel(QPointF(5, 5), text.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&text, &wheel);
    QInputMethodEvent compose(QStringLiteral("y"), {});
    QApplication::sendEvent(&text, &compose);
    EXPECT_FALSE(text.inputMethodQuery(Qt::ImEnabled).toBool());
    // A last frame runs whatever those events may have queued, still with no editor behind the
    // view.
    frame();
}

// The host replaces the view with the editor, the old view first: it leaves the screen and the
// focus at once and goes after the current event; its own editor may go before it does.
TEST_F(EditorWidgetTest, TheHostReplacesTheViewWithItsEditorTheOldViewFirst) {
    auto first = plain("one\n");
    auto second = plain("two\n");
    EditorHost host;
    host.resize(600, 300);
    host.show();
    QApplication::setActiveWindow(&host);
    EXPECT_TRUE(host.show_editor(first.get()));
    EXPECT_FALSE(host.show_editor(first.get())) << "the editor shown keeps its view";
    // QPointer turns null when its widget is deleted, which lets the test tell a view that is
    // merely hidden from one that is gone.
    QPointer<EditorWidget> old = host.view();
    ASSERT_NE(old, nullptr);
    old->focus_text();
    // The resize and the paint request leave work waiting in the old view at the moment it is
    // replaced.
    old->resize(old->width() - 10, old->height());
    old->text_element()->update();

    EXPECT_TRUE(host.show_editor(second.get()));
    EXPECT_FALSE(old->isVisible());
    EXPECT_FALSE(old->text_element()->hasFocus());
    ASSERT_NE(host.view(), old.data());
    EXPECT_EQ(host.view()->editor(), second.get());
    // The old view is hidden but not yet deleted, so it has to get through its queued work and its
    // own destruction without its editor.
    first.reset();
    executor_.run_until_idle();
    QApplication::processEvents();
    // Processing events outside a running event loop does not carry out deferred deletions, so
    // they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // A view whose editor went goes when the page shows nothing.
    second.reset();
    // The view still stands although its editor is already null. Comparing just the old and new
    // editor would see null on both sides and leave the view in place, so the expected result is a
    // change.
    EXPECT_TRUE(host.show_editor(nullptr));
    EXPECT_EQ(host.view(), nullptr);
    EXPECT_FALSE(host.show_editor(nullptr));
}

} // namespace
} // namespace nubex::editor::testing
