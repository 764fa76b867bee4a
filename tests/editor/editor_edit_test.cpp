// Editing, input methods, undo, find and conflict resolution on the headless editor.

#include "editor_fixture.h"

namespace nubex::editor::testing {
namespace {

// The marked text is replaced by each later call without a range, so the clock can pass the
// grouping interval between steps and the whole word still undoes at once.
TEST_F(EditorTest, AComposedWordIsOneUndoStepHoweverSlowlyItIsTyped) {
    auto e = plain("ab");
    e->place_caret(1);
    e->replace_and_mark_text_in_range(std::nullopt, "k", std::nullopt);
    executor_.advance(1s); // far beyond the grouping interval
    // No range is given, so "ka" takes the place of the marked "k": "akb" becomes "akab" and the
    // mark grows from 1..2 to 1..3.
    e->replace_and_mark_text_in_range(std::nullopt, "ka", std::nullopt);
    executor_.advance(1s);
    EXPECT_EQ(e->marked_range(), (Selection{1, 3}));
    e->replace_text_in_range(std::nullopt, "\u304b"); // committed
    EXPECT_EQ(e->text().to_string(), "a\u304bb");
    EXPECT_FALSE(e->marked_range());
    ASSERT_EQ(e->history().undo.size(), 1u);
    e->undo();
    EXPECT_EQ(e->text().to_string(), "ab");
    // Undo brings back the caret from before the first composed letter, not just the text.
    EXPECT_EQ(e->selection(), (Selection{1, 1}));
    e->redo();
    EXPECT_EQ(e->text().to_string(), "a\u304bb");
}

TEST_F(EditorTest, CompositionRangesCountUtf16AndRoundIntoTheCharacterAfterASurrogatePair) {
    auto e = plain("");
    // Two characters above U+FFFF: the selected range (1, 1) falls inside the first pair.
    e->replace_and_mark_text_in_range(std::nullopt, "\U0001F600\U0001F601",
                                      Editor::Utf16Range{1, 1});
    EXPECT_EQ(e->selection(), (Selection{1, 1}));
    // Each of the two characters takes two UTF-16 units, so the mark is 0 to 4 here while the
    // selection above counts characters.
    EXPECT_EQ(e->marked_utf16_range(), (Editor::Utf16Range{0, 4}));
    // Giving the composition up removes the marked text; the history stays in step.
    e->replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
    EXPECT_EQ(e->text().to_string(), "");
    EXPECT_FALSE(e->marked_range());

    auto t = plain("a\U0001F600b");
    // Unit 2 is the second half of the pair that starts at unit 1. It rounds up to character 2,
    // the same answer as unit 3, where "b" starts.
    const std::uint64_t expected[] = {0, 1, 2, 2, 3};
    for (std::uint64_t u = 0; u < 5; ++u)
        EXPECT_EQ(t->offset_from_utf16(u), expected[u]) << u;
    // The ends are given in reverse order and still yield the text between units 1 and 3.
    EXPECT_EQ(t->text_for_utf16_range({3, 1}).first, "\U0001F600");
}

TEST_F(EditorTest, TypingBurstsShareOneUndoEntryAndAPauseStartsAnother) {
    auto e = plain("x");
    e->place_caret(1);
    for (const char* c : {"a", "b", "c"}) {
        e->replace_text_in_range(std::nullopt, c);
        // Steps of 100ms stay within the grouping interval, so the three letters join one entry.
        // The longer pause after the loop closes it.
        executor_.advance(100ms);
    }
    executor_.advance(1s);
    e->replace_text_in_range(std::nullopt, "d");
    EXPECT_EQ(e->history().undo.size(), 2u);
    e->undo();
    EXPECT_EQ(e->text().to_string(), "xabc");
    e->undo();
    EXPECT_EQ(e->text().to_string(), "x");
    EXPECT_EQ(e->selection(), (Selection{1, 1}));
    e->undo(); // nothing left
    EXPECT_EQ(e->text().to_string(), "x");
}

TEST_F(EditorTest, FindMatchesOfAnOlderTextAreDroppedByAnEditAndFoundAgainWhenStepping) {
    auto e = plain("foo foo foo");
    e->open_find();
    e->set_find_query_text("foo");
    ASSERT_EQ(e->find_matches().size(), 3u);
    e->select_find_match(2, false);

    e->select_all();
    // The new text is 6 characters long, so the old third match at 8..11 would point past its end
    // if it were kept.
    e->replace_text_in_range(std::nullopt, "xx foo");
    EXPECT_TRUE(e->find_matches().empty());
    EXPECT_FALSE(e->current_match());
    // The clock has not moved since the edit, so no delayed search has run. Stepping has to search
    // by itself before it can select anything.
    e->find_next();
    ASSERT_EQ(e->find_matches().size(), 1u);
    EXPECT_EQ(e->selection(), (Selection{3, 6}));

    // Emptying the text leaves nothing to select beyond its end.
    e->select_all();
    e->backspace();
    e->find_previous();
    EXPECT_EQ(e->selection(), (Selection{0, 0}));
}

TEST_F(EditorTest, FindFollowsEditsOnceTypingPausesAndCountsFromTheMatchNearestTheCaret) {
    // The second length puts the text above the background threshold, so both ways of searching
    // must give the same results.
    for (const std::size_t filler : {std::size_t{0}, std::size_t{Editor::BACKGROUND_FIND_CHARS}}) {
        SCOPED_TRACE(filler ? "a text searched on the pool" : "a small text");
        auto e = plain("foo bar foo bar foo" + std::string(filler, '.'));
        e->open_find();
        e->set_find_query_text("foo");
        ASSERT_EQ(e->find_matches().size(), 3u);
        e->select_find_match(1, false);

        // The caret leaves the selected match first, otherwise the typing would replace that "foo"
        // instead of adding one.
        e->place_caret(0);
        e->replace_text_in_range(std::nullopt, "foo ");
        e->replace_text_in_range(std::nullopt, "x");
        executor_.advance(Editor::FIND_REFRESH_DELAY - 1ms);
        EXPECT_TRUE(e->find_matches().empty()) << "found again only once typing pauses";
        executor_.advance(1ms);
        // The delay only starts the search. For the large text the result arrives once the queued
        // work has run.
        executor_.run_until_idle();
        ASSERT_EQ(e->find_matches().size(), 4u);
        // "foo x|foo bar ...": the caret is past the first match, before the second.
        EXPECT_EQ(e->current_match(), 0u);
        EXPECT_EQ(e->selection(), (Selection{5, 5})) << "the caret stays where the typing is";
        // The second match starts exactly at the caret, at 5. Were it already counted as current,
        // this step would skip it and land on 13.
        e->find_next();
        EXPECT_EQ(e->selection(), (Selection{5, 8}));
        EXPECT_EQ(e->current_match(), 1u);

        // Undo finds them again too.
        e->undo();
        executor_.advance(Editor::FIND_REFRESH_DELAY);
        executor_.run_until_idle();
        // The expected count is taken from the text itself, so the check holds however many of the
        // typed edits one undo takes back.
        const std::string undone = e->text().to_string();
        std::size_t foos = 0;
        for (auto at = undone.find("foo"); at != std::string::npos; at = undone.find("foo", at + 3))
            ++foos;
        EXPECT_EQ(e->find_matches().size(), foos);
    }
}

TEST_F(EditorTest, FindStepsThroughMatchesWithWrapAroundAndTakesTheSelectionAsItsQuery) {
    auto e = plain("aaaa\nfoo\r\nbar aa");
    e->set_scroll_row(0);
    e->open_find();
    EXPECT_TRUE(e->find_matches().empty());
    e->set_find_query_text("aa");
    ASSERT_EQ(e->find_matches().size(), 3u); // aaaa holds two, not three
    // The matches start at 0, 2 and 14, as the line break "\r\n" counts as two characters.
    // Stepping back from the first therefore wraps to index 2.
    EXPECT_EQ(e->current_match(), 0u);
    e->find_previous();
    EXPECT_EQ(e->current_match(), 2u);
    e->find_next();
    EXPECT_EQ(e->current_match(), 0u);
    e->close_find();
    EXPECT_TRUE(e->find_query().empty());
    EXPECT_EQ(e->selection(), (Selection{0, 2})); // the last match stays selected

    // A selection over a line break searches for its first line.
    e->place_caret(5);
    // The selection 5..13 covers "foo", its "\r\n" and "bar". The query must end before the "\r"
    // as well as the "\n".
    e->extend_selection_to(13);
    e->open_find();
    EXPECT_EQ(e->find_query(), "foo");
}

TEST_F(EditorTest, ConflictsResolveKeepingTheFilesLineEndingsAndAcceptAllIsOneUndo) {
    auto e = plain("x\r\n<<<<<<< ours\r\na\r\n=======\r\nb\r\n>>>>>>> theirs\r\ny\r\n"
                   "<<<<<<<\r\nc\r\n=======\r\nd\r\n>>>>>>>\r\n");
    ASSERT_TRUE(e->has_conflicts());
    EXPECT_EQ(e->conflict_position()->count, 2u);
    e->resolve_conflict(1, ConflictChoice::Both);
    EXPECT_EQ(e->text().to_string(),
              "x\r\na\r\nb\r\ny\r\n<<<<<<<\r\nc\r\n=======\r\nd\r\n>>>>>>>\r\n");
    EXPECT_EQ(e->conflict_position()->count, 1u);
    e->undo();
    ASSERT_EQ(e->conflict_position()->count, 2u);

    // The pause keeps the next command from being grouped with earlier edits, so the single undo
    // below measures that command alone.
    executor_.advance(1s);
    e->accept_all_conflicts(ConflictChoice::Incoming);
    EXPECT_EQ(e->text().to_string(), "x\r\nb\r\ny\r\nd\r\n");
    EXPECT_FALSE(e->has_conflicts());
    // Both regions come back from one undo, which shows that the replacements were recorded
    // together.
    e->undo();
    EXPECT_EQ(e->conflict_position()->count, 2u);
}

TEST_F(EditorTest, ConflictNavigationWrapsAndReadOnlyEditorsOnlyNavigate) {
    std::string text = "top\n";
    for (int i = 0; i < 3; ++i)
        text += "<<<<<<<\nours\n=======\ntheirs\n>>>>>>>\nmid\n";
    auto e = plain(text);
    e->place_caret(0);
    const auto at = e->conflict_position();
    ASSERT_TRUE(at);
    // A caret above all regions already counts as being at the first one.
    EXPECT_EQ(at->index, 0u);
    EXPECT_EQ(at->count, 3u);
    EXPECT_EQ(at->marker_line, 1u);
    e->goto_conflict(true); // from above the first region: the second
    EXPECT_EQ(e->text().char_to_line(e->head()), 7u);
    e->goto_conflict(true);
    e->goto_conflict(true); // wraps to the first
    EXPECT_EQ(e->text().char_to_line(e->head()), 1u);
    e->goto_conflict(false); // and back to the last
    EXPECT_EQ(e->text().char_to_line(e->head()), 13u);

    e->set_read_only_text(text);
    e->accept_all_conflicts(ConflictChoice::Current);
    EXPECT_EQ(e->text().to_string(), text);
    e->goto_conflict(true);
    EXPECT_EQ(e->text().char_to_line(e->head()), 7u);
}

TEST_F(EditorTest, ClipboardCommandsAndReadOnlyRefusals) {
    // The editor is handed a pointer to this object, so it is declared first and destroyed after
    // the editor.
    TestClipboard clipboard;
    auto e = plain("one two");
    e->set_clipboard(&clipboard);
    e->place_caret(4);
    e->extend_selection_to(7);
    e->cut();
    EXPECT_EQ(clipboard.content, "two");
    EXPECT_EQ(e->text().to_string(), "one ");
    e->paste();
    // The first paste leaves the caret behind the inserted text, so the second adds to it rather
    // than replacing it.
    e->paste();
    EXPECT_EQ(e->text().to_string(), "one twotwo");
    e->set_read_only_text("fixed");
    e->set_clipboard(&clipboard);
    e->paste();
    e->enter();
    e->select_all();
    // Copying changes no text, so it still works when read-only, and "fixed" replaces the "two"
    // left on the clipboard by the cut.
    e->copy();
    EXPECT_EQ(e->text().to_string(), "fixed");
    EXPECT_EQ(clipboard.content, "fixed");
}

} // namespace
} // namespace nubex::editor::testing
