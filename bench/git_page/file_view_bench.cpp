// Opening a changed file of 10 000 lines in the Git page's file view, from the click to the first
// frame that paints its diff: the read on the pool, the editor, its diff base and diff, and the
// frame. The same for a minified bundle of one 5 MB line, with the heap the open file holds
// ("heap_mb", against "file_mb" of text) and the most the heap held on the way ("peak_heap_mb"). The editor waits a fixed pause before it computes a diff; the fake clock skips it and
// the counter "pause_ms" says how long it is, to be added to the measured time.

#include <QImage>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "editor/editor.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/git_page/git_page.h"

#include "../common/git_commands.h"

namespace {

namespace fs = std::filesystem;
using nubex::bench::git_or_abort;
using nubex::bench::init_repo_or_abort;
using nubex::workspace::git_page::GitPage;

// Two files of 10 000 lines, committed, then every 40th line changed.
const fs::path& repo() {
    static const fs::path dir = [] {
        const fs::path d = nubex::bench::fixture_root("file-view-bench") / "repo";
        init_repo_or_abort(d);
        auto write = [&](const char* name, bool changed) {
            std::ofstream out(d / name);
            for (int i = 0; i < 10000; ++i)
                out << (changed && i % 40 == 0 ? "changed " : "") << "line " << i
                    << " of a source file with some words on it\n";
        };
        write("a.cpp", false);
        write("b.cpp", false);
        git_or_abort(d, {"add", "-A"});
        git_or_abort(d, {"commit", "-q", "-m", "base"});
        write("a.cpp", true);
        write("b.cpp", true);
        return d;
    }();
    return dir;
}

void BM_OpenChangedFile10kToFirstPaintedDiff(benchmark::State& state) {
    nubex::fw::ManualExecutor executor;
    nubex::fw::ScopedExecutor scoped{executor};
    nubex::fw::GlobalStores stores;
    nubex::fw::FakePlatformServices platform;
    (void)nubex::workspace::config::record_recent_repository(repo().string());
    GitPage page(stores, platform, nubex::workspace::git_page::GitPageReporter{});
    executor.run_until_idle();
    nubex::workspace::git_page::FileViewWidget view(page);
    view.resize(1200, 900);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    bool second = false;
    std::size_t hunks = 0;
    for (auto _ : state) {
        page.open_file(second ? "b.cpp" : "a.cpp");
        second = !second;
        executor.run_until_idle();
        // Skips the editor's pause before the diff; the pool work after it is measured.
        while (!page.editor() || !page.editor()->text_editor()->diffs()) executor.advance(std::chrono::milliseconds(20));
        executor.run_until_idle();
        view.render(&frame);
        hunks = page.editor()->text_editor()->diffs()->displayed.hunks.size();
    }
    state.counters["hunks"] = static_cast<double>(hunks);
    state.counters["pause_ms"] = 60;
}

BENCHMARK(BM_OpenChangedFile10kToFirstPaintedDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t BUNDLE_BYTES = 5 * 1024 * 1024;

// One line of BUNDLE_BYTES, committed, then changed at its middle.
const fs::path& bundle_repo() {
    static const fs::path dir = [] {
        const fs::path d = nubex::bench::fixture_root("file-view-bench") / "bundle";
        init_repo_or_abort(d);
        auto write = [&](char marker) {
            std::string line = "var a=";
            while (line.size() < BUNDLE_BYTES)
                line += "b(c,d);";
            line.resize(BUNDLE_BYTES);
            line[BUNDLE_BYTES / 2] = marker;
            std::ofstream(d / "bundle.min.js") << line << "\n";
        };
        write('X');
        git_or_abort(d, {"add", "-A"});
        git_or_abort(d, {"commit", "-q", "-m", "base"});
        write('Y');
        return d;
    }();
    return dir;
}

double heap_mb() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void BM_OpenOneLineBundle5MbToFirstPaintedDiff(benchmark::State& state) {
    nubex::fw::ManualExecutor executor;
    nubex::fw::ScopedExecutor scoped{executor};
    nubex::fw::GlobalStores stores;
    nubex::fw::FakePlatformServices platform;
    (void)nubex::workspace::config::record_recent_repository(bundle_repo().string());
    QImage frame(1200, 900, QImage::Format_ARGB32_Premultiplied);
    double held = 0, peak = 0;
    for (auto _ : state) {
        // A page of its own each time, measured from before it opens the file.
        state.PauseTiming();
        auto page = std::make_unique<GitPage>(stores, platform,
                                              nubex::workspace::git_page::GitPageReporter{});
        executor.run_until_idle();
        auto view = std::make_unique<nubex::workspace::git_page::FileViewWidget>(*page);
        view->resize(frame.size());
        view->render(&frame);
        const double before = heap_mb();
        state.ResumeTiming();
        page->open_file("bundle.min.js");
        executor.run_until_idle();
        peak = std::max(peak, heap_mb() - before);
        while (!page->editor() || !page->editor()->text_editor()->diffs()) {
            executor.advance(std::chrono::milliseconds(20));
            peak = std::max(peak, heap_mb() - before);
        }
        executor.run_until_idle();
        view->render(&frame);
        state.PauseTiming();
        held = heap_mb() - before;
        peak = std::max(peak, held);
        view.reset();
        page.reset();
        executor.run_until_idle();
        state.ResumeTiming();
    }
    state.counters["file_mb"] = static_cast<double>(BUNDLE_BYTES) / (1024.0 * 1024.0);
    state.counters["heap_mb"] = held;
    state.counters["peak_heap_mb"] = peak;
    state.counters["pause_ms"] = 60;
}

BENCHMARK(BM_OpenOneLineBundle5MbToFirstPaintedDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
