#pragma once

#include "core/error.h"
#include "git/diff.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git {

// Which file of which repository an operation is about.
struct RepoFilePath {
    std::string repo_root;  // the work tree root; the repository is opened here
    std::string path;       // the file's absolute path
};

// Where a patch is applied; the values are libgit2's.
enum class ApplyLocation : uint8_t { Workdir = 0, Index = 1, Both = 2 };

// The file's path inside its repository ("/"-separated), or
// "file path {} is not inside repo root {}".
[[nodiscard]] Result<std::string> repo_relative_path(const RepoFilePath& file);

// Writes `contents` as the file's stage-0 index entry (keeping an existing entry's mode) and
// writes the index. The working file is not touched.
[[nodiscard]] Status stage_file_contents(const RepoFilePath& file, const std::string& contents);

namespace diff {

// Applies `hunk` to `text`: forwards the text is the hunk's old side, in reverse its new side.
// Every line is compared and written as its exact bytes with its own ending, so the untouched
// lines of a CR LF, mixed-ending or non-UTF-8 text come back byte for byte.
[[nodiscard]] Result<std::string> apply_hunk_to_text(const std::string& text, const DiffHunk& hunk,
                                                     bool reverse);

// The one-file unified patch for `hunk`, in Git's form: each line with its own ending, and
// "\ No newline at end of file" after a line without LF.
std::string hunk_patch_text(const std::string& relative_path, const DiffHunk& hunk, bool reverse);

// Applies `hunk` as a patch through libgit2 at `location`.
[[nodiscard]] Status apply_hunk_as_patch(const RepoFilePath& file, const DiffHunk& hunk, bool reverse,
                                         ApplyLocation location);

} // namespace diff
} // namespace nubex::git
