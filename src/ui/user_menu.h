#pragma once

// The title bar's menu button: the signed-in user's avatar opening the user menu (name, pages,
// sign-out), or a vertical ellipsis opening the short menu (Git Config, Settings, About).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>

#include "kit/button.h"

namespace nubex::kit {
class Avatar;
class PopupMenu;
} // namespace nubex::kit

namespace nubex::ui {

enum class UserMenuTrigger { SignedIn, SignedOut, Nothing };
enum class UserMenuPage { Git, Github, GitConfig, Settings, About, Other };

using UserMenuCallback = std::shared_ptr<std::function<void()>>;

// What the title bar hands over on every render.
struct UserMenuInput {
    QString button_id;
    UserMenuTrigger trigger = UserMenuTrigger::Nothing;
    QString user_label;
    std::optional<QString> avatar_url;
    UserMenuPage current_page = UserMenuPage::Other;
    std::uint64_t github_count = 0;
    UserMenuCallback git, github, git_config, settings, about, sign_out;
};

// One row of a menu, before it is placed into the kit's popup menu.
struct UserMenuRow {
    enum class Kind { Header, Separator, Item };
    Kind kind = Kind::Item;
    QString caption;
    QString icon;
    UserMenuCallback on_choose;
    std::optional<std::uint64_t> badge; // the GitHub row's count, as it was when built
};

std::vector<UserMenuRow> user_menu_rows(const UserMenuInput& input);
std::vector<UserMenuRow> short_menu_rows(const UserMenuInput& input);

// Appends the rows to `menu` and returns it.
kit::PopupMenu& user_menu(kit::PopupMenu& menu, const UserMenuInput& input);
kit::PopupMenu& short_menu(kit::PopupMenu& menu, const UserMenuInput& input);

// The trigger button (named `button_id`). Clicking it opens the matching menu, built from the
// input of that moment.
class UserMenuButton final : public kit::Button {
    Q_OBJECT
public:
    explicit UserMenuButton(const UserMenuInput& input, QWidget* parent = nullptr);

    // New figures from the title bar (a count, an avatar, another page): the button shows them
    // at once and the next menu is built from them, while an open menu stays open as it was
    // built. The trigger of `input` is not nothing.
    void set_input(const UserMenuInput& input);

private:
    void open_menu();

    UserMenuInput input_;
    kit::Avatar* avatar_ = nullptr;
    QPointer<kit::PopupMenu> menu_;
};

// The trigger button, or null when the trigger is nothing.
UserMenuButton* user_menu_button(const UserMenuInput& input, QWidget* parent = nullptr);

} // namespace nubex::ui
