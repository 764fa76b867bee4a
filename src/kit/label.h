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

    // A theme role for the text; the palette's text colour when unset.
    void set_color(std::optional<Hsla> color);
    // Font size in rem; the theme's body size when unset.
    void set_text_size_rem(double rem);
    void set_bold(bool bold);

private:
    void apply_style();

    std::optional<Hsla> color_;
    std::optional<double> size_rem_;
};

} // namespace nubex::kit
