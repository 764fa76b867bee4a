#include "workspace/git_page/file_preview.h"

#include <QByteArray>

#include <algorithm>

#include "core/utf8.h"
#include "framework/images.h"

namespace nubex::workspace::git_page {

PreviewKind preview_kind_for_path(std::string_view path, std::optional<std::string> bytes) {
    PreviewKind kind;
    const bool known_binary = FileKind::from_path(path).kind == FileKind::Kind::Binary;
    if (!bytes) {
        kind.binary = known_binary;
        return kind;
    }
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
    if (image->width() > max_side || image->height() > max_side)
        *image = image->scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview.decoded = std::move(*image);
}

} // namespace nubex::workspace::git_page
