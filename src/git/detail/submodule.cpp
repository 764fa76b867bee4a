/*
 * Answers what a superproject needs to know about a submodule: whether one is recorded at a path,
 * which commit its checkout is on and whether its files changed, and how much of that the
 * configuration lets count. A libgit2 lookup that fails becomes a plain answer (false, none or the
 * default), and libgit2's per-thread error is cleared so that a later last_error does not report
 * it.
 */
#include "git/detail/submodule.h"

#include "git/detail/handles.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/util.h"
#include "git/status.h"

#include <sys/stat.h>

#include <algorithm>

namespace nubex::git::detail {

bool records_submodule(git_repository* repo, const std::string& path) {
    if (auto index = repo_index(repo)) {
        // An index entry decides alone: a path staged as an ordinary file is no submodule, even if
        // HEAD's tree still has a commit there. Stage 0 leaves out conflicted entries, so those
        // fall through to HEAD.
        if (const git_index_entry* e = git_index_get_bypath(index->get(), path.c_str(), 0))
            return e->mode == GIT_FILEMODE_COMMIT;
    }
    git_error_clear();
    git_object* raw_tree = nullptr;
    if (git_revparse_single(&raw_tree, repo, "HEAD^{tree}") < 0) {
        git_error_clear();
        return false;
    }
    const ObjectPtr tree(raw_tree);
    git_tree_entry* raw = nullptr;
    const int rc =
        git_tree_entry_bypath(&raw, reinterpret_cast<git_tree*>(tree.get()), path.c_str());
    const TreeEntryPtr entry(raw);
    git_error_clear();
    return rc == 0 && git_tree_entry_filemode(entry.get()) == GIT_FILEMODE_COMMIT;
}

std::optional<SubmoduleCheckout> read_submodule_checkout(const std::string& abs_dir,
                                                         bool with_content) {
    struct stat st {};
    // Only presence counts, since a submodule's .git may be a folder or a file that points
    // elsewhere.
    if (::lstat((abs_dir + "/.git").c_str(), &st) != 0) return std::nullopt; // not checked out
    SubmoduleCheckout out;
    {
        // The inner scope closes this handle before the status below reads the folder by its path.
        git_repository* raw = nullptr;
        if (git_repository_open(&raw, abs_dir.c_str()) < 0) {
            git_error_clear();
            return std::nullopt;
        }
        RepositoryPtr sub(raw);
        // A HEAD without a commit gives none too, as there is no id to compare.
        if (git_reference_name_to_id(&out.head, sub.get(), "HEAD") < 0) {
            git_error_clear();
            return std::nullopt;
        }
    }
    if (!with_content) return out;
    // Its own status, read as ours is: nested submodules count for it as they count here.
    auto entries = list_status_entries(abs_dir);
    // If the status fails, the head is still returned, with both flags false.
    if (!entries) return out;
    for (const auto& e : *entries) {
        if (e.kind == ChangeKind::Untracked)
            out.untracked_content = true;
        else
            out.modified_content = true;
    }
    return out;
}

SubmoduleIgnore submodule_ignore(git_repository* repo, const std::string& path) {
    git_submodule* raw = nullptr;
    if (git_submodule_lookup(&raw, repo, path.c_str()) < 0) {
        git_error_clear();
        return SubmoduleIgnore::None; // git's default for a submodule .gitmodules does not name
    }
    std::unique_ptr<git_submodule, Deleter<git_submodule_free>> sm(raw);
    switch (git_submodule_ignore(sm.get())) {
    case GIT_SUBMODULE_IGNORE_UNTRACKED:
        return SubmoduleIgnore::Untracked;
    case GIT_SUBMODULE_IGNORE_DIRTY:
        return SubmoduleIgnore::Dirty;
    case GIT_SUBMODULE_IGNORE_ALL:
        return SubmoduleIgnore::All;
    default:
        return SubmoduleIgnore::None;
    }
}

std::string subproject_commit_text(const git_oid& id, bool dirty) {
    return "Subproject commit " + oid_hex(&id) + (dirty ? "-dirty" : "") + "\n";
}

} // namespace nubex::git::detail
