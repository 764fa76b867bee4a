#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/action.h"

class QMenuBar;
class QWidget;

namespace nubex::fw {
class Keymap;
}

namespace nubex::app {

// One entry of a menu: an item dispatching `action`, or a separator (no action).
struct AppMenuItem {
    std::string label;
    std::shared_ptr<const fw::Action> action;
    bool is_separator() const { return action == nullptr; }
};

struct AppMenu {
    std::string title;
    std::vector<AppMenuItem> items;
};

// "Nubex", "Navigate" and "Edit" with their items, in order.
std::vector<AppMenu> app_menus();

// The menus as the window's menu bar. Each item dispatches its action to the focused widget
// of `window` (or the window itself), so the same handlers as for key bindings apply. An item
// shows the keystroke `keymap` binds to its action where the window's focus is (after a tab,
// which the menu draws as its shortcut column), looked up again each time its menu opens.
// Only the key dispatcher handles the keys: the items register no shortcuts.
QMenuBar* build_menu_bar(QWidget* window, const fw::Keymap& keymap, QWidget* parent = nullptr);

} // namespace nubex::app
