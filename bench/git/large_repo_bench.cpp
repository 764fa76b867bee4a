// The layer against the git command on large repositories: a long-lived project's (82 000
// commits, 4 800 files, a pack of several hundred MB, 330 changes in the work tree), the same
// project grown on long-lived topic branches merged out of order (75 000 commits, committer
// dates going backwards across merges) and, with --benchmark_filter=Scale, one of 1 000 000
// commits and 100 000 files. Both are built once with
// git fast-import into a cache folder outside the source tree (see large_repo_fixture.h), which
// takes minutes the first time. Each pair runs the layer in this process and git as a process;
// the whole-process comparison of both is the driver's (nubex_git_driver) job.

#include "git/branches.h"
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
using nubex::bench::CommitGraphKind;
using nubex::bench::large_repo;
using nubex::bench::use_commit_graph;
using nubex::git::run_git;

const fs::path& project_repo() {
    static const fs::path dir = large_repo(nubex::bench::project_repo_shape());
    return dir;
}

const fs::path& topics_repo() {
    static const fs::path dir = large_repo(nubex::bench::topics_repo_shape());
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

// Argument: the commit-graph (0: none, 1: the one git writes by default, 2: topological levels).
CommitGraphKind graph_kind(const benchmark::State& state) { return static_cast<CommitGraphKind>(state.range(0)); }

void history_nubex(benchmark::State& state, const fs::path& dir) {
    use_commit_graph(dir, graph_kind(state));
    for (auto _ : state) {
        auto rows = nubex::git::list_history(dir.string(), 200);
        if (!rows || rows->size() != 200) state.SkipWithError("unexpected history");
        benchmark::DoNotOptimize(rows);
    }
}

void history_git(benchmark::State& state, const fs::path& dir) {
    use_commit_graph(dir, graph_kind(state));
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
// remote tips walks, later ones are remembered. git answers the same question by listing the
// remote branches that contain HEAD.
void BM_ProjectUnpushed_Nubex(benchmark::State& state) {
    use_commit_graph(project_repo(), graph_kind(state));
    for (auto _ : state) {
        auto unpushed = nubex::git::has_unpushed_commits(project_repo().string());
        if (!unpushed || *unpushed) state.SkipWithError("unexpected answer");
    }
}
void BM_ProjectUnpushed_Git(benchmark::State& state) {
    use_commit_graph(project_repo(), graph_kind(state));
    for (auto _ : state) {
        auto out = run_git(project_repo().string(), {"for-each-ref", "--contains", "HEAD", "refs/remotes"});
        benchmark::DoNotOptimize(out);
    }
}

void BM_TopicsStatus_Nubex(benchmark::State& state) { status_nubex(state, topics_repo()); }
void BM_TopicsStatus_Git(benchmark::State& state) { status_git(state, topics_repo()); }
void BM_TopicsHistory200_Nubex(benchmark::State& state) { history_nubex(state, topics_repo()); }
void BM_TopicsHistory200_Git(benchmark::State& state) { history_git(state, topics_repo()); }

// How far release is ahead of and behind the master it tracks.
void BM_TopicsAheadBehind_Nubex(benchmark::State& state) {
    use_commit_graph(topics_repo(), graph_kind(state));
    for (auto _ : state) {
        auto status = nubex::git::head_branch_status(topics_repo().string());
        if (!status || status->behind == 0) state.SkipWithError("unexpected answer");
    }
}
void BM_TopicsAheadBehind_Git(benchmark::State& state) {
    use_commit_graph(topics_repo(), graph_kind(state));
    for (auto _ : state) {
        auto out = run_git(topics_repo().string(), {"rev-list", "--left-right", "--count", "HEAD...@{upstream}"});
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
BENCHMARK(BM_TopicsStatus_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopicsStatus_Git)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopicsHistory200_Nubex)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopicsHistory200_Git)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopicsAheadBehind_Nubex)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopicsAheadBehind_Git)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleStatus_Nubex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleStatus_Git)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleHistory200_Nubex)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleHistory200_Git)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
