// The resident memory of the program as the user goes from one pull request to the next: four
// pull requests (hostile: a 10 000-character title, 5 000 commits, a megabyte description, a
// 60 KB comment, a 200 x 200 table, 5 000 emoji, deep nesting, 300 KB of raw HTML and
// right-to-left writing; 3 000 changed files; a 500-item conversation; a small one) opened in
// turn, six rounds, each read on its Overview to its end and then shown on its Changes tab with
// a file open. They are opened as a link opens them, in the window the program shows: the
// workspace with its title bar and pages inside the kit's root, so every view, image, highlight
// and layout cache, file tree and editor the window builds takes part. The resident size after
// each is a counter ("r2_files_mb": round 2, the 3 000-file pull request); what one pull
// request keeps once another is shown makes the later rounds grow ("growth_r2_r6_mb": from the
// end of round 2 to the end of round 6; "largest_mb": the most any pull request took). Beside
// it, the bytes the allocator has handed out and not had back ("r2_files_heap_mb"): when that
// stays level while the resident size grows, the growth is freed memory the allocator keeps,
// not memory the program holds. After each round a line on the error stream gives each pull
// request's own figure that round and how it compares with its first round's.
//
// The program's own set-up: the production executor (a thread pool reads the replies, as in
// the program), the allocator set up as the program's start sets it, the fake backend behind
// the real client, a 1200 x 800 window, and recent repositories to look the clone up in. The
// backend serves from a process of its own, as the real one serves from another machine: the
// replies it holds and the memory its threads take to send them are not the program's.

#include <QApplication>
#include <QEvent>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../common/git_commands.h"
#include "pr_page_bench_support.h"
#include "core/process_memory.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/keymap.h"
#include "kit/widget_list.h"
#include "support/fake_backend.h"
#include "support/pr_fixtures.h"
#include "ui/github_url.h"
#include "workspace/config/config.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"
#include "workspace/root/workspace_view.h"
#include "workspace/root/workspace_view_widget.h"
#include "workspace/services/page_commands.h"

