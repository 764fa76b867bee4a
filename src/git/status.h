#pragma once

#include "core/error.h"
#include "git/repository.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::git {

enum class StageState : uint8_t { Staged = 0, Unstaged = 1, Both = 2 };

enum class ChangeKind : uint8_t {
    Added = 0,
    Modified = 1,
    Deleted = 2,
    Renamed = 3,
    TypeChange = 4,
    Untracked = 5,
    Conflicted = 6,
};

// Which sides of a merge changed an unmerged path, in git status's words: "both modified",
// "deleted by us", "deleted by them", "both added", "added by us", "added by them", "both deleted".
enum class ConflictSides : uint8_t {
    BothModified,
    DeletedByUs,
    DeletedByThem,
    BothAdded,
    AddedByUs,
    AddedByThem,
    BothDeleted,
};
std::string_view conflict_sides_words(ConflictSides sides);

struct StatusEntry {
    std::string path;  // relative to the work tree, "/" separators
    std::optional<std::string> old_path; // a rename's path before, on either side
    StageState stage = StageState::Unstaged;
    ChangeKind kind = ChangeKind::Modified;
    // A path changed in the index and in the work tree in two ways (a staged deletion of a file
    // still on disk: Deleted and Untracked; a staged edit of a file since deleted: Modified and
    // Deleted) has the kind of each side here; `kind` is then the entry's as a whole.
    std::optional<ChangeKind> staged_kind;
    std::optional<ChangeKind> unstaged_kind;
    // Set for a Conflicted entry.
    std::optional<ConflictSides> conflict;
    // A submodule: the index records a commit of a repository of its own at `path`.
    bool is_submodule = false;
    bool operator==(const StatusEntry&) const = default;
};

// The kind a list shows for one side of `entry`: the index's (`staged`) or the work tree's.
inline ChangeKind side_kind(const StatusEntry& entry, bool staged) {
    const auto& side = staged ? entry.staged_kind : entry.unstaged_kind;
    return side.value_or(entry.kind);
}

// The changed paths of the work tree and index, sorted component by component.
[[nodiscard]] Result<std::vector<StatusEntry>> list_status_entries(const std::string& repo_path);

// Adds each file (looked up without following links, so a link is staged as a link) or, when it
// is gone from disk, removes it from the index, in one write of the index: the two paths of a
// rename, as `git add` of both stages the rename.
[[nodiscard]] Status stage_files(const std::string& repo_path, const std::vector<std::string>& paths);
[[nodiscard]] Status stage_all(const std::string& repo_path);
// Resets the index entries of exactly these paths to HEAD (paths are never patterns), in one
// write of the index: the two paths of a rename, as `git restore --staged` of both unstages the
// rename.
[[nodiscard]] Status unstage_files(const std::string& repo_path, const std::vector<std::string>& paths);
[[nodiscard]] Status unstage_all(const std::string& repo_path);
// Deletes a tracked file as git rm does: it leaves the work tree and the index, and an unmerged
// path is concluded with its deletion.
[[nodiscard]] Status remove_file(const std::string& repo_path, const std::string& path);
// Restores exactly this path from HEAD (or the index without commits).
[[nodiscard]] Status discard_file(const std::string& repo_path, const std::string& path);
// Undoes a rename, staged or not: `old_path` restored, `new_path` gone from the index and the
// work tree.
[[nodiscard]] Status discard_rename(const std::string& repo_path, const std::string& old_path,
                                    const std::string& new_path);

// Error kind of the refusal to delete a folder that holds its own repository.
inline constexpr const char* NESTED_REPOSITORY_KIND = "nested_repository";
// True for that refusal: the page asks the user again and repeats the call with the flag set.
inline bool is_nested_repository_error(const Error& error) { return error.has_kind(NESTED_REPOSITORY_KIND); }

// Deletes an untracked file, link or folder inside the work tree. A folder holding a .git of its
// own is refused unless `delete_nested_repository` is set (the user asked again).
[[nodiscard]] Status delete_untracked(const std::string& repo_path, const std::string& path,
                                      bool delete_nested_repository = false);

using OptionalText = std::optional<std::string>;
// The HEAD and index versions of a file, for display: invalid UTF-8 becomes U+FFFD. A text that
// is changed and written back (a hunk staged through the texts) must come from the bytes reader.
[[nodiscard]] Result<std::pair<OptionalText, OptionalText>>
read_head_and_index_contents(const RepoHandle& handle, const std::string& path);
// The same versions as their exact bytes.
[[nodiscard]] Result<std::pair<OptionalText, OptionalText>>
read_head_and_index_bytes(const RepoHandle& handle, const std::string& path);

} // namespace nubex::git
