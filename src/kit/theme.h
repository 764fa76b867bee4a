#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

class QApplication;
class QColor;
class QFont;
class QWidget;

namespace nubex::kit {

// A colour as hue, saturation, lightness and alpha, each in [0, 1] (hue 0.5 is 180 degrees).
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 1;

    QColor to_qcolor() const;
    // A tint: the same colour with its alpha multiplied by `factor` (0.12 for tinted backgrounds).
    Hsla with_alpha_multiplied(float factor) const { return {h, s, l, a * factor}; }
    // "rgba(r, g, b, a)" for style sheets.
    QString css() const;
    bool operator==(const Hsla&) const = default;
};

constexpr Hsla hsla(float h, float s, float l, float a = 1) { return {h, s, l, a}; }
// Hue in degrees, saturation and lightness in percent, as design tools show them.
constexpr Hsla hsl_deg(float h_deg, float s_pct, float l_pct, float a = 1) {
    return {h_deg / 360.0f, s_pct / 100.0f, l_pct / 100.0f, a};
}

enum class ThemeMode { Light, Dark };

// The named colour roles every painter takes its colours from.
struct ThemeColors {
    Hsla background, foreground;
    Hsla muted, muted_foreground;
    Hsla border, input, ring;
    Hsla primary, primary_foreground, primary_hover;
    Hsla secondary, secondary_foreground, secondary_hover;
    Hsla accent, accent_foreground;
    Hsla danger, danger_foreground, danger_background;
    Hsla success, success_foreground;
    Hsla warning, warning_foreground;
    Hsla info, link;
    Hsla popover, popover_foreground;
    Hsla card;
    Hsla sidebar, sidebar_foreground, sidebar_accent, sidebar_border;
    Hsla title_bar, title_bar_border;
    Hsla tab_bar, tab_active, tab_foreground;
    Hsla list_hover, list_active;
    Hsla selection, overlay, skeleton;
    Hsla drag_border, drop_target_background;
    Hsla red, green, blue, yellow;
};

ThemeColors light_colors();
ThemeColors dark_colors();

// Looks a role up by its key: "background", "muted.foreground", "danger.background",
// "sidebar.accent", "drop_target.background", ... (a "." and a "_" between words both work).
std::optional<Hsla> color_by_key(const ThemeColors& colors, std::string_view key);

// The application's theme: one instance, on the UI thread. Sizes are logical pixels; one rem is
// the base font size (16 by default, the font-size setting).
class Theme final : public QObject {
    Q_OBJECT
public:
    static constexpr float DEFAULT_FONT_SIZE = 16;

    explicit Theme(QObject* parent = nullptr);

    // The app-global theme, created with the defaults (light, 16 px) on first use.
    static Theme& global();

    ThemeMode mode() const { return mode_; }
    bool is_dark() const { return mode_ == ThemeMode::Dark; }
    // Switches to the mode's palette.
    void set_mode(ThemeMode mode);
    const ThemeColors& colors() const { return colors_; }
    std::optional<Hsla> color(std::string_view key) const { return color_by_key(colors_, key); }
    // Error texts and unread badges: the danger colour, except that dark themes take a fixed,
    // brighter red that reads on their background.
    Hsla danger_text() const { return is_dark() ? hsla(0, 0.75f, 0.58f, 1) : colors_.danger; }

    float font_size() const { return font_size_; }
    // Values outside 6..72 px are clamped so a damaged setting cannot make the UI unusable.
    void set_font_size(float px);
    double rem(double n = 1) const { return n * font_size_; }
    int rem_px(double n = 1) const;
    double radius() const { return 6; }
    double radius_lg() const { return 8; }

    // Inter, falling back to the system's sans-serif font.
    QFont ui_font() const;
    // JetBrains Mono, falling back to the system's monospace font; drawn without ligatures.
    // Every code text (editor, diffs, Markdown code, terminal) takes its font from here.
    QFont mono_font() const;

    // Sets the application's font, palette and the style sheet of the kit's widgets.
    void apply(QApplication& app) const;
    QString style_sheet() const;

Q_SIGNALS:
    void changed();

private:
    ThemeMode mode_ = ThemeMode::Light;
    ThemeColors colors_;
    float font_size_ = DEFAULT_FONT_SIZE;
};

// Shorthand for Theme::global().
inline Theme& theme() { return Theme::global(); }

// A colour worked out from the theme in force: `&Theme::danger_text`, or a page's own rule (a
// file status colour in light or dark). A widget given one looks it up again whenever the theme
// changes, so it follows a switch between light and dark.
using ThemeColorRule = std::function<Hsla(const Theme&)>;

// Runs `style` now and again after every theme change for as long as `widget` lives: a style
// sheet or palette made of theme colours follows a switch between light and dark.
void follow_theme(QWidget& widget, const std::function<void()>& style);

// Gives `widget` the style sheet `sheet` unless it has it already: setting one polishes the
// widget and everything in it again, which a view that syncs on every change must not pay.
void set_style_sheet(QWidget& widget, const QString& sheet);

} // namespace nubex::kit
