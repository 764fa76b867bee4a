#include "kit/wheel.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace nubex::kit {

namespace {

// One filter serves every area it is installed on. It sits on the area itself, so it sees a
// wheel only after the viewport (and what the viewport holds) let it pass.
class WheelAtLimits final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* area = qobject_cast<QAbstractScrollArea*>(watched);
        if (!area) return false;
        auto& wheel = static_cast<QWheelEvent&>(*event);
        // Qt scrolls the bar of the wheel's larger angle; the same bar decides here.
        const QPoint angle = wheel.angleDelta();
        if (angle.isNull()) return false;
        const QScrollBar* bar = std::abs(angle.x()) > std::abs(angle.y())
                                    ? area->horizontalScrollBar()
                                    : area->verticalScrollBar();
        if (bar->maximum() <= bar->minimum()) return false;
        wheel.accept();
        return true;
    }
};

} // namespace

QPointF wheel_movement(const QWheelEvent& event, qreal notch_px) {
    QPointF moved = !event.pixelDelta().isNull() ? QPointF(event.pixelDelta())
                                                 : QPointF(event.angleDelta()) / 120.0 * notch_px;
    if (event.modifiers().testFlag(Qt::ShiftModifier) && moved.x() == 0)
        moved = QPointF(moved.y(), 0);
    return moved;
}

bool keep_wheel(QWheelEvent& event, bool scrolls_horizontally, bool scrolls_vertically) {
    const QPointF moved = wheel_movement(event, 1);
    bool kept = false;
    if (!moved.isNull())
        kept =
            std::abs(moved.x()) > std::abs(moved.y()) ? scrolls_horizontally : scrolls_vertically;
    event.setAccepted(kept);
    return kept;
}

void keep_wheel_at_limits(QAbstractScrollArea& area) {
    static WheelAtLimits* const filter = new WheelAtLimits;
    area.installEventFilter(filter);
}

} // namespace nubex::kit
