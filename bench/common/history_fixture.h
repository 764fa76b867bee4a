#pragma once

// A long history shaped like a real project's for history benchmarks: a main line where every
// 25th commit merges a short side line, each commit changing one of 500 files, the newest commit
// changing 1 000 files at once; made with `git fast-import` and packed as a clone is. The
// commit-graph can be switched on and off between runs.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "git_commands.h"

namespace nubex::bench {

// Builds the repository in `dir` (which must not exist yet) with about `commits` commits.
inline void make_history_fixture(const std::filesystem::path& dir, int commits) {
    namespace fs = std::filesystem;
    init_repo_or_abort(dir);
    git_or_abort(dir, {"config", "gc.auto", "0"});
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
    git_or_abort(dir, {"checkout", "-q", "-f", "main"});
    git_or_abort(dir, {"repack", "-adq"});
}

// Writes the commit-graph (as `git gc` does) or removes it.
inline void set_commit_graph(const std::filesystem::path& dir, bool present) {
    std::error_code ec;
    std::filesystem::remove(dir / ".git/objects/info/commit-graph", ec);
    std::filesystem::remove_all(dir / ".git/objects/info/commit-graphs", ec);
    if (present) git_or_abort(dir, {"commit-graph", "write", "--reachable"});
}

} // namespace nubex::bench
