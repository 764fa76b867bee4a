/*
 * Checks that a path's last component alone decides the kind of a file, and that wrapping bytes as
 * an image goes by the path and not by the contents. The first test runs a table of paths through
 * FileKind::from_path; the second calls image_from_bytes with bytes that are no real image.
 */
#include "workspace/config/file_kind.h"

#include <gtest/gtest.h>

namespace nubex::workspace {
namespace {

TEST(FileKind, IsDecidedByTheLowerCasedExtensionOfTheLastComponent) {
    using K = FileKind::Kind;
    struct Case {
        std::string_view path;
        K kind;
        std::optional<ImageFormat> format;
    };
    // A leading dot starts no extension, so ".md" is Text, and a dot in a folder name does not
    // count, so "docs.md/readme" is Text too. Unlisted extensions such as "sqlite3" also fall back
    // to Text.
    const Case cases[] = {
        {"README.MD", K::Markdown, {}},      {"notes.Markdown", K::Markdown, {}},
        {"page.mdx", K::Markdown, {}},       {"Logo.SVG", K::Svg, {}},
        {"photo.JPEG", K::Image, ImageFormat::Jpeg}, {"scan.TIF", K::Image, ImageFormat::Tiff},
        {"a/b/icon.ico", K::Image, ImageFormat::Ico}, {"archive.tar.gz", K::Binary, {}},
        {"data.sqlite", K::Binary, {}},      {"data.sqlite3", K::Text, {}},
        {"icon.svgz", K::Text, {}},          {"Makefile", K::Text, {}},
        {".gitignore", K::Text, {}},         {"dir.name/file", K::Text, {}},
        {".md", K::Text, {}},                {"docs.md/readme", K::Text, {}},
        {"x.\xFF", K::Text, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileKind::from_path(c.path), (FileKind{c.kind, c.format}));
    }
}

TEST(FileKind, ImageFromBytesWrapsOnlyRasterFormatsWithoutDecoding) {
    EXPECT_EQ(file_kind::image_from_bytes("a.svg", "<svg/>"), nullptr);
    EXPECT_EQ(file_kind::image_from_bytes("a.txt", "text"), nullptr);
    const auto image = file_kind::image_from_bytes("a.PNG", "not really a png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, ImageFormat::Png);
    EXPECT_EQ(image->bytes, "not really a png");
}

} // namespace
} // namespace nubex::workspace
