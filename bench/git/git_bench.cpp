// Side-by-side timings of the layer and the git command on the same fixtures. The fixtures are
// made on first use, in a temporary folder, so nothing is generated at build or test time.
#include "git/diff.h"
#include "git/history.h"
#include "git/remote.h"
#include "git/runner.h"
#include "git/status.h"

#include <benchmark/benchmark.h>

#include "../common/git_commands.h"
#include "../common/status_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using nubex::bench::fast_import;
using nubex::bench::git_or_abort;
using nubex::bench::init_repo_or_abort;
using nubex::bench::spawn_git_or_abort;
using nubex::git::run_git;

// The fixtures all lie below this folder, and commands that belong to no repository, such as the
// clone and the file diff, run in it.
const fs::path& bench_root() { return nubex::bench::fixture_root("git-bench"); }

// A work tree shaped like a real project (about 4 800 files in 300 folders) with 200 modified
// files (half staged), 20 deleted, 10 renamed and 100 untracked files in 80 folders.
int status_changes = 0;
// The first call also sets status_changes, so call this before reading that count; until then it
// is 0.
const fs::path& status_repo() {
    static const fs::path dir = [] {
        const fs::path d = bench_root() / "status";
        status_changes = nubex::bench::make_status_fixture(d, {});
        return d;
    }();
    return dir;
}

// 50 000 commits made with git fast-import.
const fs::path& history_repo() {
    static const fs::path dir = [] {
        const fs::path d = bench_root() / "history";
        init_repo_or_abort(d);
        // The stream lies beside the repository, not in it, so it never appears there as an
        // untracked file.
        const fs::path stream = bench_root() / "history.stream";
        {
            // The inner block closes the stream, and so flushes it, before fast_import reads the
            // file. Binary mode keeps the bytes equal to the sizes announced in the data lines.
            std::ofstream s(stream, std::ios::binary);
            for (int i = 1; i <= 50000; ++i) {
                const std::string msg = "commit number " + std::to_string(i) + "\n";
                const std::string content = "version " + std::to_string(i) + "\n";
                // Each data line must give the exact byte count of what follows: for i = 1 that is
                // 16 for the message and 10 for the content, newlines included. No parent is
                // named, so fast-import puts each commit on top of the branch's previous one,
                // giving a linear history with dates one second apart.
                s << "commit refs/heads/main\n"
                  << "committer Bench <bench@example.com> " << (1600000000 + i) << " +0000\n"
                  << "data " << msg.size() << "\n" << msg
                  << "M 644 inline file.txt\n"
                  << "data " << content.size() << "\n" << content << "\n";
            }
        }
        fast_import(d, stream);
        // fast-import writes objects and refs only; the checkout is what puts file.txt into the
        // index and work tree.
        git_or_abort(d, {"checkout", "-q", "-f", "main"});
        return d;
    }();
    return dir;
}

// Two texts of 100 000 lines of code-like content with scattered edits.
struct DiffTexts {
    // The same two texts in both forms: strings for the layer, files for the git command.
    std::string a, b;
    fs::path a_file, b_file;
};

