/*
 * Checks the palette, the RGB to HSLA conversion and the step that turns a terminal colour into
 * HSLA. Hue, saturation and lightness are all fractions from 0 to 1, so blue has hue 2/3.
 */
#include "terminal/core/colors.h"

#include <gtest/gtest.h>

namespace nubex::terminal {
namespace {

// Alpha is compared exactly, the other parts with a tolerance for float rounding.
void expect_hsla(Hsla actual, Hsla expected) {
    EXPECT_NEAR(actual.h, expected.h, 1e-5);
    EXPECT_NEAR(actual.s, expected.s, 1e-5);
    EXPECT_NEAR(actual.l, expected.l, 1e-5);
    EXPECT_EQ(actual.a, expected.a);
}

TEST(TerminalPalette, HoldsTheAnsiColoursTheCubeAndTheGreyRamp) {
    const TerminalPalette p = terminal_palette();
    expect_hsla(p.indexed[16], {0, 0, 0, 1});
    expect_hsla(p.indexed[21], {2.0f / 3, 1, 0.5f, 1});
    expect_hsla(p.indexed[231], {0, 0, 1, 1});
    // The grey ramp climbs by 10 from 8: the last of its 24 steps is 8 + 23 * 10 = 238.
    expect_hsla(p.indexed[232], {0, 0, 8 / 255.0f, 1});
    expect_hsla(p.indexed[255], {0, 0, 238 / 255.0f, 1});
    expect_hsla(p.indexed[1], {0, 1, 0.4f, 1});
    EXPECT_EQ(p.ansi[1], p.indexed[1]);
    // Cube levels 1, 3 and 5 are 95, 175 and 255, and the index comes to 16 + 36 + 18 + 5 = 75.
    expect_hsla(p.indexed[16 + 36 * 1 + 6 * 3 + 5], rgb_to_hsla({95, 175, 255}));
    expect_hsla(p.background, rgb_to_hsla({0x10, 0x12, 0x15}));
}

TEST(RgbToHsla, TakesTheHueFromTheLargestComponent) {
    expect_hsla(rgb_to_hsla({255, 255, 0}), {1.0f / 6, 1, 0.5f, 1});
    expect_hsla(rgb_to_hsla({255, 0, 255}), {5.0f / 6, 1, 0.5f, 1});
    expect_hsla(rgb_to_hsla({0, 255, 0}), {1.0f / 3, 1, 0.5f, 1});
    expect_hsla(rgb_to_hsla({255, 255, 255}), {0, 0, 1, 1});
    // Lightness is (64 + 32) / 2 = 48 and saturation (64 - 32) / (64 + 32) = 1/3.
    expect_hsla(rgb_to_hsla({64, 32, 32}), {0, 1.0f / 3, 48 / 255.0f, 1});
}

TEST(TerminalColorToHsla, ResolvesNamedColoursWithOverridesAndIndexedColoursWithout) {
    TerminalPalette p = terminal_palette();
    ColorOverrides none{};
    ColorOverrides green{};
    green[1] = Rgb{0, 255, 0};
    green[named::FOREGROUND] = Rgb{0, 0, 255};

    expect_hsla(terminal_color_to_hsla(p, Color::named(1), green), rgb_to_hsla({0, 255, 0}));
    // The override for colour 1 is passed over here, since an indexed colour goes straight to the
    // palette.
    expect_hsla(terminal_color_to_hsla(p, Color::indexed(1), green), rgb_to_hsla({0xcc, 0, 0}));
    expect_hsla(terminal_color_to_hsla(p, Color::rgb({1, 2, 3}), green), rgb_to_hsla({1, 2, 3}));
    expect_hsla(terminal_color_to_hsla(p, DEFAULT_FOREGROUND, green), rgb_to_hsla({0, 0, 255}));
    EXPECT_EQ(p.foreground, rgb_to_hsla({0xd3, 0xd7, 0xcf}));

    expect_hsla(terminal_color_to_hsla(p, Color::named(named::DIM_BLACK + 1), none), {0, 1, 0.3f, 1});
    p.foreground = Hsla{0.5f, 0.5f, 0.9f, 1};
    expect_hsla(terminal_color_to_hsla(p, Color::named(named::BRIGHT_FOREGROUND), none), {0.5f, 0.5f, 1, 1});
    // Dimming takes three quarters of the lightness, 0.9 * 0.75 = 0.675, while brightening above
    // stops at 1.
    expect_hsla(terminal_color_to_hsla(p, Color::named(named::DIM_FOREGROUND), none), {0.5f, 0.5f, 0.675f, 1});
    EXPECT_EQ(terminal_color_to_hsla(p, DEFAULT_BACKGROUND, none), p.background);
    EXPECT_EQ(terminal_color_to_hsla(p, Color::named(named::CURSOR), none), p.cursor);
    // An index outside the named colours falls back to the foreground.
    EXPECT_EQ(terminal_color_to_hsla(p, Color::named(300), none), p.foreground);
}

} // namespace
} // namespace nubex::terminal
