// A repository's pull-request list reply of about 1 MB: read into records on its own, and
// fetched end to end from the fake backend over loopback (HTTP, status rule, reading).

#include "api/client.h"
#include "api/client_reply.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"
#include "core/process_memory.h"
#include "support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace nubex::api;

// Pull requests shaped as the backend relays them, with labels, author and repository, until
// the reply reaches `min_bytes`.
std::string pull_request_list_reply(std::size_t min_bytes) {
    // The size is tested before each append, so the list holds whole records and passes
    // `min_bytes` by less than one record; the closing fields come on top. A `min_bytes` no larger
    // than this opening text gives an empty list.
    std::string out = "{\"pullRequests\":[";
    int count = 0;
    while (out.size() < min_bytes) {
        // `count` still holds the number of records already written, so every record but the first
        // gets a comma before it.
        if (count) out += ',';
        const std::string n = std::to_string(++count);
        // Every third record is closed and every sixth also merged, so a merged one is always
        // closed: number 3 is closed with `merged_at` null, number 6 has both dates, number 4 has
        // neither.
        const bool closed = count % 3 == 0;
        out +=
            "{\"number\":" + n + ",\"title\":\"Improve the \\\"pull request\\\" list, part " + n +
            "\",\"state\":\"" + (closed ? "closed" : "open") +
            "\",\"created_at\":\"2026-05-01T12:00:00Z\",\"closed_at\":" +
            (closed ? "\"2026-05-03T12:00:00Z\"" : "null") +
            ",\"merged_at\":" + (count % 6 == 0 ? "\"2026-05-03T12:00:00Z\"" : "null") +
            ",\"draft\":" + (count % 5 ? "false" : "true") +
            ",\"updated_at\":\"2026-05-02T08:30:00Z\",\"comments_count\":" +
            std::to_string(count % 17) + ",\"author\":{\"login\":\"contributor-" +
            std::to_string(count % 40) + "\",\"avatar_url\":\"https://avatars.example.test/u/" +
            std::to_string(count % 40) +
            "?v=4\",\"is_bot\":false},\"labels\":[{\"name\":\"enhancement\",\"color\":\"a2eeef\"},"
            "{\"name\":\"área: "
            "ui\",\"color\":\"#1d76db\"}],\"repository\":{\"owner\":\"acme\",\"repo\":\"web\"}}";
    }
    // The total is known only after the loop. `perPage` repeats it, so the reply describes itself
    // as one full page.
    out += "],\"pullRequestCount\":" + std::to_string(count) +
           ",\"page\":1,\"perPage\":" + std::to_string(count) + ",\"totalPages\":1}";
    return out;
}

const std::string& reply_body() {
    // Built at the first call and kept until exit, so both benchmarks work on the same bytes.
    static const std::string body = pull_request_list_reply(1 << 20);
    return body;
}

void BM_ReadPullRequestListReply(benchmark::State& state) {
    HttpResponse reply;
    reply.status = 200;
    // The body is copied before the timed loop, leaving only the reading and the release of the
    // records in the figure.
    reply.body = reply_body();
    for (auto _ : state) {
        auto records = read_reply<GithubRepositoryPullRequestsResponse>(reply);
        if (!records) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(records.error().chain().c_str());
            break;
        }
        benchmark::DoNotOptimize(records->pull_requests.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.body.size()));
}
BENCHMARK(BM_ReadPullRequestListReply)->Unit(benchmark::kMillisecond);

void BM_FetchPullRequestListFromFakeBackend(benchmark::State& state) {
    nubex::test::FakeBackend backend;
    // The route must match the owner and repository asked for in the loop. Calling `reply_body()`
    // here also keeps building the text out of the timing.
    backend.on("GET", "/github/repos/acme/web/pr", nubex::test::FakeReply(200, reply_body()));
    ApiClientOptions options;
    options.base_url = backend.base_url();
    ApiClient client(options);
    client.set_token("bench-token");
    const GithubPullRequestSearchFilters filters;
    for (auto _ : state) {
        auto page = client.list_repository_pull_requests("acme", "web", filters, "open", 1);
        if (!page) {
            state.SkipWithError(page.error().chain().c_str());
            break;
        }
        benchmark::DoNotOptimize(page->pull_requests.data());
    }
    // Only the body is counted, not the HTTP headers, so the rate compares directly with that of
    // the reading benchmark.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply_body().size()));
}
BENCHMARK(BM_FetchPullRequestListFromFakeBackend)->Unit(benchmark::kMillisecond);

} // namespace

// The program's allocator settings (see app/main.cpp), so the figures are the program's.
int main(int argc, char** argv) {
    // Called before the library starts, so it is in force for all the benchmarks' own allocations;
    // this is why `main` is written out here.
    nubex::process_memory::keep_freed_memory_for_reuse();
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of `argv`; anything left over ends the run before a
    // benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
