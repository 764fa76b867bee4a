// Reading a search reply of 500 pull requests (about 1 MB) into its records.

#include "api/records/pull_requests.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace nubex::api;

// Each pull request carries what the backend relays (labels, author, repository) plus an
// undeclared key with a long Markdown text, as GitHub-shaped replies do, so the reader both
// builds records and skips values.
std::string pull_requests_reply(int count) {
    // The backslashes reach the reply as JSON escapes, which a reader must step over to find the
    // end of the string. One line is 66 bytes, so 21 make 1386 per record, or 693,000 over 500
    // records.
    std::string body;
    for (int i = 0; i < 21; ++i)
        body += "Line of the description with \\\"quotes\\\", a tab\\t and \\u00e9 text. ";
    std::string out = "{\"pullRequests\":[";
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        // Numbers start at 1 while the choices below use the zero-based `i`: `i` = 0 gives number
        // 1, closed and a draft; `i` = 1 gives number 2, open with `closed_at` null.
        const std::string n = std::to_string(i + 1);
        out += "{\"number\":" + n + ",\"title\":\"Improve the pull request list number " + n +
               " with a somewhat longer title\",\"state\":\"" + (i % 3 ? "open" : "closed") +
               "\",\"created_at\":\"2024-05-01T12:00:00Z\",\"closed_at\":" +
               (i % 3 ? "null" : "\"2024-05-03T12:00:00Z\"") +
               ",\"merged_at\":null,\"draft\":" + (i % 5 ? "false" : "true") +
               ",\"updated_at\":\"2024-05-02T08:30:00Z\",\"comments_count\":" +
               std::to_string(i % 17) + ",\"author\":{\"login\":\"developer-" + n +
               "\",\"avatar_url\":\"https://avatars.example.com/u/" + n +
               "?v=4\",\"is_bot\":false},\"labels\":[{\"name\":\"bug\",\"color\":\"d73a4a\"},"
               "{\"name\":\"needs review\",\"color\":\"fbca04\"},{\"name\":\"area: api\","
               "\"color\":null}],\"repository\":{\"owner\":\"example-org\",\"repo\":"
               "\"example-repository\"},\"html_url\":\"https://github.com/example-org/"
               "example-repository/pull/" +
               n + "\",\"body\":\"" + body +
               "\",\"requested_teams\":[{\"id\":1,\"slug\":\"core\",\"members\":[1,2,3]}]}";
    }
    out += "]}";
    return out;
}

void BM_ReadPullRequestsReply(benchmark::State& state) {
    // Built once, outside the timed loop; the count must agree with the size check below.
    const std::string reply = pull_requests_reply(500);
    for (auto _ : state) {
        auto r = json_read_document<GithubPullRequestsResponse>(reply);
        // The error test comes first because the records may be looked at only after a successful
        // read. The size test catches a reply that reads without error but yields too few or too
        // many records.
        if (!r || r->pull_requests.size() != 500) {
            state.SkipWithError("reply did not read");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    // A plain counter, shown as it stands and not divided by time or iterations.
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_ReadPullRequestsReply)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
