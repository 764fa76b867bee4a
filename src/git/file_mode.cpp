/*
 * Reads a path's mode from HEAD, the index and the work tree, then picks from the three the one
 * change to report. The index is read before the work tree, because its mode decides whether a
 * folder counts as a submodule and which executable bit applies. A rejected path, or a repository
 * or index that fails to open, is an error, while a failed lookup in HEAD or on disk just leaves
 * that side none.
 */
#include "git/file_mode.h"

#include "git/detail/repo_helpers.h"
#include "git/repository.h"

#include <sys/stat.h>

#include <filesystem>

namespace nubex::git {

using namespace detail;

namespace {

// Keeps the file type and drops the permission bits: 0100644 and 0100755 both give 0100000, while
// 0120000 stays a different type.
constexpr std::uint32_t TYPE_MASK = 0170000;

std::optional<std::uint32_t> head_mode(git_repository* repo, const std::string& path) {
    CommitPtr head = head_commit_or_none(repo);
    if (!head) return std::nullopt;
    git_tree* raw_tree = nullptr;
    int rc = git_commit_tree(&raw_tree, head.get());
    TreePtr tree(raw_tree);
    if (rc < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git_tree_entry* raw_entry = nullptr;
    rc = git_tree_entry_bypath(&raw_entry, tree.get(), path.c_str());
    TreeEntryPtr entry(raw_entry);
    // A path missing from HEAD is a normal answer, so libgit2's error must not linger for a later
    // caller to report.
    git_error_clear();
    if (rc < 0 || git_tree_entry_type(entry.get()) == GIT_OBJECT_TREE) return std::nullopt;
    return static_cast<std::uint32_t>(git_tree_entry_filemode(entry.get()));
}

// The work tree's side as git's status reads it: a folder is a submodule only where the index
// has one; without core.fileMode the executable bit is the index's.
std::optional<std::uint32_t> work_mode(git_repository* repo, const std::string& path,
                                       std::optional<std::uint32_t> index) {
    const char* workdir = git_repository_workdir(repo);
    if (!workdir) return std::nullopt;
    struct stat st {};
    const std::string full = (std::filesystem::path(workdir) / path).string();
    if (::lstat(full.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) return GIT_FILEMODE_LINK;
    if (S_ISDIR(st.st_mode)) {
        if (index && *index == GIT_FILEMODE_COMMIT) return GIT_FILEMODE_COMMIT;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    ConfigPtr config = config_snapshot_or_none(repo);
    const bool trust_exec = !config || config_bool(config.get(), "core.filemode", true);
    // With core.filemode off, an index mode of 0100755 is returned even if the disk file lacks the
    // bit, so no false change appears. If the index holds a link or nothing, the disk's bit is
    // used after all.
    if (!trust_exec && index && (*index & TYPE_MASK) == 0100000) return *index;
    return (st.st_mode & S_IXUSR) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
}

} // namespace

bool ModeChange::is_type_change() const { return (old_mode & TYPE_MASK) != (new_mode & TYPE_MASK); }

Result<PathModes> path_modes(const std::string& repo_path, const std::string& path) {
    auto checked = detail::repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    PathModes out;
    out.head = head_mode(repo->get(), *checked);
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    if (const git_index_entry* e = git_index_get_bypath(index->get(), checked->c_str(), 0)) out.index = e->mode;
    git_error_clear();
    out.work = work_mode(repo->get(), *checked, out.index);
    return out;
}

std::optional<ModeChange> mode_change_between(std::uint32_t old_mode, std::uint32_t new_mode) {
    if (old_mode == 0 || new_mode == 0 || old_mode == new_mode) return std::nullopt;
    return ModeChange{old_mode, new_mode};
}

std::optional<ModeChange> mode_change_of(const PathModes& modes) {
    const auto between = [](std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
        return a && b ? mode_change_between(*a, *b) : std::nullopt;
    };
    // HEAD 0100644, index 0100755, work tree 0100644: the first pair agrees, so the staged change
    // to 0100755 is returned.
    if (auto full = between(modes.head, modes.work)) return full;
    if (auto staged = between(modes.head, modes.index)) return staged;
    return between(modes.index, modes.work);
}

} // namespace nubex::git
