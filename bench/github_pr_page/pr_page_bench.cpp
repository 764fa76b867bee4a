// The pull-request page's speed with the pull request of the targets (500 timeline items,
// 3 000 changed files, 250 commits): from the replies' arrival to the first painted frame, a
// tab switch with its frame, the commit selector filtering 5 000 commits per keystroke, and the
// resident memory once that pull request is open in the page's widget.
//
// The replies come from the fake backend through the real client; the manual executor runs
// the requests apart from the measured part, so "after the replies arrive" starts when their
// continuations are about to run on the UI thread.

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pr_page_bench_support.h"
#include "api/client.h"
#include "core/process_memory.h"
#include "framework/executor.h"
#include "support/fake_backend.h"
#include "support/pr_fixtures.h"
#include "ui/dropdown_select.h"
#include "workspace/github_pr_page/changes/commit_select_item.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/services/page.h"

namespace {

using namespace nubex;
using namespace nubex::workspace;
using namespace nubex::workspace::github_pr_page;

using bench::resident_kb;

// Counts the frames the page's widget paints.
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The page and its widget in a 1200 x 800 window, against the fake backend serving the large
// pull request, with the manual executor.
class LargePullRequest {
public:
    LargePullRequest() {
        options_ = test::large_pr_options();
        test::serve_pr_fixture(backend_, test::generate_pr_fixture(options_), options_.number);
        window_ = std::make_unique<bench::PrPageWindow>(backend_);
        window_->widget().installEventFilter(&frames_);
        settle();
    }

    // Starts the loads and lets the requests run and their replies be read: they have arrived.
    void request() {
        page().load_pull_request(options_.owner, options_.repo, options_.number, {});
        executor_.run_blocking_jobs();
    }
    // Runs what is queued on the UI thread: results are applied, the views follow, and the
    // shown window lays out and paints its next frame.
    void settle() {
        executor_.run_until_idle();
        QApplication::processEvents();
    }

    GithubPrDetailsPage& page() { return window_->page(); }
    int frames() const { return frames_.paints; }

private:
    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    test::PrFixtureOptions options_;
    test::FakeBackend backend_;
    std::unique_ptr<bench::PrPageWindow> window_;
    PaintCounter frames_;
};

void BM_OpenLargePullRequestToFirstPaint(benchmark::State& state) {
    LargePullRequest pr;
    for (auto _ : state) {
        state.PauseTiming();
        pr.request();
        state.ResumeTiming();
        pr.settle();
    }
    if (pr.page().files_by_path().size() != 3000 || pr.page().commits().size() != 250)
        state.SkipWithError("the large pull request did not load");
    state.counters["frames"] = pr.frames();
}
BENCHMARK(BM_OpenLargePullRequestToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the requests and the reading of the replies (on the pool in the program).
void BM_OpenLargePullRequestWithItsRequests(benchmark::State& state) {
    LargePullRequest pr;
    for (auto _ : state) {
        pr.request();
        pr.settle();
    }
}
BENCHMARK(BM_OpenLargePullRequestWithItsRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchTabsWithTheLargePullRequest(benchmark::State& state) {
    LargePullRequest pr;
    pr.request();
    pr.settle();
    const int before = pr.frames();
    for (auto _ : state) {
        pr.page().switch_tab();
        pr.settle();
    }
    state.counters["frames_per_switch"] =
        static_cast<double>(pr.frames() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SwitchTabsWithTheLargePullRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the selector's search: every item is matched against the new query.
void BM_CommitSelectorFiltersFiveThousandCommitsPerKeystroke(benchmark::State& state) {
    test::PrFixtureOptions options;
    options.commits = 5000;
    options.files = 1;
    std::vector<api::GithubPullRequestCommit> commits;
    {
        // Read through the client's own reader, as the page gets them.
        test::FakeBackend backend;
        test::serve_pr_fixture(backend, test::generate_pr_fixture(options), options.number);
        api::ApiClientOptions client_options;
        client_options.base_url = backend.base_url();
        auto reply = api::ApiClient(client_options).list_pull_request_commits("acme", "web", options.number);
        if (!reply) {
            state.SkipWithError(reply.error().message().c_str());
            return;
        }
        commits = std::move(*reply);
    }
    ui::DropdownSelectListDelegate list(commit_dropdown_items(commits, std::nullopt),
                                        std::make_shared<ui::DropdownOnChange>());
    const QString typed[] = {QStringLiteral("f"),     QStringLiteral("fi"),  QStringLiteral("fix"),
                             QStringLiteral("fix "),  QStringLiteral("fix t"), QStringLiteral("ALICE"),
                             QStringLiteral("3f"),    QStringLiteral("cache"), QString()};
    std::size_t i = 0;
    for (auto _ : state) {
        list.perform_search(typed[i++ % std::size(typed)]);
        benchmark::DoNotOptimize(list.items_count());
    }
}
BENCHMARK(BM_CommitSelectorFiltersFiveThousandCommitsPerKeystroke)->Unit(benchmark::kMillisecond);

// The process's resident memory with the large pull request open and both tabs drawn.
void BM_ResidentMemoryWithTheLargePullRequestOpen(benchmark::State& state) {
    for (auto _ : state) {
        LargePullRequest pr;
        pr.request();
        pr.settle();
        pr.page().switch_tab();
        pr.settle();
        state.counters["resident_mb"] = static_cast<double>(resident_kb()) / 1024.0;
    }
}
BENCHMARK(BM_ResidentMemoryWithTheLargePullRequestOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    nubex::process_memory::keep_freed_memory_for_reuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
