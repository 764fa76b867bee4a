/*
 * Checks the kit's icons at two levels: KitAssets, which answers a path with optional bytes and
 * lists paths by prefix, and render_icon, which turns such a path into a pixmap of a given colour
 * and size. A path that cannot be served shows as an empty optional in the first and as a null
 * pixmap in the second. render_icon reads through a source that set_asset_source swaps for later
 * calls, so a test that installs its own has to take it out again.
 */
#include "kit/icons.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>

using nubex::kit::KitAssets;

TEST(KitAssets, ServesTheIconsTheProgramAsksForByPath) {
    for (const char* path : {"icons/file.svg", "icons/folder-open.svg", "icons/inbox.svg",
                             "icons/git-branch.svg", "icons/close.svg", "icons/github.svg",
                             "icons/star-filled.svg", "icons/loader.svg"}) {
        SCOPED_TRACE(path);
        const auto bytes = KitAssets{}.load(path);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(bytes->contains("<svg"));
    }
}

TEST(KitAssets, RefusesUnknownAndMalformedPaths) {
    // The listing test finds icons/x.svg, so its variants with a leading slash, a ".." step, a
    // doubled slash or a ":" in front are refused for their form and not for want of the file.
    for (const char* path : {"icons/no-such-icon.svg", "", "/icons/x.svg", "icons/../icons/x.svg",
                             "icons//x.svg", ":/icons/x.svg", "icons/"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(KitAssets{}.load(path).has_value());
    }
}

TEST(KitAssets, ListsAPrefixInSortedOrder) {
    const auto icons = KitAssets{}.list("icons/");
    // Stops here on an empty list, which would pass the sort check and the loop below without
    // proving anything.
    ASSERT_FALSE(icons.empty());
    EXPECT_TRUE(std::is_sorted(icons.begin(), icons.end()));
    EXPECT_NE(std::find(icons.begin(), icons.end(), "icons/x.svg"), icons.end());
    // With a start of 0, rfind can match at position 0 alone, so this holds for a path that begins
    // with the prefix; any other gives npos.
    for (const auto& p : icons) EXPECT_EQ(p.rfind("icons/", 0), 0u) << p;
    EXPECT_TRUE(KitAssets{}.list("file-icons/").empty());
}

TEST(KitAssets, ShipsTheIconPackageLicence) {
    const auto licence = KitAssets{}.load("licenses/lucide-static.txt");
    ASSERT_TRUE(licence.has_value());
    EXPECT_TRUE(licence->contains("ISC License"));
}

TEST(RenderIcon, DrawsInTheRequestedColour) {
    const QPixmap pm = nubex::kit::render_icon(QStringLiteral("icons/star-filled.svg"),
                                               QColor(255, 0, 0), 24);
    ASSERT_FALSE(pm.isNull());
    const QImage image = pm.toImage();
    // The filled star covers its centre.
    const QColor centre = image.pixelColor(12, 12);
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_GT(centre.red(), 200);
    // White would pass the alpha and red limits too; low green is what tells red from it.
    EXPECT_LT(centre.green(), 50);
    EXPECT_TRUE(nubex::kit::render_icon(QStringLiteral("icons/none.svg"), Qt::black, 16).isNull());
}

namespace {

// A program's own source that answers one path and passes the rest to the kit's set.
class OverlaySource final : public nubex::kit::AssetSource {
public:
    std::optional<QByteArray> load(std::string_view path) const override {
        // The kit does not know this path, so a pixmap for it can come only through this source.
        if (path == "icons/app-only.svg") return kit_.load("icons/star-filled.svg");
        return kit_.load(path);
    }
    std::vector<std::string> list(std::string_view prefix) const override { return kit_.list(prefix); }

private:
    KitAssets kit_;
};

} // namespace

TEST(RenderIcon, UsesTheInstalledAssetSource) {
    const QString path = QStringLiteral("icons/app-only.svg");
    EXPECT_TRUE(nubex::kit::render_icon(path, Qt::black, 16).isNull());
    OverlaySource source;
    nubex::kit::set_asset_source(&source);
    EXPECT_FALSE(nubex::kit::render_icon(path, Qt::black, 16).isNull());
    EXPECT_FALSE(nubex::kit::render_icon(QStringLiteral("icons/x.svg"), Qt::black, 16).isNull());
    // The source lives on this test's stack, so the pointer to it must be gone before the test
    // returns.
    nubex::kit::set_asset_source(nullptr);
    EXPECT_TRUE(nubex::kit::render_icon(path, Qt::black, 16).isNull());
}
