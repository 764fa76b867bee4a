/*
 * Checks Document's highlighting passes, undo grouping and range checks. A request returns a job
 * that carries its own snapshot of the text: a whole-text job sends batches of line spans through
 * a channel that poll_full_highlight() applies, while a viewport job returns a result for
 * apply_viewport_result(). Newer requests make earlier ones stale, and the tests bring this about
 * by choosing the order in which jobs are created, run and applied. The jobs run on the test's own
 * thread, except in the last test.
 */
#include "editor/core/document.h"

#include "core/drawn_line.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace nubex::editor {
namespace {

using namespace std::chrono_literals;

// Runs a whole-text pass to its end, as the view would, and returns the final state.
PassState run_full(Document& doc, const FullHighlightJob& job) {
    // run() only fills the job's channel; the document takes the spans over in the poll, so the
    // order matters.
    job.run();
    return doc.poll_full_highlight(job);
}

// A missing language and an unknown name must behave alike: no jobs, no spans and a version that
// stays at 0.
TEST(Document, WithoutALanguageNothingIsHighlighted) {
    for (const std::optional<std::string_view> lang : {std::optional<std::string_view>{},
                                                      std::optional<std::string_view>{"no-such-language"}}) {
        Document doc("int a;\n", lang);
        EXPECT_FALSE(doc.has_highlighter());
        const auto requests = doc.set_text("int b;\n");
        EXPECT_FALSE(requests.full);
        EXPECT_FALSE(requests.viewport);
        EXPECT_FALSE(doc.schedule_highlight());
        EXPECT_FALSE(doc.highlight_window(0, 10, std::nullopt, WINDOW_MARGIN_LINES));
        EXPECT_EQ(doc.line_span_count(), 0u);
        EXPECT_EQ(doc.spans_version(), 0u);
    }
}

TEST(Document, TextsWithinTheLimitsGetAWholeTextPassAndLargerOnesAViewportPass) {
    struct Case {
        std::string name;
        std::uint64_t lines;
        std::uint64_t chars;
        bool full;
    };
    const std::vector<Case> cases = {
        {"at both limits", 30000, 2000000, true},
        {"one line too many", 30001, 40000, false},
        {"one character too many", 30000, 2000001, false},
    };
    for (const auto& c : cases) {
        // Breaks separate lines, so one fewer than the line count is needed; the x characters fill
        // up the rest. At both limits that is 29999 breaks and 1970001 x, which gives 30000 lines
        // and 2000000 characters.
        std::string text(c.lines - 1, '\n');
        text.append(c.chars - text.size(), 'x');
        Document doc("", "c");
        const auto requests = doc.set_text(text);
        ASSERT_EQ(doc.len_lines(), c.lines);
        ASSERT_EQ(doc.len_chars(), c.chars);
        // Exactly one of the two requests is expected, so a large text still gets its first window
        // coloured.
        EXPECT_EQ(requests.full.has_value(), c.full) << c.name;
        EXPECT_EQ(requests.viewport.has_value(), !c.full) << c.name;
        if (requests.viewport) {
            const auto result = requests.viewport->run();
            ASSERT_TRUE(result.spans.has_value());
            EXPECT_EQ(result.first_line, 0u);
            EXPECT_EQ(result.spans->size(), INITIAL_WINDOW_LINES + WINDOW_MARGIN_LINES) << c.name;
        }
    }
}

TEST(Document, WholeTextPassCutsSpansAtLinesWithoutTheirBreaks) {
    Document doc("int a;\r\n/* one\r\ntwo */ int b;\r\n", "c");
    const auto requests = doc.initial_highlight();
    ASSERT_TRUE(requests.full);
    EXPECT_TRUE(doc.is_current(*requests.full));
    EXPECT_EQ(run_full(doc, *requests.full), PassState::Finished);
    ASSERT_EQ(doc.line_span_count(), 4u);
    for (std::uint64_t l = 0; l < 3; ++l) {
        const auto line = doc.line_spans(l);
        EXPECT_EQ(line.source, LineSpanSource::Full);
        const std::uint64_t len = doc.rope().line_text(l).size();
        ASSERT_TRUE(line.spans);
        ASSERT_FALSE(line.spans->empty()) << l;
        for (const auto& s : *line.spans) EXPECT_LE(s.end, len) << "line " << l;
    }
    // The comment gives one piece per line, each from its own line's start.
    EXPECT_EQ(doc.line_spans(1).spans->front().start, 0u);
    EXPECT_EQ(doc.line_spans(1).spans->front().end, 6u);
    EXPECT_EQ(doc.line_spans(2).spans->front().start, 0u);
    EXPECT_EQ(doc.line_spans(2).spans->front().end, 6u);
    EXPECT_EQ(doc.line_spans(1).spans->front().class_, doc.line_spans(2).spans->front().class_);
    EXPECT_EQ(doc.spans_version(), 1u);
    // Taking the dirty lines also clears them, so the second call finds none.
    EXPECT_EQ(doc.take_dirty_lines(), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(doc.take_dirty_lines().empty());
}

TEST(Document, ALongLineIsHighlightedOnlyAsFarAsItIsDrawnByEitherPass) {
    // A minified line: "a=1;" repeated far past what is drawn, between two short lines.
    std::string minified;
    // Three times the drawn length, so that most of the line lies past the point where colouring
    // has to stop.
    while (minified.size() < 3 * drawn_line::MAX_CHARS)
        minified += "a=1;";
    const std::string text = "int a;\n" + minified + "\nint b;\n";
    struct Case {
        std::string name;
        bool full;
    };
    const Case cases[] = {{"whole-text pass", true}, {"viewport pass", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc(text, "c");
        if (c.full) {
            const auto job = doc.schedule_highlight();
            ASSERT_TRUE(job);
            EXPECT_EQ(run_full(doc, *job), PassState::Finished);
        } else {
            // Nothing is coloured in this new document yet, so the window gets a job even without
            // a forced range. The zero margin limits it to the three lines.
            const auto job = doc.highlight_window(0, 3, std::nullopt, 0);
            ASSERT_TRUE(job);
            EXPECT_TRUE(doc.apply_viewport_result(job->run()));
        }
        // The lines keep their numbers; the long one is coloured up to its drawn end only.
        const auto long_line = doc.line_spans(1);
        ASSERT_TRUE(long_line.spans);
        ASSERT_FALSE(long_line.spans->empty());
        for (const auto& span : *long_line.spans)
            EXPECT_LE(span.end, drawn_line::MAX_CHARS);
        // A lower bound as well: without it, a pass that gave up early in the line would also
        // satisfy the check above.
        EXPECT_GT(long_line.spans->back().end, drawn_line::MAX_CHARS - 8);
        // The line behind the cut must still be coloured, with offsets counted from its own start.
        const auto after = doc.line_spans(2);
        ASSERT_TRUE(after.spans);
        ASSERT_FALSE(after.spans->empty());
        EXPECT_EQ(after.spans->front().start, 0u);
        EXPECT_EQ(after.spans->front().end, 3u); // "int"
    }
}

TEST(Document, AnEmptyTextSendsOneBatchWithOneEmptyLine) {
    Document doc("", "c");
    const auto job = doc.schedule_highlight();
    ASSERT_TRUE(job);
    // Run without a poll, so that the batch is still in the channel to be looked at.
    job->run();
    // The worker side adds to the batches under this lock, so readers of the channel take it too.
    const std::lock_guard lock(job->channel()->lock);
    ASSERT_EQ(job->channel()->batches.size(), 1u);
    EXPECT_EQ(job->channel()->batches.front().first_line, 0u);
    ASSERT_EQ(job->channel()->batches.front().lines.size(), 1u);
    EXPECT_TRUE(job->channel()->batches.front().lines.front()->empty());
}

TEST(Document, LargeTextsStreamInBatchesOfAtMost200Lines) {
    std::string text;
    // 450 breaks give 451 lines, the last one empty; it has to arrive in a batch like the others.
    for (int i = 0; i < 450; ++i) text += "int v" + std::to_string(i) + ";\n";
    Document doc(text, "c");
    const auto job = doc.schedule_highlight();
    job->run();
    std::vector<std::pair<std::uint64_t, std::size_t>> batches;
    {
        // The block copies out the positions and releases the lock before the job is polled below.
        const std::lock_guard lock(job->channel()->lock);
        for (const auto& b : job->channel()->batches) batches.emplace_back(b.first_line, b.lines.size());
    }
    std::uint64_t next = 0;
    for (const auto& [first, size] : batches) {
        // Each batch must start where the previous one ended. With the total of 451 this rules out
        // gaps, overlaps and a last partial batch that is not sent, as in 200 + 200 + 51.
        EXPECT_EQ(first, next);
        EXPECT_LE(size, FLUSH_BATCH_LINES);
        next += size;
    }
    EXPECT_EQ(next, 451u);
    EXPECT_EQ(doc.poll_full_highlight(*job), PassState::Finished);
    EXPECT_EQ(doc.line_spans(450).source, LineSpanSource::Full);
}

TEST(Document, OvertakenPassesApplyNothing) {
    Document doc("int a;\nint b;\n", "c");
    // A second request within the debounce makes the first stale before it starts.
    const auto first = doc.schedule_highlight();
    const auto second = doc.schedule_highlight();
    EXPECT_FALSE(doc.is_current(*first));
    // An overtaken job that runs anyway stops at its first span and sends nothing.
    first->run();
    EXPECT_TRUE(first->channel()->batches.empty());
    // Staleness is decided by the document's newest request, not by whether the job has run.
    EXPECT_EQ(doc.poll_full_highlight(*first), PassState::Stale);
    EXPECT_EQ(doc.spans_version(), 0u);
    EXPECT_EQ(run_full(doc, *second), PassState::Finished);

    // A text replaced while its pass runs: nothing of the old pass reaches the new text.
    const auto old_pass = doc.schedule_highlight();
    // 40000 breaks make 40001 lines, over the limit for a whole-text pass, so set_text() asks for
    // a viewport pass.
    std::string large(40000, '\n');
    const auto requests = doc.set_text(large);
    old_pass->run();
    EXPECT_EQ(doc.poll_full_highlight(*old_pass), PassState::Stale);
    // The spans that the second pass had applied belong to the replaced text and are gone as well.
    EXPECT_EQ(doc.line_span_count(), 0u);
    ASSERT_TRUE(requests.viewport);
    EXPECT_TRUE(doc.apply_viewport_result(requests.viewport->run()));
    EXPECT_EQ(doc.line_spans(0).source, LineSpanSource::Viewport);
    // The span table covers the whole text once a viewport result is applied, although only the
    // window's lines have been coloured.
    EXPECT_EQ(doc.line_span_count(), 40001u);
}

TEST(Document, ViewportPassesKeepWholeTextResultsOutsideTheForceRange) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "int v" + std::to_string(i) + ";\n";
    Document doc(text, "c");
    ASSERT_EQ(run_full(doc, *doc.schedule_highlight()), PassState::Finished);

    // A window the whole-text pass coloured throughout needs no pass (scrolling asks per frame).
    EXPECT_FALSE(doc.highlight_window(0, 10, std::nullopt, WINDOW_MARGIN_LINES));
    EXPECT_EQ(doc.line_spans(5).source, LineSpanSource::Full);

    (void)doc.take_dirty_lines();
    const auto forced = doc.highlight_window(4, 7, std::pair<std::uint64_t, std::uint64_t>{5, 6}, 0);
    // The forced line takes the new result; with the same colours nothing needs repainting.
    EXPECT_FALSE(doc.apply_viewport_result(forced->run()));
    EXPECT_EQ(doc.line_spans(5).source, LineSpanSource::Viewport);
    EXPECT_EQ(doc.line_spans(6).source, LineSpanSource::Full);
    EXPECT_TRUE(doc.take_dirty_lines().empty());
    // New colours are reported.
    ASSERT_TRUE(doc.edit(40, 44, "").has_value());  // "int " of line 5
    const auto recoloured = doc.highlight_window(4, 7, std::pair<std::uint64_t, std::uint64_t>{5, 6}, 0);
    EXPECT_TRUE(doc.apply_viewport_result(recoloured->run()));
    EXPECT_EQ(doc.take_dirty_lines(), (std::vector<std::uint64_t>{5}));
    // A window with a line that is not the whole-text pass's gets its pass.
    EXPECT_TRUE(doc.highlight_window(4, 7, std::nullopt, 0));

    // A result that arrives after a newer window request is dropped, also when the newer
    // request needs no pass.
    const auto old = doc.highlight_window(0, 3, std::pair<std::uint64_t, std::uint64_t>{0, 3}, 0);
    EXPECT_FALSE(doc.highlight_window(0, 3, std::nullopt, 0));
    const auto version = doc.spans_version();
    EXPECT_FALSE(doc.apply_viewport_result(old->run()));
    EXPECT_EQ(doc.spans_version(), version);
    EXPECT_EQ(doc.line_spans(0).source, LineSpanSource::Full);
    // A whole-text request also overtakes viewport passes.
    const auto newer = doc.highlight_window(0, 3, std::pair<std::uint64_t, std::uint64_t>{0, 3}, 0);
    // Called only for its effect on the pending viewport job; the returned job is not needed.
    doc.schedule_highlight();
    EXPECT_FALSE(doc.apply_viewport_result(newer->run()));
}

TEST(Document, EditsGroupByTheClockAndRangesAreChecked) {
    // The document reads the time through the lambda, which refers to this variable, so moving it
    // forward takes the place of waiting. It has to outlive doc.
    auto now = Clock::time_point{};
    Document doc("abc", std::nullopt, [&] { return now; });
    ASSERT_TRUE(doc.edit(3, 3, "d").has_value());
    now += 299ms;
    ASSERT_TRUE(doc.edit(4, 4, "e").has_value());
    // A gap of 299 ms kept "d" and "e" in one undo step; 300 ms is enough to start a new one.
    now += 300ms;
    ASSERT_TRUE(doc.edit(0, 1, "").has_value());
    // The text is "bcde" by now, 4 characters long, so 5 to 9 lies outside; the refused edit must
    // leave neither a change nor an undo step.
    EXPECT_FALSE(doc.edit(5, 9, "x").has_value());
    EXPECT_EQ(doc.rope().to_string(), "bcde");
    // The first undo brings back only the deleted "a", the second takes "d" and "e" away together,
    // and a third finds nothing.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.rope().to_string(), "abcde");
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.rope().to_string(), "abc");
    EXPECT_FALSE(doc.undo());
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.rope().to_string(), "abcde");

