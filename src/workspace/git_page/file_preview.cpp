/*
 * Decides whether a file is shown as text, picture or plain binary, and words the notice for a
 * mode change. Classification goes by extension and bytes and leaves the encoded picture in the
 * result; decoding is a second step that fills in either the picture or an error.
 * `read_file_preview` runs both in turn, while `read_file_preview_undecoded` stops after the first
 * so that the caller can decode later.
 */
#include "workspace/git_page/file_preview.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>

#include "core/utf8.h"
#include "framework/images.h"

namespace nubex::workspace::git_page {

namespace {

std::string octal_mode(std::uint32_t mode) {
    // A 32-bit value has at most 11 octal digits, so 16 characters hold it with its terminator;
    // 0644 is padded to "000644".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06o", mode);
    return buf;
}

const char* mode_type_name(std::uint32_t mode) {
    // The mask keeps the file-type bits and drops the permissions: 0120777 becomes 0120000, a
    // symbolic link.
    switch (mode & 0170000) {
    case 0120000: return "symbolic link";
    case 0160000: return "submodule";
    default: return "file";
    }
}

} // namespace

std::string mode_change_text(const git::ModeChange& change) {
    if (change.is_type_change())
        return std::string("Type changed ") + mode_type_name(change.old_mode) + " \u2192 " +
               mode_type_name(change.new_mode);
    return "Mode changed " + octal_mode(change.old_mode) + " \u2192 " + octal_mode(change.new_mode);
}

PreviewKind preview_kind_for_path(std::string_view path, std::optional<std::string> bytes) {
    PreviewKind kind;
    const bool known_binary = FileKind::from_path(path).kind == FileKind::Kind::Binary;
    // Without bytes there is nothing to inspect, so the extension alone decides.
    if (!bytes) {
        kind.binary = known_binary;
        return kind;
    }
    // Tried before the known-binary test, which would return without a picture.
    if (auto image = file_kind::image_from_bytes(path, *bytes)) {
        kind.binary = true;
        kind.image = std::move(image);
        return kind;
    }
    if (known_binary) {
        kind.binary = true;
        return kind;
    }
    const std::string_view head = std::string_view(*bytes).substr(0, std::min<std::size_t>(bytes->size(), 1024));
    kind.binary = head.find('\0') != std::string_view::npos || !utf8::is_valid(head);
    return kind;
}

void decode_preview_image(PreviewKind& preview, int max_side) {
    if (!preview.image) return;
    const auto& bytes = preview.image->bytes;
    auto image = fw::decode_image(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!image) {
        preview.decode_error = image.error().message();
        return;
    }
    // The aspect ratio is kept, so the longer side ends at the limit: with 4096, a picture of 8192
    // by 2048 becomes 4096 by 1024. Smaller pictures are not enlarged.
    if (image->width() > max_side || image->height() > max_side)
        *image = image->scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview.decoded = std::move(*image);
}

namespace {

// An image file larger than this is not read for its preview.
constexpr std::uint64_t IMAGE_PREVIEW_FILE_LIMIT = std::uint64_t{64} << 20;

// The file's bytes, when it has no more than `limit` of them.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so an oversized file is never loaded. A file whose size
    // cannot be read gives none as well.
    if (ec || size > limit) return std::nullopt;
    auto text = editor::read_file_bytes(path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

} // namespace

PreviewKind read_file_preview(std::string_view path, const std::filesystem::path& full,
                              const editor::FileSnapshot& snapshot, int max_side) {
    PreviewKind preview = read_file_preview_undecoded(path, full, snapshot);
    decode_preview_image(preview, max_side);
    return preview;
}

PreviewKind read_file_preview_undecoded(std::string_view path, const std::filesystem::path& full,
                                        const editor::FileSnapshot& snapshot) {
    PreviewKind preview;
    if (!snapshot.binary) {
        preview = preview_kind_for_path(path, snapshot.raw_bytes);
    } else if (file_kind::image_format_for_path(path)) {
        // If the picture is too large or unreadable, the file is still reported as binary, only
        // without a picture.
        if (auto bytes = read_whole_file(full, IMAGE_PREVIEW_FILE_LIMIT))
            preview = preview_kind_for_path(path, std::move(bytes));
        else
            preview.binary = true;
    } else {
        preview.binary = true;
    }
    return preview;
}

} // namespace nubex::workspace::git_page
