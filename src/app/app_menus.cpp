#include "app/app_menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/keys.h"

namespace nubex::app {

namespace {

template <typename A> AppMenuItem item(std::string label) {
    return {std::move(label), std::make_shared<const A>()};
}
AppMenuItem separator() {
    return {};
}

} // namespace

std::vector<AppMenu> app_menus() {
    return {
        {"Nubex",
         {item<workspace::OpenAboutPage>("About Nubex"), separator(),
          item<workspace::OpenSettingsPage>("Settings..."), separator(),
          item<editor::Quit>("Quit Nubex")}},
        {"Navigate",
         {item<workspace::NavigateBack>("Back"), separator(), item<workspace::OpenGitPage>("Git"),
          item<workspace::OpenGithubPage>("GitHub"), separator(),
          item<workspace::OpenGitConfigPage>("Git Config")}},
        {"Edit",
         {item<editor::Undo>("Undo"), item<editor::Redo>("Redo"), separator(),
          item<editor::Cut>("Cut"), item<editor::Copy>("Copy"), item<editor::Paste>("Paste"),
          separator(), item<editor::SelectAll>("Select All")}},
    };
}

QMenuBar* build_menu_bar(QWidget* window, const fw::Keymap& keymap, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("app-menu-bar"));
    QPointer<QWidget> target_window(window);
    const fw::Keymap* keys = &keymap;
    // Where the keys were when a menu opened. Escape in a menu leaves the bar highlighted and
    // holding the focus, where no shortcut of the page reaches: once no menu is open, the focus
    // goes back there (or, when the bar had it already, to where it was before the bar).
    auto focus_before = std::make_shared<QPointer<QWidget>>();
    const auto remember_focus = [bar, focus_before] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != bar && !qobject_cast<QMenu*>(focus)) *focus_before = focus;
    };
    const auto give_focus_back = [bar, focus_before] {
        QTimer::singleShot(0, bar, [bar, focus_before] {
            if (QAction* active = bar->activeAction(); active && active->menu() && active->menu()->isVisible())
                return; // the arrow keys moved on to the next menu
            const QPointer<QWidget> before = *focus_before;
            *focus_before = nullptr;
            if (!bar->hasFocus()) return;
            if (before && before->isVisible()) {
                before->setFocus(Qt::MenuBarFocusReason); // the bar leaves its keyboard mode
                return;
            }
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
        });
    };
    for (const auto& menu : app_menus()) {
        QMenu* qmenu = bar->addMenu(fw::to_qstring(menu.title));
        QObject::connect(qmenu, &QMenu::aboutToShow, bar, remember_focus);
        QObject::connect(qmenu, &QMenu::aboutToHide, bar, give_focus_back);
        std::vector<std::pair<QAction*, AppMenuItem>> items;
        for (const auto& entry : menu.items) {
            if (entry.is_separator()) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(fw::to_qstring(entry.label));
            items.emplace_back(action, entry);
            QObject::connect(
                action, &QAction::triggered, bar, [target_window, dispatched = entry.action] {
                    if (!target_window) return;
                    QWidget* focus = target_window->focusWidget();
                    fw::dispatch_action(focus ? focus : target_window.data(), *dispatched);
                });
        }
        // The keystrokes depend on where the focus is, so they are looked up as the menu opens.
        const auto label_items = [target_window, keys, items] {
            const QWidget* focus = nullptr;
            if (target_window)
                focus = target_window->focusWidget() ? target_window->focusWidget()
                                                     : target_window.data();
            for (const auto& [action, entry] : items) {
                QString text = fw::to_qstring(entry.label);
                const QString shown =
                    focus ? kit::keystroke_text_for(*entry.action, focus, keys) : QString();
                if (!shown.isEmpty()) text += QLatin1Char('\t') + shown;
                action->setText(text);
            }
        };
        label_items();
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, label_items);
    }
    return bar;
}

} // namespace nubex::app
