// Opening a changed file of 10 000 lines in the Git page's file view, from the click to the first
// frame that paints its diff: the read on the pool, the editor, its diff base and diff, and the
// frame. The editor waits a fixed pause before it computes a diff; the fake clock skips it and
// the counter "pause_ms" says how long it is, to be added to the measured time.

#include <QImage>

#include <benchmark/benchmark.h>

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
    nubex::workspace::config::record_recent_repository(repo().string());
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

} // namespace
