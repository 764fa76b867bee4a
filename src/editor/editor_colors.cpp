/*
 * Turns a light or dark flag and the state of a row into the colours for its text, diff and
 * conflict backgrounds, guides and bars. The functions here keep no state, so the order of calls
 * does not matter. Row backgrounds and emphases are translucent, and emphasis_backdrop flattens
 * them over black or white into one opaque colour. That colour can then go to readable_on, which
 * measures a text colour against it and replaces the text colour when the contrast is too low.
 */
#include "editor/editor_colors.h"

#include "api/github_shared.h"
#include "syntax/highlight_palette.h"

#include <algorithm>
#include <array>

namespace nubex::editor {

namespace {

// Hue is given in degrees and scaled to the 0 to 1 range Qt expects, so 120 becomes about 0.333.
// The other values are already fractions.
QColor hsla(float hue_deg, float s, float l, float a = 1.0f) {
    return QColor::fromHslF(hue_deg / 360.0f, s, l, a);
}

// `top` painted over the opaque `bottom`, as the painter blends them.
QColor over(const QColor& top, const QColor& bottom) {
    // The alpha of `bottom` is not read, and the result comes out opaque. With an alpha of 0.6, a
    // red of 1.0 over 0.0 gives 0.6.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

api::github_shared::Hsla to_hsla(const QColor& c) {
    const QColor hsl = c.toHsl();
    // Qt reports a hue of -1 for greys, so the clamp gives them hue 0 and keeps the value in
    // range.
    return {std::max(hsl.hslHueF(), 0.0f), hsl.hslSaturationF(), hsl.lightnessF(), hsl.alphaF()};
}

} // namespace

std::optional<QColor> highlight_color(syntax::HighlightClass cls, bool dark) {
    const auto c = syntax::highlight_color(cls, dark);
    if (!c) return std::nullopt;
    return hsla(c->hue_degrees, c->saturation, c->lightness);
}

QColor removed_text_color(bool dark) {
    return dark ? hsla(0, 0.75f, 0.62f) : hsla(0, 0.65f, 0.45f);
}

QColor added_background(bool dark, bool shaded) {
    return hsla(120, 0.35f, dark ? 0.22f : 0.90f,
                shaded ? (dark ? 0.36f : 0.42f) : (dark ? 0.60f : 0.70f));
}

QColor removed_background(bool dark, bool shaded) {
    return hsla(0, 0.45f, dark ? 0.22f : 0.90f,
                shaded ? (dark ? 0.36f : 0.42f) : (dark ? 0.60f : 0.70f));
}

QColor added_emphasis(bool dark) {
    return dark ? hsla(120, 0.60f, 0.28f, 0.8f) : hsla(120, 0.55f, 0.85f, 0.7f);
}
QColor removed_emphasis(bool dark) {
    return dark ? hsla(0, 0.65f, 0.28f, 0.8f) : hsla(0, 0.55f, 0.85f, 0.7f);
}

QColor emphasis_backdrop(bool dark, bool removed, bool shaded) {
    const QColor base = dark ? QColor(Qt::black) : QColor(Qt::white);
    const QColor row = removed ? removed_background(dark, shaded) : added_background(dark, shaded);
    // Blending runs from the bottom up, because over() needs an opaque lower colour: the row
    // background first, then the emphasis.
    return over(removed ? removed_emphasis(dark) : added_emphasis(dark), over(row, base));
}

QColor readable_on(const QColor& text, const QColor& backdrop) {
    namespace shared = api::github_shared;
    const shared::Hsla t = to_hsla(text), b = to_hsla(backdrop);
    if (shared::contrast_ratio(t, b) >= shared::MIN_TEXT_CONTRAST) return text;
    const shared::Hsla c = shared::readable_text(t, b);
    // The hue, saturation and lightness may change, but the alpha of the original text is carried
    // over.
    return QColor::fromHslF(c.h, c.s, c.l, text.alphaF());
}

std::optional<QColor> conflict_background(ConflictLineKind kind, bool dark) {
    switch (kind) {
    case ConflictLineKind::StartMarker:
        return hsla(120, 0.35f, dark ? 0.22f : 0.90f, dark ? 0.81f : 0.945f);
    case ConflictLineKind::Current:
        return hsla(120, 0.35f, dark ? 0.22f : 0.90f, dark ? 0.60f : 0.70f);
    case ConflictLineKind::Separator:
        return std::nullopt;
    case ConflictLineKind::Incoming:
        return hsla(212, dark ? 0.44f : 0.42f, dark ? 0.24f : 0.90f, dark ? 0.60f : 0.72f);
    case ConflictLineKind::EndMarker:
        return hsla(212, dark ? 0.44f : 0.42f, dark ? 0.24f : 0.90f, dark ? 0.81f : 0.972f);
    }
    return std::nullopt;
}

QColor conflict_border(ConflictLineKind kind, bool dark) {
    if (kind == ConflictLineKind::StartMarker || kind == ConflictLineKind::Current)
        return hsla(120, 0.6f, 0.45f);
    // The separator lands here too, so it shares the border of the incoming part although it has
    // no background.
    return hsla(212, dark ? 0.96f : 0.95f, dark ? 0.58f : 0.5f);
}

QColor hunk_border_red() {
    return hsla(0, 0.7f, 0.5f);
}
QColor hunk_border_green() {
    return hsla(120, 0.6f, 0.45f);
}

QColor indent_guide_color(std::size_t index, bool dark) {
    struct Guide {
        float hue, s_light, l_light, s_dark, l_dark;
    };
    static constexpr std::array<Guide, 6> GUIDES = {{{212, 0.64f, 0.46f, 0.62f, 0.62f},
                                                     {268, 0.62f, 0.45f, 0.60f, 0.64f},
                                                     {198, 0.62f, 0.44f, 0.60f, 0.60f},
                                                     {246, 0.60f, 0.45f, 0.58f, 0.63f},
                                                     {48, 0.72f, 0.44f, 0.66f, 0.64f},
                                                     {286, 0.60f, 0.45f, 0.58f, 0.63f}}};
    // The six guides repeat with depth: index 6 wraps to entry 0, hue 212.
    const Guide& g = GUIDES[index % GUIDES.size()];
    return dark ? hsla(g.hue, g.s_dark, g.l_dark, 0.14f) : hsla(g.hue, g.s_light, g.l_light, 0.09f);
}

QColor selection_color(bool dark) {
    return dark ? hsla(210, 1.0f, 0.55f, 0.3f) : hsla(210, 1.0f, 0.85f, 0.4f);
}
QColor caret_color() {
    return hsla(210, 1.0f, 0.5f, 0.7f);
}
QColor line_number_color(bool dark) {
    return hsla(0, 0, dark ? 0.53f : 0.40f);
}

QColor change_bar_color(int hunk_kind) {
    switch (hunk_kind) {
    case 0:
        return hsla(120, 0.60f, 0.45f);
    case 1:
        return hsla(0, 0.70f, 0.50f);
    default:
        // Any kind other than 0 or 1 gets the orange of a mixed hunk.
        return hsla(30, 0.75f, 0.50f);
    }
}

QColor comment_range_color(bool dark) {
    return dark ? hsla(48, 0.9f, 0.62f, 0.16f) : hsla(46, 0.9f, 0.42f, 0.16f);
}

} // namespace nubex::editor
