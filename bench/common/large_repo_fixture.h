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
    // A main line with short side lines merged at once, or long-lived topic branches merged out
    // of order with dates that go backwards (see write_topic_history).
    bool topic_history = false;
    bool release_tracks_master = false; // release's upstream is origin/master
    // Packed again as a clone's pack is (the newest objects whole, older ones as deltas of
    // them), rather than as fast-import leaves it (each version a delta of the one before, so
    // HEAD's trees sit at the end of long chains); takes a few minutes more.
    bool packed_like_a_clone = false;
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

// The commits of a generated history, written through `git fast-import`: each commit changes a
// few files with source-like text (the first adds every file) and gets a generated author.
class HistoryWriter {
public:
    HistoryWriter(const std::filesystem::path& dir, const LargeRepoShape& shape, Rng& rng)
        : shape_(shape), rng_(rng), paths_(make_paths(shape, rng)), sizes_(paths_.size()),
          versions_(paths_.size(), 0), fi_(dir) {
        for (auto& size : sizes_) {
            // Sizes spread as a real project's: most files small, a few large.
            const double u = (static_cast<double>(rng_.below(1000000)) + 0.5) / 1000000.0;
            size = static_cast<std::size_t>(std::max(200.0, -std::log(u) * shape_.mean_file_bytes));
        }
    }
    int marks() const { return mark_; }
    // A commit on `ref` with parents `from` and `merge` (marks; 0 for none) made at `time`, its
    // author date up to a day earlier; returns its mark.
    int commit(const std::string& ref, int from, int merge, long time, bool add_all = false) {
        ++mark_;
        const std::string who = "Dev" + std::to_string(rng_.below(300));
        fi_.write("commit " + ref + "\nmark :" + std::to_string(mark_) + "\n");
        fi_.write("author " + who + " <" + who + "@example.com> " + std::to_string(time - rng_.below(86400)) + " +0000\n");
        fi_.write("committer " + who + " <" + who + "@example.com> " + std::to_string(time) + " +0000\n");
        fi_.data("Change " + std::to_string(mark_) + " in " + paths_[rng_.below(static_cast<std::uint32_t>(paths_.size()))] +
                 "\n\nWhy it changed, in a line or two.\n");
        if (from) fi_.write("from :" + std::to_string(from) + "\n");
        if (merge) fi_.write("merge :" + std::to_string(merge) + "\n");
        if (add_all) {
            for (std::size_t f = 0; f < paths_.size(); ++f) change_file(f);
            fi_.write("M 644 inline .gitignore\n");
            fi_.data("build/\n*.o\n");
        } else {
            for (int k = 0; k < shape_.files_per_commit; ++k) change_file(rng_.below(static_cast<std::uint32_t>(paths_.size())));
        }
        fi_.write("\n");
        return mark_;
    }
    // Points `ref` at the commit `mark`; with 0, a branch that is never written (it goes).
    void reset(const std::string& ref, int mark) {
        fi_.write("reset " + ref + "\n" + (mark ? "from :" + std::to_string(mark) + "\n" : "") + "\n");
    }
    void finish() { fi_.finish(); }

private:
    void change_file(std::size_t f) {
        ++versions_[f];
        fi_.write("M 644 inline " + paths_[f] + "\n");
        fi_.data(maker_.text((static_cast<std::uint64_t>(f) << 20) ^ static_cast<std::uint64_t>(versions_[f]), sizes_[f]));
    }

    const LargeRepoShape& shape_;
    Rng& rng_;
    std::vector<std::string> paths_;
    std::vector<std::size_t> sizes_;
    std::vector<int> versions_;
    const TextMaker maker_;
    FastImport fi_;
    int mark_ = 0;
};

