#pragma once

// A work tree shaped like a real project for status benchmarks: files of source-like sizes in
// nested folders, then modified files (half of them staged), deleted files, staged renames,
// untracked files spread over many folders and an ignored build folder; the objects packed as
// a clone's are. Made with the git command in a folder the caller owns.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "git_commands.h"

namespace nubex::bench {

struct StatusFixtureShape {
    int files = 4800;
    int folders = 300;
    int modified = 200; // every second one staged
    int deleted = 20;
    int renamed = 10;
    int untracked = 100;
    int untracked_folders = 80;
};

// Builds the work tree in `dir` (which must not exist yet); returns the number of changed
// paths `git status --porcelain -uall` lists.
inline int make_status_fixture(const std::filesystem::path& dir, const StatusFixtureShape& shape) {
    namespace fs = std::filesystem;
    init_repo_or_abort(dir);
    git_or_abort(dir, {"config", "gc.auto", "0"});
    std::mt19937 rng(7);
    std::vector<std::string> folders{""};
    while (static_cast<int>(folders.size()) < shape.folders) {
        const std::string& parent = folders[rng() % folders.size()];
        if (std::count(parent.begin(), parent.end(), '/') >= 4) continue;
        folders.push_back((parent.empty() ? "" : parent + "/") + "d" + std::to_string(folders.size()));
    }
    const char* extensions[] = {"c", "h", "py", "js", "md", "txt"};
    std::lognormal_distribution<double> sizes(8.0, 1.0);
    std::vector<std::string> files;
    for (int i = 0; i < shape.files; ++i) {
        const std::string& folder = folders[rng() % folders.size()];
        const std::string path = (folder.empty() ? "" : folder + "/") + "f" + std::to_string(i) +
                                 "." + extensions[rng() % 6];
        fs::create_directories((dir / path).parent_path());
        const std::string line = "line of source text " + std::to_string(i) + " with some words\n";
        std::ofstream out(dir / path);
        for (std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(sizes(rng)) / line.size());
             n > 0; --n)
            out << line;
        files.push_back(path);
    }
    std::ofstream(dir / ".gitignore") << "build/\n*.o\n";
    git_or_abort(dir, {"add", "-A"});
    git_or_abort(dir, {"commit", "-q", "-m", "base"});

    std::shuffle(files.begin(), files.end(), rng);
    std::size_t at = 0;
    std::vector<std::string> staged;
    for (int k = 0; k < shape.modified; ++k, ++at) {
        std::ofstream(dir / files[at], std::ios::app) << "changed\n";
        if (k % 2 == 0) staged.push_back(files[at]);
    }
    if (!staged.empty()) {
        std::vector<std::string> add{"add", "--"};
        add.insert(add.end(), staged.begin(), staged.end());
        git_or_abort(dir, add);
    }
    for (int k = 0; k < shape.deleted; ++k, ++at) fs::remove(dir / files[at]);
    for (int k = 0; k < shape.renamed; ++k, ++at)
        git_or_abort(dir, {"mv", files[at], files[at] + ".renamed"});
    for (int k = 0; k < shape.untracked; ++k) {
        const int f = k % std::max(1, shape.untracked_folders);
        const std::string folder = f < shape.untracked_folders / 4
                                       ? "new" + std::to_string(f) + "/sub"
                                       : folders[(static_cast<std::size_t>(f) * 7919) % folders.size()];
        const fs::path path = dir / folder / ("untracked" + std::to_string(k) + ".txt");
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "new file " << k << "\n";
    }
    fs::create_directories(dir / "build");
    for (int k = 0; k < 500; ++k) std::ofstream(dir / "build" / ("o" + std::to_string(k) + ".o")) << "x";
    git_or_abort(dir, {"repack", "-adq"});
    git_or_abort(dir, {"status", "--porcelain"}); // settle the index's stat data once
    return shape.modified + shape.deleted + shape.renamed + shape.untracked;
}

} // namespace nubex::bench
