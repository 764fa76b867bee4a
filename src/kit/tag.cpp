/*
 * Draws a caption in a rounded box whose colours come from colors() at paint time. The setters
 * return early on an unchanged value; text and size changes also call updateGeometry, while colour
 * changes just repaint. sizeHint and paintEvent share caption_font, so the width measured is that
 * of the text drawn. A tag squeezed below its hint cuts the caption in paintEvent, and event
 * offers the full text.
 */
#include "kit/tag.h"

#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace nubex::kit {

Tag::Tag(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void Tag::set_text(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Tag::set_variant(TagVariant variant) {
    if (variant_ == variant) return;
    variant_ = variant;
    update();
}

void Tag::set_color(std::optional<Hsla> color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void Tag::set_small(bool small) {
    if (small_ == small) return;
    small_ = small;
    updateGeometry();
    update();
}

QFont Tag::caption_font() const {
    QFont f = font();
    // Qt accepts only pixel sizes above zero, hence the floor of 1.
    f.setPixelSize(std::max(1, Theme::global().rem_px(small_ ? 0.625 : 0.75)));
    f.setWeight(QFont::Medium);
    return f;
}

QSize Tag::sizeHint() const {
    const auto& t = Theme::global();
    const QFontMetrics fm(caption_font());
    const int pad = t.rem_px(small_ ? 0.375 : 0.5);
    // Padding on both sides plus two pixels for the border: a 40-pixel caption with a pad of 8
    // asks for 58.
    return {fm.horizontalAdvance(text_) + 2 * pad + 2, t.rem_px(small_ ? 1.0 : 1.25)};
}

Tag::Colors Tag::colors() const {
    const auto& c = Theme::global().colors();
    // The factors scale the colour's own alpha: 0.5 becomes 0.06 behind the caption and 0.2 on the
    // border.
    auto tinted = [](Hsla color) {
        return Colors{color.with_alpha_multiplied(0.12f), color, color.with_alpha_multiplied(0.4f)};
    };
    // A custom colour wins over the variant, which shows again once the colour is reset.
    if (color_) return tinted(*color_);
    switch (variant_) {
    case TagVariant::Secondary: return {c.secondary, c.secondary_foreground, c.border};
    case TagVariant::Primary: return {c.primary, c.primary_foreground, c.primary};
    case TagVariant::Danger: return tinted(c.danger);
    case TagVariant::Success: return tinted(c.success);
    case TagVariant::Warning: return tinted(c.warning);
    case TagVariant::Info: return tinted(c.info);
    case TagVariant::Outline: return {{0, 0, 0, 0}, c.foreground, c.border};
    }
    return {c.secondary, c.secondary_foreground, c.border};
}

bool Tag::event(QEvent* event) {
    // A tooltip set by the owner takes precedence and is left to QWidget.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && width() < sizeHint().width()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
        return true;
    }
    return QWidget::event(event);
}

void Tag::paintEvent(QPaintEvent*) {
    const Colors col = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = Theme::global().radius();
    p.setPen(QPen(col.border.to_qcolor(), 1));
    p.setBrush(col.background.to_qcolor());
    p.drawRoundedRect(r, radius, radius);
    p.setPen(col.foreground.to_qcolor());
    p.setFont(caption_font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(caption_font()).elidedText(text_, Qt::ElideRight, width() - 4));
}

} // namespace nubex::kit
