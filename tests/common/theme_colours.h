#pragma once

// What a window shows after the theme switched between light and dark: a widget that kept a
// colour of the theme it was made in (a background in its style sheet, a text or fill colour in
// its palette, the colour an icon, a one-line label or a status tag draws in, a colour in its
// tooltip) draws light on light or dark on dark.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "ui/status.h"

namespace nubex::testing {

// Switches the app-global theme to dark for a scope, and back to light at its end.
class DarkThemeScope {
public:
    DarkThemeScope() { kit::Theme::global().set_mode(kit::ThemeMode::Dark); }
    ~DarkThemeScope() { kit::Theme::global().set_mode(kit::ThemeMode::Light); }
    DarkThemeScope(const DarkThemeScope&) = delete;
    DarkThemeScope& operator=(const DarkThemeScope&) = delete;
};

namespace detail {

// Each colour once, however many roles have it.
inline void add_once(std::vector<kit::Hsla>& colours, const kit::Hsla& colour) {
    for (const kit::Hsla& c : colours)
        if (c == colour) return;
    colours.push_back(colour);
}

inline std::pair<const kit::Hsla*, const kit::Hsla*> roles(const kit::ThemeColors& colours) {
    static_assert(sizeof(kit::ThemeColors) % sizeof(kit::Hsla) == 0);
    const auto* first = reinterpret_cast<const kit::Hsla*>(&colours);
    return {first, first + sizeof(kit::ThemeColors) / sizeof(kit::Hsla)};
}

// Where `w` holds `colour`: "style sheet", "text", "fill", "drawing", "tooltip" (a rich-text
// tooltip's colours are written into it); none when it doesn't.
inline std::vector<std::string> places(const QWidget& w, const kit::Hsla& colour) {
    std::vector<std::string> out;
    if (w.styleSheet().contains(colour.css())) out.emplace_back("style sheet");
    const QColor c = colour.to_qcolor();
    if (qobject_cast<const kit::Label*>(&w) && w.palette().color(QPalette::WindowText) == c)
        out.emplace_back("text");
    if (w.autoFillBackground() && w.palette().color(QPalette::Window) == c)
        out.emplace_back("fill");
    const auto* icon = qobject_cast<const kit::Icon*>(&w);
    const auto* elided = qobject_cast<const kit::ElidedLabel*>(&w);
    const auto* tag = qobject_cast<const ui::StatusTag*>(&w);
    if ((icon && icon->color() == colour) || (elided && elided->color() == colour) ||
        (tag && tag->color() == colour))
        out.emplace_back("drawing");
    if (colour.a == 1 && w.toolTip().contains(c.name(), Qt::CaseInsensitive))
        out.emplace_back("tooltip");
    return out;
}

// The widget's object name and class; an unnamed one is named by its nearest named ancestor too.
inline std::string name_of(const QWidget& w) {
    std::string name = w.objectName().toStdString() + " (" + w.metaObject()->className() + ")";
    if (w.objectName().isEmpty())
        for (const QWidget* up = w.parentWidget(); up; up = up->parentWidget())
            if (!up->objectName().isEmpty()) {
                name += " in " + up->objectName().toStdString();
                break;
            }
    return name;
}

inline std::vector<const QWidget*> widgets_under(const QWidget& root) {
    std::vector<const QWidget*> widgets = {&root};
    for (const QWidget* w : root.findChildren<QWidget*>())
        widgets.push_back(w);
    return widgets;
}

} // namespace detail

// The light theme's colours that the dark theme has in none of its roles.
inline std::vector<kit::Hsla> light_only_colours() {
    const kit::ThemeColors light = kit::light_colors();
    const kit::ThemeColors dark = kit::dark_colors();
    const auto [l, l_end] = detail::roles(light);
    const auto [d, d_end] = detail::roles(dark);
    std::vector<kit::Hsla> out;
    for (const kit::Hsla* c = l; c != l_end; ++c)
        if (std::find(d, d_end, *c) == d_end) detail::add_once(out, *c);
    return out;
}

// The light theme's colours of the roles to which the dark theme gives another value, some of
// which the dark theme has in another role (the light foreground is the dark background).
inline std::vector<kit::Hsla> light_colours_a_switch_changes() {
    const kit::ThemeColors light = kit::light_colors();
    const kit::ThemeColors dark = kit::dark_colors();
    const auto [l, l_end] = detail::roles(light);
    const auto d = detail::roles(dark).first;
    std::vector<kit::Hsla> out;
    for (std::size_t i = 0; l + i != l_end; ++i)
        if (!(l[i] == d[i])) detail::add_once(out, l[i]);
    return out;
}

// With the dark theme on: every widget under `overlay` (and the overlay) that still holds a
// colour only the light theme has, named by its object name and where the colour sits.
inline std::vector<std::string> light_colours_left(const QWidget& overlay) {
    std::vector<std::string> out;
    for (const QWidget* w : detail::widgets_under(overlay))
        for (const kit::Hsla& colour : light_only_colours())
            for (const std::string& place : detail::places(*w, colour))
                out.push_back(detail::name_of(*w) + ": " + place);
    return out;
}

// A widget, by its object name or an ancestor's, that draws `colour` in both themes by design.
struct SameInBothThemes {
    QString object_name;
    kit::Hsla colour;
};

// What the widgets under a root hold of the light theme's colours, taken in the light theme
// before a switch to dark. A colour a widget held before the switch and holds after it was not
// reached by the switch, also where the dark theme has that value in another role.
class LightColoursHeld {
public:
    explicit LightColoursHeld(const QWidget& root) {
        for (const QWidget* w : detail::widgets_under(root)) {
            Held held{QPointer<const QWidget>(w), {}};
            for (const kit::Hsla& colour : light_colours_a_switch_changes())
                for (const std::string& place : detail::places(*w, colour))
                    held.places.emplace_back(colour, place);
            if (!held.places.empty()) held_.push_back(std::move(held));
        }
    }

