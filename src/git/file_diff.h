#pragma once

#include "core/error.h"
#include "git/diff.h"
#include "git/hunk_apply.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// How much of a file is looked at to tell binary content from text, as git does: a NUL byte
// there makes it binary.
inline constexpr std::size_t BINARY_PROBE_BYTES = 8000;
// A file larger than this is never read whole to be shown: it counts as binary.
inline constexpr std::uint64_t TEXT_FILE_LIMIT = std::uint64_t{100} << 20;

// Whether `bytes` (a file's content or its start) hold a NUL in their first BINARY_PROBE_BYTES.
bool is_binary_text(std::string_view bytes);

struct CommitFileDiff {
    CommitFileChange change;
    std::string patch;  // empty for binary or unchanged files
    std::string text;   // content at the commit when valid UTF-8
    std::optional<std::string> raw_bytes;  // content when not valid UTF-8
    // Binary content, a file the attributes mark binary, or a side past TEXT_FILE_LIMIT (then
    // neither side was read).
    bool binary = false;
    // Git's modes of the file before and after the commit (file_mode.h); 0 for an absent side.
    std::uint32_t old_mode = 0;
    std::uint32_t new_mode = 0;
};

// Full (HEAD to work tree), Unstaged (index to work tree) and Staged (HEAD to index).
struct WorkingTreeDiffs {
    TextDiff full;
    TextDiff unstaged;
    TextDiff staged;
};

// A path's versions in HEAD, the index and the work tree, each none where it is absent.
struct PathVersions {
    std::optional<std::string> head;
    std::optional<std::string> index;
    std::optional<std::string> work;
    bool operator==(const PathVersions&) const = default;
};
// The versions of a path that is a symbolic link or a submodule in any of the three, read as
// git's diff reads them (a link's target path, "Subproject commit <id>"); none for a path that
// is an ordinary file everywhere. A link is never followed.
[[nodiscard]] Result<std::optional<PathVersions>> link_or_submodule_versions(const std::string& repo_path,
                                                                             const std::string& path);

// Whether the repository's attributes mark `path` as binary, as `binary` or `-diff` do: git's
// diff then shows no text of it, only that it differs.
[[nodiscard]] Result<bool> is_marked_binary(const std::string& repo_path, const std::string& path);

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
// a text read here, changed by a hunk and written back keeps every byte it did not change. A
// symbolic link is its target path, never the file it leads to; a submodule is git's line
// "Subproject commit <id>" (its work-tree side "-dirty" when its files were changed).
using OptionalText = std::optional<std::string>;
[[nodiscard]] Result<OptionalText> head_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> index_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> workdir_file_text(git_repository* repo, const std::string& path);
[[nodiscard]] Result<OptionalText> tree_file_text(git_repository* repo, git_tree* tree, const std::string& path);
[[nodiscard]] Result<std::string> commit_patch_text(git_diff* diff, size_t delta_index);

} // namespace diff
} // namespace nubex::git
