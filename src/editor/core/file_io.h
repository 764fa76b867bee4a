#pragma once

// What the editor reads and writes on disk, off the UI thread: the snapshot a page reads before it
// creates an editor, the file's place in its repository, modification times, and saving.

#include "core/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nubex::editor {

using FileTime = std::filesystem::file_time_type;

struct FileSnapshot {
    std::string text;                     // empty when it cannot be read or is not UTF-8
    std::optional<std::string> raw_bytes; // the bytes when they are not valid UTF-8
    std::optional<std::string> language;  // the syntax language chosen by the path
    std::optional<FileTime> file_modified;
    std::optional<FileTime> index_modified;
    std::optional<std::string> index_path; // the repository's index file, when there is one
    bool missing_on_disk = false;          // the text, if any, came from the repository
    // Why the file could not be shown as text (unreadable, not UTF-8). Such a file opens
    // read-only, so that a save can never replace its bytes with the empty text.
    std::optional<std::string> load_error;
    // Binary content (a NUL in its first bytes) or past the text size limit: only its first
    // bytes were read, into `raw_bytes`, and it opens read-only without a diff.
    bool binary = false;
    std::uint64_t size = 0; // of the file on disk
};

// Reads the file at `path`: its size and first bytes decide whether it is text, and only text is
// read whole. A missing file under `root` is looked up in the repository there: its index
// content, else its HEAD content, else empty. Blocks; pages run it on the pool.
FileSnapshot load_file_snapshot(const std::filesystem::path& root,
                                const std::filesystem::path& path);

// Where a file lies in its repository: both canonical, the file inside the root.
struct RepoPaths {
    std::string root;
    std::string file;
    bool operator==(const RepoPaths&) const = default;
};

// Fails with "canonicalize repo root <root>", "canonicalize file path <path>" or
// "file path <file> is not inside repo root <root>".
[[nodiscard]] Result<RepoPaths> resolve_repo_paths(const std::filesystem::path& root,
                                                   const std::filesystem::path& path);

std::optional<FileTime> modification_time(const std::filesystem::path& path);

struct FileTimes {
    std::optional<FileTime> file;
    std::optional<FileTime> index;
};
FileTimes probe_times(const std::filesystem::path& file,
                      const std::optional<std::string>& index_path);

// The file's bytes as they are.
[[nodiscard]] Result<std::string> read_file_bytes(const std::filesystem::path& path);

// The file's text; fails when it cannot be read or is not valid UTF-8.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file's content as one step: the text goes to a temporary file in the same folder,
// which takes the file's permissions and is then renamed over it, so a reader never sees half a
// file and a failed write leaves the old content. A link is followed and its target replaced.
[[nodiscard]] Status write_file_atomically(const std::filesystem::path& path,
                                           const std::string& text);

} // namespace nubex::editor
