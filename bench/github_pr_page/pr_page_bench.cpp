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
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "api/client.h"
#include "core/process_memory.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "support/fake_backend.h"
#include "support/pr_fixtures.h"
#include "ui/dropdown_select.h"
#include "workspace/github_pr_page/changes/commit_select_item.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page.h"
#include "workspace/services/workspace_api.h"

namespace {

using namespace nubex;
using namespace nubex::workspace;
using namespace nubex::workspace::github_pr_page;

// Kilobytes of the "VmRSS:" line of /proc/self/status.
long resident_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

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
        api::ApiClientOptions client_options;
        client_options.base_url = backend_.base_url();
        api::ApiClient client(client_options);
        client.set_token("bench-token");
        stores_.set(WorkspaceApi{client});
        stores_.set(navigation::NavigationHistory{});
        navigation::set_router_location(stores_, "/github");
        api::User user;
        user.github_login = "ada";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        page_ = std::make_unique<GithubPrDetailsPage>(stores_, platform_);
        root_ = std::make_unique<kit::Root>();
        root_->resize(1200, 800);
        widget_ = new GithubPrDetailsPageWidget(*page_);
        root_->set_view(widget_);
        root_->show();
        widget_->installEventFilter(&frames_);
        settle();
    }

    // Starts the loads and lets the requests run and their replies be read: they have arrived.
    void request() {
        page_->load_pull_request(options_.owner, options_.repo, options_.number, {});
        executor_.run_blocking_jobs();
    }
    // Runs what is queued on the UI thread: results are applied, the views follow, and the
    // shown window lays out and paints its next frame.
    void settle() {
        executor_.run_until_idle();
        QApplication::processEvents();
    }

    GithubPrDetailsPage& page() { return *page_; }
    int frames() const { return frames_.paints; }

private:
    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    test::PrFixtureOptions options_;
    test::FakeBackend backend_;
    fw::GlobalStores stores_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<GithubPrDetailsPage> page_;
    std::unique_ptr<kit::Root> root_;
    GithubPrDetailsPageWidget* widget_ = nullptr;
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
