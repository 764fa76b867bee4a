#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How a file is shown, decided from its path alone: Markdown or SVG preview, a raster image,
// a placeholder for binary content, or text.
namespace nubex::workspace {

enum class ImageFormat { Png, Jpeg, Webp, Gif, Bmp, Tiff, Ico };

// Undecoded bytes of a raster image and the format its extension names; decoding happens when
// the image is drawn.
struct EncodedImage {
    ImageFormat format;
    std::string bytes;
};

namespace file_kind {

// The lower-cased (ASCII only) text after the last dot of the final component; none for names
// without a dot, or whose only dot is the first character (".gitignore").
std::optional<std::string> extension_of(std::string_view path);

bool is_markdown_path(std::string_view path);
bool is_svg_path(std::string_view path);
std::optional<ImageFormat> image_format_for_path(std::string_view path);
// The bytes wrapped with their format, or none (the bytes are dropped) when the path names no
// raster format.
std::shared_ptr<const EncodedImage> image_from_bytes(std::string_view path, std::string bytes);

} // namespace file_kind

struct FileKind {
    enum class Kind { Image, Markdown, Svg, Binary, Text };
    Kind kind = Kind::Text;
    std::optional<ImageFormat> image_format; // set for Image only

    static FileKind from_path(std::string_view path);
    bool operator==(const FileKind&) const = default;
};

} // namespace nubex::workspace
