/*
 * Checks colour conversion, role lookup, mode switching, font sizing and font choice in the theme
 * code, without showing a window. Each Theme test builds its own Theme, so a mode or font size set
 * in one does not reach the next. Palette checks compare whole Hsla values or their lightness, so
 * they hold when exact shades change. The font tests go from the requested family, through the
 * font Qt resolves, down to the glyphs a text layout picks.
 */
#include "kit/theme.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nubex::kit;

TEST(Hsla, ConvertsHueSaturationLightnessAndAlpha) {
    struct Case {
        Hsla in;
        QColor out;
    };
    // Hue is a fraction of a turn, so 1/3 is green; hsl_deg takes degrees and percentages, so 240
    // of 360 is blue.
    const Case cases[] = {
        {hsla(0, 1, 0.5f), QColor(255, 0, 0)},
        {hsla(1, 1, 0.5f), QColor(255, 0, 0)},  // a full turn is red again
        {hsla(1.0f / 3, 1, 0.5f), QColor(0, 255, 0)},
        {hsl_deg(240, 100, 50), QColor(0, 0, 255)},
        {hsla(0, 0, 1), QColor(255, 255, 255)},
        {hsla(0.5f, 0, 0, 2), QColor(0, 0, 0, 255)},  // out-of-range alpha is clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.name(QColor::HexArgb).toStdString());
        const QColor got = c.in.to_qcolor();
        // One step of slack per channel absorbs float rounding.
        EXPECT_NEAR(got.red(), c.out.red(), 1);
        EXPECT_NEAR(got.green(), c.out.green(), 1);
        EXPECT_NEAR(got.blue(), c.out.blue(), 1);
        EXPECT_EQ(got.alpha(), c.out.alpha());
    }
    // The factor scales the alpha already there instead of replacing it: 0.5 * 0.12 = 0.06.
    EXPECT_FLOAT_EQ(hsla(0.2f, 0.3f, 0.4f, 0.5f).with_alpha_multiplied(0.12f).a, 0.06f);
}

TEST(ThemeColors, RolesAreFoundByTheirKeys) {
    const ThemeColors c = dark_colors();
    EXPECT_EQ(color_by_key(c, "background"), c.background);
    // A dot and an underscore in a key lead to the same role.
    EXPECT_EQ(color_by_key(c, "muted.foreground"), c.muted_foreground);
    EXPECT_EQ(color_by_key(c, "muted_foreground"), c.muted_foreground);
    EXPECT_EQ(color_by_key(c, "danger.background"), c.danger_background);
    EXPECT_EQ(color_by_key(c, "drop_target.background"), c.drop_target_background);
    EXPECT_EQ(color_by_key(c, "drag.border"), c.drag_border);
    EXPECT_EQ(color_by_key(c, "sidebar.accent"), c.sidebar_accent);
    EXPECT_EQ(color_by_key(c, "title_bar.border"), c.title_bar_border);
    EXPECT_EQ(color_by_key(c, "yellow"), c.yellow);
    EXPECT_EQ(color_by_key(c, "no.such.role"), std::nullopt);
    EXPECT_EQ(color_by_key(c, ""), std::nullopt);
}

TEST(Theme, ModeSwitchesThePaletteAndTellsObservers) {
    Theme theme;
    // The spy has to be connected before the switch, or the signal it counts is missed.
    QSignalSpy changed(&theme, &Theme::changed);
    EXPECT_FALSE(theme.is_dark());
    // A copy, so it still holds the light value after the palette changes.
    const Hsla light_bg = theme.colors().background;
    theme.set_mode(ThemeMode::Dark);
    EXPECT_TRUE(theme.is_dark());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_LT(theme.colors().background.l, light_bg.l);
    EXPECT_GT(theme.colors().foreground.l, theme.colors().background.l);
    EXPECT_EQ(theme.color("popover"), dark_colors().popover);
    theme.set_mode(ThemeMode::Light);
    EXPECT_EQ(theme.colors().background, light_bg);
}

TEST(Theme, RemFollowsTheFontSizeSetting) {
    Theme theme;
    EXPECT_DOUBLE_EQ(theme.rem(), 16);
    theme.set_font_size(20);
    // One rem is the font size: 1.5 * 20 = 30, and below 0.25 * 20 = 5 pixels.
    EXPECT_DOUBLE_EQ(theme.rem(1.5), 30);
    EXPECT_EQ(theme.rem_px(0.25), 5);
    // A damaged setting cannot make the interface vanish or explode.
    theme.set_font_size(0);
    EXPECT_GE(theme.rem(), 6);
    theme.set_font_size(1e9f);
    EXPECT_LE(theme.rem(), 72);
}

TEST(Theme, UsesInterAndJetBrainsMonoWhenInstalledAndFallsBackOtherwise) {
    Theme theme;
    const QFont ui = theme.ui_font();
    const QFont mono = theme.mono_font();
    // This reads the family asked for, which is the same whether or not it is installed.
    EXPECT_EQ(ui.families().value(0), QStringLiteral("Inter"));
    EXPECT_EQ(mono.families().value(0), QStringLiteral("JetBrains Mono"));
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QStringLiteral("Inter"))) {
        // QFontInfo reports the font actually resolved, so the name can only be checked where the
        // family exists.
        EXPECT_EQ(QFontInfo(ui).family(), QStringLiteral("Inter"));
    }
    if (installed.contains(QStringLiteral("JetBrains Mono"))) {
        EXPECT_EQ(QFontInfo(mono).family(), QStringLiteral("JetBrains Mono"));
    }
    // Holds for the fallback too: code columns need a fixed pitch.
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
}

// Code shows as typed: "=>" and "-->" keep the glyphs of their own characters, not the mono
// font's contextual ligatures.
TEST(Theme, CodeTextIsDrawnWithoutLigatures) {
    Theme theme;
    const QFont mono = theme.mono_font();
    const auto glyphs = [&](const QString& text) {
        QTextLayout layout(text, mono);
        layout.beginLayout();
        // Without a line created between beginLayout and endLayout, there are no glyph runs to
        // read.
        layout.createLine();
        layout.endLayout();
        QList<quint32> out;
        for (const QGlyphRun& run : layout.glyphRuns()) out += run.glyphIndexes();
        return out;
    };
    for (const QString& text : {QStringLiteral("=>"), QStringLiteral("-->"), QStringLiteral("!=="),
                               QStringLiteral("<=")}) {
        SCOPED_TRACE(text.toStdString());
        QList<quint32> one_by_one;
        // A character laid out alone has no neighbours to join, so these glyphs are the
        // ligature-free reference.
        for (const QChar c : text) one_by_one += glyphs(QString(c));
        EXPECT_EQ(glyphs(text), one_by_one);
    }
}
