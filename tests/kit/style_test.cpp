/*
 * Renders the style's two toolbar overflow arrows and searches their pixels for the theme's
 * foreground colour when normal and its muted foreground when disabled.
 */
#include "kit/style.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "kit/theme.h"

namespace {

// Whether some pixel of the icon is drawn opaque in `color`.
bool draws_in(const QIcon& icon, QIcon::Mode mode, const QColor& color) {
    const QImage image = icon.pixmap(16, mode).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Skips faint pixels, such as smoothed edges, through the alpha limit. QColor::rgb()
            // leaves alpha out, so a pixel at alpha 230 still matches if its red, green and blue
            // are equal.
            if (c.alpha() > 200 && c.rgb() == color.rgb()) return true;
        }
    return false;
}

} // namespace

TEST(KitStyle, DrawsTheToolbarOverflowArrowsFromTheKitInTheThemeColours) {
    const nubex::kit::Style style;
    const auto& colors = nubex::kit::theme().colors();
    for (const auto arrow : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(arrow);
        const QIcon icon = style.standardIcon(arrow);
        EXPECT_TRUE(draws_in(icon, QIcon::Normal, colors.foreground.to_qcolor()));
        EXPECT_TRUE(draws_in(icon, QIcon::Disabled, colors.muted_foreground.to_qcolor()));
    }
}
