/*
 * Draws a keystroke as a row of rounded key boxes. set_keystroke() keeps the text of each cap, and
 * both sizeHint() and paintEvent() measure those texts through cap_font() and cap_width(), so a
 * change to spacing or padding must reach both. No measurement is stored, which is why a theme
 * change needs just a new layout and a repaint.
 */
#include "kit/key_caps.h"

#include "framework/strings.h"
#include "kit/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace nubex::kit {

namespace {

constexpr int GAP = 4;

} // namespace

KeyCaps::KeyCaps(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void KeyCaps::set_keystroke(const fw::Keystroke& keystroke) {
    QStringList caps;
    for (const auto& part : keystroke.display_parts())
        caps << fw::to_qstring(part);
    if (caps == caps_) return;
    caps_ = std::move(caps);
    setAccessibleName(caps_.join(QLatin1Char('+')));
    updateGeometry();
    update();
}

QFont KeyCaps::cap_font() const {
    QFont font = Theme::global().mono_font();
    // At least 1, because QFont refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, Theme::global().rem_px(0.75)));
    return font;
}

int KeyCaps::cap_width(const QString& cap) const {
    const QFontMetrics fm(cap_font());
    // The lower bound keeps a one-letter cap about square: with a font height of 16, "K" gets 20
    // while a word 28 wide gets 40.
    return std::max(fm.height() + 4, fm.horizontalAdvance(cap) + 12);
}

QSize KeyCaps::sizeHint() const {
    const QFontMetrics fm(cap_font());
    int width = 0;
    for (const auto& cap : caps_)
        width += cap_width(cap) + GAP;
    // The loop adds a gap after the last cap too: widths 40 and 20 sum to 68, less 4 gives 64.
    // Without caps the width stays 0.
    if (width > 0) width -= GAP;
    return {width, fm.height() + 8};
}

void KeyCaps::paintEvent(QPaintEvent*) {
    const auto& t = Theme::global();
    const auto& c = t.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(cap_font());
    const int h = sizeHint().height();
    const int top = (height() - h) / 2;
    int x = 0;
    for (const auto& cap : caps_) {
        // The half-pixel offset puts the 1-pixel outline on whole pixels. The box ends at top + h
        // - 1.5, leaving room for the thick edge, which covers top + h - 2 to top + h.
        const QRectF box(x + 0.5, top + 0.5, cap_width(cap) - 1, h - 2);
        p.setPen(QPen(c.border.to_qcolor(), 1));
        p.setBrush(c.muted.to_qcolor());
        p.drawRoundedRect(box, 4, 4);
        // The bottom edge is drawn thicker, like a key seen from the front.
        p.setPen(QPen(c.border.to_qcolor(), 2));
        p.drawLine(QPointF(box.left() + 3, box.bottom() + 0.5),
                   QPointF(box.right() - 3, box.bottom() + 0.5));
        p.setPen(c.foreground.to_qcolor());
        p.drawText(box, Qt::AlignCenter, cap);
        x += cap_width(cap) + GAP;
    }
}

} // namespace nubex::kit
