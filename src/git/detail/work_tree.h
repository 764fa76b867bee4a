#pragma once
// Guards for operations that write the work tree or the index; only src/git includes this.

#include "core/error.h"

#include <git2.h>

#include <optional>
#include <string>

namespace nubex::git::detail {

// The first leading folder of `rel` (a "/"-separated path below `root`) that is a symbolic
// link, as a relative path; none when every folder above the file is a real one.
std::optional<std::string> linked_leading_folder(const std::string& root, const std::string& rel);

// The submodule (an index entry of mode 160000) that a leading folder of `rel` is, if any.
std::optional<std::string> containing_submodule(git_index* index, const std::string& rel);

// Refuses, as Git does, a path that lies beyond a symbolic link ("'d/f' is beyond a symbolic
// link") or inside a submodule ("'sub/f' is in submodule 'sub'"): writing there would change a
// file outside this work tree or another repository's file.
[[nodiscard]] Status check_work_tree_path(const std::string& root, const std::string& rel, git_index* index);

// The index lock Git takes before it changes the index or moves HEAD from it: `<index>.lock`
// created exclusively, removed again when the holder ends. A second holder (another Git
// process) makes `acquire` refuse with a sentence that names the lock file.
class IndexLock {
public:
    [[nodiscard]] static Result<IndexLock> acquire(git_repository* repo);
    IndexLock(IndexLock&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    IndexLock& operator=(IndexLock&&) = delete;
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;
    ~IndexLock();

private:
    explicit IndexLock(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Refuses when another process holds the index lock, before anything is changed. Used by
// operations that write files first and the index last, through libgit2 (which takes the lock
// itself only at the end): checking first keeps a refusal from leaving half the work done.
[[nodiscard]] Status check_index_unlocked(git_repository* repo);

} // namespace nubex::git::detail
