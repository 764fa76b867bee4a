#include "kit/scroll_area.h"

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

void ScrollArea::keyPressEvent(QKeyEvent* event) {
    if (scroll_by_key(*this, *event)) event->accept();
    else QScrollArea::keyPressEvent(event);
}

} // namespace nubex::kit
