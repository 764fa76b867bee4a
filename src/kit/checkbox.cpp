/*
 * Draws a check box and its label in the theme's colours and interface font, leaving the checked
 * state, the text and the clicks to Qt's button class. The size hint and the painting share the
 * box size and the label gap and must agree, and a theme change asks for both again.
 */
#include "kit/checkbox.h"

#include "kit/icons.h"
#include "kit/theme.h"

#include <QPainter>
#include <QSignalBlocker>

namespace nubex::kit {

namespace {

constexpr int LABEL_GAP_PX = 8;

} // namespace

Checkbox::Checkbox(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void Checkbox::set_on(bool on) {
    if (isChecked() == on) return;
    // setChecked emits toggled, which would send a mirrored value back to its owner; the blocker
    // silences the signals until the end of this call.
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

void Checkbox::set_label(const QString& label) {
    if (text() == label) return;
    setText(label);
    updateGeometry();
    update();
}

int Checkbox::box_px() const { return Theme::global().rem_px(1); }

QSize Checkbox::sizeHint() const {
    const QFontMetrics metrics(Theme::global().ui_font());
    const int box = box_px();
    const int label = text().isEmpty() ? 0 : LABEL_GAP_PX + metrics.horizontalAdvance(text());
    // With a box of 16 and a label of 50 the width is 16 + 8 + 50 + 2 = 76. Painting starts the
    // label at 26, which leaves just the 50 it needs.
    return {box + label + 2, std::max(box, metrics.height()) + 2};
}

void Checkbox::paintEvent(QPaintEvent*) {
    const auto& t = Theme::global();
    const auto& c = t.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int box = box_px();
    // The half pixels let the one-pixel border fill whole pixels, and the spare pixel on the left
    // makes room for the focus ring.
    const QRectF frame(1.5, (height() - box) / 2.0 + 0.5, box - 1, box - 1);
    const double radius = 4;
    auto faded = [this](QColor color) {
        // Halves the colour's own alpha, so one already translucent stays fainter than the rest.
        if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.5);
        return color;
    };
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(faded(c.primary.to_qcolor()));
        p.drawRoundedRect(frame, radius, radius);
        const int icon = box - 4;
        const QPixmap tick = render_icon(QStringLiteral("icons/check.svg"),
                                         faded(c.primary_foreground.to_qcolor()), icon,
                                         devicePixelRatioF());
        p.drawPixmap(QPointF(frame.center().x() - icon / 2.0, frame.center().y() - icon / 2.0),
                     tick);
    } else {
        p.setPen(QPen(faded(c.input.to_qcolor()), 1));
        p.setBrush(c.background.to_qcolor());
        p.drawRoundedRect(frame, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.ring.to_qcolor(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    if (text().isEmpty()) return;
    p.setFont(t.ui_font());
    p.setPen(faded(c.foreground.to_qcolor()));
    const QRect label(box + 2 + LABEL_GAP_PX, 0, width() - box - 2 - LABEL_GAP_PX, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace nubex::kit
