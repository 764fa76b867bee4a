#pragma once

#include "core/error.h"
#include "git/diff.h"
#include "git/hunk_apply.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct git_repository;
struct git_tree;
struct git_diff;

namespace nubex::git {

enum class CommitFileChangeKind : uint8_t {
    Added = 0,
    Deleted = 1,
    Modified = 2,
    Renamed = 3,
    Copied = 4,
    TypeChange = 5,
    Conflicted = 6,
};

struct CommitFileChange {
    std::string path;  // after the commit; before it for Deleted
    std::optional<std::string> old_path;
    CommitFileChangeKind kind = CommitFileChangeKind::Modified;
    bool operator==(const CommitFileChange&) const = default;
};

struct CommitFileDiff {
    CommitFileChange change;
    std::string patch;  // empty for binary or unchanged files
    std::string text;   // content at the commit when valid UTF-8
    std::optional<std::string> raw_bytes;  // content when not valid UTF-8
};

// Full (HEAD to work tree), Unstaged (index to work tree) and Staged (HEAD to index).
struct WorkingTreeDiffs {
    TextDiff full;
    TextDiff unstaged;
    TextDiff staged;
};

[[nodiscard]] Result<std::vector<CommitFileChange>> list_commit_files(const std::string& repo_path,
                                                                      const std::string& commit_id);
[[nodiscard]] Result<CommitFileDiff> commit_file_diff(const std::string& repo_path, const std::string& commit_id,
                                                      const std::string& path);

namespace diff {

[[nodiscard]] Result<WorkingTreeDiffs> working_tree_diffs(const RepoFilePath& file);
// One file's diff of the given kind through libgit2; the path is exact, never a pattern.
[[nodiscard]] Result<TextDiff> file_diff(git_repository* repo, const std::string& path, DiffKind kind);
// The hunks of a patch text: Full holds them, Unstaged and Staged are empty.
[[nodiscard]] Result<WorkingTreeDiffs> hunks_from_patch(const std::string& patch);

// The file's version in HEAD, the index (stage 0), the work tree or a tree, as its exact bytes:
// a text read here, changed by a hunk and written back keeps every byte it did not change.
using OptionalText = std::optional<std::string>;
[[nodiscard]] Result<OptionalText> head_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> index_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> workdir_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> tree_file_text(git_repository* repo, git_tree* tree, const std::string& path);
[[nodiscard]] Result<std::string> commit_patch_text(git_diff* diff, size_t delta_index);

} // namespace diff
} // namespace nubex::git
