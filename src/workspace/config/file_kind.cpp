/*
 * Sorts a path into a display kind by its extension alone, without opening the file. extension_of
 * does the parsing and the other tests here all go through it, so they ignore the case of ASCII
 * letters. FileKind::from_path tries the specific kinds first and falls back to text, which is
 * also the answer for a path without a usable extension.
 */
#include "workspace/config/file_kind.h"

#include <array>

#include "core/utf8.h"

namespace nubex::workspace {

namespace file_kind {

// "src/Logo.PNG" gives "png", "a.tar.gz" gives "gz", and "v1.2/Makefile" gives none because the
// folder part is cut off first. A trailing dot, as in "notes.", gives an empty string rather than
// none.
std::optional<std::string> extension_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view ext = name.substr(dot + 1);
    // Invalid UTF-8 counts as no extension, so from_path treats such a file as text.
    if (!utf8::is_valid(ext)) return std::nullopt;
    std::string lower(ext);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool is_markdown_path(std::string_view path) {
    const auto ext = extension_of(path);
    return ext && (*ext == "md" || *ext == "mdx" || *ext == "markdown");
}

// An absent extension compares unequal to the string, so it needs no check of its own.
bool is_svg_path(std::string_view path) { return extension_of(path) == "svg"; }

std::optional<ImageFormat> image_format_for_path(std::string_view path) {
    const auto ext = extension_of(path);
    if (!ext) return std::nullopt;
    struct Entry {
        std::string_view ext;
        ImageFormat format;
    };
    static constexpr Entry table[] = {
        {"png", ImageFormat::Png},   {"jpg", ImageFormat::Jpeg}, {"jpeg", ImageFormat::Jpeg},
        {"webp", ImageFormat::Webp}, {"gif", ImageFormat::Gif},  {"bmp", ImageFormat::Bmp},
        {"tif", ImageFormat::Tiff},  {"tiff", ImageFormat::Tiff}, {"ico", ImageFormat::Ico},
    };
    for (const auto& e : table) {
        if (e.ext == *ext) return e.format;
    }
    return std::nullopt;
}

std::shared_ptr<const EncodedImage> image_from_bytes(std::string_view path, std::string bytes) {
    const auto format = image_format_for_path(path);
    if (!format) return nullptr;
    return std::make_shared<const EncodedImage>(EncodedImage{*format, std::move(bytes)});
}

} // namespace file_kind

FileKind FileKind::from_path(std::string_view path) {
    // Entries must be lower case to match what extension_of returns. One that was also a Markdown,
    // SVG or image extension would never be reached, since those tests run first.
    static constexpr std::string_view binary_extensions[] = {
        "gz",  "xz",  "7z",  "so",  "db",  "pdf",  "zip",  "tar",  "tgz",  "bz2",   "rar",  "mp3",
        "wav", "ogg", "aac", "m4a", "mp4", "mov",  "avi",  "mkv",  "ttf",  "otf",   "eot",  "jar",
        "exe", "dll", "flac", "webm", "woff", "wasm", "woff2", "dylib", "class", "sqlite"};
    if (file_kind::is_markdown_path(path)) return {Kind::Markdown, std::nullopt};
    if (file_kind::is_svg_path(path)) return {Kind::Svg, std::nullopt};
    if (auto format = file_kind::image_format_for_path(path)) return {Kind::Image, format};
    if (const auto ext = file_kind::extension_of(path)) {
        for (auto b : binary_extensions) {
            if (b == *ext) return {Kind::Binary, std::nullopt};
        }
    }
    return {Kind::Text, std::nullopt};
}

} // namespace nubex::workspace
