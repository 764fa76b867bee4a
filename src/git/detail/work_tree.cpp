/*
 * Guards a write to the work tree or the index. A path's leading folders are looked up from the
 * top down, on disk for symbolic links and in the index for submodules, and the first hit becomes
 * the refusal. The index itself is guarded by a lock file that exists as long as its IndexLock
 * does.
 */
#include "git/detail/work_tree.h"

#include "core/posix_handles.h"
#include "git/detail/handles.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace nubex::git::detail {

namespace fs = std::filesystem;

std::optional<std::string> linked_leading_folder(const std::string& root, const std::string& rel) {
    // For "a/b/c" this tests "a" and then "a/b". The last name is not tested, so a path that is
    // itself a link passes.
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        const std::string folder = rel.substr(0, slash);
        std::error_code ec;
        // symlink_status looks at the link and not its target; a folder that does not exist counts
        // as no link.
        if (fs::symlink_status(fs::path(root) / folder, ec).type() == fs::file_type::symlink) return folder;
    }
    return std::nullopt;
}

std::optional<std::string> containing_submodule(git_index* index, const std::string& rel) {
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        const std::string folder = rel.substr(0, slash);
        const git_index_entry* e = git_index_get_bypath(index, folder.c_str(), 0);
        if (e && e->mode == GIT_FILEMODE_COMMIT) return folder;
    }
    return std::nullopt;
}

Status check_work_tree_path(const std::string& root, const std::string& rel, git_index* index) {
    if (linked_leading_folder(root, rel)) return fail("'" + rel + "' is beyond a symbolic link");
    // Without an index only the symbolic links are checked.
    if (index) {
        if (auto sub = containing_submodule(index, rel)) {
            return fail("'" + rel + "' is in submodule '" + *sub + "'");
        }
    }
    return {};
}

Result<IndexLock> IndexLock::acquire(git_repository* repo) {
    auto index = repo_index(repo);
    if (!index) return std::unexpected(index.error());
    const char* index_path = git_index_path(index->get());
    if (!index_path) return fail("the repository has no index file");
    std::string lock = std::string(index_path) + ".lock";
    // O_EXCL makes the open fail when the file exists. The file is the lock, not the descriptor,
    // which may close on return.
    Fd fd(::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return std::unexpected(file_system_error(errno, "lock the index", lock));
    return IndexLock(std::move(lock));
}

IndexLock::~IndexLock() {
    // A moved-from lock has an empty path, so only the last holder removes the file.
    if (!path_.empty()) ::unlink(path_.c_str());
}

Status check_index_unlocked(git_repository* repo) {
    // Not for a caller that holds an IndexLock: its own lock file would cause the refusal.
    auto lock = IndexLock::acquire(repo);
    if (!lock) return std::unexpected(lock.error());
    return {};
}

} // namespace nubex::git::detail
