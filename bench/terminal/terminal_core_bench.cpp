// Speed of the emulator on real terminal output and the memory of a full scroll-back.
//   seq 1 2000000, and a 50 MB capture of `git log -p` (this repository's, repeated), plain and
//   coloured: 150 MB/s or more plain, 50 MB/s or more with dense colour escapes, one core.
//   20 000 lines of 200 columns of scroll-back: under 64 MB.
#include "git/runner.h"
#include "terminal/core/emulator.h"
#include "terminal/core/snapshot.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>
#include <string>

namespace {

using namespace nubex::terminal;

constexpr std::size_t TARGET_BYTES = 50u << 20;
constexpr std::size_t CHUNK = 64u << 10; // what the reader loop hands over per read

// The terminal sees LF as CR LF (the pseudo terminal's output processing).
std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string repeated_to_target(const std::string& piece) {
    std::string out;
    out.reserve(TARGET_BYTES + piece.size());
    while (out.size() < TARGET_BYTES) out += piece;
    return out;
}

const std::string& seq_output() {
    static const std::string text = [] {
        std::string s;
        for (int i = 1; i <= 2000000; ++i) s += std::to_string(i) + "\r\n";
        return s;
    }();
    return text;
}

// This repository's history with patches; a generated stand-in where there is no repository.
std::string git_log(bool color) {
    const auto out = nubex::git::run_git(
        NUBEX_SOURCE_DIR, {"-c", std::string("color.ui=") + (color ? "always" : "never"), "log", "-p"});
    if (out && out->exit_code == 0 && out->stdout_bytes.size() > (1u << 20)) {
        return repeated_to_target(with_crlf(out->stdout_bytes));
    }
    std::string piece;
    for (int i = 0; i < 2000; ++i) {
        piece += (color ? "\x1b[33mcommit " : "commit ") + std::to_string(1000000 + i) + (color ? "\x1b[m\n" : "\n");
        piece += "Author: A U Thor <a@example.com>\n\n    Change number " + std::to_string(i) + "\n\n";
        piece += color ? "\x1b[1mdiff --git a/f.cpp b/f.cpp\x1b[m\n\x1b[36m@@ -1,3 +1,3 @@\x1b[m\n"
                       : "diff --git a/f.cpp b/f.cpp\n@@ -1,3 +1,3 @@\n";
        piece += color ? "\x1b[31m-    int value = compute(old_argument);\x1b[m\n"
                         "\x1b[32m+    int value = compute(new_argument, 42);\x1b[m\n"
                       : "-    int value = compute(old_argument);\n+    int value = compute(new_argument, 42);\n";
        piece += "     return value + offset;\n";
    }
    return repeated_to_target(with_crlf(piece));
}

// Syntax-highlighted code as a pager or an editor draws it: a colour change every few
// characters, in every SGR form.
const std::string& dense_color() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        std::string piece;
        const char* words[] = {"auto", "value", "=", "compute(", "42", ");", "return", "std::string", "{", "}"};
        for (int line = 0; line < 20000; ++line) {
            for (int w = 0; w < 12; ++w) {
                switch (rng() % 4) {
                case 0:
                    piece += "\x1b[3" + std::to_string(rng() % 8) + "m";
                    break;
                case 1:
                    piece += "\x1b[38;5;" + std::to_string(rng() % 256) + "m";
                    break;
                case 2:
                    piece += "\x1b[1;38;2;" + std::to_string(rng() % 256) + ";" + std::to_string(rng() % 256) +
                             ";" + std::to_string(rng() % 256) + "m";
                    break;
                default:
                    piece += "\x1b[0m";
                    break;
                }
                piece += words[rng() % 10];
                piece += ' ';
            }
            piece += "\x1b[m\r\n";
        }
        return repeated_to_target(piece);
    }();
    return text;
}

// A terminal that has been running for a while: its scroll-back is full and rows are recycled.
void parse(benchmark::State& state, const std::string& input) {
    Emulator emulator(200, 60, 20000, {});
    const auto feed_all = [&] {
        for (std::size_t at = 0; at < input.size(); at += CHUNK) {
            emulator.feed(std::string_view(input).substr(at, CHUNK));
        }
    };
    feed_all();
    for (auto _ : state) {
        feed_all();
        benchmark::DoNotOptimize(emulator.cursor_line());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_ParseSeq(benchmark::State& state) { parse(state, seq_output()); }
BENCHMARK(BM_ParseSeq)->Unit(benchmark::kMillisecond);

void BM_ParseGitLogPlain(benchmark::State& state) {
    static const std::string input = git_log(false);
    parse(state, input);
}
BENCHMARK(BM_ParseGitLogPlain)->Unit(benchmark::kMillisecond);

void BM_ParseGitLogColor(benchmark::State& state) {
    static const std::string input = git_log(true);
    parse(state, input);
}
BENCHMARK(BM_ParseGitLogColor)->Unit(benchmark::kMillisecond);

void BM_ParseDenseColor(benchmark::State& state) { parse(state, dense_color()); }
BENCHMARK(BM_ParseDenseColor)->Unit(benchmark::kMillisecond);

// Heap taken by a full scroll-back of 20 000 lines of 200 columns, plain and coloured.
void scrollback_memory(benchmark::State& state, bool color) {
    std::string line;
    for (int c = 0; c < 200; ++c) {
        if (color && c % 10 == 0) line += "\x1b[38;5;" + std::to_string(c) + "m";
        line.push_back(static_cast<char>('a' + c % 26));
    }
    line += "\r\n";
    std::size_t used = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto* emulator = new Emulator(200, 60, 20000, {});
        for (int i = 0; i < 20060; ++i) emulator->feed(line);
        used = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(emulator->history_size());
        delete emulator;
    }
    state.counters["MB"] = static_cast<double>(used) / 1e6;
}

void BM_ScrollbackMemoryPlain(benchmark::State& state) { scrollback_memory(state, false); }
BENCHMARK(BM_ScrollbackMemoryPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollbackMemoryColor(benchmark::State& state) { scrollback_memory(state, true); }
BENCHMARK(BM_ScrollbackMemoryColor)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the view copies out under the lock for every frame that changed.
void BM_Snapshot200x60(benchmark::State& state) {
    Emulator emulator(200, 60, 20000, {});
    emulator.feed(dense_color().substr(0, 1u << 20));
    for (auto _ : state) benchmark::DoNotOptimize(take_snapshot(emulator));
}
BENCHMARK(BM_Snapshot200x60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
