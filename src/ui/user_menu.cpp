/*
 * Turns the title bar's input into a list of plain rows, and those rows into entries of a popup
 * menu. The button keeps the last input it was given and reads it again at each click, so a menu
 * shows the state of the moment it was opened. Its trigger decides both the button's face and
 * which of the two row lists is used.
 */
#include "ui/user_menu.h"

#include <QHBoxLayout>

#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/icons.h"
#include "kit/popup_menu.h"
#include "ui/assets.h"
#include "ui/file_icons.h"

namespace nubex::ui {

namespace {

using Kind = UserMenuRow::Kind;

QString git_config_icon() {
    const auto icon = file_icon_for_path(QStringLiteral(".gitconfig"));
    return icon ? *icon : QStringLiteral("icons/file.svg");
}

// Adds the page rows in menu order, leaving out a page without a callback and the page already
// shown. With all callbacks set, `all_pages` false and Settings current, the result is Git Config
// and About.
void add_page_rows(std::vector<UserMenuRow>& rows, const UserMenuInput& input, bool all_pages) {
    auto add = [&](UserMenuPage page, const UserMenuCallback& callback, const char* caption,
                   QString icon, std::optional<std::uint64_t> badge = std::nullopt) {
        if (!callback || input.current_page == page) return;
        rows.push_back({Kind::Item, QString::fromUtf8(caption), std::move(icon), callback, badge});
    };
    if (all_pages) {
        add(UserMenuPage::Git, input.git, "Git", app_icon_path(AppIcon::GitBranch));
        add(UserMenuPage::Github, input.github, "GitHub", QStringLiteral("icons/github.svg"),
            input.github_count);
    }
    add(UserMenuPage::GitConfig, input.git_config, "Git Config", git_config_icon());
    add(UserMenuPage::Settings, input.settings, "Settings", QStringLiteral("icons/settings-2.svg"));
    add(UserMenuPage::About, input.about, "About", app_icon_path(AppIcon::Info));
}

void append_rows(kit::PopupMenu& menu, const std::vector<UserMenuRow>& rows) {
    for (const auto& row : rows) {
        switch (row.kind) {
        case Kind::Separator: menu.add_separator(); break;
        case Kind::Header: menu.add_item(row.caption, row.icon, nullptr); break;
        case Kind::Item: {
            // The badge takes an int, so the 64-bit count is capped first: 3,000,000,000 becomes
            // 2,147,483,647 instead of being narrowed to some other value. A count of 0 still gets
            // a badge, since only an empty optional means none.
            QWidget* trailing = row.badge ? new kit::CountBadge(static_cast<int>(std::min<std::uint64_t>(*row.badge, INT32_MAX))) : nullptr;
            // The handler holds its own share of the callback, because the row vector is gone by
            // the time a row is chosen. Both the pointer and the function in it may be empty, and
            // then choosing does nothing.
            menu.add_item(row.caption, row.icon, [callback = row.on_choose] {
                if (callback && *callback) (*callback)();
            }, {}, trailing);
            break;
        }
        }
    }
}

} // namespace

std::vector<UserMenuRow> user_menu_rows(const UserMenuInput& input) {
    std::vector<UserMenuRow> rows;
    rows.push_back({Kind::Header, input.user_label, QStringLiteral("icons/user.svg"), nullptr, {}});
    rows.push_back({Kind::Separator, {}, {}, nullptr, {}});
    add_page_rows(rows, input, true);
    // The separator is added together with its row, so a menu without sign-out does not end in a
    // line.
    if (input.sign_out) {
        rows.push_back({Kind::Separator, {}, {}, nullptr, {}});
        rows.push_back({Kind::Item, QStringLiteral("Sign out"), QStringLiteral("icons/arrow-right.svg"),
                        input.sign_out, {}});
    }
    return rows;
}

std::vector<UserMenuRow> short_menu_rows(const UserMenuInput& input) {
    std::vector<UserMenuRow> rows;
    add_page_rows(rows, input, false);
    return rows;
}

kit::PopupMenu& user_menu(kit::PopupMenu& menu, const UserMenuInput& input) {
    append_rows(menu, user_menu_rows(input));
    return menu;
}

kit::PopupMenu& short_menu(kit::PopupMenu& menu, const UserMenuInput& input) {
    append_rows(menu, short_menu_rows(input));
    return menu;
}

UserMenuButton::UserMenuButton(const UserMenuInput& input, QWidget* parent)
    : kit::Button({}, parent) {
    set_variant(kit::ButtonVariant::Ghost);
    set_input(input);
    connect(this, &QAbstractButton::clicked, this, [this] { open_menu(); });
}

// May be called repeatedly and with a different trigger each time. The avatar and its layout are
// made on the first signed-in input, reused by later ones, and removed again when the trigger
// changes.
void UserMenuButton::set_input(const UserMenuInput& input) {
    input_ = input;
    setObjectName(input.button_id);
    if (input.trigger == UserMenuTrigger::SignedIn) {
        set_icon_path({});
        if (!avatar_) {
            auto* layout = new QHBoxLayout(this);
            layout->setContentsMargins(2, 2, 2, 2);
            avatar_ = new kit::Avatar(this);
            // Clicks on the avatar must reach the button beneath it, which opens the menu.
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(avatar_);
        }
        avatar_->set_person(input.user_label, input.avatar_url.value_or(QString()));
    } else {
        // A widget holds one layout at a time, so the old one has to go before a later signed-in
        // input can install a new one. On a button that never had an avatar both deletes act on
        // null and do nothing.
        delete layout();
        delete avatar_;
        avatar_ = nullptr;
        set_icon_path(QStringLiteral("icons/ellipsis-vertical.svg"));
    }
}

void UserMenuButton::open_menu() {
    // `menu_` is a QPointer and turns null once the popup is destroyed, so this branch runs only
    // for a popup that still exists.
    if (menu_) {
        menu_->close_popover();
        menu_->deleteLater();
    }
    auto* popup = new kit::PopupMenu(this);
    popup->setObjectName(input_.button_id + QStringLiteral("-menu"));
    // A closed menu goes: the next click builds it from the input of that moment.
    connect(popup, &kit::Popover::open_changed, popup, [popup](bool open) {
        if (open) return;
        // Deletion waits for the event loop. Clearing the name at once keeps a lookup by object
        // name from finding the closed menu beside a new one.
        popup->setObjectName({});
        popup->deleteLater();
    });
    if (input_.trigger == UserMenuTrigger::SignedIn)
        user_menu(*popup, input_);
    else
        short_menu(*popup, input_);
    menu_ = popup;
    popup->open();
}

UserMenuButton* user_menu_button(const UserMenuInput& input, QWidget* parent) {
    if (input.trigger == UserMenuTrigger::Nothing) return nullptr;
    return new UserMenuButton(input, parent);
}

} // namespace nubex::ui
