/*
 * Holds the application's colours and fonts and turns them into what Qt understands: a palette,
 * two fonts and a style sheet. A palette function fills every colour role, Theme keeps one filled
 * set beside its mode and base font size, and Hsla converts a role to a QColor or to style sheet
 * text when it is needed. The setters store the new values and then emit `changed`, which reruns
 * the styling functions registered through `follow_theme`. They do not touch the application
 * itself: its palette, font and style sheet take new values only when `apply` is called again.
 */
#include "kit/theme.h"

#include "kit/tooltip_placement.h"

#include "core/number_text.h"
#include "framework/strings.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>

namespace nubex::kit {

// Hue is an angle, so it wraps, while the other three parts are clamped: a hue of 1.25 becomes
// 0.25, and a saturation of 1.2 becomes 1. Both steps keep the values within the range that
// QColor::fromHslF accepts.
QColor Hsla::to_qcolor() const {
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    float hue = h - static_cast<float>(static_cast<int>(h));
    // The cast truncates toward zero, so a negative hue is still negative here: -0.25 becomes
    // 0.75, the same angle counted forwards.
    if (hue < 0) hue += 1;
    return QColor::fromHslF(hue, clamp01(s), clamp01(l), clamp01(a));
}

// Goes through `to_qcolor`, so the text carries the same wrapped and clamped colour that painters
// get. Red, green and blue are written as 0 to 255, alpha as a fraction with three decimals.
QString Hsla::css() const {
    const QColor c = to_qcolor();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(fw::to_qstring(number_text::format_decimal(c.alphaF(), 3)));
}

// Every role has to be assigned here and in `dark_colors`: one left out would keep the Hsla
// defaults, which are opaque black. Degrees and percents are scaled to fractions, so hsl_deg(240,
// 5.9, 10) is stored as about 0.667, 0.059 and 0.1.
ThemeColors light_colors() {
    ThemeColors c;
    c.background = hsl_deg(0, 0, 100);
    c.foreground = hsl_deg(240, 10, 3.9f);
    c.muted = hsl_deg(240, 4.8f, 95.9f);
    c.muted_foreground = hsl_deg(240, 3.8f, 46.1f);
    c.border = hsl_deg(240, 5.9f, 90);
    c.input = hsl_deg(240, 5.9f, 86);
    c.ring = hsl_deg(240, 5, 64.9f);
    c.primary = hsl_deg(240, 5.9f, 10);
    c.primary_foreground = hsl_deg(0, 0, 98);
    c.primary_hover = hsl_deg(240, 5.9f, 20);
    c.secondary = hsl_deg(240, 4.8f, 95.9f);
    c.secondary_foreground = hsl_deg(240, 5.9f, 10);
    c.secondary_hover = hsl_deg(240, 4.8f, 91);
    c.accent = hsl_deg(240, 4.8f, 93);
    c.accent_foreground = hsl_deg(240, 5.9f, 10);
    c.danger = hsl_deg(0, 84.2f, 60.2f);
    c.danger_foreground = hsl_deg(0, 0, 98);
    // The same red as `danger` at 12 percent alpha, so whatever lies beneath shows through. A
    // change to `danger` has to be repeated here, since the values are written out separately.
    c.danger_background = hsl_deg(0, 84.2f, 60.2f, 0.12f);
    c.success = hsl_deg(142, 71, 45);
    c.success_foreground = hsl_deg(0, 0, 98);
    c.warning = hsl_deg(38, 92, 50);
    c.warning_foreground = hsl_deg(240, 5.9f, 10);
    c.info = hsl_deg(217, 91, 60);
    c.link = hsl_deg(221, 83, 53);
    c.popover = hsl_deg(0, 0, 100);
    c.popover_foreground = hsl_deg(240, 10, 3.9f);
    c.card = hsl_deg(0, 0, 100);
    c.sidebar = hsl_deg(0, 0, 98);
    c.sidebar_foreground = hsl_deg(240, 5.3f, 26.1f);
    c.sidebar_accent = hsl_deg(240, 4.8f, 93);
    c.sidebar_border = hsl_deg(220, 13, 91);
    c.title_bar = hsl_deg(0, 0, 98);
    c.title_bar_border = hsl_deg(240, 5.9f, 90);
    c.tab_bar = hsl_deg(240, 4.8f, 95.9f);
    c.tab_active = hsl_deg(0, 0, 100);
    c.tab_foreground = hsl_deg(240, 3.8f, 46.1f);
    c.list_hover = hsl_deg(240, 4.8f, 95.9f);
    // This tint, the selection and the drop target share the hue of `link` and differ only in
    // alpha.
    c.list_active = hsl_deg(221, 83, 53, 0.12f);
    c.selection = hsl_deg(221, 83, 53, 0.25f);
    c.overlay = hsl_deg(0, 0, 0, 0.25f);
    c.skeleton = hsl_deg(240, 4.8f, 92);
    c.drag_border = hsl_deg(221, 83, 53);
    c.drop_target_background = hsl_deg(221, 83, 53, 0.1f);
    c.red = hsl_deg(0, 72, 51);
    c.green = hsl_deg(142, 71, 40);
    c.blue = hsl_deg(221, 83, 53);
    c.yellow = hsl_deg(45, 93, 47);
    return c;
}

// The counterpart of `light_colors` with the same roles. The translucent roles are not simply
// copied: the overlay, for example, has an alpha of 0.5 here against 0.25 in the light set.
ThemeColors dark_colors() {
    ThemeColors c;
    c.background = hsl_deg(240, 10, 3.9f);
    c.foreground = hsl_deg(0, 0, 98);
    c.muted = hsl_deg(240, 3.7f, 15.9f);
    c.muted_foreground = hsl_deg(240, 5, 64.9f);
    c.border = hsl_deg(240, 3.7f, 15.9f);
    c.input = hsl_deg(240, 3.7f, 22);
    c.ring = hsl_deg(240, 4.9f, 83.9f);
    c.primary = hsl_deg(0, 0, 98);
    c.primary_foreground = hsl_deg(240, 5.9f, 10);
    c.primary_hover = hsl_deg(0, 0, 85);
    c.secondary = hsl_deg(240, 3.7f, 15.9f);
    c.secondary_foreground = hsl_deg(0, 0, 98);
    c.secondary_hover = hsl_deg(240, 3.7f, 22);
    c.accent = hsl_deg(240, 3.7f, 18);
    c.accent_foreground = hsl_deg(0, 0, 98);
    c.danger = hsl_deg(0, 72, 51);
    c.danger_foreground = hsl_deg(0, 0, 98);
    c.danger_background = hsl_deg(0, 72, 51, 0.12f);
    c.success = hsl_deg(142, 69, 45);
    c.success_foreground = hsl_deg(0, 0, 98);
    c.warning = hsl_deg(38, 92, 55);
    c.warning_foreground = hsl_deg(240, 5.9f, 10);
    c.info = hsl_deg(217, 91, 65);
    c.link = hsl_deg(213, 94, 68);
    c.popover = hsl_deg(240, 10, 6);
    c.popover_foreground = hsl_deg(0, 0, 98);
    c.card = hsl_deg(240, 10, 5);
    c.sidebar = hsl_deg(240, 5.9f, 10);
    c.sidebar_foreground = hsl_deg(240, 4.8f, 95.9f);
    c.sidebar_accent = hsl_deg(240, 3.7f, 15.9f);
    c.sidebar_border = hsl_deg(240, 3.7f, 15.9f);
    c.title_bar = hsl_deg(240, 5.9f, 10);
    c.title_bar_border = hsl_deg(240, 3.7f, 15.9f);
    c.tab_bar = hsl_deg(240, 5.9f, 10);
    c.tab_active = hsl_deg(240, 10, 3.9f);
    c.tab_foreground = hsl_deg(240, 5, 64.9f);
    c.list_hover = hsl_deg(240, 3.7f, 15.9f);
    c.list_active = hsl_deg(213, 94, 68, 0.15f);
    c.selection = hsl_deg(213, 94, 68, 0.3f);
    c.overlay = hsl_deg(0, 0, 0, 0.5f);
    c.skeleton = hsl_deg(240, 3.7f, 18);
    c.drag_border = hsl_deg(213, 94, 68);
    c.drop_target_background = hsl_deg(213, 94, 68, 0.1f);
    c.red = hsl_deg(0, 72, 58);
    c.green = hsl_deg(142, 69, 50);
    c.blue = hsl_deg(213, 94, 68);
    c.yellow = hsl_deg(45, 93, 55);
    return c;
}

// The key has to match a whole role name, case included, once its dots are underscores:
// "drop_target.background" is looked up as "drop_target_background". An unknown or empty key gives
// nullopt.
std::optional<Hsla> color_by_key(const ThemeColors& colors, std::string_view key) {
    std::string norm(key);
    std::replace(norm.begin(), norm.end(), '.', '_');
    // Built once and shared by all calls. It stores pointers to members rather than colours, so
    // the same table reads a light or a dark set. A new role must be added here as well, or its
    // key will not be found.
    static const std::pair<std::string_view, Hsla ThemeColors::*> roles[] = {
        {"background", &ThemeColors::background},
        {"foreground", &ThemeColors::foreground},
        {"muted", &ThemeColors::muted},
        {"muted_foreground", &ThemeColors::muted_foreground},
        {"border", &ThemeColors::border},
        {"input", &ThemeColors::input},
        {"ring", &ThemeColors::ring},
        {"primary", &ThemeColors::primary},
        {"primary_foreground", &ThemeColors::primary_foreground},
        {"primary_hover", &ThemeColors::primary_hover},
        {"secondary", &ThemeColors::secondary},
        {"secondary_foreground", &ThemeColors::secondary_foreground},
        {"secondary_hover", &ThemeColors::secondary_hover},
        {"accent", &ThemeColors::accent},
        {"accent_foreground", &ThemeColors::accent_foreground},
        {"danger", &ThemeColors::danger},
        {"danger_foreground", &ThemeColors::danger_foreground},
        {"danger_background", &ThemeColors::danger_background},
        {"success", &ThemeColors::success},
        {"success_foreground", &ThemeColors::success_foreground},
        {"warning", &ThemeColors::warning},
        {"warning_foreground", &ThemeColors::warning_foreground},
        {"info", &ThemeColors::info},
        {"link", &ThemeColors::link},
        {"popover", &ThemeColors::popover},
        {"popover_foreground", &ThemeColors::popover_foreground},
        {"card", &ThemeColors::card},
        {"sidebar", &ThemeColors::sidebar},
        {"sidebar_foreground", &ThemeColors::sidebar_foreground},
        {"sidebar_accent", &ThemeColors::sidebar_accent},
        {"sidebar_border", &ThemeColors::sidebar_border},
        {"title_bar", &ThemeColors::title_bar},
        {"title_bar_border", &ThemeColors::title_bar_border},
        {"tab_bar", &ThemeColors::tab_bar},
        {"tab_active", &ThemeColors::tab_active},
        {"tab_foreground", &ThemeColors::tab_foreground},
        {"list_hover", &ThemeColors::list_hover},
        {"list_active", &ThemeColors::list_active},
        {"selection", &ThemeColors::selection},
        {"overlay", &ThemeColors::overlay},
        {"skeleton", &ThemeColors::skeleton},
        {"drag_border", &ThemeColors::drag_border},
        {"drop_target_background", &ThemeColors::drop_target_background},
        {"red", &ThemeColors::red},
        {"green", &ThemeColors::green},
        {"blue", &ThemeColors::blue},
        {"yellow", &ThemeColors::yellow},
    };
    for (const auto& [name, member] : roles) {
        if (name == norm) return colors.*member;
    }
    return std::nullopt;
}

// Starts with the light colours to agree with the initial value of `mode_`. The two must stay in
// step, because `danger_text` picks its colour by the mode and not by the stored set.
Theme::Theme(QObject* parent) : QObject(parent), colors_(light_colors()) {}

Theme& Theme::global() {
    static Theme instance;
    return instance;
}

// Mode and colours are both replaced before the signal goes out, so a slot that reads the theme
// sees the new pair. The signal is sent even when the mode is already in force.
void Theme::set_mode(ThemeMode mode) {
    mode_ = mode;
    colors_ = mode == ThemeMode::Dark ? dark_colors() : light_colors();
    Q_EMIT changed();
}

// A request for 100 is stored as 72 and one for 2 as 6. Listeners are told even if the stored size
// stays the same.
void Theme::set_font_size(float px) {
    font_size_ = std::clamp(px, 6.0f, 72.0f);
    Q_EMIT changed();
}

// Adding 0.5 before the truncating cast rounds to the nearest pixel for sizes of zero and above:
// 0.875 rem at a base of 20 is 17.5 and gives 18.
int Theme::rem_px(double n) const { return static_cast<int>(rem(n) + 0.5); }

// Qt tries the families in order, and the style hint guides its choice when none is installed. The
// size is computed on each call, 14 px at the default base of 16, so a font obtained earlier does
// not follow a later size change.
QFont Theme::ui_font() const {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI")});
    font.setStyleHint(QFont::SansSerif);
    // Text is 0.875 rem: the base size is the rem, body text sits a step below it.
    font.setPixelSize(std::max(1, rem_px(0.875)));
    return font;
}

QFont Theme::mono_font() const {
    QFont font;
    font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Consolas"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    // Code shows as typed: no contextual ligatures ("=>" as an arrow). Scripts that need
    // shaping to be read are still shaped.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setFixedPitch(true);
    // At the default base this is 13 px, one less than the interface font.
    font.setPixelSize(std::max(1, rem_px(0.8125)));
    return font;
}

// Takes a snapshot of the current colours and font size. Each setColor call without a colour group
// sets the active, inactive and disabled groups alike, so disabled widgets get no dimmed colours
// from this palette.
void Theme::apply(QApplication& app) const {
    QPalette p;
    const auto& c = colors_;
    p.setColor(QPalette::Window, c.background.to_qcolor());
    p.setColor(QPalette::WindowText, c.foreground.to_qcolor());
    p.setColor(QPalette::Base, c.background.to_qcolor());
    p.setColor(QPalette::AlternateBase, c.muted.to_qcolor());
    p.setColor(QPalette::Text, c.foreground.to_qcolor());
    p.setColor(QPalette::PlaceholderText, c.muted_foreground.to_qcolor());
    p.setColor(QPalette::Button, c.secondary.to_qcolor());
    p.setColor(QPalette::ButtonText, c.secondary_foreground.to_qcolor());
    // The selection colour is translucent, so selected text keeps the ordinary foreground colour
    // instead of needing a contrasting one.
    p.setColor(QPalette::Highlight, c.selection.to_qcolor());
    p.setColor(QPalette::HighlightedText, c.foreground.to_qcolor());
    p.setColor(QPalette::ToolTipBase, c.popover.to_qcolor());
    p.setColor(QPalette::ToolTipText, c.popover_foreground.to_qcolor());
    p.setColor(QPalette::Link, c.link.to_qcolor());
    p.setColor(QPalette::Mid, c.border.to_qcolor());
    QApplication::setPalette(p);
    QApplication::setFont(ui_font());
    app.setStyleSheet(style_sheet());
    // The style sheet gives tooltips their padding and border after the platform placed them.
    keep_tooltips_on_screen(app);
}

// Colours are written into the text as plain numbers, so a sheet built earlier stays as it was
// after a theme change and has to be built again.
QString Theme::style_sheet() const {
    const auto& c = colors_;
    const QString radius = QString::number(this->radius());
    QString s;
    s += QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: %4px; padding: 2px 6px; selection-background-color: %5; }\n")
             .arg(c.background.css(), c.foreground.css(), c.input.css(), radius, c.selection.css());
    // Changes only the colour of the border; its width stays at 1 px, so the text does not shift
    // when the input gains focus.
    s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus { border-color: %1; }\n")
             .arg(c.ring.css());
    // The numbers refer to argument positions, not to order of appearance: %5 is the radius and %2
    // serves twice. The selected rule comes after the hover rule, so a selected row under the
    // pointer keeps its selected background.
    s += QStringLiteral("QListView { background: %1; color: %2; border: none; outline: none; }\n"
                        "QListView::item { padding: 0 8px; border-radius: %5px; }\n"
                        "QListView::item:hover { background: %3; }\n"
                        "QListView::item:selected { background: %4; color: %2; }\n")
             .arg(c.background.css(), c.foreground.css(), c.list_hover.css(),
                  c.list_active.css(), radius);
    s += QStringLiteral("QSplitter::handle { background: %1; }\n").arg(c.border.css());
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }\n")
             .arg(c.popover.css(), c.popover_foreground.css(), c.border.css());
    return s;
}

// Compares the text with the sheet set on this very widget; sheets inherited from a parent or the
// application do not count.
void set_style_sheet(QWidget& widget, const QString& sheet) {
    if (widget.styleSheet() != sheet) widget.setStyleSheet(sheet);
}

// The widget is the connection's context object, so Qt drops the connection when it is destroyed.
// The function is copied into the connection, so anything it captures by reference must live as
// long as the widget. Each further call for the same widget adds another connection instead of
// replacing the earlier one.
void follow_theme(QWidget& widget, const std::function<void()>& style) {
    style();
    QObject::connect(&Theme::global(), &Theme::changed, &widget, style);
}

} // namespace nubex::kit
