// Timings of the rope on a 2 000 000-character text and of the projection rebuild (build_rows
// plus layout_rows), which runs on the UI thread for texts below 5000 lines.
#include "editor/core/boundaries.h"
#include "editor/core/projection.h"
#include "editor/core/rope.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace nubex;
using namespace nubex::editor;

// About 2 000 000 characters in lines of mixed width, with some multi-byte characters.
const std::string& big_text() {
    // The static is filled once, on the first call, and every later caller gets the same string.
    // Callers fetch it before their timed loop, so making the text is not part of a timing.
    static const std::string text = [] {
        std::string s;
        // Counts characters, not bytes, with 1 added per line for its newline. The loop stops
        // after the first line that reaches the limit, so the text may run over by part of a line.
        std::uint64_t chars = 0;
        for (int i = 0; chars < 2000000; ++i) {
            // The escapes make the three offset kinds differ: in UTF-8 the accented word has 3
            // characters in 5 bytes, and the emoji is 1 character in 4 bytes and 2 UTF-16 units.
            std::string line = "    let value_" + std::to_string(i) + " = compute(\u00e9t\u00e9, \U0001F600);";
            if (i % 7 == 0) line += " // a longer comment on this line";
            s += line;
            s += "\n";
            chars += measure(line).chars + 1;
        }
        // The surplus is cut off by character position. A cut of the std::string would count bytes
        // and could split a multi-byte character.
        Rope r(s);
        return r.slice_chars(0, 2000000);
    }();
    return text;
}

void BM_RopeBuild(benchmark::State& state) {
    const std::string& text = big_text();
    // The rope is a temporary, so each round times its destruction as well as its construction.
    for (auto _ : state) benchmark::DoNotOptimize(Rope(text));
}
BENCHMARK(BM_RopeBuild)->Unit(benchmark::kMillisecond);

