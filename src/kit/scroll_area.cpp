#include "kit/scroll_area.h"

#include "kit/pointer_hover.h"
#include "kit/wheel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace nubex::kit {

bool scroll_by_key(QAbstractScrollArea& area, const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~Qt::ControlModifier) return false;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event.key()) {
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    default:
        return false;
    }
    area.verticalScrollBar()->triggerAction(action);
    return true;
}

ScrollArea::ScrollArea(QWidget* parent) : QScrollArea(parent) {
    rehover_on_scroll(*this);
    keep_wheel_at_limits(*this);
}

bool ScrollArea::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = QScrollArea::eventFilter(watched, event);
    // The scroll area watches its widget. Qt's layout has placed the rows by the time a layout
    // request or a resize reaches here: rows that content above them moved (it grew, shrank or
    // went) give the hover to the row under the pointer.
    if (watched == widget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        rehover_at_pointer(viewport());
    return handled;
}

void ScrollArea::keyPressEvent(QKeyEvent* event) {
    if (scroll_by_key(*this, *event)) event->accept();
    else QScrollArea::keyPressEvent(event);
}

} // namespace nubex::kit
