#include "git/discover.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/repository.h"

#include <sys/stat.h>

#include <string_view>

namespace nubex::git {

namespace {

std::string bare_sentence(const std::string& repository) {
    return detail::without_trailing_slashes(repository) + " is a bare repository: it has no work tree";
}

// The sentence of a repository that git reads and libgit2 cannot, when `error` is about one.
std::optional<std::string> unreadable_sentence(const Error& error) {
    for (const Error* e = &error; e; e = e->cause())
        if (e->kind() == UNREADABLE_REPOSITORY_KIND) return e->message();
    return std::nullopt;
}

// The sentence of an index git wrote with an extension that must be understood and libgit2
// does not know (a sparse index's "sdir"): no read of the changes gets past it. None when the
// index reads, or fails for another reason (that read's own error says why).
std::optional<std::string> unreadable_index_sentence(git_repository* repo,
                                                     const std::string& folder) {
    git_index* raw = nullptr;
    const int rc = git_repository_index(&raw, repo);
    detail::IndexPtr index(raw);
    if (rc >= 0) return std::nullopt;
    const git_error* last = git_error_last();
    const std::string message = last && last->message ? last->message : "";
    git_error_clear();
    constexpr std::string_view PREFIX = "unsupported mandatory extension: '";
    if (!message.starts_with(PREFIX) || !message.ends_with('\'')) return std::nullopt;
    const std::string extension = message.substr(PREFIX.size(), message.size() - PREFIX.size() - 1);
    const std::string where = detail::without_trailing_slashes(folder);
    if (extension == "sdir")
        return where + " keeps a sparse index (index.sparse), which this program cannot read";
    return where + " keeps its index with the extension '" + extension +
           "', which this program cannot read";
}

// The nearest folder from `start` up that holds a .git (a folder or a file); none at the root.
std::optional<std::string> folder_with_dot_git(const std::string& start) {
    std::string folder = detail::without_trailing_slashes(start);
    while (!folder.empty()) {
        struct stat st {};
        if (::lstat((folder + "/.git").c_str(), &st) == 0) return folder;
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        folder.resize(slash);
    }
    return std::nullopt;
}

} // namespace

Result<std::string> discover_work_tree(const std::string& start) {
    ensure_libgit2();
    // Opened as git opens it, from the folder up: a .git file that names the repository folder
    // elsewhere (a separate git dir, a linked work tree, a submodule) leaves the work tree where
    // the file is.
    {
        git_repository* raw = nullptr;
        const int rc = git_repository_open_ext(&raw, start.c_str(), 0, nullptr);
        RepositoryPtr repo(raw);
        if (rc == 0) {
            const char* workdir = git_repository_workdir(repo.get());
            if (!workdir) return fail(bare_sentence(git_repository_path(repo.get())));
            return detail::without_trailing_slashes(workdir);
        }
        git_error_clear();
    }
    detail::Buf found;
    const int rc = git_repository_discover(found.get(), start.c_str(), 0, nullptr);
    if (rc < 0) {
        git_error_clear();
        return fail(start + " is not a Git repository");
    }
    const std::string repository(found.get()->ptr, found.get()->size);
    auto repo = open_repository(repository);
    const bool unreadable = !repo && (repo.error().has_kind(CONFIG_UNREADABLE_KIND) ||
                                      repo.error().has_kind(UNREADABLE_REPOSITORY_KIND));
    if (unreadable) {
        // A repository whose configuration does not parse, or that libgit2 cannot read, is still
        // one: its work tree is shown with the reason nothing can be read from it. Without the
        // configuration only the .git it was found by tells where the work tree is: the nearest
        // folder from `start` up that has one.
        if (auto work_tree = folder_with_dot_git(start)) return *work_tree;
        if (auto sentence = unreadable_sentence(repo.error())) return fail(std::move(*sentence));
        return std::unexpected(repo.error());
    }
    if (!repo) return fail(start + " is not a Git repository");
    const char* workdir = git_repository_workdir(repo->get());
    if (!workdir) return fail(bare_sentence(repository));
    return detail::without_trailing_slashes(workdir);
}

std::optional<std::string> work_tree_problem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return folder + " does not exist";
    auto repo = open_repository(folder);
    // A configuration that does not parse stops every read, but the folder is still a work
    // tree: the read's own error says why nothing shows.
    if (!repo && repo.error().has_kind(CONFIG_UNREADABLE_KIND)) return std::nullopt;
    if (!repo)
        return unreadable_sentence(repo.error()).value_or(folder + " is not a Git repository");
    if (git_repository_is_bare(repo->get())) return bare_sentence(folder);
    return unreadable_index_sentence(repo->get(), folder);
}

} // namespace nubex::git
