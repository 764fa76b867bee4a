/*
 * Lists the files in HEAD's tree and searches their contents, working from Git objects and not
 * from the working files. Both entry points open the repository for the one call and share a
 * helper that gives HEAD's tree, null when there is nothing to read. Listing walks the whole tree
 * with a C callback that fills a vector. Searching resolves the given paths to blob ids, has the
 * missing blobs fetched, then reads them one by one, in that order.
 */
#include "git/head_files.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "git/detail/git_work_tree.h"
#include "git/detail/repo_helpers.h"
#include "git/repository.h"

#include <algorithm>

namespace nubex::git {

using namespace detail;

namespace {

struct Walk {
    std::vector<std::string> paths;
};

// `root` is empty at the top and ends in "/" below it, so "src/" and "a.cpp" join to "src/a.cpp".
// Returning 0 for a folder lets the walk descend into it.
int collect_file(const char* root, const git_tree_entry* entry, void* payload) {
    try {
        const git_object_t type = git_tree_entry_type(entry);
        if (type != GIT_OBJECT_BLOB) return 0;
        auto* walk = static_cast<Walk*>(payload);
        std::string path = root;
        path += git_tree_entry_name(entry);
        walk->paths.push_back(std::move(path));
        return 0;
    } catch (...) {
        // An exception must not unwind through libgit2's C frames; a negative value stops the walk
        // instead.
        return -1;
    }
}

// HEAD's tree; none when HEAD is unborn.
Result<TreePtr> head_tree_or_none(git_repository* repo) {
    CommitPtr commit = head_commit_or_none(repo);
    // This is a success holding null, so callers test the Result first and the pointer second.
    if (!commit) return TreePtr();
    git_tree* raw = nullptr;
    const int rc = git_commit_tree(&raw, commit.get());
    TreePtr tree(raw);
    if (rc < 0) return git_fail(rc, "read HEAD tree");
    return tree;
}

} // namespace

Result<std::vector<std::string>> list_head_files(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto tree = head_tree_or_none(repo->get());
    if (!tree) return std::unexpected(tree.error());
    Walk walk;
    if (*tree) {
        const int rc = git_tree_walk(tree->get(), GIT_TREEWALK_PRE, collect_file, &walk);
        if (rc < 0) return git_fail(rc, "find subtree");
    }
    std::sort(walk.paths.begin(), walk.paths.end());
    // std::unique drops only adjacent duplicates, so it relies on the sort.
    walk.paths.erase(std::unique(walk.paths.begin(), walk.paths.end()), walk.paths.end());
    return walk.paths;
}

Result<std::unordered_set<std::string>>
search_files_at_head(const std::string& repo_path, const std::vector<std::string>& paths,
                     const std::string& lower_query, const std::function<bool()>& cancelled) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto tree = head_tree_or_none(repo->get());
    if (!tree) return std::unexpected(tree.error());
    std::unordered_set<std::string> matches;
    if (!*tree) return matches;
    // The pointers refer to the caller's `paths`; the ids are copied because each tree entry is
    // freed at the end of its iteration.
    std::vector<std::pair<const std::string*, git_oid>> files;
    for (const auto& path : paths) {
        git_tree_entry* raw_entry = nullptr;
        const int rc = git_tree_entry_bypath(&raw_entry, tree->get(), path.c_str());
        TreeEntryPtr entry(raw_entry);
        if (rc < 0) {
            git_error_clear();
            continue;
        }
        if (git_tree_entry_type(entry.get()) == GIT_OBJECT_BLOB)
            files.emplace_back(&path, *git_tree_entry_id(entry.get()));
    }
    // A partial clone may lack some of them (those a sparse checkout left out): git fetches them
    // in one go.
    std::vector<git_oid> ids;
    for (const auto& file : files) ids.push_back(file.second);
    if (auto fetched = fetch_missing_objects(repo->get(), ids, "the contents of the files searched");
        !fetched)
        return std::unexpected(fetched.error());
    for (const auto& [path, id] : files) {
        // Calling an empty std::function throws, hence the first test.
        if (cancelled && cancelled()) break;
        git_blob* raw_blob = nullptr;
        const int rc = git_blob_lookup(&raw_blob, repo->get(), &id);
        BlobPtr blob(raw_blob);
        if (rc < 0) return git_fail(rc, "read blob of " + *path);
        const std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
        // Valid text is searched in place; only ill-formed bytes pay for a sanitized copy.
        const bool hit = utf8::is_valid(bytes)
                             ? text_case::lower_contains(bytes, lower_query)
                             : text_case::lower_contains(utf8::sanitize(bytes), lower_query);
        if (hit) matches.insert(*path);
    }
    return matches;
}

} // namespace nubex::git
