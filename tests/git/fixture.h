#pragma once
// Real repositories in temporary folders for the layer's tests. Every folder name holds a blank,
// so paths with blanks are exercised everywhere.

#include "git/runner.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace nubex::git {
struct StatusEntry;
}

namespace nubex::git::testing {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir();
    // A new folder inside `parent`.
    explicit TempDir(const fs::path& parent);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    fs::path path_;
};

// A work tree made by `git init` on branch main, with a repository-local identity.
class TestRepo {
  public:
    explicit TestRepo(bool with_identity = true);
    // The work tree in a new folder inside `parent` (a small disk's, say).
    explicit TestRepo(const fs::path& parent, bool with_identity = true);
    TestRepo(const TestRepo&) = delete;
    TestRepo& operator=(const TestRepo&) = delete;

    const std::string& root() const { return root_; }
    fs::path abs(const std::string& rel) const { return fs::path(root_) / rel; }

    void write(const std::string& rel, const std::string& content) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;

    // Runs git and fails the test when it exits with an error; returns trimmed stdout.
    std::string git(std::initializer_list<std::string> args) const;
    std::string git(const std::vector<std::string>& args) const;
    // Runs git and returns whatever happened.
    GitOutput git_raw(const std::vector<std::string>& args) const;
    // Gives every commit git makes here the same author and committer date, so that the same
    // steps in two repositories make the same commit ids.
    void fix_commit_dates();

    // Stages everything and commits; returns the new HEAD id.
    std::string commit_all(const std::string& message) const;
    // From main: commits f.txt with `base` (subject "base"), then `theirs` on a new branch other
    // (subject "theirs") and `ours` on main (subject "ours"); main stays checked out.
    void diverge(const std::string& base, const std::string& ours, const std::string& theirs) const;
    // diverge("base\n", "ours\n", "theirs\n"), then merges other, which stops on the conflict
    // in f.txt.
    void start_conflicted_merge() const;
    // Commits f.txt and kept.txt as "base", then deletes f.txt on one side and changes it on the
    // other; the merge of other into main stops on it. `deleted_here`: main deleted it (git:
    // "deleted by us"), otherwise other did ("deleted by them").
    void start_modify_delete_merge(bool deleted_here) const;
    // Commits a/x and b/c/y as "base", then checks out only a/ with a sparse index: git keeps
    // b/ as one entry of an index extension that must be understood.
    void start_sparse_index() const;
    std::string head() const;
    std::string rev(const std::string& expr) const;

  private:
    TempDir dir_;
    std::string root_;
    EnvVars env_;
};

// For as long as it lives, the repository at `root` is owned by another user as libgit2 and the git
// command see it. As root the folder is given to another owner; otherwise libgit2's own test
// switch and git's GIT_TEST_ASSUME_DIFFERENT_OWNER say so (for every folder, then).
class OwnedBySomeoneElse {
  public:
    explicit OwnedBySomeoneElse(std::string root);
    OwnedBySomeoneElse(const OwnedBySomeoneElse&) = delete;
    OwnedBySomeoneElse& operator=(const OwnedBySomeoneElse&) = delete;
    ~OwnedBySomeoneElse();

  private:
    std::string root_;
    bool chowned_ = false;
};

// Writes `content` to `path`, creating parent folders.
void write_file(const fs::path& path, const std::string& content);
std::string read_file(const fs::path& path);

// Bytes this process has read from files so far (Linux counts every read call): a test of what a
// step reads, never of how long it takes.
std::uint64_t bytes_read_by_process();

// One line per entry: "path[ <- old path] Stage Kind".
std::string describe_status(const std::vector<StatusEntry>& entries);

} // namespace nubex::git::testing
