#pragma once

#include "kit/theme.h"

#include <QLabel>

#include <optional>

namespace nubex::kit {

// `text` with a break allowed between any two characters of its long words, so a wrapped label
// never runs past its width or cuts what does not fit (a commit id, a path, a long file name).
// A character never parts from the marks that combine with it.
QString breakable_anywhere(const QString& text);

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
    // The same for a colour worked out from the theme (`&Theme::danger_text`).
    void set_color_role(ThemeColorRule rule);
    // Font size in rem; the theme's body size when unset.
    void set_text_size_rem(double rem);
    void set_bold(bool bold);
    // A CSS-like weight (400 normal, 500 medium, 700 bold).
    void set_weight(int weight);

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply_style();
    void apply_color();

    std::optional<Hsla> color_;
    ThemeColorRule role_;
    std::optional<double> size_rem_;
};

// One line of plain text that may shrink to no width at all: what does not fit ends in "…"
// (right-to-left text included), or loses its middle with `set_elide_mode`. Line breaks in the
// text show as spaces. For titles and names from outside, which can be any length.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void set_text(const QString& text);
    // The text as drawn at the current width.
    QString shown_text() const;
    void set_color_role(Hsla ThemeColors::*role);
    // A colour worked out from the theme (`&Theme::danger_text`), through theme changes.
    void set_color_role(ThemeColorRule rule);
    void set_color(std::optional<Hsla> color);
    // The colour it draws in now.
    Hsla color() const;
    void set_text_size_rem(double rem);
    // A CSS-like weight (400 normal, 500 medium, 700 bold).
    void set_weight(int weight);
    // Where a text that does not fit is cut (the end when unset).
    void set_elide_mode(Qt::TextElideMode mode);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A cut text shows whole as the tooltip (unless the owner set one).
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_font();
    QString text_;
    std::optional<Hsla> color_;
    ThemeColorRule role_;
    std::optional<double> size_rem_;
    int weight_ = 400;
    Qt::TextElideMode elide_mode_ = Qt::ElideRight;
};

} // namespace nubex::kit
