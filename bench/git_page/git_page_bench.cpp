// The Git page's costs side by side with the git command: a status reload applied to the page
// on a 20 000-file work tree, one idle cycle of the watch loop, and painting the changed-file
// list while it scrolls through 10 000 rows. Fixtures are made on first use in a temporary
// folder.

#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../common/git_commands.h"
#include "../common/status_fixture.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "git/runner.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page.h"

namespace {

namespace fs = std::filesystem;
using nubex::workspace::git_page::GitPage;

const fs::path& bench_root() { return nubex::bench::fixture_root("git-page-bench"); }

// 20 000 files in 200 folders with 200 changed paths.
const fs::path& large_repo() {
    static const fs::path dir = [] {
        const fs::path d = bench_root() / "large";
        nubex::bench::StatusFixtureShape shape;
        shape.files = 20000;
        shape.folders = 200;
        shape.modified = 160;
        shape.deleted = 10;
        shape.renamed = 10;
        shape.untracked = 20;
        shape.untracked_folders = 10;
        nubex::bench::make_status_fixture(d, shape);
        return d;
    }();
    return dir;
}

// 10 000 untracked files, for the list.
const fs::path& wide_repo() {
    static const fs::path dir = [] {
        const fs::path d = bench_root() / "wide";
        nubex::bench::StatusFixtureShape shape;
        shape.files = 10;
        shape.folders = 2;
        shape.modified = 0;
        shape.deleted = 0;
        shape.renamed = 0;
        shape.untracked = 10000;
        shape.untracked_folders = 100;
        nubex::bench::make_status_fixture(d, shape);
        return d;
    }();
    return dir;
}

// A loaded page on `repo`, driven by the manual executor.
struct LoadedPage {
    nubex::fw::ManualExecutor executor;
    nubex::fw::ScopedExecutor scoped{executor};
    nubex::fw::GlobalStores stores;
    nubex::fw::FakePlatformServices platform;
    std::unique_ptr<GitPage> page;

    explicit LoadedPage(const fs::path& repo) {
        (void)nubex::workspace::config::record_recent_repository(repo.string());
        page = std::make_unique<GitPage>(stores, platform, nubex::workspace::git_page::GitPageReporter{});
        executor.run_until_idle();
    }
};

void BM_PageReload20k_Nubex(benchmark::State& state) {
    LoadedPage loaded(large_repo());
    for (auto _ : state) {
        loaded.page->reload_status();
        loaded.executor.run_until_idle();
        benchmark::DoNotOptimize(loaded.page->status_entries().size());
    }
    state.counters["entries"] = static_cast<double>(loaded.page->status_entries().size());
}

void BM_Status20k_Git(benchmark::State& state) {
    const auto& dir = large_repo();
    for (auto _ : state) {
        auto out = nubex::git::run_git(dir.string(), {"status", "--porcelain=v1", "-uall"});
        benchmark::DoNotOptimize(out);
    }
}

// One cycle of the watch loop on a work tree that does not change, the occasional forced read
// included; "core_share" is the part of one core it takes at one cycle per 800 ms.
void BM_WatchCycleIdle20k(benchmark::State& state) {
    LoadedPage loaded(large_repo());
    loaded.executor.advance(GitPage::WATCH_INTERVAL); // the first cycle starts watching
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) loaded.executor.advance(GitPage::WATCH_INTERVAL);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double interval = std::chrono::duration<double>(GitPage::WATCH_INTERVAL).count();
    state.counters["core_percent"] =
        100.0 * spent / static_cast<double>(state.iterations()) / interval;
}

// One frame of the changed-file list while it scrolls a page at a time through 10 000 rows.
void BM_FileListScrollFrame10k(benchmark::State& state) {
    LoadedPage loaded(wide_repo());
    nubex::workspace::git_page::GitFileListWidget list(*loaded.page);
    list.resize(400, 900);
    list.sync();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto* bar = list.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.viewport()->render(&frame);
    }
    state.counters["rows"] = static_cast<double>(loaded.page->file_list().row_count());
}

BENCHMARK(BM_PageReload20k_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Status20k_Git)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatchCycleIdle20k)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FileListScrollFrame10k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
