/*
 * Writes an index out as a tree without its intent-to-add paths: an index that has none, or has
 * conflicts, goes straight to libgit2, and any other through a filtered in-memory copy, so the
 * caller's entries stay as they are.
 */
#include "git/detail/index_tree.h"

namespace nubex::git::detail {

namespace {

bool intent_to_add(const git_index_entry& entry) {
    return (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
}

} // namespace

bool is_intent_to_add(git_index* index, const char* path) {
    // Stage 0 only: a path in conflict has just stages 1 to 3, so it finds no entry and gives
    // false.
    const git_index_entry* entry = git_index_get_bypath(index, path, 0);
    return entry && intent_to_add(*entry);
}

bool has_intent_to_add(git_index* index) {
    const std::size_t count = git_index_entrycount(index);
    for (std::size_t i = 0; i < count; ++i)
        if (intent_to_add(*git_index_get_byindex(index, i))) return true;
    return false;
}

Result<git_oid> write_index_tree(git_repository* repo, git_index* index) {
    git_oid tree;
    // With conflicts libgit2's own write fails, and says why.
    if (!has_intent_to_add(index) || git_index_has_conflicts(index)) {
        if (const int rc = git_index_write_tree(&tree, index); rc < 0) return git_fail(rc);
        return tree;
    }
    // A copy in memory without the intents to add, written as the tree.
    git_index* raw = nullptr;
    int rc = git_index_new(&raw);
    IndexPtr copy(raw);
    if (rc < 0) return git_fail(rc);
    const std::size_t count = git_index_entrycount(index);
    for (std::size_t i = 0; i < count; ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        // When d/x is the only entry under d, skipping it leaves d out of the tree too.
        if (intent_to_add(*entry)) continue;
        if ((rc = git_index_add(copy.get(), entry)) < 0) return git_fail(rc);
    }
    // The in-memory copy belongs to no repository, so the one that receives the tree objects has
    // to be named.
    if ((rc = git_index_write_tree_to(&tree, copy.get(), repo)) < 0) return git_fail(rc);
    return tree;
}

} // namespace nubex::git::detail
