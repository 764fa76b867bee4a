#include "git/watch_folders.h"

#include "git/detail/repo_helpers.h"
#include "git/repository.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string_view>

namespace nubex::git {

using namespace detail;

namespace {

bool is_directory(const std::string& parent, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::lstat((parent + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls `fn(name)` for each sub-folder of `dir`; links are never followed.
template <typename F> void for_each_subfolder(const std::string& dir, F fn) {
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (is_directory(dir, entry)) fn(std::string(name));
    }
    ::closedir(handle);
}

// Adds the repository folder where HEAD and the index are written, its common folder and their
// refs folders. False once there are more than `limit` folders.
bool add_repository_folders(git_repository* repo, std::vector<std::string>& folders, std::size_t limit) {
    const std::string git_dir = without_trailing_slashes(git_repository_path(repo));
    const std::string common_dir = without_trailing_slashes(git_repository_commondir(repo));
    folders.push_back(git_dir);
    if (common_dir != git_dir) folders.push_back(common_dir);
    std::vector<std::string> refs{common_dir + "/refs"};
    if (git_dir != common_dir) refs.push_back(git_dir + "/refs");
    while (!refs.empty()) {
        const std::string dir = std::move(refs.back());
        refs.pop_back();
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        folders.push_back(dir);
        for_each_subfolder(dir, [&](const std::string& name) { refs.push_back(dir + "/" + name); });
        if (folders.size() > limit) return false;
    }
    return true;
}

} // namespace

Result<std::vector<std::string>> list_watch_folders(const std::string& repo_path, std::size_t limit) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    const char* workdir = git_repository_workdir(repo->get());
    if (!workdir) return fail("repository has no work tree");
    const std::string root = without_trailing_slashes(workdir);

    // Folders holding tracked files are watched even when an ignore rule names them.
    std::set<std::string, std::less<>> tracked;
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    const size_t count = git_index_entrycount(index->get());
    for (size_t i = 0; i < count; ++i) {
        std::string_view path = git_index_get_byindex(index->get(), i)->path;
        for (auto slash = path.rfind('/'); slash != std::string_view::npos; slash = path.rfind('/')) {
            path = path.substr(0, slash);
            if (!tracked.emplace(path).second) break;
        }
    }

    std::vector<std::string> folders{root};
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string rel = std::move(pending.back());
        pending.pop_back();
        const std::string abs = rel.empty() ? root : root + "/" + rel;
        bool over = false;
        for_each_subfolder(abs, [&](const std::string& name) {
            if (over || (rel.empty() && name == ".git")) return;
            const std::string child = rel.empty() ? name : rel + "/" + name;
            const std::string child_abs = root + "/" + child;
            if (!tracked.contains(child)) {
                if (holds_own_repository(child_abs)) return;
                int ignored = 0;
                if (git_ignore_path_is_ignored(&ignored, repo->get(), (child + "/").c_str()) < 0) {
                    git_error_clear();
                    ignored = 0;
                }
                if (ignored) return;
            }
            folders.push_back(child_abs);
            pending.push_back(child);
            over = folders.size() > limit;
        });
        if (over) return fail("too many folders to watch");
    }

    if (!add_repository_folders(repo->get(), folders, limit)) return fail("too many folders to watch");
    // A checked-out submodule's own HEAD and refs: a checkout or a commit in it moves the commit
    // the status and the diff show for it, and writes nothing in its superproject.
    for (size_t i = 0; i < count; ++i) {
        const git_index_entry* e = git_index_get_byindex(index->get(), i);
        if (e->mode != GIT_FILEMODE_COMMIT) continue;
        auto sub = open_repository(root + "/" + e->path);
        if (!sub) continue; // not checked out: nothing of it to watch
        if (!add_repository_folders(sub->get(), folders, limit)) return fail("too many folders to watch");
    }
    return folders;
}

Result<std::vector<std::string>> list_tracked_files(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    const char* workdir = git_repository_workdir(repo->get());
    if (!workdir) return fail("repository has no work tree");
    const std::string root = without_trailing_slashes(workdir);
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    std::vector<std::string> files;
    const size_t count = git_index_entrycount(index->get());
    files.reserve(count);
    std::string_view previous;
    for (size_t i = 0; i < count; ++i) {
        const git_index_entry* e = git_index_get_byindex(index->get(), i);
        if (e->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) continue;
        if (std::string_view(e->path) == previous) continue; // the stages of one conflict
        previous = e->path;
        files.push_back(root + "/" + e->path);
    }
    return files;
}

} // namespace nubex::git