namespace {

using namespace nubex;
using namespace nubex::workspace;
using namespace nubex::workspace::github_pr_page;

using bench::resident_kb;

// The bodies that cost a viewer most: one long comment, a wide table, many emoji, deep nesting.
std::vector<std::string> hostile_bodies() {
    std::string long_text;
    while (long_text.size() < 60 * 1024)
        long_text += "A paragraph of review text with `code`, **bold** words and a "
                     "[link](https://example.com/some/long/path) that goes on and on. ";
    std::string table;
    for (int row = 0; row < 202; ++row) {
        table += '|';
        for (int col = 0; col < 200; ++col) {
            if (row == 1)
                table += "---|";
            else
                table += " c" + std::to_string(row) + "." + std::to_string(col) + " |";
        }
        table += '\n';
    }
    std::string emoji;
    for (int i = 0; i < 5000; ++i) emoji += i % 2 ? "\U0001F389" : "\U0001F44D";
    std::string nested;
    for (int depth = 0; depth < 400; ++depth)
        nested += std::string(static_cast<std::size_t>(depth % 40) * 2, ' ') + "- > level " +
                  std::to_string(depth) + "\n";
    // Raw HTML pasted from a page: a few hundred kilobytes of the allowed elements.
    std::string html = "<div align=\"center\">\n";
    for (int i = 0; html.size() < 300 * 1024; ++i)
        html += "<details><summary>Item " + std::to_string(i) +
                "</summary><p>Some <b>bold</b> and <a href=\"https://example.com/" +
                std::to_string(i) + "\">linked</a> text, <code>code()</code>.</p>"
                "<table><tr><td>a</td><td>b</td></tr></table></details>\n";
    html += "</div>\n";
    // Right-to-left writing, in prose and in code.
    std::string rtl;
    for (int i = 0; i < 400; ++i)
        rtl += "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 " +
               std::to_string(i) + " `\u0643\u0648\u062F` \u05E9\u05DC\u05D5\u05DD\n\n";
    return {long_text, table, emoji, nested, html, rtl};
}

struct Shown {
    const char* name;
    test::PrFixtureOptions options;
};

std::vector<Shown> pull_requests() {
    std::vector<Shown> out;
    test::PrFixtureOptions hostile;
    hostile.number = 101;
    hostile.hostile_text = true;
    hostile.extra_comments = hostile_bodies();
    hostile.long_body_bytes = 1024 * 1024; // a description of a megabyte
    hostile.title_length = 10000;
    hostile.commits = 5000;
    out.push_back({"hostile", hostile});
    test::PrFixtureOptions files;
    files.number = 102;
    files.files = 3000;
    out.push_back({"files", files});
    test::PrFixtureOptions conversation;
    conversation.number = 103;
    conversation.commits = 100;
    conversation.issue_comments = 250;
    conversation.reviews = 75;
    conversation.review_threads = 75;
    conversation.replies_per_thread = 2;
    out.push_back({"conversation", conversation});
    test::PrFixtureOptions small;
    small.number = 104;
    out.push_back({"small", small});
    return out;
}

// The fake backend serving the four pull requests from a child process. Started before the
// program starts any thread, so the child forks from a process of one thread.
class BackendProcess {
public:
    BackendProcess() {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            test::FakeBackend backend;
            for (const auto& pr : pull_requests())
                test::serve_pr_fixture(backend, test::generate_pr_fixture(pr.options),
                                       pr.options.number);
            const int port = backend.port();
            if (::write(fds[1], &port, sizeof port) != sizeof port) std::_Exit(1);
            ::close(fds[1]);
            backend.wait();
            std::_Exit(0);
        }
        ::close(fds[1]);
        int port = 0;
        if (::read(fds[0], &port, sizeof port) != sizeof port || port <= 0) {
            std::fprintf(stderr, "the backend process did not start\n");
            std::abort();
        }
        ::close(fds[0]);
        base_url_ = "http://127.0.0.1:" + std::to_string(port);
    }
    ~BackendProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    const std::string& base_url() const { return base_url_; }

private:
    pid_t pid_ = -1;
    std::string base_url_;
};

BackendProcess* backend_process = nullptr;

// The workspace in the kit's root, as the program's window holds it, signed in as "ada".
class Session {
public:
    explicit Session(const std::string& base_url) {
        api::ApiClientOptions options;
        options.base_url = base_url;
        api::ApiClient client(options);
        client.set_token("bench-token");
        view_ = std::make_unique<WorkspaceView>(stores_, keymap_, client, platform_);
        root_ = std::make_unique<kit::Root>();
        widget_ = new WorkspaceViewWidget(*view_);
        root_->set_view(widget_);
        root_->resize(1200, 800);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
        root_->show();
        api::User user;
        user.github_login = "ada";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        settle();
    }
    ~Session() {
        root_.reset();
        view_.reset();
    }

    // Opens the pull request as a link to it does, reads its Overview to the end, then opens
    // its Changes tab (a link to its files) with the first changed file.
    void show(const test::PrFixtureOptions& o) {
        const std::string url = "https://github.com/" + o.owner + "/" + o.repo + "/pull/" +
                                std::to_string(o.number);
        navigation::open_github_target(stores_, *ui::parse_github_url(url));
        settle();
        auto* shown = dynamic_cast<GithubPrDetailsPageWidget*>(
            widget_->page_widget(WorkspaceView::GithubPr));
        if (!shown) std::abort();
        kit::WidgetList* list = shown->overview_tab()->overview()->list();
        for (int row = 0; row < list->row_count(); row += 4) {
            list->scroll_to_row(row);
            settle_events();
        }
        settle();
        navigation::open_github_target(stores_, *ui::parse_github_url(url + "/files"));
        settle();
        GithubPrDetailsPage& pr = page();
        if (!pr.changes().files().empty() && !pr.changes().selected_file_path())
            pr.changes().choose_path(pr.changes().files().begin()->first);
        settle();
    }

