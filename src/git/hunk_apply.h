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
// Lines compare without their CR, and every kept line keeps its own line ending; inserted lines
// take the text's line-ending style.
[[nodiscard]] Result<std::string> apply_hunk_to_text(const std::string& text, const DiffHunk& hunk,
                                                     bool reverse);

// The line endings of a text: per line whether it ends with CR LF, and the text's style (that of
// its first line).
struct LineEndings {
    std::vector<bool> crlf;
    bool style_crlf = false;
};
LineEndings line_endings(std::string_view text);

// The one-file unified patch for `hunk`, in Git's form (final-newline changes are written with
// "\ No newline at end of file"). With the base's line endings, each patch line carries the
// ending of the base line it stands for, so CR LF files apply cleanly.
std::string hunk_patch_text(const std::string& relative_path, const DiffHunk& hunk, bool reverse,
                            const LineEndings* endings = nullptr);

// Applies `hunk` as a patch through libgit2 at `location`.
[[nodiscard]] Status apply_hunk_as_patch(const RepoFilePath& file, const DiffHunk& hunk, bool reverse,
                                         ApplyLocation location);

} // namespace diff
} // namespace nubex::git
