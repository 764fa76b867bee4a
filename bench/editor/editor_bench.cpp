// Frame times of the editor's text elements, drawn offscreen into an image: scrolling a split
// diff of 100 000 lines with syntax colours (warm and cold layout caches), the worst emphasis
// row, opening a 100 000-line file to its first frame, and typing a character to the next frame.
// Background work (highlighting, diffs, projection builds) is queued on a manual executor and
// run outside the timed parts, as it runs off the UI thread in the program.

#include "editor/core/emphasis.h"
#include "editor/editor.h"
#include "editor/editor_element.h"
#include "framework/executor.h"
#include "git/diff.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>

namespace {

using namespace nubex;
using namespace nubex::editor;

constexpr int VIEW_ROWS = 60;
constexpr int LINES = 100000;

std::string source_line(int i) {
    switch (i % 5) {
    case 0:
        return "    int value_" + std::to_string(i) + " = compute(" + std::to_string(i) +
               ", \"text\");";
    case 1:
        return "    if (value_" + std::to_string(i - 1) + " > 10) { return helper(value_" +
               std::to_string(i - 1) + "); }";
    case 2:
        return "    // a comment about line " + std::to_string(i);
    case 3:
        return "    std::string name = \"item " + std::to_string(i) + "\";";
    default:
        return "}";
    }
}

const std::pair<std::string, std::string>& big_texts() {
    static const auto texts = [] {
        std::string old_text, new_text;
        for (int i = 0; i < LINES; ++i) {
            const std::string line = source_line(i);
            old_text += line + "\n";
            // A change every 40 lines keeps the folded gaps short: most rows are shown.
            new_text += (i % 40 == 7 ? line + " // changed" : line) + "\n";
        }
        return std::pair{old_text, new_text};
    }();
    return texts;
}

struct Harness {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scope{executor};
    std::unique_ptr<Editor> editor;
    std::unique_ptr<EditorElement> left;
    std::unique_ptr<EditorElement> right;
    QImage image{900, 20 * VIEW_ROWS, QImage::Format_ARGB32_Premultiplied};

    explicit Harness(bool split) {
        const auto& [old_text, new_text] = big_texts();
        FileSnapshot s;
        s.text = new_text;
        s.language = "cpp";
        editor = std::make_unique<Editor>(".nubex-bench-missing-root", "big.cpp", std::move(s));
        if (split) {
            auto d =
                git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "big.cpp", false);
            editor->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
            editor->set_diff_layout(Layout::Split);
            left = std::make_unique<EditorElement>(*editor, EditorPane::Left);
            left->resize(image.size());
        }
        right = std::make_unique<EditorElement>(*editor,
                                                split ? EditorPane::Right : EditorPane::Inline);
        right->resize(image.size());
        settle();
        paint();
        settle();
    }
    // Runs what the pool and timers would have done meanwhile.
    void settle() {
        executor.run_until_idle();
        executor.advance(std::chrono::milliseconds(400));
        executor.run_until_idle();
    }
    void paint() {
        QPainter p(&image);
        if (left) left->paint_frame(p);
        right->paint_frame(p);
    }
};

void BM_SplitDiffPageScrollWarm(benchmark::State& state) {
    Harness h(true);
    const float a = 30000, b = a + VIEW_ROWS;
    for (float row : {a, b}) {
        h.editor->set_scroll_row(row);
        h.settle();
        h.paint();
    }
    bool flip = false;
    for (auto _ : state) {
        h.editor->set_scroll_row(flip ? a : b);
        h.paint();
        flip = !flip;
        state.PauseTiming();
        h.executor.run_until_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitDiffPageScrollWarm)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SplitDiffPageScrollCold(benchmark::State& state) {
    Harness h(true);
    float row = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        row += 3 * VIEW_ROWS; // a region never shown before
        if (row > 90000) row = 1000;
        h.editor->layout_caches().clear();
        h.editor->set_scroll_row(row);
        h.executor.run_until_idle(); // its highlighting arrived meanwhile
        state.ResumeTiming();
        h.paint();
    }
}
BENCHMARK(BM_SplitDiffPageScrollCold)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Two lines of 1024 bytes each (the cap of 2048 together) made of many small tokens.
std::pair<std::string, std::string> worst_pair() {
    std::string a, b;
    std::mt19937 rng(7);
    while (a.size() < 1020)
        a += "x" + std::to_string(rng() % 10) + " ";
    while (b.size() < 1020)
        b += "y" + std::to_string(rng() % 10) + " ";
    a.resize(1024, 'a');
    b.resize(1024, 'b');
    return {a, b};
}

void BM_WorstEmphasisRow(benchmark::State& state) {
    const auto [a, b] = worst_pair();
    for (auto _ : state)
        benchmark::DoNotOptimize(changed_ranges(a, b));
}
BENCHMARK(BM_WorstEmphasisRow)->Unit(benchmark::kMillisecond);

// A split frame of ordinary changed rows with one worst-case pair among them, painted the first
// time (the comparison included), as when it scrolls into view.
void BM_FrameWithTheWorstEmphasisRow(benchmark::State& state) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scope{executor};
    const auto [a, b] = worst_pair();
    std::string old_text, new_text;
    for (int i = 0; i < VIEW_ROWS; ++i) {
        old_text += i == VIEW_ROWS / 2 ? a + "\n" : source_line(i) + "\n";
        new_text +=
            i == VIEW_ROWS / 2 ? b + "\n" : source_line(i) + (i % 3 == 0 ? " // changed\n" : "\n");
    }
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f", false);
    Editor editor(".nubex-bench-missing-root", "f.txt", FileSnapshot{});
    editor.set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    editor.set_diff_layout(Layout::Split);
    EditorElement left(editor, EditorPane::Left), right(editor, EditorPane::Right);
    QImage image(900, 20 * VIEW_ROWS, QImage::Format_ARGB32_Premultiplied);
    left.resize(image.size());
    right.resize(image.size());
    for (auto _ : state) {
        state.PauseTiming();
        editor.layout_caches().clear();
        state.ResumeTiming();
        QPainter p(&image);
        left.paint_frame(p);
        right.paint_frame(p);
    }
}
BENCHMARK(BM_FrameWithTheWorstEmphasisRow)->Unit(benchmark::kMillisecond);

void BM_OpenLargeFileToFirstFrame(benchmark::State& state) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scope{executor};
    const std::string& text = big_texts().second;
    QImage image(900, 20 * VIEW_ROWS, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        FileSnapshot s;
        s.text = text;
        s.language = "cpp";
        Editor editor(".nubex-bench-missing-root", "big.cpp", std::move(s));
        EditorElement element(editor, EditorPane::Inline);
        element.resize(image.size());
        QPainter p(&image);
        element.paint_frame(p);
        state.PauseTiming();
        executor.run_until_idle(); // the queued highlighting, off the UI thread in the program
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargeFileToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RepaintInlineFrame(benchmark::State& state) {
    Harness h(false);
    h.editor->set_scroll_row(50000);
    h.settle();
    h.paint();
    for (auto _ : state)
        h.paint();
}
BENCHMARK(BM_RepaintInlineFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TypeACharacterToTheNextFrame(benchmark::State& state) {
    Harness h(false);
    h.editor->set_scroll_row(50000);
    h.settle();
    h.editor->place_caret(h.editor->text().line_to_char(50010) + 4);
    h.paint();
    h.settle();
    for (auto _ : state) {
        h.editor->replace_text_in_range(std::nullopt, "x");
        h.paint();
        state.PauseTiming();
        h.executor.run_until_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeACharacterToTheNextFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
