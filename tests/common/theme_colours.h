#pragma once

// What an overlay shows after the theme switched between light and dark: a widget that kept a
// colour of the theme it was made in (a background in its style sheet, a text or fill colour in
// its palette) draws light on light or dark on dark.

#include <string>
#include <vector>

#include <QPalette>
#include <QWidget>

#include "kit/label.h"
#include "kit/theme.h"

namespace nubex::testing {

// Switches the app-global theme to dark for a scope, and back to light at its end.
class DarkThemeScope {
public:
    DarkThemeScope() { kit::Theme::global().set_mode(kit::ThemeMode::Dark); }
    ~DarkThemeScope() { kit::Theme::global().set_mode(kit::ThemeMode::Light); }
    DarkThemeScope(const DarkThemeScope&) = delete;
    DarkThemeScope& operator=(const DarkThemeScope&) = delete;
};

// The light theme's colours that the dark theme has in none of its roles.
inline std::vector<kit::Hsla> light_only_colours() {
    static_assert(sizeof(kit::ThemeColors) % sizeof(kit::Hsla) == 0);
    constexpr std::size_t count = sizeof(kit::ThemeColors) / sizeof(kit::Hsla);
    const kit::ThemeColors light = kit::light_colors();
    const kit::ThemeColors dark = kit::dark_colors();
    const auto* l = reinterpret_cast<const kit::Hsla*>(&light);
    const auto* d = reinterpret_cast<const kit::Hsla*>(&dark);
    std::vector<kit::Hsla> out;
    for (std::size_t i = 0; i < count; ++i) {
        bool in_dark = false;
        for (std::size_t j = 0; j < count; ++j) in_dark = in_dark || d[j] == l[i];
        if (!in_dark) out.push_back(l[i]);
    }
    return out;
}

// With the dark theme on: every widget under `overlay` (and the overlay) that still holds a
// colour only the light theme has, named by its object name and where the colour sits.
inline std::vector<std::string> light_colours_left(const QWidget& overlay) {
    const std::vector<kit::Hsla> stale = light_only_colours();
    std::vector<const QWidget*> widgets = {&overlay};
    for (const QWidget* w : overlay.findChildren<QWidget*>()) widgets.push_back(w);
    std::vector<std::string> out;
    for (const QWidget* w : widgets) {
        // Unnamed widgets are named by their nearest named ancestor too.
        std::string name = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
        if (w->objectName().isEmpty())
            for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
                if (!up->objectName().isEmpty()) {
                    name += " in " + up->objectName().toStdString();
                    break;
                }
        for (const kit::Hsla& colour : stale) {
            if (w->styleSheet().contains(colour.css())) out.push_back(name + ": style sheet");
            const QColor c = colour.to_qcolor();
            if (qobject_cast<const kit::Label*>(w) && w->palette().color(QPalette::WindowText) == c)
                out.push_back(name + ": text");
            if (w->autoFillBackground() && w->palette().color(QPalette::Window) == c)
                out.push_back(name + ": fill");
        }
    }
    return out;
}

} // namespace nubex::testing