const DiffTexts& diff_texts() {
    static const DiffTexts t = [] {
        DiffTexts out;
        // The fixed seed makes content and edits the same in each run.
        std::mt19937 rng(42);
        const char* shapes[] = {"int f%d(int x) {", "    return x + %d;", "}", "", "    if (x > %d) {",
                                "        x -= %d;", "    }", "// comment %d"};
        std::vector<std::string> lines;
        for (int i = 0; i < 100000; ++i) {
            char buf[64];
            // Some shapes have no %d; printf functions ignore surplus arguments, so one call
            // serves all eight. The number has at most three digits, so each line fits the buffer.
            std::snprintf(buf, sizeof buf, shapes[i % 8], static_cast<int>(rng() % 1000));
            lines.emplace_back(buf);
        }
        std::vector<std::string> edited = lines;
        for (int e = 0; e < 2000; ++e) {
            // Inserts and erasures change the size, so the position is drawn from the current one.
            // An edit can hit an already edited line, so 2000 is an upper bound on the edited
            // places.
            const size_t pos = rng() % edited.size();
            switch (rng() % 3) {
            case 0: edited.insert(edited.begin() + static_cast<long>(pos), "    inserted(" + std::to_string(e) + ");"); break;
            case 1: edited.erase(edited.begin() + static_cast<long>(pos)); break;
            default: edited[pos] = "    changed(" + std::to_string(e) + ");"; break;
            }
        }
        for (auto& l : lines) out.a += l + "\n";
        for (auto& l : edited) out.b += l + "\n";
        out.a_file = bench_root() / "a.txt";
        out.b_file = bench_root() / "b.txt";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // git reads it. Binary mode keeps it byte for byte equal to the string.
        std::ofstream(out.a_file, std::ios::binary) << out.a;
        std::ofstream(out.b_file, std::ios::binary) << out.b;
        return out;
    }();
    return t;
}

void BM_Status_Nubex(benchmark::State& state) {
    // Fetched before the loop, so that building the repository is not timed and status_changes is
    // set for the check below.
    const auto& dir = status_repo();
    for (auto _ : state) {
        auto entries = nubex::git::list_status_entries(dir.string());
        // Comparing the count with the fixture's keeps a quick but wrong answer from passing as a
        // good timing.
        if (!entries || static_cast<int>(entries->size()) != status_changes)
            state.SkipWithError("unexpected status");
        benchmark::DoNotOptimize(entries);
    }
}
void BM_Status_Git(benchmark::State& state) {
    const auto& dir = status_repo();
    for (auto _ : state) {
        // With -uall git lists each file in an untracked folder instead of the folder alone, the
        // same detail the layer's count is checked against.
        auto out = run_git(dir.string(), {"status", "--porcelain=v1", "-uall"});
        benchmark::DoNotOptimize(out);
    }
}
void BM_History200_Nubex(benchmark::State& state) {
    const auto& dir = history_repo();
    for (auto _ : state) {
        auto rows = nubex::git::list_history(dir.string(), 200);
        // The fixture has 50 000 commits, so anything but a full 200 rows is an error.
        if (!rows || rows->size() != 200) state.SkipWithError("unexpected history");
        benchmark::DoNotOptimize(rows);
    }
}
void BM_History200_Git(benchmark::State& state) {
    const auto& dir = history_repo();
    for (auto _ : state) {
        auto out = run_git(dir.string(), {"log", "-200"});
        benchmark::DoNotOptimize(out);
    }
}
// The same rows in the same (topological) order as the layer gives them.
void BM_History200Topo_Git(benchmark::State& state) {
    const auto& dir = history_repo();
    for (auto _ : state) {
        auto out = run_git(dir.string(), {"log", "--topo-order", "-200"});
        benchmark::DoNotOptimize(out);
    }
}
void BM_LineDiff100k_Nubex(benchmark::State& state) {
    const auto& t = diff_texts();
    for (auto _ : state) {
        auto d = nubex::git::diff::diff_texts(nubex::git::DiffKind::Full, t.a, t.b, "a.txt", false);
        benchmark::DoNotOptimize(d);
    }
}
void BM_LineDiff100k_Git(benchmark::State& state) {
    const auto& t = diff_texts();
    for (auto _ : state) {
        auto out = run_git(bench_root().string(),
                           {"diff", "--no-index", "--histogram", "--", t.a_file.string(), t.b_file.string()});
        benchmark::DoNotOptimize(out);
    }
}

