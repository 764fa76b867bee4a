#pragma once

// Shared pieces of the widget tests: the key dispatcher over the global keymap with the
// widgets' bindings, a shown window, and event pumping.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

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

} // namespace nubex::ui::testing
