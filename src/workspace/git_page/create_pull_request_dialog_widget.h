#pragma once

// The create-pull-request dialog's view, and the opening of the dialog in a window.

#include <QPointer>
#include <QWidget>

#include "kit/root.h"

class QCheckBox;

namespace nubex::api {
class ApiClient;
}
namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Button;
class Label;
class Spinner;
class TextInput;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::git_page {

class CreatePullRequestDialog;
class GitPage;
struct PullRequestTarget;

class CreatePullRequestDialogWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit CreatePullRequestDialogWidget(CreatePullRequestDialog& dialog,
                                           QWidget* parent = nullptr);

    kit::TextInput* title_input() const { return title_; }

  private:
    void sync();

    CreatePullRequestDialog& dialog_;
    kit::TextInput* title_;
    kit::TextInput* base_;
    kit::Spinner* base_spinner_;
    QWidget* template_row_;
    ui::DropdownSelect* template_select_;
    kit::TextInput* description_;
    kit::Spinner* description_spinner_;
    QCheckBox* draft_;
    kit::Label* error_;
    kit::Button* cancel_;
    kit::Button* submit_;
};

// Opens the dialog for `target` as a 600 px modal dialog of `root`'s window and moves the focus
// into its title once it is shown. The dialog closes itself by the returned handle; its model
// lives until the dialog is closed and no create request runs any more.
kit::DialogHandle open_create_pull_request_dialog(kit::Root& root, fw::GlobalStores& stores,
                                                  const api::ApiClient& api,
                                                  QPointer<GitPage> git_page,
                                                  const PullRequestTarget& target);

} // namespace nubex::workspace::git_page