// Writes the history: master (which becomes the remote-tracking branch), release `ahead`
// commits behind it, tags and two older remote maintenance lines.
inline void write_history(const std::filesystem::path& dir, const LargeRepoShape& shape) {
    Rng rng(20240611);
    HistoryWriter w(dir, shape, rng);
    long time = 1300000000;
    const int release_mark = shape.commits - shape.ahead;
    auto commit = [&](const std::string& ref, int from, int merge, bool add_all) {
        time += 600 + rng.below(3000);
        const int mark = w.commit(ref, from, merge, time, add_all);
        if (mark == release_mark) {
            w.reset("refs/heads/release", mark);
            w.reset("refs/tags/v-release", mark);
        } else if (mark % 1000 == 0 && mark < release_mark) {
            w.reset("refs/tags/v" + std::to_string(mark / 1000), mark);
        }
        return mark;
    };
    int main_tip = commit("refs/heads/master", 0, 0, true);
    int since_merge = 0;
    while (w.marks() < shape.commits) {
        const int mark = w.marks();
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
    w.reset("refs/remotes/origin/maint-a", shape.commits / 4);
    w.reset("refs/remotes/origin/maint-b", shape.commits / 2);
    w.reset("refs/heads/side", 0); // the side branch goes; its commits are merged
    w.finish();
}

// Writes a history grown the way a busy project's grows: about 40 topic branches open at once,
// each forked from master as it was then, weeks earlier or at one of the last releases, some a
// few commits long and some hundreds (a long one taking master in halfway), merged into master
// in whatever order they were finished and reviewed, weeks after they started. A topic's commits
// are applied in one go just before its merge, as maintainers apply or rebase them, so their
// committer dates sit together however old their base. A few developers' clocks run hours or
// days ahead or behind, and the maintainer's now and then, so committer dates go backwards
// across forks and merges. release is master as it was about `ahead` commits before the end; its
// last merge is a 400-commit topic forked from the release eight before, the way a release takes
// in long-lived work. The topics still open at the end stay as remote branches.
inline void write_topic_history(const std::filesystem::path& dir, const LargeRepoShape& shape) {
    constexpr long DAY = 86400;
    Rng rng(20250301);
    HistoryWriter w(dir, shape, rng);
    long now = 1300000000;
    std::vector<int> main_line{w.commit("refs/heads/master", 0, 0, now, true)}; // first parents, oldest first
    std::vector<int> tags{main_line.back()};
    struct Topic {
        int number = 0;
        int base = 0;
        int length = 0;
        long skew = 0;     // the clock of whoever applies it, against the true time
        long ready_at = 0; // finished and reviewed: mergeable from this time on
        bool takes_master = false;
    };
    std::vector<Topic> open;
    int topics = 0;
    auto pick = [&](std::size_t count) { return rng.below(static_cast<std::uint32_t>(count)); };
    auto on_main = [&](int merge, long time) {
        main_line.push_back(w.commit("refs/heads/master", main_line.back(), merge, time));
        if (main_line.size() % 700 == 0) {
            tags.push_back(main_line.back());
            w.reset("refs/tags/v" + std::to_string(tags.size()), main_line.back());
        }
    };
    // Writes a topic's commits a minute apart, ending at `at`; returns its tip.
    auto apply = [&](const Topic& t, long at) {
        const std::string ref = "refs/heads/topic" + std::to_string(t.number);
        int tip = t.base;
        for (int k = 0; k < t.length; ++k) {
            const bool take = t.takes_master && k == t.length / 2;
            const int merge = take ? main_line[main_line.size() - 1 - pick(std::min<std::size_t>(main_line.size(), 200))] : 0;
            tip = w.commit(ref, tip, merge, at - static_cast<long>(t.length - k) * 60 + t.skew);
        }
        w.reset(ref, 0);
        return tip;
    };
    const int release_at = shape.commits - shape.ahead;
    bool released = false;
    while (w.marks() < shape.commits) {
        now += 300 + rng.below(1500);
        if (!released && w.marks() >= release_at) {
            released = true;
            Topic t;
            t.number = ++topics;
            t.base = tags[tags.size() - 1 - std::min<std::size_t>(tags.size() - 1, 8)];
            t.length = 400;
            on_main(apply(t, now), now);
            w.reset("refs/heads/release", main_line.back());
            w.reset("refs/tags/v-release", main_line.back());
        }
        // The maintainer's clock runs two days behind now and then.
        const long main_time = rng.below(50) == 0 ? now - 2 * DAY : now;
        std::vector<std::size_t> reviewed;
        for (std::size_t i = 0; i < open.size(); ++i)
            if (open[i].ready_at <= now) reviewed.push_back(i);
        if (!reviewed.empty() && rng.below(2) == 0) {
            const std::size_t i = reviewed[pick(reviewed.size())];
            on_main(apply(open[i], now), main_time);
            open.erase(open.begin() + static_cast<long>(i));
            continue;
        }
        if (open.size() < 40 && rng.below(3) == 0) {
            Topic t;
            t.number = ++topics;
            const std::uint32_t length = rng.below(100);
            t.length = length < 65 ? 1 + static_cast<int>(rng.below(8))
                       : length < 93 ? 8 + static_cast<int>(rng.below(60))
                                     : 100 + static_cast<int>(rng.below(700));
            t.takes_master = length >= 93 && rng.below(2) == 0;
            const std::uint32_t clock = rng.below(100);
            t.skew = clock < 8    ? 3600 + static_cast<long>(rng.below(4 * DAY))
                     : clock < 11 ? -3600 - static_cast<long>(rng.below(10 * DAY))
                                  : 0;
            const std::uint32_t fork = rng.below(10);
            if (fork < 5) {
                t.base = main_line.back();
            } else if (fork < 9) {
                t.base = main_line[main_line.size() - 1 - pick(std::min<std::size_t>(main_line.size(), 1500))];
            } else {
                t.base = tags[tags.size() - 1 - pick(std::min<std::size_t>(tags.size(), 4))];
            }
            // Worked on for an hour to a day a commit, then reviewed for up to three weeks.
            t.ready_at = now + t.length * static_cast<long>(3600 + rng.below(DAY - 3600)) +
                         static_cast<long>(rng.below(21 * DAY));
            open.push_back(t);
            continue;
        }
        if (rng.below(100) < 15) on_main(0, main_time);
    }
    for (const Topic& t : open) w.reset("refs/remotes/origin/wip/topic" + std::to_string(t.number), apply(t, now));
    w.reset("refs/remotes/origin/maint-a", main_line[main_line.size() / 4]);
    w.reset("refs/remotes/origin/maint-b", main_line[main_line.size() / 2]);
    w.finish();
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

// The same project grown as busy projects grow and packed as a clone is: 75 000 commits behind
// HEAD, most of them on topic branches forked from old commits and merged out of order,
// committer dates going backwards across merges; release tracks master.
inline LargeRepoShape topics_repo_shape() {
    LargeRepoShape shape;
    shape.name = "topics-v1";
    shape.commits = 75000;
    shape.topic_history = true;
    shape.release_tracks_master = true;
    shape.packed_like_a_clone = true;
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
    if (shape.topic_history) {
        large_repo_detail::write_topic_history(dir, shape);
    } else {
        large_repo_detail::write_history(dir, shape);
    }
    if (shape.packed_like_a_clone) git_or_abort(dir, {"repack", "-adfq", "--window=10", "--depth=50"});
    git_or_abort(dir, {"update-ref", "refs/remotes/origin/master", "refs/heads/master"});
    git_or_abort(dir, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/master"});
    git_or_abort(dir, {"checkout", "-q", "-f", "release"});
    git_or_abort(dir, {"branch", "-q", "-D", "master"});
    if (shape.release_tracks_master) git_or_abort(dir, {"branch", "-q", "-u", "origin/master", "release"});
    git_or_abort(dir, {"pack-refs", "--all"});
    if (shape.work_tree_changes) large_repo_detail::make_changes(dir, changes);
    git_or_abort(dir, {"status", "--porcelain"}); // settle the index's stat data once
    std::ofstream(dir / ".git" / "nubex-bench-ready") << "ready\n";
    return dir;
}

// The commit-graph a benchmark runs with: none, the one the installed git writes by default
// (with corrected commit dates), or one with topological levels only.
enum class CommitGraphKind { None, Default, Levels };

// Puts the commit-graph of `kind` in place, so runs with and without one, or with either kind,
// share a repository. Each kind is written the first time it is wanted and a copy kept in the
// repository's git folder for later runs.
inline void use_commit_graph(const std::filesystem::path& dir, CommitGraphKind kind) {
    namespace fs = std::filesystem;
    const fs::path graph = dir / ".git/objects/info/commit-graph";
    std::error_code ec;
    fs::remove(graph, ec);
    fs::remove_all(dir / ".git/objects/info/commit-graphs", ec);
    if (kind == CommitGraphKind::None) return;
    const fs::path kept = dir / ".git" / (kind == CommitGraphKind::Default ? "commit-graph.default" : "commit-graph.levels");
    if (fs::exists(kept)) {
        fs::copy_file(kept, graph, ec);
    } else {
        if (kind == CommitGraphKind::Default) {
            git_or_abort(dir, {"commit-graph", "write", "--reachable"});
        } else {
            git_or_abort(dir, {"-c", "commitGraph.generationVersion=1", "commit-graph", "write", "--reachable"});
        }
        fs::copy_file(graph, kept, ec);
    }
    if (ec) std::abort();
}

} // namespace nubex::bench
