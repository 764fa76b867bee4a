#pragma once

// The Git page's left panel: a header with the title, the repository-wide actions and the mode
// toggle, the changed-file list (or the history in history mode) and the commit area.

#include <QWidget>

namespace nubex::fw {
class Keymap;
}
namespace nubex::kit {
class Button;
class Label;
class TextInput;
} // namespace nubex::kit
namespace nubex::ui {
class StatusAlert;
}
class QStackedWidget;

namespace nubex::workspace::git_page {

class GitPage;
class GitFileListWidget;
class HistoryTreeWidget;

class GitSidebarWidget final : public QWidget {
    Q_OBJECT
public:
    GitSidebarWidget(GitPage& page, fw::Keymap& keymap, QWidget* parent = nullptr);

    void sync();
    GitFileListWidget* file_list() const { return file_list_; }
    kit::TextInput* commit_input() const { return commit_input_; }

private:
    // The alerts, the message and the buttons under the list.
    void sync_commit_area();
    // Follows the open file's editor: a conflict it resolves can be committed at once.
    void attach_editor();
    void on_commit_button();
    void show_commit_menu();

    GitPage& page_;
    fw::Keymap& keymap_;
    QStackedWidget* stack_ = nullptr; // no repository, changes, history
    QWidget* no_repo_ = nullptr;
    QWidget* content_ = nullptr;
    kit::Label* title_ = nullptr;
    kit::Label* count_ = nullptr;
    kit::Button* abort_merge_ = nullptr;
    kit::Button* abort_rebase_ = nullptr;
    kit::Button* abort_cherry_pick_ = nullptr;
    kit::Button* stage_all_ = nullptr;
    kit::Button* restore_all_ = nullptr;
    kit::Button* mode_toggle_ = nullptr;
    QStackedWidget* lists_ = nullptr;
    GitFileListWidget* file_list_ = nullptr;
    QWidget* history_ = nullptr;
    HistoryTreeWidget* history_tree_ = nullptr;
    QWidget* commit_area_ = nullptr;
    ui::StatusAlert* detached_alert_ = nullptr;
    ui::StatusAlert* conflicts_alert_ = nullptr;
    ui::StatusAlert* load_error_alert_ = nullptr;
    ui::StatusAlert* operation_error_alert_ = nullptr;
    ui::StatusAlert* cherry_pick_alert_ = nullptr;
    ui::StatusAlert* empty_step_alert_ = nullptr;
    kit::TextInput* commit_input_ = nullptr;
    kit::Button* commit_button_ = nullptr;
    kit::Button* commit_menu_ = nullptr;
};

} // namespace nubex::workspace::git_page
