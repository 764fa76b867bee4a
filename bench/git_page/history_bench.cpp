// The history sidebar's costs side by side with the git command: the first 200 rows of a
// 50 000-commit history with and without a commit-graph against `git log --topo-order -200`,
// and one commit's changed files listed for a commit of 1 000 files. The fixture is made on first
// use in a temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "../common/git_commands.h"
#include "../common/history_fixture.h"
#include "git/file_diff.h"
#include "git/history.h"
#include "git/runner.h"
#include "kit/tree_view.h"
#include "workspace/git_page/history_tree.h"

namespace {

namespace fs = std::filesystem;

const fs::path& bench_root() { return nubex::bench::fixture_root("history-bench"); }

const fs::path& history_repo() {
    static const fs::path dir = [] {
        const fs::path d = bench_root() / "history";
        nubex::bench::make_history_fixture(d, 50000);
        return d;
    }();
    return dir;
}

void BM_History200_Nubex(benchmark::State& state) {
    const auto& dir = history_repo();
    nubex::bench::set_commit_graph(dir, state.range(0) != 0);
    for (auto _ : state) {
        auto rows = nubex::git::list_history(dir.string(), 200);
        if (!rows || rows->size() != 200) state.SkipWithError("unexpected history");
        benchmark::DoNotOptimize(rows);
    }
}

// The same rows applied to the history tree: its state, its rows and the tree widget's layout.
void BM_History200Tree_Nubex(benchmark::State& state) {
    const auto& dir = history_repo();
    nubex::bench::set_commit_graph(dir, state.range(0) != 0);
    nubex::workspace::git_page::HistoryTreeState tree;
    nubex::kit::TreeView view;
    view.resize(400, 800);
    for (auto _ : state) {
        auto rows = nubex::git::list_history(dir.string(), 200);
        if (!rows || rows->size() != 200) state.SkipWithError("unexpected history");
        tree.clear();
        tree.set_commits(*rows);
        view.set_items(tree.items());
        benchmark::DoNotOptimize(view.rows().size());
    }
}

void BM_History200_Git(benchmark::State& state) {
    const auto& dir = history_repo();
    nubex::bench::set_commit_graph(dir, state.range(0) != 0);
    for (auto _ : state) {
        auto out = nubex::git::run_git(dir.string(), {"log", "--topo-order", "-200"});
        benchmark::DoNotOptimize(out);
    }
}

// The changed files of the newest commit (1 000 files), as expanding its row lists them.
void BM_CommitFiles1000_Nubex(benchmark::State& state) {
    const auto& dir = history_repo();
    auto head = nubex::git::run_git(dir.string(), {"rev-parse", "HEAD"});
    const std::string id = head ? head->stdout_bytes.substr(0, 40) : std::string();
    for (auto _ : state) {
        auto files = nubex::git::list_commit_files(dir.string(), id);
        if (!files || files->size() != 1000) state.SkipWithError("unexpected file list");
        benchmark::DoNotOptimize(files);
    }
}

void BM_CommitFiles1000_Git(benchmark::State& state) {
    const auto& dir = history_repo();
    for (auto _ : state) {
        auto out = nubex::git::run_git(dir.string(), {"diff-tree", "-r", "-M", "--name-status", "HEAD"});
        benchmark::DoNotOptimize(out);
    }
}

// Argument: 1 with a commit-graph, 0 without.
BENCHMARK(BM_History200_Nubex)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_History200Tree_Nubex)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_History200_Git)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_History200_Nubex)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_History200Tree_Nubex)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_History200_Git)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommitFiles1000_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommitFiles1000_Git)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
