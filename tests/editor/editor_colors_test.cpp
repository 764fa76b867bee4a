// The changed words of a diff stay readable on their emphasis, whatever colour their syntax
// gives them, in both themes.

#include "editor_widget_fixture.h"

#include "editor/editor_colors.h"
#include "kit/theme.h"

#include <QImage>

#include <cmath>

namespace nubex::editor::testing {
namespace {

using kit::ThemeMode;

// Contrast of two opaque colours as accessibility guidelines measure it.
double contrast(const QColor& a, const QColor& b) {
    // Linear channels weighted to a sum of 1 give black 0 and white 1, so the contrast runs from 1
    // for equal colours to 1.05 / 0.05 = 21. Alpha plays no part.
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(EditorColors, EveryTextColourReadsOnTheEmphasisOfChangedWords) {
    for (const bool dark : {false, true}) {
        std::vector<QColor> texts{dark ? QColor(Qt::white) : QColor(Qt::black),
                                  removed_text_color(dark)};
        // Tries the class numbers 0 to 29; a number without a colour in this theme gives an empty
        // optional and is left out.
        for (int c = 0; c < 30; ++c)
            if (const auto color = highlight_color(static_cast<syntax::HighlightClass>(c), dark))
                texts.push_back(*color);
        for (const bool removed : {false, true}) {
            for (const bool shaded : {false, true}) {
                const QColor backdrop = emphasis_backdrop(dark, removed, shaded);
                for (const QColor& text : texts) {
                    SCOPED_TRACE(text.name().toStdString() + (dark ? " dark" : " light") +
                                 (removed ? " removed" : " added") + (shaded ? " shaded" : ""));
                    // The backdrop itself is handed to readable_on, so the result is measured
                    // against the very colour it was fitted to.
                    EXPECT_GE(contrast(readable_on(text, backdrop), backdrop), 4.5);
                    // A colour that reads already keeps its place.
                    if (contrast(text, backdrop) >= 4.5) {
                        EXPECT_EQ(readable_on(text, backdrop), text);
                    }
                }
            }
        }
    }
}

using EditorColorsTest = EditorWidgetTest;

TEST_F(EditorColorsTest, AChangedWordIsPaintedReadablyOnItsEmphasisInBothThemes) {
    const ThemeMode before = kit::theme().mode();
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        SCOPED_TRACE(mode == ThemeMode::Dark ? "dark" : "light");
        kit::theme().set_mode(mode);
        // Only one word differs, and it sits in a comment, so the removed row must carry exactly
        // one emphasis rectangle.
        const std::string old_text = "one\nvalue = 1; // old note\nthree\n";
        const std::string new_text = "one\nvalue = 1; // new note\nthree\n";
        auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
        auto e = plain("");
        e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
        auto& w = show(*e, {700, 200});
        EditorElement& text = *w.text_element();
        const QImage image = w.grab().toImage();
        // The removed row's emphasis covers "old", in the removed text's colour, which reads
        // below 4.5:1 there in either theme.
        const FrameRow* removed = nullptr;
        for (const FrameRow& fr : text.last_frame().visible)
            if (!fr.emphasis.empty() && std::holds_alternative<RemovedRow>(fr.display))
                removed = &fr;
        ASSERT_TRUE(removed);
        ASSERT_EQ(removed->emphasis.size(), 1u);
        // If the plain colour already reached 4.5, the test would pass without any adjustment and
        // prove nothing.
        ASSERT_LT(contrast(removed_text_color(e->dark_mode()), removed->emphasis_backdrop), 4.5);
        // The grab covers the whole widget, so the rectangle is shifted by the frame's x offset
        // and then mapped from the text element into w.
        const QRect word = removed->emphasis.front()
                               .translated(text.last_frame().x_offset, 0)
                               .toRect()
                               .translated(text.mapTo(&w, QPoint(0, 0)));
        // Smoothed glyph edges blend into the backdrop and score low; the pixel with the highest
        // contrast stands for the colour the word was painted in.
        double best = 0;
        for (int y = word.top(); y <= word.bottom(); ++y)
            for (int x = word.left(); x <= word.right(); ++x)
                best = std::max(best, contrast(image.pixelColor(x, y), removed->emphasis_backdrop));
        EXPECT_GE(best, 4.5);
        // The widget goes while the editor it shows is still alive; e dies at the end of this
        // pass.
        widget_.reset();
    }
    kit::theme().set_mode(before);
}

} // namespace
} // namespace nubex::editor::testing
