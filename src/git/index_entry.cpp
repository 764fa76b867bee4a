/*
 * Finds a repository's index file and stages text for a file on condition that its index entry is
 * still the one the caller knew. The conditional path looks for conflict entries first, then
 * compares the stage-0 entry with the expected text by blob id, and hands over to
 * stage_file_contents only when both checks pass.
 */
#include "git/index_entry.h"

#include "git/detail/handles.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/util.h"

namespace nubex::git {

using namespace detail;

Result<std::string> index_file_path(const std::string& repo_root) {
    auto repo = open_repository(repo_root);
    if (!repo) return std::unexpected(repo.error());
    auto opened = repo_index(repo->get());
    if (!opened) return std::unexpected(opened.error());
    IndexPtr index = std::move(*opened);
    const char* path = git_index_path(index.get());
    if (!path) return fail("the repository at " + repo_root + " has no index file");
    // Copied because libgit2's string belongs to the index, which is freed on return.
    return std::string(path);
}

Status stage_file_contents_if_unchanged(const RepoFilePath& file, const std::string& contents,
                                        const std::optional<std::string>& expected) {
    {
        auto repo = open_repository(file.repo_root);
        if (!repo) return std::unexpected(repo.error());
        auto opened = repo_index(repo->get());
        if (!opened) return std::unexpected(opened.error());
        IndexPtr index = std::move(*opened);
        auto rel = repo_relative_path(file);
        if (!rel) return std::unexpected(rel.error());
        auto checked = repo_path(*rel);
        if (!checked) return std::unexpected(checked.error());
        // Stages 1 to 3 hold a conflict's ancestor, ours and theirs; one of them is enough to
        // refuse.
        for (int stage = 1; stage <= 3; ++stage) {
            if (git_index_get_bypath(index.get(), checked->c_str(), stage))
                return fail("The file has unresolved merge conflicts. Resolve them and stage the "
                            "whole file.",
                            UNMERGED_PATH_KIND);
        }
        const git_index_entry* entry = git_index_get_bypath(index.get(), checked->c_str(), 0);
        // No entry and no expectation match; just one of the two leaves this false. An expected
        // empty string differs from none: it needs an entry with an empty blob.
        bool same = !entry && !expected;
        if (entry && expected) {
            git_oid oid;
            // Computes the id without storing an object. No filter is applied, so `expected` must
            // be the bytes as the blob holds them.
            const int rc = git_odb_hash(&oid, expected->data(), expected->size(), GIT_OBJECT_BLOB);
            if (rc < 0) return git_fail(rc);
            same = git_oid_equal(&oid, &entry->id) != 0;
        }
        if (!same)
            return fail("The file's staged content changed outside the editor. Its diff has been "
                        "reloaded; try again.",
                        INDEX_CHANGED_KIND);
    }
    return stage_file_contents(file, contents);
}

} // namespace nubex::git
