#pragma once

// The pull-request page's root view: the header (back, title, number, state badge, the
// Overview's popover triggers, the actions menu), the tab bar and the active tab's panel. It
// mirrors `GithubPrDetailsPage` and forwards input to it.

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;

namespace nubex::ui {
class StatusTag;
}
namespace nubex::kit {
class Button;
class ElidedLabel;
class Label;
class PopupMenu;
class TabBar;
class Tag;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;
class OverviewTabWidget;
class ChangesTabWidget;

class GithubPrDetailsPageWidget final : public QWidget {
    Q_OBJECT
public:
    // The page outlives its widget.
    explicit GithubPrDetailsPageWidget(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    OverviewTabWidget* overview_tab() const { return overview_; }
    ChangesTabWidget* changes_tab() const { return changes_; }
    // The right-hand group of the header, where the Overview adds its popover triggers.
    QHBoxLayout* header_actions() const { return header_actions_; }
    // Opens the actions menu (the "pr-actions-menu" button does).
    kit::PopupMenu* open_actions_menu();

private:
    QWidget* build_header();
    void sync();
    // An open actions menu follows the page: its entries' disabled flags, or the entries
    // themselves when they changed.
    void sync_actions_menu();
    void show_command_palette();
    void focus_changes_tab();
    void focus_content_when_shown();
    // Closes what was open for the pull request shown before (popovers, menus, the file search)
    // and gives the keyboard to the page, as when it is opened afresh.
    void let_go_of_pull_request();

    GithubPrDetailsPage& page_;
    kit::Button* back_;
    QStackedWidget* title_faces_;
    QWidget* placeholders_;
    QWidget* title_row_;
    kit::ElidedLabel* title_;
    kit::Label* number_;
    ui::StatusTag* badge_;
    QWidget* header_actions_widget_;
    QHBoxLayout* header_actions_;
    kit::Button* actions_;
    QPointer<kit::PopupMenu> actions_menu_;
    kit::TabBar* tabs_;
    QStackedWidget* body_;
    OverviewTabWidget* overview_;
    ChangesTabWidget* changes_;
};

} // namespace nubex::workspace::github_pr_page
