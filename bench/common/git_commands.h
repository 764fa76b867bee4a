#pragma once

// The temporary folder benchmark fixtures live in, and running git to build them; any failure
// aborts the benchmark program.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/posix_handles.h"
#include "git/runner.h"

extern char** environ;

namespace nubex::bench {

// A fresh temporary folder "nubex-`name`-XXXXXX", made at the first call and removed when the
// program exits; later calls return the same folder. From then on git reads no system or user
// configuration, and the program's settings (XDG_CONFIG_HOME) live in the folder too.
inline const std::filesystem::path& fixture_root(const std::string& name) {
    // Never destroyed, so the exit handler that removes the folder can still read it.
    static const std::filesystem::path* root = [&name] {
        std::string tmpl = (std::filesystem::temp_directory_path() / ("nubex-" + name + "-XXXXXX")).string();
        const char* made = ::mkdtemp(tmpl.data());
        if (!made) std::abort();
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        ::setenv("XDG_CONFIG_HOME", made, 1);
        auto* path = new std::filesystem::path(made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*root, ec);
        });
        return path;
    }();
    return *root;
}

// Runs git in `dir` through the layer's runner; aborts with git's message unless it succeeds.
inline void git_or_abort(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    auto out = git::run_git(dir.string(), args);
    if (!out || out->exit_code != 0) {
        std::fprintf(stderr, "git %s failed: %s\n", args.empty() ? "" : args[0].c_str(),
                     out ? out->stderr_bytes.c_str() : "cannot start");
        std::abort();
    }
}

// Makes `dir` and an empty repository in it on branch main, with a committer identity set.
inline void init_repo_or_abort(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    git_or_abort(dir, {"init", "-q", "-b", "main"});
    git_or_abort(dir, {"config", "user.name", "Bench"});
    git_or_abort(dir, {"config", "user.email", "bench@example.com"});
}

// Runs git in `dir` as a plain child (stdin `stdin_file`, output thrown away), the way a shell
// would; aborts unless it succeeds.
inline void spawn_git_or_abort(const std::filesystem::path& dir, const std::vector<std::string>& args,
                               const char* stdin_file = "/dev/null") {
    SpawnActions fa;
    posix_spawn_file_actions_addopen(fa.get(), 0, stdin_file, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(fa.get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(fa.get(), 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(fa.get(), dir.c_str());
    std::vector<std::string> strings = {"git"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "git", fa.get(), nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// Runs `git fast-import` in `dir` with `stream_file` as its standard input.
inline void fast_import(const std::filesystem::path& dir, const std::filesystem::path& stream_file) {
    spawn_git_or_abort(dir, {"fast-import", "--quiet"}, stream_file.c_str());
}

} // namespace nubex::bench
