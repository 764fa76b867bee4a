// The layer against the git command on large repositories: a long-lived project's (82 000
// commits, 4 800 files, a pack of several hundred MB, 330 changes in the work tree) and, with
// --benchmark_filter=Scale, one of 1 000 000 commits and 100 000 files. Both are built once with
// git fast-import into a cache folder outside the source tree (see large_repo_fixture.h), which
// takes minutes the first time. Each pair runs the layer in this process and git as a process;
// the whole-process comparison of both is the driver's (nubex_git_driver) job.

#include "git/history.h"
#include "git/remote_repository.h"
#include "git/runner.h"
#include "git/status.h"

#include <benchmark/benchmark.h>

#include "../common/large_repo_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nubex::bench::large_repo;
using nubex::bench::use_commit_graph;
using nubex::git::run_git;

const fs::path& project_repo() {
    static const fs::path dir = large_repo(nubex::bench::project_repo_shape());
    return dir;
}

const fs::path& scale_repo() {
    static const fs::path dir = large_repo(nubex::bench::scale_repo_shape());
    return dir;
}

void status_nubex(benchmark::State& state, const fs::path& dir) {
    const int expected = nubex::bench::LargeRepoChanges{}.total();
    for (auto _ : state) {
        auto entries = nubex::git::list_status_entries(dir.string());
        if (!entries || static_cast<int>(entries->size()) != expected) state.SkipWithError("unexpected status");
        benchmark::DoNotOptimize(entries);
    }
}

void status_git(benchmark::State& state, const fs::path& dir) {
    for (auto _ : state) {
        auto out = run_git(dir.string(), {"status", "--porcelain=v1", "-uall"});
        benchmark::DoNotOptimize(out);
    }
}

// Argument: 1 with a commit-graph, 0 without.
void history_nubex(benchmark::State& state, const fs::path& dir) {
    use_commit_graph(dir, state.range(0) != 0);
    for (auto _ : state) {
        auto rows = nubex::git::list_history(dir.string(), 200);
        if (!rows || rows->size() != 200) state.SkipWithError("unexpected history");
        benchmark::DoNotOptimize(rows);
    }
}

void history_git(benchmark::State& state, const fs::path& dir) {
    use_commit_graph(dir, state.range(0) != 0);
    for (auto _ : state) {
        auto out = run_git(dir.string(), {"log", "--topo-order", "-200"});
        benchmark::DoNotOptimize(out);
    }
}

void BM_ProjectStatus_Nubex(benchmark::State& state) { status_nubex(state, project_repo()); }
void BM_ProjectStatus_Git(benchmark::State& state) { status_git(state, project_repo()); }
void BM_ProjectHistory200_Nubex(benchmark::State& state) { history_nubex(state, project_repo()); }
void BM_ProjectHistory200_Git(benchmark::State& state) { history_git(state, project_repo()); }

// Whether HEAD's branch has commits no remote branch holds: the first answer for a HEAD and its
// remote tips walks (argument 1: with a commit-graph), later ones are remembered. git answers
// the same question by listing the remote branches that contain HEAD.
void BM_ProjectUnpushed_Nubex(benchmark::State& state) {
    use_commit_graph(project_repo(), state.range(0) != 0);
    for (auto _ : state) {
        auto unpushed = nubex::git::has_unpushed_commits(project_repo().string());
        if (!unpushed || *unpushed) state.SkipWithError("unexpected answer");
    }
}
void BM_ProjectUnpushed_Git(benchmark::State& state) {
    use_commit_graph(project_repo(), state.range(0) != 0);
    for (auto _ : state) {
        auto out = run_git(project_repo().string(), {"for-each-ref", "--contains", "HEAD", "refs/remotes"});
        benchmark::DoNotOptimize(out);
    }
}

void BM_ScaleStatus_Nubex(benchmark::State& state) { status_nubex(state, scale_repo()); }
void BM_ScaleStatus_Git(benchmark::State& state) { status_git(state, scale_repo()); }
void BM_ScaleHistory200_Nubex(benchmark::State& state) { history_nubex(state, scale_repo()); }
void BM_ScaleHistory200_Git(benchmark::State& state) { history_git(state, scale_repo()); }

BENCHMARK(BM_ProjectStatus_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectStatus_Git)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectHistory200_Nubex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectHistory200_Git)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectUnpushed_Nubex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectUnpushed_Git)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleStatus_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleStatus_Git)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleHistory200_Nubex)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleHistory200_Git)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
