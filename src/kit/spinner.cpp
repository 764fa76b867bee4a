/*
 * Draws the loading indicators: a turning arc, and still placeholder blocks, singly or stacked as
 * rows. The arc is moved on by a timer that runs only between the show and hide events. Colours
 * are read from the theme at each paint.
 */
#include "kit/spinner.h"

#include <algorithm>

#include "kit/theme.h"

#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QVBoxLayout>

namespace nubex::kit {

Spinner::Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("spinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms make one turn in 600 ms; after 330 the angle returns
        // to 0.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::set_spinner_size(int px) {
    size_ = px;
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const { return {size_, size_}; }

void Spinner::showEvent(QShowEvent*) { timer_->start(); }

void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the 2 px pen, which reaches 1 px beyond the arc's line. A 16 px widget gets
    // a 13 px arc, 1.5 px from the edges.
    const int side = std::min(width(), height()) - 3;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(Theme::global().colors().muted_foreground.to_qcolor(), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles are in 1/16 degree; a three-quarter arc turning clockwise.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

Skeleton::Skeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("skeleton"));
}

Skeleton::Skeleton(int width, int height, bool circle, QWidget* parent)
    : Skeleton(parent) {
    circle_ = circle;
    setFixedSize(width, height);
}

void Skeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::global().colors().skeleton.to_qcolor());
    // Half the shorter side rounds a square into a full circle.
    const double radius = circle_ ? std::min(width(), height()) / 2.0 : Theme::global().radius();
    p.drawRoundedRect(rect(), radius, radius);
}

SkeletonRows::SkeletonRows(int rows, int row_height, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("skeleton-rows"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < rows; ++i) {
        auto* block = new Skeleton(this);
        block->setFixedHeight(row_height);
        // The last of several rows is at most 200 px wide, like the end of a paragraph; a single
        // row keeps the full width.
        if (i == rows - 1 && rows > 1) {
            block->setMaximumWidth(200);
        }
        layout->addWidget(block);
    }
    layout->addStretch();
}

} // namespace nubex::kit
