/*
 * Paints a checkable button as a track with a thumb at one end, reading sizes and colours from the
 * theme on each paint. The base button keeps the checked state and does the toggling; set_on
 * changes it with signals blocked.
 */
#include "kit/switch.h"

#include "kit/theme.h"

#include <QPainter>
#include <QSignalBlocker>

namespace nubex::kit {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void Switch::set_on(bool on) {
    if (isChecked() == on) return;
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

QSize Switch::sizeHint() const {
    // The width is 9/5 of the height, in whole pixels: a height of 20 gives 36.
    const int h = Theme::global().rem_px(1.25);
    return {h * 9 / 5, h};
}

void Switch::paintEvent(QPaintEvent*) {
    const auto& t = Theme::global();
    const auto& c = t.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    // The half-pixel inset puts the one-pixel focus ring on whole pixels.
    const QRectF track(0.5, (height() - size.height()) / 2.0 + 0.5, size.width() - 1,
                       size.height() - 1);
    const double radius = track.height() / 2;
    QColor fill = (isChecked() ? c.primary : c.input).to_qcolor();
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(c.ring.to_qcolor(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track, radius, radius);
    }
    const double inset = 2;
    // For a 36 by 20 hint the track is 19 high, so the thumb is 15 across and starts at 2.5 when
    // off, 18.5 when on.
    const double d = track.height() - 2 * inset;
    const double x = isChecked() ? track.right() - inset - d : track.left() + inset;
    p.setPen(Qt::NoPen);
    p.setBrush(c.background.to_qcolor());
    p.drawEllipse(QRectF(x, track.top() + inset, d, d));
}

} // namespace nubex::kit
