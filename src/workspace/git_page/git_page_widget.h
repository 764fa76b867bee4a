#pragma once

// The Git page's view: the header with the repository and branch selects, the empty state or
// the split of sidebar, file view and terminal panel. It mirrors the page on `changed()` and
// turns the page's requests (notifications, confirmations) into overlays of its window.

#include <QWidget>

#include <optional>
#include <string>

namespace nubex::fw {
class GlobalStores;
class Keymap;
} // namespace nubex::fw
namespace nubex::kit {
class Button;
class ElidedLabel;
class Label;
class ResizablePanels;
class Spinner;
} // namespace nubex::kit
namespace nubex::terminal {
class TerminalWidget;
}
namespace nubex::ui {
class DropdownSelect;
}
class QStackedWidget;

namespace nubex::workspace::interactive_rebase_todo_view {
class InteractiveRebaseTodoWidget;
}

namespace nubex::workspace::git_page {

class FileViewWidget;
class GitPage;
class GitSidebarWidget;
struct ConfirmRequest;
struct UnsavedChangesRequest;
struct PaletteRequest;
struct PullRequestTarget;

class GitPageWidget final : public QWidget {
    Q_OBJECT
public:
    GitPageWidget(GitPage& page, fw::GlobalStores& stores, fw::Keymap& keymap,
                  QWidget* parent = nullptr);

    GitSidebarWidget* sidebar() const { return sidebar_; }
    FileViewWidget* file_view() const { return file_view_; }

private:
    void sync();
    void build_header(QWidget* header);
    QWidget* build_empty_state();
    void sync_interactive_rebase();
    void show_confirm(const ConfirmRequest& request);
    void show_unsaved_changes(const UnsavedChangesRequest& request);
    void show_notification(const QString& id, const QString& title, const QString& message);
    void show_file_search(const std::vector<std::string>& paths);
    void show_palette(const PaletteRequest& request);
    void show_create_pull_request(const PullRequestTarget& target);
    void sync_pull_request_button();
    // The open file's editor takes the keys, or the page when no file is open.
    void focus_content();
    void on_pull_request_clicked();

    GitPage& page_;
    fw::GlobalStores& stores_;
    fw::Keymap& keymap_;
    ui::DropdownSelect* repo_select_ = nullptr;
    ui::DropdownSelect* branch_select_ = nullptr;
    // The repository the header's boxes were last synced for: a search typed in them belongs
    // to it.
    std::optional<std::string> boxes_repository_;
    QWidget* badges_ = nullptr;
    kit::Button* ahead_ = nullptr;
    kit::Button* behind_ = nullptr;
    QWidget* syncing_ = nullptr;
    kit::Button* fetch_ = nullptr;
    // A local operation that changes the repository (a switch, a merge) and what it is.
    QWidget* operation_running_ = nullptr;
    kit::ElidedLabel* operation_running_text_ = nullptr;
    kit::Button* pull_request_ = nullptr;
    kit::Button* terminal_toggle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_state_ = nullptr;
    kit::Label* empty_hint_key_ = nullptr;
    kit::Label* empty_problem_ = nullptr;
    kit::ResizablePanels* split_ = nullptr;
    kit::ResizablePanels* editor_terminal_split_ = nullptr;
    GitSidebarWidget* sidebar_ = nullptr;
    FileViewWidget* file_view_ = nullptr;
    QWidget* terminal_panel_ = nullptr;
    terminal::TerminalWidget* terminal_ = nullptr;
    QWidget* rebase_panel_ = nullptr;
    interactive_rebase_todo_view::InteractiveRebaseTodoWidget* rebase_widget_ = nullptr;
    const void* shown_rebase_view_ = nullptr;
};

} // namespace nubex::workspace::git_page