    // With the dark theme on: every widget under `root` that kept a light colour it held before
    // the switch, or, made since, holds a colour only the light theme has; named by its object
    // name and where the colour sits. `same` lists the colours some widgets keep by design.
    std::vector<std::string> left(const QWidget& root,
                                  const std::vector<SameInBothThemes>& same = {}) const {
        std::vector<std::string> out;
        for (const QWidget* w : detail::widgets_under(root)) {
            const auto kept = [&](const kit::Hsla& colour, const std::string& place) {
                if (!by_design(*w, colour, same)) out.push_back(detail::name_of(*w) + ": " + place);
            };
            const Held* before = held_by(*w);
            if (!before) {
                for (const kit::Hsla& colour : light_only_colours())
                    for (const std::string& place : detail::places(*w, colour))
                        kept(colour, place);
                continue;
            }
            for (const auto& [colour, place] : before->places) {
                const std::vector<std::string> now = detail::places(*w, colour);
                if (std::find(now.begin(), now.end(), place) != now.end()) kept(colour, place);
            }
        }
        return out;
    }

private:
    struct Held {
        QPointer<const QWidget> widget;
        std::vector<std::pair<kit::Hsla, std::string>> places;
    };

    // A widget deleted since is never taken for one made at its address.
    const Held* held_by(const QWidget& w) const {
        for (const Held& h : held_)
            if (h.widget == &w) return &h;
        return nullptr;
    }

    static bool by_design(const QWidget& w, const kit::Hsla& colour,
                          const std::vector<SameInBothThemes>& same) {
        for (const QWidget* up = &w; up; up = up->parentWidget())
            for (const SameInBothThemes& s : same)
                if (s.colour == colour && up->objectName() == s.object_name) return true;
        return false;
    }

    std::vector<Held> held_;
};

} // namespace nubex::testing
