#pragma once

// Drags a scroll bar's thumb with the mouse, as a person does: press on the thumb, move in
// steps (the application's events run between them), release. Header-only, for widget tests.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace nubex::test {

inline QStyleOptionSlider scroll_bar_option(const QScrollBar& bar) {
    QStyleOptionSlider opt;
    opt.initFrom(&bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar.orientation();
    opt.minimum = bar.minimum();
    opt.maximum = bar.maximum();
    opt.sliderPosition = bar.sliderPosition();
    opt.sliderValue = bar.value();
    opt.singleStep = bar.singleStep();
    opt.pageStep = bar.pageStep();
    opt.upsideDown = bar.invertedAppearance();
    return opt;
}

// The thumb's rectangle in the bar's coordinates.
inline QRect scroll_thumb_rect(const QScrollBar& bar) {
    const QStyleOptionSlider opt = scroll_bar_option(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
}

// Presses the thumb at its centre and moves the pointer to `fraction` of the groove's height
// (0 the top, 1 the bottom; beyond either end the pointer leaves the groove) in `steps` moves,
// then releases it.
inline void drag_scroll_thumb(QScrollBar& bar, double fraction, int steps = 8) {
    const QStyleOptionSlider opt = scroll_bar_option(bar);
    const QRect groove =
        bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, &bar);
    const QPoint start = scroll_thumb_rect(bar).center();
    const QPoint end(start.x(), groove.top() + static_cast<int>(fraction * groove.height()));
    auto send = [&bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
        QApplication::processEvents();
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = start + (end - start) * i / steps;
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

} // namespace nubex::test
