// The repository page's lists and issue sheet at size: a list of 5 000 pull requests narrowed
// per keystroke and scrolled a frame at a time, and an issue with 500 comments shown in the
// sheet after its reply.

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/json_reader.h"
#include "api/records/pull_requests.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "list_fixtures.h"
#include "support/fake_backend.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/issue_sheet_widget.h"
#include "workspace/github_repo_page/list_delegates.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/workspace_api.h"

namespace {

using namespace nubex;
using namespace nubex::bench;
using workspace::github_repo_page::GithubRepoPullRequestListDelegate;
using workspace::github_repo_page::PullRequestRow;

// 5 000 open pull requests, read from the fixture pages as the load reads them.
std::vector<PullRequestRow> five_thousand_rows() {
    std::vector<PullRequestRow> rows;
    for (std::uint64_t page = 1; page <= 50; ++page) {
        auto reply = api::json_read_document<api::GithubRepositoryPullRequestsResponse>(
            list_fixtures::pull_requests_page("nubex-labs", "atlas", "open", 1, 5000, page));
        if (!reply) return {};
        for (auto& pr : reply->pull_requests) rows.push_back(std::make_shared<const api::GithubPullRequest>(std::move(pr)));
    }
    return rows;
}

// The list as the Pull Requests tab shows it, in a window of the default size.
struct ShownList {
    GithubRepoPullRequestListDelegate* delegate = nullptr;
    ui::VariableListState* state = nullptr;
    kit::Root root;
    ui::VariableList* view = nullptr;

    ShownList() {
        auto owned = std::make_unique<GithubRepoPullRequestListDelegate>();
        delegate = owned.get();
        state = new ui::VariableListState(std::move(owned), &root);
        delegate->set_items(five_thousand_rows());
        view = new ui::VariableList(state, &root);
        root.resize(1200, 800);
        view->setGeometry(330, 100, 850, 680);
        root.show();
        state->notify();
        QApplication::processEvents();
    }
    // One turn of the event loop: the list syncs and the window paints what changed.
    void draw() { QApplication::processEvents(); }
};

void BM_FilterFiveThousandPullRequestsPerKeystroke(benchmark::State& state) {
    ShownList shown;
    if (shown.delegate->items().size() != 5000) {
        state.SkipWithError("fixture rows not read");
        return;
    }
    const std::vector<std::string> typed = {"t", "ti", "tid", "tidy", "tidy the", "tidy the ui", "mona", "42", "ΣΟΦ", ""};
    std::size_t i = 0;
    for (auto _ : state) {
        shown.delegate->set_query(typed[i++ % typed.size()]);
        shown.state->clamp_selection();
        shown.state->notify();
        shown.draw();
    }
    state.counters["rows"] = static_cast<double>(shown.delegate->items().size());
}
BENCHMARK(BM_FilterFiveThousandPullRequestsPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_ScrollFiveThousandPullRequestsOneFrame(benchmark::State& state) {
    ShownList shown;
    QScrollBar* bar = shown.view->list_view()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // A wheel notch's worth per frame, back to the top at the end.
        const int next = (step += 120) > bar->maximum() ? (step = 0) : step;
        bar->setValue(next);
        shown.draw();
    }
}
BENCHMARK(BM_ScrollFiveThousandPullRequestsOneFrame)->Unit(benchmark::kMillisecond);

// The sheet of an issue with 500 comments: created, its reply read, the view built and the
// first frame drawn. The reply comes from a local fake backend.
void BM_OpenAnIssueWithFiveHundredComments(benchmark::State& state) {
    test::FakeBackend backend;
    backend.on("GET", "/github/repos/nubex-labs/atlas/issues/1",
               test::FakeReply(200, list_fixtures::issue_details_reply("nubex-labs", "atlas", 1, 500, "ada")));
    fw::ManualExecutor executor;
    fw::ScopedExecutor scoped(executor);
    fw::GlobalStores stores;
    api::ApiClientOptions options;
    options.base_url = backend.base_url();
    stores.set(workspace::WorkspaceApi{api::ApiClient(options)});
    stores.set(workspace::auth_state::AuthStateStore{});
    fw::FakePlatformServices platform;
    kit::Root root;
    root.resize(1200, 800);
    root.show();
    QApplication::processEvents();
    workspace::github_repo_page::GithubRepoPage page(stores, &platform);
    for (auto _ : state) {
        auto* sheet = new workspace::github_repo_page::GithubIssueDetailsSheetView(stores, &platform, "nubex-labs",
                                                                                    "atlas", 1, std::nullopt);
        workspace::github_repo_page::open_issue_sheet(&root, sheet, page);
        executor.run_until_idle();
        QApplication::processEvents();
        executor.run_until_idle();
        QApplication::processEvents();
        if (!sheet->issue()) {
            state.SkipWithError("the issue did not load");
            break;
        }
        state.PauseTiming();
        root.close_sheet();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAnIssueWithFiveHundredComments)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