    // Until the pool and the event loop have nothing left: replies read, results applied,
    // views built and painted.
    void settle() {
        auto& pool = dynamic_cast<fw::QtExecutor&>(fw::executor());
        for (int quiet = 0, round = 0; quiet < 3 && round < 400; ++round) {
            settle_events();
            pool.wait_for_blocking_jobs();
            const bool busy = page().is_loading();
            quiet = busy ? 0 : quiet + 1;
            if (busy) QThread::msleep(2);
        }
    }

private:
    GithubPrDetailsPage& page() const {
        return static_cast<GithubPrDetailsPage&>(view_->page(WorkspaceView::GithubPr));
    }

    // The program's event loop also runs the deletions its widgets post (`deleteLater`), which
    // `processEvents` alone leaves waiting outside a running loop.
    static void settle_events() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<WorkspaceView> view_;
    std::unique_ptr<kit::Root> root_;
    WorkspaceViewWidget* widget_ = nullptr;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
};

// The settings live in a folder of the benchmark's own, listing three clones of other
// repositories among the recent ones: opening a pull request looks its clone up among them, as
// it does on a user's machine.
void record_recent_clones() {
    const auto& root = bench::fixture_root("pr-memory");
    for (const char* name : {"api", "docs", "tools"}) {
        const auto dir = root / "clones" / name;
        bench::init_repo_or_abort(dir);
        bench::git_or_abort(dir, {"remote", "add", "origin",
                                  std::string("https://github.com/acme/") + name + ".git"});
        bench::git_or_abort(dir, {"config", "url.git@github.com:.insteadOf", "gh:"});
        (void)config::record_recent_repository(dir.string());
    }
}

void BM_ResidentMemoryOverFourPullRequestsSixTimes(benchmark::State& state) {
    record_recent_clones();
    const auto prs = pull_requests();
    constexpr int ROUNDS = 6;
    for (auto _ : state) {
        state.counters["start_mb"] = static_cast<double>(resident_kb()) / 1024.0;
        Session session(backend_process->base_url());
        double end_of_round_2 = 0;
        double largest = 0;
        for (int round = 1; round <= ROUNDS; ++round) {
            for (const auto& pr : prs) {
                session.show(pr.options);
                const double resident = static_cast<double>(resident_kb()) / 1024.0;
                const std::string key = "r" + std::to_string(round) + "_" + pr.name;
                state.counters[key + "_mb"] = resident;
                state.counters[key + "_heap_mb"] =
                    static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
                largest = std::max(largest, resident);
            }
            const double end = static_cast<double>(resident_kb()) / 1024.0;
            if (round == 2) end_of_round_2 = end;
            if (round == ROUNDS) state.counters["growth_r2_r6_mb"] = end - end_of_round_2;
            // Each pull request's own figure this round, beside its first round's.
            std::string line = "round " + std::to_string(round) + ":";
            for (const auto& pr : prs) {
                const std::string key = std::string(pr.name) + "_mb";
                const double now = state.counters["r" + std::to_string(round) + "_" + key];
                const double first = state.counters["r1_" + key];
                char figure[96];
                std::snprintf(figure, sizeof figure, "  %s %.1f MiB (%.2fx round 1)", pr.name,
                              now, first > 0 ? now / first : 0.0);
                line += figure;
            }
            char total[64];
            std::snprintf(total, sizeof total, "  end %.1f MiB", end);
            std::fprintf(stderr, "%s%s\n", line.c_str(), total);
        }
        state.counters["largest_mb"] = largest;
    }
}
BENCHMARK(BM_ResidentMemoryOverFourPullRequestsSixTimes)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    nubex::process_memory::keep_freed_memory_for_reuse();
    BackendProcess backend;
    backend_process = &backend;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
