#pragma once

#include "core/error.h"
#include "git/hunk_apply.h"

#include <optional>
#include <string>

namespace nubex::git {

// The repository's index file as libgit2 resolves it: worktrees and GIT_DIR layouts put it
// elsewhere than "<root>/.git/index".
[[nodiscard]] Result<std::string> index_file_path(const std::string& repo_root);

// Error kind of the refusal below.
inline constexpr const char* INDEX_CHANGED_KIND = "index_changed";
inline bool is_index_changed_error(const Error& error) {
    return error.has_kind(INDEX_CHANGED_KIND);
}

// Error kind of a refusal to stage part of a file whose merge conflict is not resolved.
inline constexpr const char* UNMERGED_PATH_KIND = "unmerged_path";
inline bool is_unmerged_path_error(const Error& error) {
    return error.has_kind(UNMERGED_PATH_KIND);
}

// Writes `contents` as the file's index entry, like `stage_file_contents`, but only while the
// entry still holds `expected` (none: the file has no entry). A changed entry is refused with a
// sentence of kind INDEX_CHANGED_KIND and the index is left alone. A file with conflict entries
// is refused with kind UNMERGED_PATH_KIND: writing its entry would drop the conflict's sides
// and mark it resolved.
[[nodiscard]] Status stage_file_contents_if_unchanged(const RepoFilePath& file,
                                                      const std::string& contents,
                                                      const std::optional<std::string>& expected);

} // namespace nubex::git
