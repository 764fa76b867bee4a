#pragma once

// A long history shaped like a real project's for history benchmarks: a main line where every
// 25th commit merges a short side line, each commit changing one of 500 files, the newest commit
// changing 1 000 files at once; made with `git fast-import` and packed as a clone is. The
// commit-graph can be switched on and off between runs.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "git/runner.h"

extern char** environ;

namespace nubex::bench {

inline void history_git_or_abort(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    auto out = git::run_git(dir.string(), args);
    if (!out || out->exit_code != 0) {
        std::fprintf(stderr, "git %s failed: %s\n", args.empty() ? "" : args[0].c_str(),
                     out ? out->stderr_bytes.c_str() : "cannot start");
        std::abort();
    }
}

// Runs `git fast-import` in `dir` with `stream_file` as its standard input.
inline void fast_import(const std::filesystem::path& dir, const std::filesystem::path& stream_file) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, stream_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::string a0 = "git", a1 = "fast-import", a2 = "--quiet";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "git", &fa, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// Builds the repository in `dir` (which must not exist yet) with about `commits` commits.
inline void make_history_fixture(const std::filesystem::path& dir, int commits) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    history_git_or_abort(dir, {"init", "-q", "-b", "main"});
    history_git_or_abort(dir, {"config", "user.name", "Bench"});
    history_git_or_abort(dir, {"config", "user.email", "bench@example.com"});
    history_git_or_abort(dir, {"config", "gc.auto", "0"});
    const fs::path stream_path = dir.parent_path() / (dir.filename().string() + ".stream");
    {
        std::ofstream s(stream_path, std::ios::binary);
        int mark = 0;
        long time = 1500000000;
        auto file_change = [&](int n) {
            const std::string content = "line one of file " + std::to_string(n % 500) + "\nversion " +
                                        std::to_string(n) + "\nsome more text to make it look real\n";
            s << "M 644 inline src/module" << (n % 20) << "/file" << (n % 500) << ".c\n"
              << "data " << content.size() << "\n" << content << "\n";
        };
        auto commit = [&](const std::string& ref, int from, int merge) {
            ++mark;
            const std::string msg = "Change number " + std::to_string(mark) + "\n\nA body line.\n";
            s << "commit " << ref << "\nmark :" << mark << "\n"
              << "author Bench Author <author@example.com> " << time << " +0000\n"
              << "committer Bench <bench@example.com> " << time << " +0000\n"
              << "data " << msg.size() << "\n" << msg;
            ++time;
            if (from) s << "from :" << from << "\n";
            if (merge) s << "merge :" << merge << "\n";
            file_change(mark);
            s << "\n";
            return mark;
        };
        int main_tip = commit("refs/heads/main", 0, 0);
        while (mark < commits - 2) {
            if (mark % 25 == 0) {
                int side = main_tip;
                for (int k = 0; k < 4; ++k) side = commit("refs/heads/side", side, 0);
                main_tip = commit("refs/heads/main", main_tip, 0);
                main_tip = commit("refs/heads/main", main_tip, side);
            } else {
                main_tip = commit("refs/heads/main", main_tip, 0);
            }
        }
        // The newest commit changes 1 000 files.
        ++mark;
        const std::string msg = "Reformat everything\n";
        s << "commit refs/heads/main\nmark :" << mark << "\n"
          << "committer Bench <bench@example.com> " << time << " +0000\n"
          << "data " << msg.size() << "\n" << msg << "from :" << main_tip << "\n";
        for (int n = 0; n < 1000; ++n) {
            const std::string content = "reformatted " + std::to_string(n) + "\n";
            s << "M 644 inline wide/dir" << (n % 40) << "/file" << n << ".txt\n"
              << "data " << content.size() << "\n" << content;
        }
        s << "\n";
    }
    fast_import(dir, stream_path);
    fs::remove(stream_path);
    history_git_or_abort(dir, {"checkout", "-q", "-f", "main"});
    history_git_or_abort(dir, {"repack", "-adq"});
}

// Writes the commit-graph (as `git gc` does) or removes it.
inline void set_commit_graph(const std::filesystem::path& dir, bool present) {
    std::error_code ec;
    std::filesystem::remove(dir / ".git/objects/info/commit-graph", ec);
    std::filesystem::remove_all(dir / ".git/objects/info/commit-graphs", ec);
    if (present) history_git_or_abort(dir, {"commit-graph", "write", "--reachable"});
}

} // namespace nubex::bench
