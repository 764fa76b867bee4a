#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

namespace nubex::kit {
class Button;
class Dialog;
class Label;
class TabBar;
class Tag;
} // namespace nubex::kit
namespace nubex::ui {
class CommandPalette;
class StatusTag;
class VariableList;
} // namespace nubex::ui

class QHBoxLayout;
class QStackedWidget;
class QTimer;

namespace nubex::workspace {
class FailureView;
}

namespace nubex::workspace::github_page {

class GithubPage;
class ManageTabsView;

// The sign-in card shown while nobody is signed in.
QWidget* make_sign_in_card(GithubPage& page, QWidget* parent);

// The GitHub home page: the sign-in card when signed out; otherwise the greeting and date, the
// saved tabs with the pull-request list (or the manage view), and beside them the notifications
// and "My Repositories". It mirrors the page on every change.
class GithubPageWidget final : public QWidget {
    Q_OBJECT
public:
    explicit GithubPageWidget(GithubPage& page, QWidget* parent = nullptr);

    GithubPage& page() const { return page_; }
    ui::VariableList* pull_request_list() const { return pull_requests_; }
    ui::VariableList* notification_list() const { return notifications_; }
    ui::VariableList* repository_list() const { return repositories_; }
    ManageTabsView* manage_view() const { return manage_; }
    // Opens the page's command palette over the window.
    ui::CommandPalette* show_command_palette();

    // The right column's widest, and its narrowest before the left column gives way too; the
    // width the left column keeps before the right one shrinks.
    static constexpr int RIGHT_COLUMN_PX = 600;
    static constexpr double RIGHT_COLUMN_MIN_REM = 20;
    static constexpr double LEFT_COLUMN_COMFORT_REM = 35;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_home(QWidget* home);
    void fit_columns();
    void sync();
    void sync_tabs();
    void sync_counts();
    // `card`: the manage card the dialog is about, where the focus returns when it closes.
    void open_dialog_tracked(QPointer<kit::Dialog> dialog, std::size_t card);
    std::size_t saved_tab_index(const std::string& id) const;

    GithubPage& page_;
    QStackedWidget* faces_ = nullptr;
    QWidget* sign_in_ = nullptr;
    QWidget* home_ = nullptr;
    kit::Label* greeting_ = nullptr;
    kit::Label* date_ = nullptr;
    kit::TabBar* tabs_ = nullptr;
    std::vector<std::string> tab_names_; // what the tab bar was built from
    QStackedWidget* content_ = nullptr;
    QWidget* list_area_ = nullptr;
    FailureView* pull_requests_error_ = nullptr;
    ui::VariableList* pull_requests_ = nullptr;
    ManageTabsView* manage_ = nullptr;
    ui::StatusTag* unread_badge_ = nullptr;
    kit::Tag* notification_count_ = nullptr;
    FailureView* notifications_error_ = nullptr;
    ui::VariableList* notifications_ = nullptr;
    kit::Tag* repository_count_ = nullptr;
    FailureView* repositories_error_ = nullptr;
    ui::VariableList* repositories_ = nullptr;
    QTimer* clock_ = nullptr;
    QWidget* right_box_ = nullptr;
    QHBoxLayout* main_row_ = nullptr;
    std::vector<QPointer<kit::Dialog>> dialogs_;
};

} // namespace nubex::workspace::github_page
