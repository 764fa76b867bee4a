// The update download end to end: a 200 MB package from a local HTTPS server, streamed to
// disk and hashed as it is written, then verified and moved into place. Reports the rate
// (bytes per second, hashing included) and how far the process's peak memory rose during one
// download (peak_rss_growth_mb). NUBEX_BENCH_UPDATES_DIR picks the folder written to
// (default: a folder under /tmp).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sha256.h"
#include "support/https_server.h"
#include "workspace/updates/app_update_download.h"

namespace {

using namespace nubex;
using namespace nubex::workspace::app_update;

constexpr std::size_t BLOCK = 1024 * 1024;
constexpr std::size_t BLOCKS = 200;

const std::string& block() {
    static const std::string data = [] {
        std::string out(BLOCK, '\0');
        std::uint32_t x = 2463534242u;
        for (auto& c : out) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        return out;
    }();
    return data;
}

// Kilobytes of a "VmHWM:" or "VmRSS:" line of /proc/self/status.
long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_DownloadVerifiedPackage(benchmark::State& state) {
    // The server generates the body block by block: it holds one block, never the package.
    test::HttpsServer server([](httplib::Server& s) {
        s.Get("/nubex.deb", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(BLOCK * BLOCKS, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         const std::size_t at = offset % BLOCK;
                                         return sink.write(block().data() + at, BLOCK - at);
                                     });
        });
    });
    Sha256 hasher;
    for (std::size_t i = 0; i < BLOCKS; ++i) hasher.update(block());
    UpdateInfo info;
    info.latest_version = "9.9.9";
    info.artifact = {server.base_url() + "/nubex.deb", to_hex(hasher.finalize()), BLOCK * BLOCKS};

    const char* dir = std::getenv("NUBEX_BENCH_UPDATES_DIR");
    DownloadOptions options;
    options.folder = std::filesystem::path(dir ? dir : "/tmp") / "nubex-bench-updates";
    options.ca_file = server.ca_file();

    long peak_growth_kb = 0;
    for (auto _ : state) {
        const long before = status_kb("VmRSS:");
        reset_peak();
        auto ready = download_update(info, options);
        peak_growth_kb = std::max(peak_growth_kb, status_kb("VmHWM:") - before);
        if (!ready) {
            state.SkipWithError(ready.error().message().c_str());
            break;
        }
        std::filesystem::remove(ready->installer_path);
    }
    std::filesystem::remove_all(options.folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BLOCK * BLOCKS));
    state.counters["peak_rss_growth_mb"] = static_cast<double>(peak_growth_kb) / 1024.0;
}
BENCHMARK(BM_DownloadVerifiedPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sha256(benchmark::State& state) {
    for (auto _ : state) {
        Sha256 hasher;
        hasher.update(block());
        benchmark::DoNotOptimize(hasher.finalize());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BLOCK));
}
BENCHMARK(BM_Sha256);

} // namespace

BENCHMARK_MAIN();
