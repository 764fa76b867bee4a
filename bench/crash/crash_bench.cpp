// Costs on the UI thread's render path and of error reporting.

#include "crash/crash_records.h"
#include "crash/event.h"
#include "crash/sentry_context.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace nubex;
using namespace nubex::crash;

// Every render stores the route; an unchanged route must stay cheap.
static void BM_SetRouteUnchanged(benchmark::State& state) {
    // Stores the route once before timing, so even the first timed call finds an equal value;
    // otherwise that iteration would measure a change.
    crash_context::set_route("github/octo/hello/pull/7/files", WorkspacePageKind::GithubPrDetails);
    for (auto _ : state)
        crash_context::set_route("github/octo/hello/pull/7/files",
                                 WorkspacePageKind::GithubPrDetails);
}
BENCHMARK(BM_SetRouteUnchanged);

// A changed route republishes the crash path's copy of the context.
static void BM_SetRouteChanged(benchmark::State& state) {
    // Fills the git fields once, untimed, so that the route changes below run with a populated
    // context.
    crash_context::set_git_context("/home/me/src/nubex", "src/crash/crash_report.cpp", "main",
                                   "changes", "split");
    bool flip = false;
    for (auto _ : state) {
        // Toggling before the call gives files, commits, files and so on: no two successive timed
        // routes are equal, so the unchanged case is not measured here.
        flip = !flip;
        crash_context::set_route(flip ? "github/octo/hello/pull/7/files"
                                      : "github/octo/hello/pull/7/commits",
                                 WorkspacePageKind::GithubPrDetails);
    }
}
BENCHMARK(BM_SetRouteChanged);

// The arguments stay the same, so from the second iteration on this times setting a context equal
// to the last one.
static void BM_SetGitContext(benchmark::State& state) {
    for (auto _ : state)
        crash_context::set_git_context("/home/me/src/nubex", "src/crash/crash_report.cpp", "main",
                                       "changes", "split");
}
BENCHMARK(BM_SetGitContext);

// De-duplication prunes the whole map on every unexpected error.
static void BM_DeduplicateWithKeys(benchmark::State& state) {
    RecentUnexpectedErrors recent;
    const auto t0 = RecentUnexpectedErrors::Clock::now();
    // Seeds distinct keys, numbered 0 to n - 1, all at the same instant t0.
    for (int i = 0; i < state.range(0); ++i)
        (void)recent.should_report("api.http|unexpected HTTP status " + std::to_string(i), t0);
    // Key 0 was seeded above and the time stays t0, so each timed call is a repeat and no entry
    // ages between iterations.
    for (auto _ : state)
        benchmark::DoNotOptimize(recent.should_report("api.http|unexpected HTTP status 0", t0));
}
BENCHMARK(BM_DeduplicateWithKeys)->Arg(10)->Arg(1000);

// The report is filled once outside the loop; only its serialization is timed, with the
// 8000-character backtrace as the bulk of the text.
static void BM_PendingReportJson(benchmark::State& state) {
    StartupCrashReport r;
    r.crash_id = "crash-1700000000123-42";
    r.message = "Fatal signal SIGSEGV at address 0x0";
    r.backtrace = std::string(8000, 'x');
    r.app_version = "0.4.0";
    r.os = "linux";
    r.arch = "x86_64";
    r.app_profile = "prod";
    r.happened_at = "2023-11-14T22:13:20.123Z";
    r.git_context = CrashGitContext{"nubex", "0123456789ab", "a.cpp", "main", "changes", "split"};
    for (auto _ : state) benchmark::DoNotOptimize(crash_report::to_pretty_json(r));
}
BENCHMARK(BM_PendingReportJson);

static void BM_EventEnvelopeWith300Breadcrumbs(benchmark::State& state) {
    Event e;
    e.event_id = new_event_id();
    e.exceptions.push_back({"Error", "unexpected HTTP status 500"});
    for (int i = 0; i < 300; ++i) {
        Breadcrumb b;
        b.category = "git.action";
        b.message = "Push started";
        // The varying attempt number keeps the 300 breadcrumbs from being identical.
        b.data = {{"repo_name", "nubex"}, {"attempt", i}};
        e.breadcrumbs.push_back(std::move(b));
    }
    for (auto _ : state) benchmark::DoNotOptimize(event_envelope(e));
}
BENCHMARK(BM_EventEnvelopeWith300Breadcrumbs);

// Defines this program's main, so linking it with qt_bench_main.cpp would define main twice.
BENCHMARK_MAIN();