// A bare remote of 2 000 commits and a clone of it that tracks its main by a file:// URL.
struct RemotePair {
    fs::path remote, clone;
};
const RemotePair& remote_pair() {
    static const RemotePair pair = [] {
        RemotePair p{bench_root() / "remote.git", bench_root() / "clone"};
        fs::create_directories(p.remote);
        // The initial branch is named so that the remote's HEAD points to main, the branch the
        // commits go to; the clone then checks out main and tracks it.
        git_or_abort(p.remote, {"init", "-q", "--bare", "-b", "main"});
        const fs::path stream = bench_root() / "remote.stream";
        {
            std::ofstream s(stream, std::ios::binary);
            for (int i = 1; i <= 2000; ++i) {
                const std::string content = "version " + std::to_string(i) + "\n";
                // The commits rewrite 50 files in turn, so each file gets 40 versions. The message
                // "commit" with its newline is the 7 bytes announced.
                s << "commit refs/heads/main\n"
                  << "committer Bench <bench@example.com> " << (1700000000 + i) << " +0000\n"
                  << "data 7\ncommit\n"
                  << "M 644 inline file" << (i % 50) << ".txt\n"
                  << "data " << content.size() << "\n" << content << "\n";
            }
        }
        fast_import(p.remote, stream);
        git_or_abort(bench_root(), {"clone", "-q", "file://" + p.remote.string(), p.clone.string()});
        return p;
    }();
    return pair;
}

// A fetch that brings the branch back: the remote-tracking ref is dropped before each round.
void BM_Fetch_Nubex(benchmark::State& state) {
    const auto& p = remote_pair();
    for (auto _ : state) {
        state.PauseTiming();
        // Only the ref goes; the clone keeps the objects and its own main. The round therefore
        // times contacting the remote and restoring the ref, not a download of 2 000 commits. The
        // reset itself is outside the timing.
        git_or_abort(p.clone, {"update-ref", "-d", "refs/remotes/origin/main"});
        state.ResumeTiming();
        // The clone has a single remote, origin, so this covers the same ground as the git
        // command's fetch of origin.
        if (!nubex::git::fetch_all_remotes(p.clone.string())) state.SkipWithError("fetch failed");
    }
}
void BM_Fetch_Git(benchmark::State& state) {
    const auto& p = remote_pair();
    for (auto _ : state) {
        state.PauseTiming();
        git_or_abort(p.clone, {"update-ref", "-d", "refs/remotes/origin/main"});
        state.ResumeTiming();
        spawn_git_or_abort(p.clone, {"fetch", "origin"});
    }
}
// A push of one commit: the remote's branch is moved back one commit before each round.
void BM_Push_Nubex(benchmark::State& state) {
    const auto& p = remote_pair();
    for (auto _ : state) {
        state.PauseTiming();
        // Moves main from the 2 000th commit to the 1 999th, while the clone's main stays on the 2
        // 000th, so the push is a fast-forward of one commit. The step is relative: it relies on
        // the previous round's push having brought the branch back, otherwise main would slip one
        // commit further each time.
        git_or_abort(p.remote, {"update-ref", "refs/heads/main", "refs/heads/main~1"});
        state.ResumeTiming();
        if (!nubex::git::push_current_branch(p.clone.string(), false)) state.SkipWithError("push failed");
    }
}
void BM_Push_Git(benchmark::State& state) {
    const auto& p = remote_pair();
    for (auto _ : state) {
        state.PauseTiming();
        git_or_abort(p.remote, {"update-ref", "refs/heads/main", "refs/heads/main~1"});
        state.ResumeTiming();
        // The full refspec names both ends, so the push does not depend on the user's push.default
        // setting.
        spawn_git_or_abort(p.clone, {"push", "origin", "refs/heads/main:refs/heads/main"});
    }
}

// Fixtures are built by the first benchmark that asks for them, so a run filtered to Status makes
// only the status repository.
BENCHMARK(BM_Status_Nubex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Status_Git)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History200_Nubex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History200_Git)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History200Topo_Git)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDiff100k_Nubex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDiff100k_Git)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fetch_Nubex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fetch_Git)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Push_Nubex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Push_Git)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
