#pragma once

#include "kit/theme.h"

#include <QLabel>

#include <optional>

namespace nubex::kit {

// A label that always shows its text as plain text: text from outside (names, titles, messages)
// is never read as markup, and "&" is shown as it is.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);

    // A fixed colour for the text; the palette's text colour when unset.
    void set_color(std::optional<Hsla> color);
    // A theme role for the text (`&ThemeColors::muted_foreground`), looked up again whenever
    // the theme changes, so the text follows a switch between light and dark.
    void set_color_role(Hsla ThemeColors::*role);
    // Font size in rem; the theme's body size when unset.
    void set_text_size_rem(double rem);
    void set_bold(bool bold);

private:
    void apply_style();

    std::optional<Hsla> color_;
    Hsla ThemeColors::*role_ = nullptr;
    std::optional<double> size_rem_;
};

} // namespace nubex::kit
