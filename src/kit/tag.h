#pragma once

#include "kit/theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace nubex::kit {

enum class TagVariant { Secondary, Primary, Danger, Success, Warning, Info, Outline };

// A small rounded label: a plain-text caption on a tinted background. A custom colour tints
// the background with 0.12 of its alpha and draws the caption and border in the colour.
class Tag : public QWidget {
    Q_OBJECT
public:
    explicit Tag(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString& text);
    TagVariant variant() const { return variant_; }
    void set_variant(TagVariant variant);
    void set_color(std::optional<Hsla> color);
    void set_small(bool small);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A tag narrower than its caption cuts it with "…" and shows it whole as its tooltip.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Colors {
        Hsla background, foreground, border;
    };
    Colors colors() const;
    QFont caption_font() const;

    QString text_;
    TagVariant variant_ = TagVariant::Secondary;
    std::optional<Hsla> color_;
    bool small_ = false;
};

} // namespace nubex::kit
