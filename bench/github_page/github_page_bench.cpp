// The GitHub home page's speed: a 1 MB pull-request search reply read through the client, the
// pull-request list searched per keystroke (5 000 pull requests in 300 repositories), a
// 1 000-notification reply read and shown, and the pull-request list painted while it scrolls.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/client_reply.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/search_filters.h"
#include "core/process_memory.h"
#include "support/fake_backend.h"
#include "ui/variable_list.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"

namespace {

using namespace nubex;
using namespace nubex::workspace::github_page;

// Every field follows from n, so a given count gives the same bytes on each run. Each sixth
// request is merged, and six is a multiple of three, so a merged one is also closed: 6 is closed
// and merged, 9 closed only. The owner comes from the repository index rather than from n, which
// keeps one owner per repository: with 300 repositories both 10 and 310 give org-3/service-10,
// while n % 7 would put 310 under org-2. `repositories` must not be 0, as it is a divisor.
std::string pull_request_json(int n, int repositories) {
    const std::string id = std::to_string(n);
    const bool closed = n % 3 == 0;
    return "{\"number\":" + id + ",\"title\":\"Improve the \\\"pull request\\\" list, part " + id +
           "\",\"state\":\"" + (closed ? "closed" : "open") +
           "\",\"created_at\":\"2026-05-01T12:00:00Z\",\"closed_at\":" +
           (closed ? "\"2026-05-03T12:00:00Z\"" : "null") +
           ",\"merged_at\":" + (n % 6 == 0 ? "\"2026-05-03T12:00:00Z\"" : "null") +
           ",\"draft\":" + (n % 5 ? "false" : "true") +
           ",\"updated_at\":\"2026-05-02T08:30:00Z\",\"comments_count\":" + std::to_string(n % 17) +
           ",\"author\":{\"login\":\"contributor-" + std::to_string(n % 40) +
           "\",\"avatar_url\":\"https://avatars.example.test/u/" + std::to_string(n % 40) +
           "?v=4\",\"is_bot\":false},\"labels\":" +
           (n % 2 ? "[{\"name\":\"enhancement\",\"color\":\"a2eeef\"},{\"name\":\"área: ui\",\"color\":\"#1d76db\"}]"
                  : "[]") +
           ",\"repository\":{\"owner\":\"org-" + std::to_string(n % repositories % 7) +
           "\",\"repo\":\"service-" + std::to_string(n % repositories) + "\"}}";
}

// A search reply of at least `min_bytes`, or of exactly `count` pull requests.
std::string search_reply(std::size_t min_bytes, int count, int repositories) {
    std::string out = "{\"pullRequests\":[";
    // A nonzero count decides alone and min_bytes is ignored; a count of 0 switches to the size.
    // The size is checked before a record is added, so the reply passes min_bytes by at most about
    // one record and the closing brackets.
    for (int n = 1; (count ? n <= count : out.size() < min_bytes); ++n) {
        if (n > 1) out += ',';
        out += pull_request_json(n, repositories);
    }
    out += "]}";
    return out;
}

// Ids run from 1 to count over 60 repositories. Every third notification is read, so 1 000 of them
// hold 333 read and 667 unread.
std::string notifications_reply(int count) {
    std::string out = "{\"notifications\":[";
    for (int n = 1; n <= count; ++n) {
        if (n > 1) out += ',';
        const std::string id = std::to_string(n);
        const std::string repo = "org/repository-" + std::to_string(n % 60);
        out += "{\"id\":\"" + id + "\",\"repository\":{\"name\":\"repository-" + std::to_string(n % 60) +
               "\",\"full_name\":\"" + repo +
               "\",\"owner\":{\"login\":\"org\",\"avatar_url\":null}},\"subject\":{\"title\":\"Review "
               "requested on change " +
               id + "\",\"type\":\"PullRequest\",\"url\":\"https://api.example.test/repos/" + repo +
               "/pulls/" + id + "\",\"latest_comment_url\":null},\"reason\":\"review_requested\","
               "\"unread\":" + (n % 3 ? "true" : "false") +
               ",\"updated_at\":\"2026-03-02T09:30:00Z\",\"last_read_at\":null,\"url\":\"https://"
               "api.example.test/notifications/threads/" + id +
               "\",\"subscription_url\":\"https://api.example.test/notifications/threads/" + id +
               "/subscription\"}";
    }
    out += "]}";
    return out;
}

// Takes the vector by value and moves each record into its own shared pointer, in the same order.
// Callers pass an rvalue, so the records' strings are moved and not copied.
template <typename T> std::vector<std::shared_ptr<const T>> shared(std::vector<T> records) {
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(records.size());
    for (auto& r : records) out.push_back(std::make_shared<const T>(std::move(r)));
    return out;
}

// The address is read from the backend here, so the backend must exist first and outlive the
// client's requests. The benchmarks declare it before the client, which destroys it after.
api::ApiClient client_for(const test::FakeBackend& backend) {
    api::ApiClientOptions options;
    options.base_url = backend.base_url();
    api::ApiClient client(options);
    client.set_token("bench-token");
    return client;
}

void BM_SearchReplyOfOneMegabyteThroughTheClient(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the body is built once, outside the timed loop. The count of 0 selects the
    // size, 1 048 576 bytes.
    static const std::string body = search_reply(1 << 20, 0, 300);
    test::FakeBackend backend;
    backend.on("POST", "/github/pr/search", test::FakeReply(200, body));
    const api::ApiClient client = client_for(backend);
    const api::GithubPullRequestSearchFilters filters;
    for (auto _ : state) {
        auto rows = client.search_pull_requests(filters);
        if (!rows) {
            // SkipWithError only marks the run as failed. The break is what keeps the failed
            // result from being dereferenced below.
            state.SkipWithError(rows.error().chain().c_str());
            break;
        }
        benchmark::DoNotOptimize(rows->data());
    }
    // The rate covers the whole round trip through the client and the fake backend, not the JSON
    // reading alone.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SearchReplyOfOneMegabyteThroughTheClient)->Unit(benchmark::kMillisecond);

// The records come from the same JSON text and reader types as a reply, not from hand-filled
// structs. A count of 0 gives an empty list, since min_bytes is 0 too.
std::vector<PullRequestRef> pull_requests(int count, int repositories) {
    auto reply = api::json_read_document<api::GithubPullRequestsResponse>(
        search_reply(0, count, repositories));
    return shared(std::move(reply.value().pull_requests));
}

// One keystroke: the search text grows by a letter and the list derives its rows again.
void BM_SearchFiveThousandPullRequestsPerKeystroke(benchmark::State& state) {
    GithubPullRequestListDelegate list;
    list.set_items(pull_requests(5000, 300));
    // The first five queries grow by a letter, the others jump to new text. The loop cycles
    // through all ten, so the reported time is a mean over queries of different cost. "ÁREA"
    // differs from the fixture's label "área" only in case, outside ASCII.
    const std::vector<std::string> typed = {"s", "se", "ser", "serv", "servi", "service-1",
                                            "part 4", "contributor-3", "ÁREA", ""};
    std::size_t i = 0;
    for (auto _ : state) {
        list.apply_search_query(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(list.rows().data());
    }
}
BENCHMARK(BM_SearchFiveThousandPullRequestsPerKeystroke)->Unit(benchmark::kMillisecond);

// Paints what a list of `height` pixels shows from row `first` on.
void paint_rows(const ui::VariableListDelegate& list, QImage& image, int first) {
    QPainter painter(&image);
    // A QImage starts with undefined pixels and is reused between iterations, so the background is
    // filled first.
    painter.fillRect(image.rect(), Qt::white);
    int y = 0;
    // Stops at the first row that would start below the image. With rows of 60 pixels and a height
    // of 400, seven are painted and the last is cut at the edge.
    for (int row = first; row < list.items_count() && y < image.height(); ++row) {
        const int h = list.item_height(row);
        list.paint_item(painter, QRect(0, y, image.width(), h), row, false);
        y += h;
    }
}

void BM_ReadAndShowAThousandNotifications(benchmark::State& state) {
    static const std::string body = notifications_reply(1000);
    test::FakeBackend backend;
    backend.on("GET", "/github/notifications", test::FakeReply(200, body));
    const api::ApiClient client = client_for(backend);
    GithubNotificationListDelegate list;
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto notifications = client.list_notifications();
        if (!notifications) {
            state.SkipWithError(notifications.error().chain().c_str());
            break;
        }
        // Moving the records out is fine because each iteration reads a fresh reply.
        list.set_items(shared(std::move(*notifications)));
        benchmark::DoNotOptimize(list.unread_count());
        paint_rows(list, image, 0);
    }
}
BENCHMARK(BM_ReadAndShowAThousandNotifications)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the list view moves by a few rows and paints what is in view.
void BM_ScrollThePullRequestListOneFrame(benchmark::State& state) {
    auto delegate = std::make_unique<GithubPullRequestListDelegate>();
    delegate->set_items(pull_requests(5000, 300));
    // The state takes over the delegate, so the items are set before this line. It is declared
    // before the view, which keeps a pointer to it, and so is destroyed after it.
    ui::VariableListState list_state(std::move(delegate));
    ui::VariableList view(&list_state);
    view.resize(760, 800);
    view.show();
    // Lets the pending show and layout events run, so that the viewport size and the scroll range
    // read below are settled.
    QApplication::processEvents();
    QWidget* viewport = view.list_view()->viewport();
    QScrollBar* bar = view.list_view()->verticalScrollBar();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    int position = 0;
    for (auto _ : state) {
        // Wraps round at the end: with a maximum of 1 000 the positions go 137, 274 and so on to
        // 959, then 96. The lower bound of 1 avoids a modulo by zero when everything fits without
        // scrolling.
        position = (position + 137) % std::max(1, bar->maximum());
        bar->setValue(position);
        viewport->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_ScrollThePullRequestListOneFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    nubex::process_memory::keep_freed_memory_for_reuse();
    // Must come before the QApplication, which picks its platform plugin when constructed. It
    // replaces a value already in the environment, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is unknown: a mistyped flag
    // ends the program with code 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
