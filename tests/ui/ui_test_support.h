#pragma once

// Shared pieces of the widget tests: the key dispatcher over the global keymap with the
// widgets' bindings, a shown window, and event pumping.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "ui/variable_list.h"

namespace nubex::ui::testing {

inline void install_keys() {
    static fw::KeyDispatcher* dispatcher = [] {
        init();
        auto* d = new fw::KeyDispatcher(fw::Keymap::global(), qApp);
        d->install();
        return d;
    }();
    (void)dispatcher;
}

inline void pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

inline bool show_window(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    pump();
    return exposed;
}

// A key press delivered to the focused widget, as the user types it.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
    pump();
}

// One wheel notch down at the screen point `global`, delivered to `window` as the window system
// delivers it: spontaneous, so a widget under the pointer that takes no wheel passes it on to
// its parents.
inline void wheel_down_from_window(QWindow& window, QPoint global) {
    QWheelEvent wheel(window.mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(&window, &wheel);
}

} // namespace nubex::ui::testing
