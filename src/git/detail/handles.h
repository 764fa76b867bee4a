/*
 * Ties libgit2's C resources to C++ scopes, so that an early return or an exception still releases
 * them. Handles given out as pointers get a unique_ptr with the matching free function. Buf and
 * StrArray wrap structs that libgit2 fills through get() and dispose of them at the end. PathList
 * goes the other way: it lends our own strings to libgit2 and frees nothing through it.
 */
#pragma once

// Owning types for libgit2 handles; only src/git includes this.

#include "core/c_handle.h"
#include "git/repository.h"

#include <git2.h>

#include <memory>
#include <string>
#include <vector>

namespace nubex::git::detail {

using git::RepositoryPtr;
using git::SignaturePtr;

// The free function is part of the type, so a handle cannot be paired with the wrong one at run
// time.
template <auto Free> using Deleter = CDeleter<Free>;

using ReferencePtr = std::unique_ptr<git_reference, Deleter<git_reference_free>>;
using ObjectPtr = std::unique_ptr<git_object, Deleter<git_object_free>>;
using CommitPtr = std::unique_ptr<git_commit, Deleter<git_commit_free>>;
using TreePtr = std::unique_ptr<git_tree, Deleter<git_tree_free>>;
using TreeEntryPtr = std::unique_ptr<git_tree_entry, Deleter<git_tree_entry_free>>;
using BlobPtr = std::unique_ptr<git_blob, Deleter<git_blob_free>>;
using IndexPtr = std::unique_ptr<git_index, Deleter<git_index_free>>;
using StatusListPtr = std::unique_ptr<git_status_list, Deleter<git_status_list_free>>;
using RemotePtr = std::unique_ptr<git_remote, Deleter<git_remote_free>>;
using RevwalkPtr = std::unique_ptr<git_revwalk, Deleter<git_revwalk_free>>;
using DiffPtr = std::unique_ptr<git_diff, Deleter<git_diff_free>>;
using PatchPtr = std::unique_ptr<git_patch, Deleter<git_patch_free>>;
using AnnotatedCommitPtr = std::unique_ptr<git_annotated_commit, Deleter<git_annotated_commit_free>>;
using RebasePtr = std::unique_ptr<git_rebase, Deleter<git_rebase_free>>;
using BranchIteratorPtr = std::unique_ptr<git_branch_iterator, Deleter<git_branch_iterator_free>>;
using ConfigPtr = std::unique_ptr<git_config, Deleter<git_config_free>>;
using ReflogPtr = std::unique_ptr<git_reflog, Deleter<git_reflog_free>>;
using OdbPtr = std::unique_ptr<git_odb, Deleter<git_odb_free>>;
using OdbObjectPtr = std::unique_ptr<git_odb_object, Deleter<git_odb_object_free>>;
using RefIteratorPtr = std::unique_ptr<git_reference_iterator, Deleter<git_reference_iterator_free>>;
using ConfigEntryPtr = std::unique_ptr<git_config_entry, Deleter<git_config_entry_free>>;

// A git_buf that disposes itself.
class Buf {
public:
    Buf() = default;
    // A copy would share the same memory, and both destructors would dispose of it.
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;
    ~Buf() { git_buf_dispose(&buf_); }
    git_buf* get() { return &buf_; }
    // Uses the stored size, so NUL bytes in the content survive, and gives a copy that outlives
    // the Buf. A buffer with no memory reads as an empty string.
    std::string str() const { return buf_.ptr ? std::string(buf_.ptr, buf_.size) : std::string(); }

private:
    git_buf buf_ = GIT_BUF_INIT;
};

// A git_strarray filled by libgit2 that disposes itself.
class StrArray {
public:
    StrArray() = default;
    StrArray(const StrArray&) = delete;
    StrArray& operator=(const StrArray&) = delete;
    ~StrArray() { git_strarray_dispose(&arr_); }
    git_strarray* get() { return &arr_; }
    size_t size() const { return arr_.count; }
    // Not checked: i must be below size(). The pointer is good only while this object lives.
    const char* operator[](size_t i) const { return arr_.strings[i]; }

private:
    git_strarray arr_{nullptr, 0};
};

// A pathspec list that we own, viewed as a git_strarray for the call.
class PathList {
public:
    explicit PathList(std::vector<std::string> paths) : paths_(std::move(paths)) {
        // The pointers are taken after the strings have moved into paths_, because a short string
        // keeps its characters inside the object itself. paths_ must not change after this.
        for (auto& p : paths_) ptrs_.push_back(p.data());
        arr_.strings = ptrs_.data();
        arr_.count = ptrs_.size();
    }
    // A copy's pointers would still lead to the other object's strings.
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;
    git_strarray* get() { return &arr_; }

private:
    std::vector<std::string> paths_;
    std::vector<char*> ptrs_;
    // Not disposed of: its memory belongs to the two vectors above.
    git_strarray arr_{nullptr, 0};
};

} // namespace nubex::git::detail
