/*
 * Checks that the program's drawings load by path and that the lookups name only drawings that
 * exist. Paths come from the list of embedded files, the lookup by file name and the app icon
 * enum, and are held against what load() and list() give. The last two tests look for the licence
 * text among the resources and pin a few icon paths.
 */
#include "ui/assets.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/file_icons.h"

namespace nubex::ui {
namespace {

TEST(EmbeddedAssets, ServesFileIconsAndFallsBackToTheKit) {
    const EmbeddedAssets assets;
    const auto zip = assets.load("file-icons/zip.svg");
    ASSERT_TRUE(zip.has_value());
    EXPECT_TRUE(zip->contains("<svg"));
    EXPECT_EQ(assets.load("file-icons\\zip.svg"), zip);
    EXPECT_TRUE(assets.load("icons/file.svg").has_value()); // the kit's
    // An unknown name and an empty path are both answered with no value, not with empty bytes.
    EXPECT_FALSE(assets.load("file-icons/none.svg").has_value());
    EXPECT_FALSE(assets.load("").has_value());
    EXPECT_NE(assets.load("file-icons/toml/light.svg"), assets.load("file-icons/toml/dark.svg"));
}

TEST(EmbeddedAssets, EveryLookupResultIsEmbedded) {
    const EmbeddedAssets assets;
    const auto listed = assets.list("file-icons/");
    // The binary searches below give true answers only on a sorted list.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    for (const char* name : {"Makefile", "x.toml", "main.rs", ".gitconfig", "a.d.ts", "main.hcl",
                             "q.sql", "bun.lock", "next.config.js", "netlify.toml", "copilot-instructions.md"}) {
        for (const bool dark : {false, true}) {
            const auto icon = lookup_file_icon(name, dark);
            ASSERT_TRUE(icon.has_value()) << name;
            EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), std::string(*icon))) << *icon;
        }
    }
    // adjacent_find compares neighbours only, so a path listed twice is found where equal paths
    // stand side by side, as they do in sorted order.
    const auto all = assets.list("");
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
}

TEST(EmbeddedAssets, EveryIconItNamesLoadsFromTheProgramItself) {
    const EmbeddedAssets assets;
    // The lookup's 130 drawings and four that only their paths name.
    const auto file_icons = assets.list("file-icons/");
    EXPECT_EQ(file_icons.size(), 134u);
    for (const char* by_path : {"file-icons/netlify.svg", "file-icons/netlify_light.svg",
                                "file-icons/next.svg", "file-icons/next_light.svg"})
        EXPECT_TRUE(std::binary_search(file_icons.begin(), file_icons.end(), std::string(by_path)))
            << by_path;
    std::vector<std::string> paths = file_icons;
    // Walks the enum by number from 0, so SmilePlus has to stay its last member: an icon added
    // after it would not be tried here.
    for (int i = 0; i <= static_cast<int>(AppIcon::SmilePlus); ++i)
        paths.push_back(app_icon_path(static_cast<AppIcon>(i)).toStdString());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto bytes = assets.load(path);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(bytes->contains("<svg"));
        // Served from the program's resources, never from a file beside it.
        EXPECT_TRUE(
            QFile::exists(QStringLiteral(":/nubex-assets/") + QString::fromStdString(path)) ||
            QFile::exists(QStringLiteral(":/") + QString::fromStdString(path)));
    }
}

TEST(EmbeddedAssets, CarriesTheIconPackageLicence) {
    (void)EmbeddedAssets().load("file-icons/zip.svg");
    QFile licence(QStringLiteral(":/nubex-assets/licenses/material-icon-theme.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("MIT License"));
}

TEST(AppIcon, Paths) {
    EXPECT_EQ(app_icon_path(AppIcon::GitBranch), "icons/git-branch.svg");
    EXPECT_EQ(app_icon_path(AppIcon::SmilePlus), "icons/smile-plus.svg");
    EXPECT_EQ(app_icon_path(AppIcon::Info), "icons/info.svg");
}

} // namespace
} // namespace nubex::ui
