#include "kit/pointer_hover.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace nubex::kit {

void rehover_at_pointer(QWidget* viewport) {
    // The move may reach a list that moves its rows again in answer; one move at a time.
    static bool delivering = false;
    if (delivering || !viewport || !viewport->isVisible() || !viewport->underMouse()) return;
    // A held button belongs to a press, a drag or a scroll-bar thumb, whose moves are its own.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QWidget::mouseGrabber() ||
        QApplication::activePopupWidget())
        return;
    QWindow* window = viewport->window()->windowHandle();
    if (!window) return;
    const QPoint global = QCursor::pos(viewport->screen());
    if (!viewport->rect().contains(viewport->mapFromGlobal(global))) return;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    delivering = true;
    QCoreApplication::sendEvent(window, &move);
    delivering = false;
}

void rehover_on_scroll(QAbstractScrollArea& area) {
    // The area moves its rows from its own connection to the bars, made when it was built:
    // this one runs after it.
    const auto rehover = [&area] { rehover_at_pointer(area.viewport()); };
    QObject::connect(area.verticalScrollBar(), &QScrollBar::valueChanged, &area, rehover);
    QObject::connect(area.horizontalScrollBar(), &QScrollBar::valueChanged, &area, rehover);
}

} // namespace nubex::kit
