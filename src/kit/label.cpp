#include "kit/label.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace nubex::kit {

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    connect(&Theme::global(), &Theme::changed, this, [this] { apply_style(); });
}

void Label::set_color(std::optional<Hsla> color) {
    color_ = color;
    role_ = nullptr;
    apply_style();
}

void Label::set_color_role(Hsla ThemeColors::*role) {
    role_ = role;
    color_.reset();
    apply_style();
}

void Label::set_text_size_rem(double rem) {
    size_rem_ = rem;
    apply_style();
}

void Label::set_bold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void Label::set_weight(int weight) {
    QFont f = font();
    f.setWeight(static_cast<QFont::Weight>(weight));
    setFont(f);
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The program's style sheet, put on again when the theme changes, gives every widget back
    // the palette it had when first polished: the colour set since goes back on.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) apply_color();
}

void Label::apply_color() {
    const std::optional<Hsla> color =
        role_ ? std::optional<Hsla>(Theme::global().colors().*role_) : color_;
    if (!color) return;
    // Inside a scroll area's viewport (base background) a label draws with the text role.
    const QColor c = color->to_qcolor();
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::Text) == c) return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void Label::apply_style() {
    apply_color();
    if (size_rem_) {
        QFont f = font();
        f.setPixelSize(std::max(1, Theme::global().rem_px(*size_rem_)));
        setFont(f);
    }
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_text(text);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        apply_font();
        update();
    });
}

void ElidedLabel::set_text(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line == text_) return;
    text_ = std::move(line);
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const {
    return QFontMetrics(font()).elidedText(text_, elide_mode_, width());
}

void ElidedLabel::set_color_role(Hsla ThemeColors::*role) {
    role_ = role;
    color_.reset();
    update();
}

void ElidedLabel::set_color(std::optional<Hsla> color) {
    color_ = color;
    update();
}

void ElidedLabel::set_text_size_rem(double rem) {
    size_rem_ = rem;
    apply_font();
}

void ElidedLabel::set_weight(int weight) {
    weight_ = weight;
    apply_font();
}

void ElidedLabel::set_elide_mode(Qt::TextElideMode mode) {
    elide_mode_ = mode;
    update();
}

void ElidedLabel::apply_font() {
    QFont f = font();
    if (size_rem_) f.setPixelSize(std::max(1, Theme::global().rem_px(*size_rem_)));
    f.setWeight(static_cast<QFont::Weight>(weight_));
    setFont(f);
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: a width rounded down would cut the last letter of a text that fits.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), QFontMetrics(font()).height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shown_text() != text_) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
        return true;
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Hsla color = color_ ? *color_ : Theme::global().colors().*role_;
    p.setPen(color.to_qcolor());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown_text());
}

} // namespace nubex::kit