    // Unlike edit(), this takes byte offsets. Reversed ends and an end past the text give no
    // value, and neither does 0 to 1 in "é", which would cut its two bytes apart.
    EXPECT_EQ(*doc.text_for_range(0, doc.len_bytes()), "abcde");
    EXPECT_FALSE(doc.text_for_range(3, 2).has_value());
    EXPECT_FALSE(doc.text_for_range(0, 99).has_value());
    Document wide("\u00e9", std::nullopt);
    EXPECT_FALSE(wide.text_for_range(0, 1).has_value());
    EXPECT_EQ(*wide.text_for_range(0, 2), "\u00e9");
}

} // namespace
} // namespace nubex::editor

namespace nubex::editor {
namespace {

TEST(Document, AJobReadsItsSnapshotWhileTheTextIsEdited) {
    std::string text;
    // Long enough for the worker to be likely still running while the edits below are made.
    for (int i = 0; i < 3000; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    Document doc(text, "c");
    const auto job = doc.schedule_highlight();
    // The thread uses job by reference, so it has to be joined before job goes out of scope, and
    // before the poll expects a finished pass.
    std::thread worker([&] { job->run(); });
    // Edits on this thread change the document, not the job's snapshot.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(doc.edit(0, 0, "/* x */\n").has_value());
    worker.join();
    // Edits alone do not overtake a pass; a new request or a replaced text does.
    EXPECT_EQ(doc.poll_full_highlight(*job), PassState::Finished);
    EXPECT_EQ(doc.line_spans(2999).source, LineSpanSource::Full);
    // Counts the snapshot's 3000 lines and the empty one behind them. The 200 lines inserted
    // meanwhile are not included.
    EXPECT_EQ(doc.line_span_count(), 3001u);
}

} // namespace
} // namespace nubex::editor
