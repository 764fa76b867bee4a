// Crashes on purpose, in the way its first argument names, after installing crash capture.
// Used by the crash capture tests, which start it with XDG_CONFIG_HOME set to a scratch folder.

#include "crash/crash_report.h"
#include "crash/sentry_context.h"

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

using namespace nubex::crash;

namespace {

[[gnu::noinline]] void write_through_null() {
    // The address is read at run time, so the compiler cannot see (and drop) the null write.
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Recurses until the stack runs out; the frame's array keeps it from becoming a loop.
[[gnu::noinline]] int recurse(int depth) {
    if (depth < 0) return 0;  // never: depth only grows
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

void set_context() {
    crash_context::set_route("github/octo/hello/pull/7/files", WorkspacePageKind::GithubPrDetails);
    crash_context::set_git_context("/home/me/src/nubex", "src/a\nb.cpp", "main", "changes",
                                   "split");
    crash_context::set_pr_context("octo", "hello", 7, std::nullopt, 2, std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the crashes are expected; keep no core files
    const std::string mode = argc > 1 ? argv[1] : "";
    crash_report::install_panic_hook();
    crash_report::install_panic_hook();  // a second install does nothing

    if (mode == "segv") {
        set_context();
        write_through_null();
    } else if (mode == "segv-no-context") {
        write_through_null();
    } else if (mode == "stack-overflow") {
        return recurse(0);
    } else if (mode == "segv-on-two-threads") {
        std::atomic<int> ready{0};
        auto crash = [&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            write_through_null();
        };
        std::thread a(crash), b(crash);
        a.join();
        b.join();
    } else if (mode == "exception-in-named-thread") {
        set_context();
        std::thread worker([] {
            pthread_setname_np(pthread_self(), "worker");
            throw std::runtime_error("push to https://alice:hunter2@example.com/r.git?token=abc failed");
        });
        worker.join();
    } else if (mode == "number-in-unnamed-thread") {
        std::thread worker([] { throw 42; });
        worker.join();
    } else if (mode == "panic") {
        crash_report::panic("Invalid Sentry DSN: missing project id");
    }
    std::fputs("no crash\n", stderr);
    return 3;
}
