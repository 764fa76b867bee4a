#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "workspace/root/workspace_view.h"

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace nubex::fw {
class Action;
}
namespace nubex::kit {
class Button;
class TabBar;
class Tag;
} // namespace nubex::kit
namespace nubex::ui {
class StatusTag;
class UserMenuButton;
} // namespace nubex::ui

namespace nubex::workspace {

struct Notice;

// The window content: a title bar with the primary navigation and global buttons above the
// page the router location selects; a loading view while the sign-in state is unknown.
class WorkspaceViewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceViewWidget(WorkspaceView& view, QWidget* parent = nullptr);

    // The widget of a page, built the first time it is asked for: a page the user never opens
    // costs nothing at start.
    QWidget* page_widget(WorkspaceView::PageIndex index);

private:
    void sync();
    void build_title_bar(QWidget* bar);
    // The account button: the user's avatar (initials until the picture arrives) opening the
    // user menu, or a vertical ellipsis opening the short menu; built again when what it shows
    // or offers changes.
    void sync_account_menu(const TitleBarState& state);
    // Offers `action` to the page on screen, wherever the keyboard focus is (the title bar's
    // buttons and keys pressed while the title bar has the focus).
    void forward_to_page(const fw::Action& action);
    // A notice posted by a model: shown until closed, with a copy button for its address.
    void show_notice(const Notice& notice);
    QWidget* routed_page_widget();
    QWidget* make_page_widget(WorkspaceView::PageIndex index);

    WorkspaceView& view_;
    QStackedWidget* content_ = nullptr;   // loading view or workspace
    QWidget* loading_ = nullptr;
    QWidget* workspace_ = nullptr;
    QWidget* title_bar_ = nullptr;
    QStackedWidget* pages_ = nullptr;     // the routed page, or an empty area
    QPointer<QWidget> sheet_;             // the side sheet last seen open
    QPointer<QWidget> sheet_page_;        // the page it was opened on
    QWidget* no_page_ = nullptr;
    std::array<QWidget*, WorkspaceView::PAGE_COUNT> page_widgets_{}; // null until first shown
    kit::Tag* dev_tag_ = nullptr;
    kit::TabBar* tabs_ = nullptr;
    ui::StatusTag* unread_badge_ = nullptr;
    kit::Button* refresh_ = nullptr;
    kit::Button* update_ = nullptr;
    kit::Button* file_search_ = nullptr;
    kit::Button* command_palette_ = nullptr;
    kit::Button* sign_in_ = nullptr;
    QHBoxLayout* account_slot_ = nullptr;
    ui::UserMenuButton* account_ = nullptr;
    QString account_key_; // what the account button was last built from
    bool forwarding_ = false;
    bool page_prepared_ = false; // the page behind the loading view is built or on its way
};

} // namespace nubex::workspace
