// The start of the workspace on a large checkout, in process: from building the window to its
// first paint, and to the changed-file list painted with the first status. The status read alone
// is timed beside it, so what the drawing waits for besides that read (the window, the UI
// thread's work, other reads sharing the machine) shows as the difference. The repository is the
// cached topics-v1 bench repository: 75 000 commits, 4 800 files, 330 changes.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "../common/large_repo_fixture.h"
#include "api/client.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "git/status.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_page.h"
#include "workspace/root/workspace_view.h"
#include "workspace/root/workspace_view_widget.h"

namespace {

using Clock = std::chrono::steady_clock;
using nubex::workspace::WorkspaceView;
using nubex::workspace::WorkspaceViewWidget;
using nubex::workspace::git_page::GitPage;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first paint of the window, and the first paint of the changed-file list once it holds the
// page's changes.
class ListPaint final : public QObject {
  public:
    explicit ListPaint(const GitPage& page) : page_(page) {}
    std::optional<Clock::time_point> window_at;
    std::optional<Clock::time_point> at;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!window_at && event->type() == QEvent::Paint) window_at = Clock::now();
        if (!at && event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == QStringLiteral("git-file-list") &&
            !page_.status_entries().empty())
            at = Clock::now();
        return false;
    }

  private:
    const GitPage& page_;
};

void BM_StartToDrawnChanges_Topics(benchmark::State& state) {
    const auto repo = nubex::bench::large_repo(nubex::bench::topics_repo_shape()).string();
    (void)nubex::workspace::config::record_recent_repository(repo);
    double drawn_ms = 0, window_ms = 0, status_ms = 0;
    for (auto _ : state) {
        const auto read_start = Clock::now();
        benchmark::DoNotOptimize(nubex::git::list_status_entries(repo));
        status_ms += ms_between(read_start, Clock::now());

        nubex::fw::GlobalStores stores;
        nubex::fw::Keymap keymap;
        nubex::fw::FakePlatformServices platform;
        const auto start = Clock::now();
        auto view =
            std::make_unique<WorkspaceView>(stores, keymap, nubex::api::ApiClient(), platform);
        auto widget = std::make_unique<WorkspaceViewWidget>(*view);
        auto& page = static_cast<GitPage&>(view->page(WorkspaceView::Git));
        ListPaint paint(page);
        qApp->installEventFilter(&paint);
        widget->resize(1200, 800);
        widget->show();
        QEventLoop loop;
        while (!paint.at)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        drawn_ms += ms_between(start, *paint.at);
        window_ms += ms_between(start, *paint.window_at);
        qApp->removeEventFilter(&paint);
        // The reads still running (counts, branches) end before the next start.
        state.PauseTiming();
        while (page.is_refreshing())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        widget.reset();
        view.reset();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["drawn_ms"] = drawn_ms / runs;
    state.counters["window_ms"] = window_ms / runs;
    state.counters["status_ms"] = status_ms / runs;
    state.counters["drawn_over_status"] = drawn_ms / status_ms;
}

BENCHMARK(BM_StartToDrawnChanges_Topics)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

} // namespace