void BM_RopeInsertRemove(benchmark::State& state) {
    Rope rope(big_text());
    // A fixed seed gives the same sequence of positions in each run, which keeps timings
    // comparable.
    std::mt19937 rng(1);
    for (auto _ : state) {
        const std::uint64_t at = rng() % rope.len_chars();
        rope.insert(at, "x\u00e9\n");
        // The inserted text is 3 characters (4 bytes in UTF-8), and the range counts characters,
        // so at + 3 takes out just what went in. The rope keeps its length however many rounds
        // run.
        rope.remove(at, at + 3);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RopeInsertRemove)->Unit(benchmark::kMicrosecond);

void BM_RopeEditWhileSnapshotHeld(benchmark::State& state) {
    Rope rope(big_text());
    std::mt19937 rng(2);
    for (auto _ : state) {
        // The copy lives until the end of the round, so the insert below runs while a second rope
        // still holds the old text. Making and dropping the copy are timed too.
        const Rope snapshot = rope;  // what a highlight job takes
        const std::uint64_t at = rng() % rope.len_chars();
        // Nothing removes this character, so the rope grows by one each round; the position above
        // is drawn from the current length for that reason.
        rope.insert(at, "y");
        benchmark::DoNotOptimize(snapshot.len_chars());
    }
}
BENCHMARK(BM_RopeEditWhileSnapshotHeld)->Unit(benchmark::kMicrosecond);

void BM_RopeConversions(benchmark::State& state) {
    const Rope rope(big_text());
    std::mt19937 rng(3);
    for (auto _ : state) {
        const std::uint64_t c = rng() % rope.len_chars();
        const std::uint64_t b = rope.char_to_byte(c);
        const std::uint64_t u = rope.char_to_utf16(c);
        // b and u were derived from c, so both lie on character boundaries and the way back is a
        // round trip.
        benchmark::DoNotOptimize(rope.byte_to_char(b));
        benchmark::DoNotOptimize(rope.utf16_to_char(u));
        const std::uint64_t line = rope.char_to_line(c);
        benchmark::DoNotOptimize(rope.line_to_char(line));
    }
    // Six conversions a round: character to byte, UTF-16 and line, and each of them back.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_RopeConversions)->Unit(benchmark::kMicrosecond);

void BM_WordAndGraphemeMoves(benchmark::State& state) {
    const Rope rope(big_text());
    std::mt19937 rng(4);
    for (auto _ : state) {
        const std::uint64_t c = rng() % rope.len_chars();
        benchmark::DoNotOptimize(next_word_end(rope, c));
        benchmark::DoNotOptimize(previous_word_start(rope, c));
        benchmark::DoNotOptimize(next_grapheme_boundary(rope, c));
    }
}
BENCHMARK(BM_WordAndGraphemeMoves)->Unit(benchmark::kMicrosecond);

struct Fixture {
    std::uint64_t lines = 0;
    git::TextDiff displayed, unstaged, staged;
    std::vector<InlineReviewComment> comments;
};

// HEAD, index and working texts of `lines` lines: every `every`-th line changed, in runs of `run`
// changes alternately in the index (staged) and in the working file (unstaged), with one review
// comment per 10 changes.
Fixture make_fixture(std::uint64_t lines, std::uint64_t every, std::uint64_t run = 1) {
    std::string head, index, work;
    Fixture f;
    f.lines = lines;
    // Writes lines - 1 lines that end in a newline; the empty line after the last newline makes up
    // the count. For 4999 that is 4998 written lines plus the empty one.
    for (std::uint64_t i = 0; i + 1 < lines; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the file\n";
        head += line;
        const bool changed = i % every == every / 2;
        const bool staged = (i / every / run) % 2 == 0;
        const std::string edit = "changed " + line;
        index += changed && staged ? edit : line;
        // The working text takes staged edits as well, so a staged line is equal in index and
        // working text and shows up only in the staged and displayed diffs.
        work += changed ? edit : line;
        if (changed && (i / every) % 10 == 0) {
            InlineReviewComment c;
            // A line gets at most one comment, so its number is a unique id, which the height map
            // in run_rebuild needs as its key.
            c.id = i;
            c.line = i;
            c.author_login = "reviewer";
            c.created_label = "2h";
            f.comments.push_back(c);
        }
    }
    f.displayed = *git::diff::diff_texts(git::DiffKind::Full, head, work, "f", false);
    f.unstaged = *git::diff::diff_texts(git::DiffKind::Unstaged, index, work, "f", false);
    f.staged = *git::diff::diff_texts(git::DiffKind::Staged, head, index, "f", false);
    return f;
}

void run_rebuild(benchmark::State& state, const Fixture& f, Layout layout) {
    projection::CommentHeights heights;
    // Each comment gets a height before timing starts, so filling the map is not measured.
    for (const auto& c : f.comments) heights[c.id] = 60;
    for (auto _ : state) {
        auto p = projection::build_rows(f.lines, f.displayed, f.unstaged, f.staged, {}, layout);
        auto out = projection::layout_rows(p, f.comments, {}, heights, 20, 18);
        benchmark::DoNotOptimize(out.rows.size());
    }
    state.counters["hunks"] = static_cast<double>(f.displayed.hunks.size());
}

void BM_Rebuild4999Lines(benchmark::State& state) {
    // The library may call this function several times, for each argument and while it settles the
    // iteration count; the static keeps one fixture for all of them.
    static const Fixture f = make_fixture(4999, 20);
    run_rebuild(state, f, static_cast<Layout>(state.range(0)));
}
BENCHMARK(BM_Rebuild4999Lines)->ArgName("split")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A rewritten file (say, new line endings): every line changed, staged and unstaged in runs of
// 100 lines, or (worst case) alternating line by line.
void BM_Rebuild4999LinesEveryLineChanged(benchmark::State& state) {
    // Not static, because the fixture depends on the second argument. It is made again on each
    // call, but ahead of the timed loop.
    const Fixture f = make_fixture(4999, 1, static_cast<std::uint64_t>(state.range(1)));
    run_rebuild(state, f, static_cast<Layout>(state.range(0)));
}
// The product gives four cases; the first number of each is the layout, the second the run length
// passed to make_fixture.
BENCHMARK(BM_Rebuild4999LinesEveryLineChanged)
    ->ArgsProduct({{0, 1}, {100, 1}})
    ->ArgNames({"split", "run"})
    ->Unit(benchmark::kMillisecond);

void BM_Rebuild100000Lines(benchmark::State& state) {
    static const Fixture f = make_fixture(100000, 16);
    run_rebuild(state, f, static_cast<Layout>(state.range(0)));
}
BENCHMARK(BM_Rebuild100000Lines)->ArgName("split")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
