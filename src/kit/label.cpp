#include "kit/label.h"

#include <QFont>
#include <QPalette>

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

void Label::apply_style() {
    const std::optional<Hsla> color =
        role_ ? std::optional<Hsla>(Theme::global().colors().*role_) : color_;
    if (color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color->to_qcolor());
        setPalette(p);
    }
    if (size_rem_) {
        QFont f = font();
        f.setPixelSize(std::max(1, Theme::global().rem_px(*size_rem_)));
        setFont(f);
    }
}

} // namespace nubex::kit
