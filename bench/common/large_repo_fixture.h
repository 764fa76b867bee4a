#pragma once

// Large repositories shaped like a long-lived public project, for benchmarks against git: a main
// line with side lines merged into it, thousands of files in nested folders, a pack of several
// hundred MB, a local branch on an older release with the remote-tracking branch hundreds of
// commits ahead of it, tags, and a work tree with a mix of staged, unstaged, deleted, renamed and
// untracked changes. Made with `git fast-import` from a seeded generator, so the same shape gives
// the same repository. Building one takes minutes, so it is kept in a cache folder outside the
// source tree ($NUBEX_BENCH_CACHE, else ~/.cache/nubex-bench) and reused; the tests never make it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "git_commands.h"

namespace nubex::bench {

struct LargeRepoShape {
    std::string name;        // the cache folder's name; change it whenever the shape changes
    int commits = 82000;     // all commits, side lines included
    int files = 4800;
    int folders = 320;
    int merge_every = 25;    // every so many main-line commits, a side line is merged
    int side_length = 4;
    int ahead = 618;         // commits on the remote-tracking branch that HEAD lacks
    int mean_file_bytes = 7000;
    int files_per_commit = 2; // changed by each commit (the first adds every file)
    bool work_tree_changes = true;
};

// The 330 changes of the work tree: `git status --porcelain -uall` lists each once.
struct LargeRepoChanges {
    int modified_unstaged = 100;
    int modified_staged = 60;
    int modified_both = 20;
    int deleted_unstaged = 30;
    int deleted_staged = 20;
    int renamed = 20;
    int untracked = 80; // in 40 folders, half of them new
    int total() const {
        return modified_unstaged + modified_staged + modified_both + deleted_unstaged + deleted_staged + renamed +
               untracked;
    }
};

inline std::filesystem::path bench_cache_root() {
    if (const char* dir = std::getenv("NUBEX_BENCH_CACHE"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "nubex-bench";
}

namespace large_repo_detail {

// A small, fast generator: the same seed gives the same bytes on every machine.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

// Source-like text: identifiers from a fixed vocabulary, numbers and punctuation, compressing
// about as well as real code does.
class TextMaker {
public:
    TextMaker() {
        Rng rng(99);
        const char* syllables[] = {"ab", "ce", "di", "fo", "gu", "ha", "je", "ki", "lo", "mu", "na", "pe",
                                   "ri", "so", "tu", "va", "we", "xi", "yo", "ze", "str", "ptr", "buf", "len"};
        for (int i = 0; i < 3000; ++i) {
            std::string word;
            const int parts = 1 + static_cast<int>(rng.below(3));
            for (int p = 0; p < parts; ++p) word += syllables[rng.below(24)];
            if (rng.below(3) == 0) word += "_" + std::string(syllables[rng.below(24)]);
            words_.push_back(word);
        }
    }
    std::string text(std::uint64_t seed, std::size_t bytes) const {
        Rng rng(seed);
        std::string out;
        out.reserve(bytes + 80);
        while (out.size() < bytes) {
            switch (rng.below(6)) {
            case 0: out += "\n"; break;
            case 1: out += "    if (" + word(rng) + " > " + std::to_string(rng.below(100000)) + ") {\n"; break;
            case 2: out += "    " + word(rng) + " = " + word(rng) + "(" + word(rng) + ", " + word(rng) + ");\n"; break;
            case 3: out += "    }\n"; break;
            case 4: out += "/* " + word(rng) + " " + word(rng) + " " + word(rng) + " */\n"; break;
            default: out += "static int " + word(rng) + "(int " + word(rng) + ")\n"; break;
            }
        }
        return out;
    }

private:
    const std::string& word(Rng& rng) const { return words_[rng.below(static_cast<std::uint32_t>(words_.size()))]; }
    std::vector<std::string> words_;
};

// `git fast-import` reading from a pipe; `finish` waits for it and aborts unless it succeeded.
class FastImport {
public:
    explicit FastImport(const std::filesystem::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::execlp("git", "git", "fast-import", "--quiet", "--done", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        out_ = ::fdopen(fds[1], "w");
        if (!out_) std::abort();
        std::setvbuf(out_, nullptr, _IOFBF, 1 << 20);
    }
    FastImport(const FastImport&) = delete;
    FastImport& operator=(const FastImport&) = delete;
    void write(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }
    void data(const std::string& s) {
        write("data " + std::to_string(s.size()) + "\n");
        write(s);
        write("\n");
    }
    void finish() {
        write("done\n");
        std::fclose(out_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "git fast-import failed\n");
            std::abort();
        }
    }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

inline std::vector<std::string> make_paths(const LargeRepoShape& shape, Rng& rng) {
    std::vector<std::string> folders{""};
    while (static_cast<int>(folders.size()) < shape.folders) {
        const std::string& parent = folders[rng.below(static_cast<std::uint32_t>(folders.size()))];
        if (std::count(parent.begin(), parent.end(), '/') >= 4) continue;
        folders.push_back((parent.empty() ? "" : parent + "/") + "dir" + std::to_string(folders.size()));
    }
    const char* extensions[] = {"c", "h", "py", "sh", "md", "txt"};
    std::vector<std::string> paths;
    for (int i = 0; i < shape.files; ++i) {
        const std::string& folder = folders[rng.below(static_cast<std::uint32_t>(folders.size()))];
        paths.push_back((folder.empty() ? "" : folder + "/") + "file" + std::to_string(i) + "." +
                        extensions[rng.below(6)]);
    }
    return paths;
}

// Writes the history: master (which becomes the remote-tracking branch), release `ahead`
// commits behind it, tags and two older remote maintenance lines.
inline void write_history(const std::filesystem::path& dir, const LargeRepoShape& shape) {
    Rng rng(20240611);
    const TextMaker maker;
    const std::vector<std::string> paths = make_paths(shape, rng);
    std::vector<std::size_t> sizes(paths.size());
    for (auto& size : sizes) {
        // Sizes spread as a real project's: most files small, a few large.
        const double u = (static_cast<double>(rng.below(1000000)) + 0.5) / 1000000.0;
        size = static_cast<std::size_t>(std::max(200.0, -std::log(u) * shape.mean_file_bytes));
    }
    std::vector<int> versions(paths.size(), 0);
    FastImport fi(dir);
    int mark = 0;
    long time = 1300000000;
    const int release_mark = shape.commits - shape.ahead;
    auto change_file = [&](std::size_t f) {
        ++versions[f];
        fi.write("M 644 inline " + paths[f] + "\n");
        fi.data(maker.text((static_cast<std::uint64_t>(f) << 20) ^ static_cast<std::uint64_t>(versions[f]), sizes[f]));
    };
    auto commit = [&](const std::string& ref, int from, int merge, bool add_all) {
        ++mark;
        time += 600 + rng.below(3000);
        const std::string who = "Dev" + std::to_string(rng.below(300));
        fi.write("commit " + ref + "\nmark :" + std::to_string(mark) + "\n");
        fi.write("author " + who + " <" + who + "@example.com> " + std::to_string(time - rng.below(86400)) + " +0000\n");
        fi.write("committer " + who + " <" + who + "@example.com> " + std::to_string(time) + " +0000\n");
        fi.data("Change " + std::to_string(mark) + " in " + paths[rng.below(static_cast<std::uint32_t>(paths.size()))] +
                "\n\nWhy it changed, in a line or two.\n");
        if (from) fi.write("from :" + std::to_string(from) + "\n");
        if (merge) fi.write("merge :" + std::to_string(merge) + "\n");
        if (add_all) {
            for (std::size_t f = 0; f < paths.size(); ++f) change_file(f);
            fi.write("M 644 inline .gitignore\n");
            fi.data("build/\n*.o\n");
        } else {
            for (int k = 0; k < shape.files_per_commit; ++k) change_file(rng.below(static_cast<std::uint32_t>(paths.size())));
        }
        fi.write("\n");
        if (mark == release_mark) {
            fi.write("reset refs/heads/release\nfrom :" + std::to_string(mark) + "\n\n");
            fi.write("reset refs/tags/v-release\nfrom :" + std::to_string(mark) + "\n\n");
        } else if (mark % 1000 == 0 && mark < release_mark) {
            fi.write("reset refs/tags/v" + std::to_string(mark / 1000) + "\nfrom :" + std::to_string(mark) + "\n\n");
        }
        return mark;
    };
    int main_tip = commit("refs/heads/master", 0, 0, true);
    int since_merge = 0;
    while (mark < shape.commits) {
        const int left = shape.commits - mark;
        // A side line never straddles the release point, so exactly `ahead` commits follow it.
        const bool room = left > shape.side_length + 2 &&
                          (mark >= release_mark || mark + shape.side_length + 2 <= release_mark);
        if (++since_merge >= shape.merge_every && room) {
            since_merge = 0;
            int side = main_tip;
            for (int k = 0; k < shape.side_length; ++k) side = commit("refs/heads/side", side, 0, false);
            main_tip = commit("refs/heads/master", main_tip, 0, false);
            main_tip = commit("refs/heads/master", main_tip, side, false);
        } else {
            main_tip = commit("refs/heads/master", main_tip, 0, false);
        }
    }
    // Two older maintenance lines on the remote.
    fi.write("reset refs/remotes/origin/maint-a\nfrom :" + std::to_string(shape.commits / 4) + "\n\n");
    fi.write("reset refs/remotes/origin/maint-b\nfrom :" + std::to_string(shape.commits / 2) + "\n\n");
    fi.write("reset refs/heads/side\n\n"); // the side branch goes; its commits are merged
    fi.finish();
}

inline void make_changes(const std::filesystem::path& dir, const LargeRepoChanges& changes) {
    namespace fs = std::filesystem;
    auto listed = git::run_git(dir.string(), {"ls-files", "-z"});
    if (!listed || listed->exit_code != 0) std::abort();
    std::vector<std::string> files;
    for (std::size_t at = 0; at < listed->stdout_bytes.size();) {
        const std::size_t end = listed->stdout_bytes.find('\0', at);
        files.push_back(listed->stdout_bytes.substr(at, end - at));
        at = end + 1;
    }
    files.erase(std::remove(files.begin(), files.end(), ".gitignore"), files.end());
    Rng rng(5);
    for (std::size_t i = files.size(); i > 1; --i) std::swap(files[i - 1], files[rng.below(static_cast<std::uint32_t>(i))]);
    std::size_t at = 0;
    auto take = [&](int n) {
        std::vector<std::string> out(files.begin() + static_cast<long>(at), files.begin() + static_cast<long>(at + n));
        at += static_cast<std::size_t>(n);
        return out;
    };
    auto append = [&](const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel, std::ios::app) << text;
    };
    auto git_on = [&](std::vector<std::string> args, const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); i += 200) {
            std::vector<std::string> call = args;
            call.push_back("--");
            call.insert(call.end(), paths.begin() + static_cast<long>(i),
                        paths.begin() + static_cast<long>(std::min(paths.size(), i + 200)));
            git_or_abort(dir, call);
        }
    };
    for (const auto& f : take(changes.modified_unstaged)) append(f, "/* local edit */\n");
    const auto staged = take(changes.modified_staged);
    for (const auto& f : staged) append(f, "/* staged edit */\n");
    git_on({"add"}, staged);
    const auto both = take(changes.modified_both);
    for (const auto& f : both) append(f, "/* staged edit */\n");
    git_on({"add"}, both);
    for (const auto& f : both) append(f, "/* and another */\n");
    for (const auto& f : take(changes.deleted_unstaged)) fs::remove(dir / f);
    git_on({"rm", "-q"}, take(changes.deleted_staged));
    for (const auto& f : take(changes.renamed)) git_or_abort(dir, {"mv", f, f + ".moved"});
    for (int k = 0; k < changes.untracked; ++k) {
        const int folder = k % 40;
        const fs::path parent = folder < 20 ? dir / ("added" + std::to_string(folder)) / "sub"
                                            : (dir / files[at + static_cast<std::size_t>(folder)]).parent_path();
        fs::create_directories(parent);
        std::ofstream(parent / ("new" + std::to_string(k) + ".c")) << "int new_" << k << ";\n";
    }
    fs::create_directories(dir / "build");
    for (int k = 0; k < 500; ++k) std::ofstream(dir / "build" / ("o" + std::to_string(k) + ".o")) << "x";
}

} // namespace large_repo_detail

// The shape of a long-lived public project: 82 000 commits, 4 800 files, a pack of a few hundred MB.
inline LargeRepoShape project_repo_shape() {
    LargeRepoShape shape;
    shape.name = "project-v1";
    return shape;
}

// The far end: 1 000 000 commits and 100 000 files.
inline LargeRepoShape scale_repo_shape() {
    LargeRepoShape shape;
    shape.name = "scale-v1";
    shape.commits = 1000000;
    shape.files = 100000;
    shape.folders = 2500;
    shape.mean_file_bytes = 400;
    shape.files_per_commit = 1;
    shape.ahead = 600;
    return shape;
}

// The repository of `shape`, built at the first call into the cache folder. A folder left half
// built by an interrupted run is built again.
inline std::filesystem::path large_repo(const LargeRepoShape& shape, const LargeRepoChanges& changes = {}) {
    namespace fs = std::filesystem;
    const fs::path dir = bench_cache_root() / shape.name;
    if (fs::exists(dir / ".git" / "nubex-bench-ready")) return dir;
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::fprintf(stderr, "building %s (once; kept for later runs)\n", dir.c_str());
    init_repo_or_abort(dir);
    git_or_abort(dir, {"config", "gc.auto", "0"});
    git_or_abort(dir, {"remote", "add", "origin", "https://git.example.com/project.git"});
    large_repo_detail::write_history(dir, shape);
    git_or_abort(dir, {"update-ref", "refs/remotes/origin/master", "refs/heads/master"});
    git_or_abort(dir, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/master"});
    git_or_abort(dir, {"checkout", "-q", "-f", "release"});
    git_or_abort(dir, {"branch", "-q", "-D", "master"});
    git_or_abort(dir, {"pack-refs", "--all"});
    if (shape.work_tree_changes) large_repo_detail::make_changes(dir, changes);
    git_or_abort(dir, {"status", "--porcelain"}); // settle the index's stat data once
    std::ofstream(dir / ".git" / "nubex-bench-ready") << "ready\n";
    return dir;
}

// Moves the commit-graph aside or back, so runs with and without one share a repository. The
// graph is written the first time it is wanted.
inline void use_commit_graph(const std::filesystem::path& dir, bool present) {
    namespace fs = std::filesystem;
    const fs::path graph = dir / ".git/objects/info/commit-graph";
    const fs::path aside = dir / ".git/commit-graph.aside";
    std::error_code ec;
    if (present) {
        if (fs::exists(graph)) return;
        if (fs::exists(aside)) {
            fs::rename(aside, graph, ec);
            if (!ec) return;
        }
        git_or_abort(dir, {"commit-graph", "write", "--reachable"});
    } else if (fs::exists(graph)) {
        fs::rename(graph, aside, ec);
        if (ec) std::abort();
    }
}

} // namespace nubex::bench
