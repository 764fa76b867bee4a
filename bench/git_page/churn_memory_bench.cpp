// The Git page on a large checkout whose work tree never rests: a thread makes about 300
// untracked files appear and vanish every 0.1 to 0.9 s (in a folder that sorts above every
// other change and in one among them) while the page watches, reads and draws, and opens
// another changed file every two seconds. Reported: the resident memory of the process fresh,
// at its highest and at the end of the churn, and after it stopped; and the CPU the idle page
// takes before and after. The page should give back what the churn made it hold and idle as
// it did fresh.
//
// The repository is a copy of the cached topics-v1 bench repository (4 800 files, 330 changes),
// made in a temporary folder for each run. The churn lasts $NUBEX_CHURN_SECONDS (120 s unless
// set; the figures asked of the page are for 600).

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../common/large_repo_fixture.h"
#include "api/client.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_page.h"
#include "workspace/root/workspace_view.h"
#include "workspace/root/workspace_view_widget.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nubex::workspace::WorkspaceView;
using nubex::workspace::WorkspaceViewWidget;
using nubex::workspace::git_page::GitPage;

double rss_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `duration`; `every` runs each `period` meanwhile.
template <typename F>
void run_for(std::chrono::milliseconds duration, std::chrono::milliseconds period, F every) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { every(); });
    tick.start(period);
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The share of one core the process used while the page sat idle for `duration`.
double idle_cpu_percent(std::chrono::milliseconds duration) {
    const double before = cpu_seconds();
    const auto start = Clock::now();
    run_for(duration, duration, [] {});
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (cpu_seconds() - before) / wall;
}

// Makes ~300 untracked files appear, then vanish, over and over, until stopped.
class Churn {
public:
    explicit Churn(fs::path repo) : repo_(std::move(repo)), thread_([this] { run(); }) {}
    ~Churn() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::mt19937 rng(7);
        const fs::path folders[] = {repo_ / "aa-churn", repo_ / "dir5" / "gen"};
        std::vector<fs::path> made;
        while (!stop_) {
            if (made.empty()) {
                const int count = std::uniform_int_distribution<int>(250, 350)(rng);
                for (int i = 0; i < count; ++i) {
                    const fs::path& folder = folders[std::uniform_int_distribution<int>(0, 1)(rng)];
                    fs::create_directories(folder);
                    const fs::path file =
                        folder / ("gen" + std::to_string(std::uniform_int_distribution<int>(0, 99999)(rng)) + ".txt");
                    std::ofstream(file) << "x\n";
                    made.push_back(file);
                }
            } else {
                std::error_code ec;
                for (const auto& file : made) fs::remove(file, ec);
                made.clear();
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 900)(rng)));
        }
        std::error_code ec;
        for (const auto& file : made) fs::remove(file, ec);
    }

    fs::path repo_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_ChurnMemory_Topics(benchmark::State& state) {
    const char* seconds_text = std::getenv("NUBEX_CHURN_SECONDS");
    const auto churn_for = std::chrono::seconds(seconds_text ? std::atoi(seconds_text) : 120);
    const fs::path source = nubex::bench::large_repo(nubex::bench::topics_repo_shape());
    const fs::path scratch = fs::temp_directory_path() / ("nubex-churn-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "config");
    fs::copy(source, scratch / "repo", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The recent repository goes into a settings folder of this run only.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((scratch / "config").string()));
    const std::string repo = (scratch / "repo").string();
    (void)nubex::workspace::config::record_recent_repository(repo);

    for (auto _ : state) {
        nubex::fw::GlobalStores stores;
        nubex::fw::Keymap keymap;
        nubex::fw::FakePlatformServices platform;
        auto view = std::make_unique<WorkspaceView>(stores, keymap, nubex::api::ApiClient(), platform);
        auto widget = std::make_unique<WorkspaceViewWidget>(*view);
        auto& page = static_cast<GitPage&>(view->page(WorkspaceView::Git));
        widget->resize(1200, 800);
        widget->show();
        // Settled: the first read drawn, the branches and counts loaded, a file open (as one is
        // open after the churn, so both idle figures include its editor).
        run_for(std::chrono::seconds(10), std::chrono::seconds(10), [] {});
        std::size_t next_file = 0;
        if (!page.status_entries().empty()) page.open_file(page.status_entries()[next_file++].path);
        run_for(std::chrono::seconds(5), std::chrono::seconds(5), [] {});
        const double fresh_mb = rss_mb();
        const double fresh_idle = idle_cpu_percent(std::chrono::seconds(20));

        double peak_mb = fresh_mb;
        {
            Churn churn(repo);
            run_for(churn_for, std::chrono::seconds(2), [&] {
                peak_mb = std::max(peak_mb, rss_mb());
                // Another file opened now and then, as a user clicking through the list would.
                const auto& entries = page.status_entries();
                if (!entries.empty()) page.open_file(entries[next_file++ % entries.size()].path);
            });
            churn.stop();
        }
        const double end_of_churn_mb = rss_mb();
        // The watch loop takes the last of the churn in.
        run_for(std::chrono::seconds(10), std::chrono::seconds(10), [] {});
        const double after_idle = idle_cpu_percent(std::chrono::seconds(20));
        const double after_mb = rss_mb();

        state.counters["rss_fresh_mb"] = fresh_mb;
        state.counters["rss_peak_mb"] = peak_mb;
        state.counters["rss_end_of_churn_mb"] = end_of_churn_mb;
        state.counters["rss_after_mb"] = after_mb;
        state.counters["after_over_fresh"] = after_mb / fresh_mb;
        state.counters["idle_cpu_fresh_pct"] = fresh_idle;
        state.counters["idle_cpu_after_pct"] = after_idle;
        std::fprintf(stderr,
                     "churn %llds: RSS fresh %.1f MB, peak %.1f MB, end of churn %.1f MB, after %.1f MB; "
                     "idle CPU fresh %.2f %%, after %.2f %%\n",
                     static_cast<long long>(churn_for.count()), fresh_mb, peak_mb, end_of_churn_mb, after_mb,
                     fresh_idle, after_idle);
        widget.reset();
        view.reset();
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ChurnMemory_Topics)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
