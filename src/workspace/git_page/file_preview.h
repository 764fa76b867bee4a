#pragma once

// How the file view shows a loaded file: as text in the editor, as an image, or as a binary
// file without a preview. Images are decoded on the pool, within the framework's image limits.

#include <QImage>

#include <filesystem>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/core/file_io.h"
#include "git/file_mode.h"
#include "workspace/config/file_kind.h"

namespace nubex::workspace::git_page {

struct PreviewKind {
    bool binary = false;
    // The file's bytes with the raster format its extension names; only with `binary`.
    std::shared_ptr<const EncodedImage> image;
    // The image decoded off the UI thread; null with `decode_error` set when it cannot be.
    QImage decoded;
    std::optional<std::string> decode_error;
    // The file's mode or type changed (text or not): the view says so, since the text alone
    // may not show any change.
    std::optional<git::ModeChange> mode_change;
};

// "Mode changed 100644 → 100755", or for a change of type "Type changed symbolic link → file".
std::string mode_change_text(const git::ModeChange& change);

// Classifies a loaded file. `bytes` are the file's raw bytes when they are not valid UTF-8
// (none for a text file): an image extension makes them the preview image; a known binary
// extension, a NUL byte or invalid UTF-8 in the first 1024 bytes make a binary file.
PreviewKind preview_kind_for_path(std::string_view path, std::optional<std::string> bytes);

// Decodes the preview's image; call on the pool. Images larger than the framework's
// allocation limit fail with its error, and the picture is scaled down to fit `max_side`.
void decode_preview_image(PreviewKind& preview, int max_side = 4096);

// The preview of a file read from disk at `full` into `snapshot` (`path` names its kind): a
// binary snapshot holds only the first bytes, so a picture is read whole (up to 64 MB), and
// the picture is decoded. Blocks: call on the pool.
PreviewKind read_file_preview(std::string_view path, const std::filesystem::path& full,
                              const editor::FileSnapshot& snapshot, int max_side = 4096);
// The same without decoding the picture: the file view shows that it is being rendered while
// `decode_preview_image` runs.
PreviewKind read_file_preview_undecoded(std::string_view path, const std::filesystem::path& full,
                                        const editor::FileSnapshot& snapshot);

} // namespace nubex::workspace::git_page
