// Caret movement and selection, over document lines and over the rows of a diff.

#include "editor_fixture.h"

#include <functional>

#include "editor/cursor_blink.h"

#include "git/diff.h"

namespace nubex::editor::testing {
namespace {

DiffSet diff_of(const std::string& old_text, const std::string& new_text) {
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
    EXPECT_TRUE(d.has_value());
    return DiffSet{*d, {}, {}};
}

// A pointer over the text at a row and column.
PointerHit hit_at(const Editor& e, std::uint64_t row, std::uint64_t column) {
    PointerHit h;
    h.inside_text = true;
    h.row = row;
    h.position = RowPosition{row, column};
    h.offset = e.row_position_to_offset(row, column);
    return h;
}

TEST_F(EditorTest, VerticalMovesKeepTheGoalColumnAndStopAtTheEnds) {
    auto e = plain("0123456789AB\nabc\n0123456789AB");
    e->place_caret(10);
    e->move_down();
    EXPECT_EQ(e->head(), 16u); // column 3 of "abc"
    e->move_down();
    EXPECT_EQ(e->head(), 27u); // column 10 again
    e->move_down();            // last line: the document's end, goal forgotten
    EXPECT_EQ(e->head(), 29u);
    EXPECT_FALSE(e->preferred_column());
    e->place_caret(5);
    e->move_up();
    EXPECT_EQ(e->head(), 0u);

    // Select to line start keeps the goal an earlier Up set.
    e->place_caret(27);
    e->move_up();
    EXPECT_EQ(e->preferred_column(), 10u);
    e->select_to_line_start();
    EXPECT_EQ(e->preferred_column(), 10u);
}

TEST_F(EditorTest, HorizontalMovesCollapseSelectionsAndLineAndDocumentEnds) {
    auto e = plain("ab cd\nef");
    e->place_caret(1);
    e->extend_selection_to(4);
    e->move_left();
    EXPECT_EQ(e->selection(), (Selection{1, 1}));
    e->extend_selection_to(4);
    e->move_right();
    EXPECT_EQ(e->selection(), (Selection{4, 4}));
    e->move_to_line_start();
    EXPECT_EQ(e->head(), 0u);
    e->move_to_line_end();
    EXPECT_EQ(e->head(), 5u); // before the line break
    e->move_to_end();
    EXPECT_EQ(e->head(), 8u);
    e->move_to_start();
    EXPECT_EQ(e->head(), 0u);
    e->move_left(); // at the very start nothing moves
    EXPECT_EQ(e->head(), 0u);
    e->move_word_right();
    EXPECT_EQ(e->head(), 2u);
    e->select_word_right();
    EXPECT_EQ(e->selection(), (Selection{2, 5}));
    e->select_all();
    EXPECT_EQ(e->selection(), (Selection{0, 8}));
}

TEST_F(EditorTest, TheCaretWalksIntoRemovedLinesOfAnInlineDiffAndCopyTakesTheRowText) {
    auto e = plain("");
    e->set_text_and_diff("keep\nnew line\nend\n",
                         diff_of("keep\nold a.b\nend\n", "keep\nnew line\nend\n"));
    // Rows: keep, -old a.b, +new line, end, (empty last line)
    ASSERT_TRUE(e->projection());
    ASSERT_TRUE(e->display_row(1) && row_kind(*e->display_row(1)) == RowKind::Removed);
    e->place_caret(4); // end of "keep"
    e->move_right();
    EXPECT_EQ(e->row_selection()->head, (RowPosition{1, 0}));
    e->move_right();
    e->move_right();
    EXPECT_EQ(e->row_selection()->head, (RowPosition{1, 2}));
    e->move_to_line_end();
    EXPECT_EQ(e->row_selection()->head, (RowPosition{1, 7}));
    e->move_word_left(); // "a.b" is one step
    EXPECT_EQ(e->row_selection()->head, (RowPosition{1, 4}));
    e->move_right();
    e->move_right();
    e->move_right();
    e->move_right();
    EXPECT_EQ(e->row_selection()->head, (RowPosition{2, 0})); // on to the next row
    EXPECT_EQ(e->head(), 5u);

    // Typing on a removed row with nothing selected goes nowhere; Backspace only moves.
    e->set_row_selection({1, 3}, {1, 3});
    e->backspace();
    EXPECT_EQ(e->row_selection()->head, (RowPosition{1, 2}));

    // A selection that ends at column 0 of a row leaves that row out, and so does one whose
    // head lies at column 0 past the last row (row 3, "end").
    struct Case {
        RowPosition anchor, head;
        std::string copied;
    };
    const Case cases[] = {{{1, 4}, {3, 0}, "a.b\nnew line"},
                          {{1, 4}, {9, 0}, "a.b\nnew line"},
                          {{1, 4}, {9, 2}, "a.b\nnew line\nend"},
                          {{0, 0}, {0, 2}, "ke"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copied);
        e->set_row_selection(c.anchor, c.head);
        EXPECT_EQ(e->selected_text(), c.copied);
    }
}

TEST_F(EditorTest, MovingToALineCentresItWithinTheScrollLimits) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line\n";
    text.pop_back();
    auto e = plain(text);
    e->report_row_metrics(20, std::pair{600.0f, 200.0f}); // 10 rows
    struct Case {
        std::uint64_t line;
        float scroll;
    };
    for (const Case c : {Case{50, 45.5f}, Case{2, 0.0f}, Case{199, 193.0f}}) {
        e->move_cursor_to_line(c.line);
        EXPECT_FLOAT_EQ(e->scroll_row(), c.scroll) << c.line;
    }
    // Down onto the second-to-last visible row keeps three rows below it.
    e->place_caret(0);
    e->set_scroll_row(0);
    for (int i = 0; i < 7; ++i)
        e->move_down();
    EXPECT_FLOAT_EQ(e->scroll_row(), 1.0f);
    // Select Left never scrolls.
    e->set_scroll_row(150);
    e->select_left();
    EXPECT_FLOAT_EQ(e->scroll_row(), 150.0f);
}

TEST_F(EditorTest, WordMovesAlongALongLineKeepTheCaretInsideNarrowAndWideViews) {
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "word" + std::to_string(i) + " ";
    auto e = plain(line);
    e->report_content_width(3000);
    // Columns are 7.8 px wide before the font is measured; a split pane's text can be narrower
    // than the 290 px margin the right-hand scroll keeps.
    for (const float width : {250.0f, 1200.0f}) {
        e->report_row_metrics(20, std::pair{width, 200.0f});
        e->place_caret(0);
        e->set_horizontal_offset(0);
        for (int i = 0; i < 60; ++i) {
            e->move_word_right();
            const float x = 7.8f * static_cast<float>(e->head()) + e->horizontal_offset();
            ASSERT_GE(x, 0.0f) << width << " " << e->head();
            ASSERT_LE(x, width) << width << " " << e->head();
        }
    }
}

TEST_F(EditorTest, PointerClicksSelectWordsLinesAndEverything) {
    auto e = plain("foo_bar baz\nsecond");
    auto hit = [&](std::uint64_t row, std::uint64_t column) { return hit_at(*e, row, column); };
    e->on_pointer_down(hit(0, 5), 2, false);
    EXPECT_EQ(e->selection(), (Selection{0, 7})); // the identifier with its underscore
    e->on_pointer_down(hit(0, 7), 2, false);
    EXPECT_EQ(e->selection(), (Selection{7, 7})); // on the space: empty
    e->on_pointer_down(hit(0, 2), 3, false);
    EXPECT_EQ(e->selection(), (Selection{0, 12})); // the line with its break
    e->on_pointer_down(hit(1, 2), 3, false);
    EXPECT_EQ(e->selection(), (Selection{12, 18})); // the last line, to the end
    e->on_pointer_down(hit(1, 2), 4, false);
    EXPECT_EQ(e->selection(), (Selection{0, 18}));
    e->on_pointer_up();

    // A press and a drag select; Shift extends from the tail.
    e->on_pointer_down(hit(0, 1), 1, false);
    e->on_pointer_drag(hit(1, 3));
    e->on_pointer_up();
    EXPECT_EQ(e->selection(), (Selection{1, 15}));
    e->on_pointer_down(hit(0, 4), 1, true);
    EXPECT_EQ(e->selection(), (Selection{1, 4}));
}

TEST_F(EditorTest, EveryCaretOrSelectionMoveShowsTheCaretAndRestartsItsBlink) {
    auto e = plain("one two\nthree four\nfive\n");
    auto hit = [&](std::uint64_t row, std::uint64_t column) { return hit_at(*e, row, column); };
    struct Case {
        const char* name;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"Select Left", [&] { e->select_left(); }},
        {"Select Right", [&] { e->select_right(); }},
        {"Select Up", [&] { e->select_up(); }},
        {"Select Down", [&] { e->select_down(); }},
        {"Select Word Right", [&] { e->select_word_right(); }},
        {"Select to line start", [&] { e->select_to_line_start(); }},
        {"Select to line end", [&] { e->select_to_line_end(); }},
        {"Select to first line", [&] { e->select_to_first_line(); }},
        {"Select to last line", [&] { e->select_to_last_line(); }},
        {"Select All", [&] { e->select_all(); }},
        {"Select page down", [&] { e->select_page_down(); }},
        {"a drag", [&] {
             e->on_pointer_drag(hit(2, 2));
         }},
        {"Undo", [&] { e->undo(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e->place_caret(e->text().line_to_char(1) + 3);
        if (std::string_view(c.name) == "a drag") e->on_pointer_down(hit(1, 3), 1, false);
        if (std::string_view(c.name) == "Undo") {
            e->replace_text_in_range(std::nullopt, "x");
            settle();
        }
        // Half a period later the caret hides.
        executor_.advance(CursorBlink::HALF_PERIOD);
        ASSERT_FALSE(e->cursor_blink().visible());
        const auto epoch = e->cursor_blink().epoch();
        c.move();
        EXPECT_TRUE(e->cursor_blink().visible());
        EXPECT_GT(e->cursor_blink().epoch(), epoch);
        // The rhythm starts over: shown for a whole half period from the move.
        executor_.advance(CursorBlink::HALF_PERIOD - std::chrono::milliseconds(1));
        EXPECT_TRUE(e->cursor_blink().visible());
        executor_.advance(std::chrono::milliseconds(1));
        EXPECT_FALSE(e->cursor_blink().visible());
        e->on_pointer_up();
    }
}

TEST_F(EditorTest, SelectingToTheDiffsFirstOrLastRowSetsTheGoalColumn) {
    auto e = plain("keep\nnew line\nend\n");
    e->set_diff(diff_of("keep\nold line\nend\n", "keep\nnew line\nend\n"));
    settle();
    ASSERT_TRUE(e->projection());
    e->place_caret(1);
    e->select_to_last_line();
    ASSERT_TRUE(e->row_selection());
    EXPECT_EQ(e->preferred_column(), e->row_selection()->head.column);
    e->select_to_first_line();
    EXPECT_EQ(e->preferred_column(), 0u);
}

} // namespace
} // namespace nubex::editor::testing
