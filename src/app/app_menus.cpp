#include "app/app_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"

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

QMenuBar* build_menu_bar(QWidget* window, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("app-menu-bar"));
    QPointer<QWidget> target_window(window);
    for (const auto& menu : app_menus()) {
        QMenu* qmenu = bar->addMenu(fw::to_qstring(menu.title));
        for (const auto& entry : menu.items) {
            if (entry.is_separator()) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(fw::to_qstring(entry.label));
            QObject::connect(
                action, &QAction::triggered, bar, [target_window, dispatched = entry.action] {
                    if (!target_window) return;
                    QWidget* focus = target_window->focusWidget();
                    fw::dispatch_action(focus ? focus : target_window.data(), *dispatched);
                });
        }
    }
    return bar;
}

} // namespace nubex::app
