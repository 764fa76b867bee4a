// What the program costs while nobody uses it: the CPU time taken over 10 s with no input, once
// a page has loaded and drawn, for each page of the window. The program is started whole (the
// application shell with its window, menus, key dispatcher, deep-link handler, real event loop
// and thread pool) against the fake backend, on the platform QT_QPA_PLATFORM names (offscreen
// when there is no display). The first row is the executable itself, started as a user starts
// it inside a repository, measured from outside. Want: under 0.1 s per 10 s on every page.
//
//   nubex_idle_cpu_bench [seconds]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include "api/client.h"
#include "app/app_shell.h"
#include "app/deeplink.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "git/runner.h"
#include "kit/style.h"
#include "kit/theme.h"
#include "support/fake_backend.h"
#include "support/pr_changes_fixture.h"
#include "support/pr_fixtures.h"
#include "terminal/key_input.h"
#include "ui/github_url.h"
#include "ui/variable_list.h"
#include "workspace/git_page/git_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/root/workspace_view.h"
#include "workspace/services/page.h"

namespace {

using namespace nubex;
namespace fs = std::filesystem;

// User and system time of this process, all threads, in seconds.
double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc, in seconds.
double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char c : stat.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // After the name: state is field 3 of the line, utime 14 and stime 15.
    if (fields.size() < 13) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

void run_loop_for(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void git(const fs::path& at, std::vector<std::string> args) {
    std::vector<std::string> all{"-c", "user.name=Bench", "-c", "user.email=bench@example.com"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = git::run_git(at.string(), all);
    if (!run || run->exit_code != 0) {
        std::fprintf(stderr, "git %s failed\n", args.front().c_str());
        std::exit(1);
    }
}

// A repository with a commit, a changed file and a new one.
fs::path make_repository(const fs::path& dir) {
    fs::create_directories(dir);
    git(dir, {"init", "-q", "-b", "main"});
    std::ofstream(dir / "a.txt") << "one\ntwo\nthree\n";
    git(dir, {"add", "a.txt"});
    git(dir, {"commit", "-q", "-m", "First commit"});
    std::ofstream(dir / "a.txt") << "one\n2\nthree\n";
    std::ofstream(dir / "b.txt") << "new\n";
    return dir;
}

// The executable started in `repo`, as a user starts it there; its CPU time over `seconds`
// after a start of `warm` seconds.
double measure_executable(const fs::path& repo, const fs::path& home, double warm, double seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(repo.c_str()) != 0) _exit(127);
        setenv("HOME", home.c_str(), 1);
        if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(NUBEX_EXECUTABLE, NUBEX_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warm));
    const double before = process_cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = process_cpu_seconds(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return before < 0 || after < 0 ? -1 : after - before;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A fresh home: no settings, no recent repositories, no single-instance socket of a running
    // program.
    const fs::path scratch =
        fs::temp_directory_path() / ("nubex-idle-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "runtime");
    fs::permissions(scratch / "runtime", fs::perms::owner_all);
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "home" / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "home" / ".local" / "share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
    const fs::path repo = make_repository(scratch / "repo");

    std::printf("CPU time over %.0f s with no input, once the page has drawn (want < %.2f s)\n",
                seconds, seconds / 100);
    const double executable = measure_executable(repo, scratch / "home-exe", 3.0, seconds);
    std::printf("%-44s %7.3f s\n", "nubex started in a repository (Git page)", executable);
    std::fflush(stdout);

    test::FakeBackend backend;
    if (const std::string error = backend.load_fixtures(NUBEX_BACKEND_FIXTURES); !error.empty()) {
        std::fprintf(stderr, "fixtures: %s\n", error.c_str());
        return 1;
    }
    test::PrFixtureOptions options;
    const test::PrFixture fixture = test::generate_pr_fixture(options);
    test::serve_pr_fixture(backend, fixture, 42);
    test::serve_pr_changes_fixture(backend, test::generate_pr_changes_fixture(options, fixture),
                                   42);
    backend.on("GET", "/github/repos/acme/web/issues/5",
               {200, R"({"issue":{"id":9005,"node_id":"I_5","number":5,"title":"Issue 5",)"
                     R"("body":"The body","state":"open","created_at":"2026-01-01T00:00:00Z",)"
                     R"("updated_at":"2026-01-02T00:00:00Z","labels":[],"comments":[],)"
                     R"("user":{"login":"mona"},"repository":{"owner":"acme","repo":"web"},)"
                     R"("reactions":[]}})"});

    QApplication app(argc, argv);
    QApplication::setStyle(new kit::Style);
    auto& theme = kit::theme();
    theme.apply(app);
    QObject::connect(&theme, &kit::Theme::changed, &app, [&app, &theme] { theme.apply(app); });
    ui::init();
    terminal::init();

    auto& stores = fw::GlobalStores::instance();
    fw::FakePlatformServices platform;
    api::ApiClientOptions client_options;
    client_options.base_url = backend.base_url();
    auto queue = std::make_shared<app::main::DeepLinkQueue>();
    app::AppShell shell(stores, fw::Keymap::global(), api::ApiClient(client_options), platform,
                        queue, false);
    shell.show();
    shell.window().resize(1200, 800);
    run_loop_for(std::chrono::seconds(2));

    auto& git_page = static_cast<workspace::git_page::GitPage&>(
        shell.workspace().page(workspace::WorkspaceView::Git));
    const auto sign_in = [&stores] {
        api::User bob;
        bob.github_login = "bob";
        workspace::auth_state::set_auth_state(stores, workspace::auth_state::Authenticated{bob});
    };
    struct Page {
        const char* name;
        std::function<void()> show;
    };
    const std::vector<Page> pages = {
        {"Git page without a repository", [&] { workspace::navigation::navigate(stores, "/git"); }},
        {"Git page with a repository",
         [&] {
             git_page.on_repository_selected(repo.string());
             workspace::navigation::navigate(stores, "/git");
         }},
        {"GitHub home, signed in",
         [&] {
             sign_in();
             workspace::navigation::navigate(stores, "/github");
         }},
        {"pull request, Overview",
         [&] {
             workspace::GithubPrDetailsPageHandle::open_pull_request(
                 stores, ui::GithubPrTarget{"acme", "web", 42, false, std::nullopt});
         }},
        {"pull request, Changes",
         [&] { workspace::navigation::navigate(stores, "/github/acme/web/pull/42/changes"); }},
        {"repository page with an issue sheet",
         [&] {
             workspace::GithubRepoPageHandle::open_repository(
                 stores,
                 ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5, std::nullopt});
         }},
        {"Settings", [&] { workspace::navigation::navigate(stores, "/settings"); }},
        {"About", [&] { workspace::navigation::navigate(stores, "/about"); }},
        {"Git Config", [&] { workspace::navigation::navigate(stores, "/git-config"); }},
    };
    const kit::ThemeMode modes[] = {kit::ThemeMode::Light, kit::ThemeMode::Dark};
    for (const kit::ThemeMode mode : modes) {
        theme.set_mode(mode);
        for (const Page& page : pages) {
            page.show();
            // The page loads from the fake backend and the repository, and draws.
            run_loop_for(std::chrono::seconds(2));
            const double before = own_cpu_seconds();
            run_loop_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
            const double cpu = own_cpu_seconds() - before;
            std::printf(
                "%-44s %7.3f s\n",
                (std::string(page.name) + (mode == kit::ThemeMode::Dark ? ", dark" : ", light"))
                    .c_str(),
                cpu);
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
