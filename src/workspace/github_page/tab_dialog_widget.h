#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "workspace/config/pull_request_tabs.h"
#include "workspace/github_page/tab_dialog.h"

class QCheckBox;
class QVBoxLayout;
class QLayout;
class QScrollArea;

namespace nubex::kit {
class Button;
class Dialog;
class Label;
class Root;
class Spinner;
class TextInput;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::github_page {

class GithubPage;

// The view of a `GithubPullRequestTabDialog`: header, the name, five token fields with chips
// and suggestions, the review state, the drafts checkbox, the error line and the footer.
class GithubPullRequestTabDialogWidget final : public QWidget {
    Q_OBJECT
public:
    explicit GithubPullRequestTabDialogWidget(GithubPullRequestTabDialog& dialog,
                                              QWidget* parent = nullptr);

    kit::TextInput* name_input() const { return name_; }
    kit::TextInput* input(GithubPullRequestTabDialog::Field field) const;

private:
    struct TokenField {
        QLayout* chips = nullptr;
        QWidget* chip_row = nullptr;
        kit::TextInput* input = nullptr;
        QLayout* suggestions = nullptr;
        QWidget* suggestion_row = nullptr;
    };
    void build_token_field(GithubPullRequestTabDialog::Field field, QVBoxLayout* body);
    void sync();
    void sync_token_field(GithubPullRequestTabDialog::Field field);
    // Runs `change` on the dialog from a chip or suggestion of `field`, keeping the keyboard in
    // that field's input: the pressed button goes with the rebuilt row.
    void change_field(GithubPullRequestTabDialog::Field field, const std::function<void()>& change);

    GithubPullRequestTabDialog& dialog_;
    QScrollArea* body_ = nullptr;
    kit::Label* title_ = nullptr;
    kit::TextInput* name_ = nullptr;
    std::array<TokenField, 5> fields_;
    kit::Spinner* labels_loading_ = nullptr;
    kit::Label* labels_hint_ = nullptr;
    ui::DropdownSelect* review_ = nullptr;
    QCheckBox* drafts_ = nullptr;
    kit::Label* error_ = nullptr;
    kit::Button* cancel_ = nullptr;
    kit::Button* submit_ = nullptr;
    bool error_shown_ = false;
};

// Opens the dialog for a new tab (`tab` none) or for editing `tab` in `root`'s dialog layer;
// the name input has the focus once it is drawn. The dialog closes itself after saving.
QPointer<kit::Dialog> open_tab_dialog(kit::Root& root, GithubPage& page,
                                      std::optional<GithubHomePullRequestTab> tab);

// Asks "Delete pull request list?" and deletes the tab on "Delete".
QPointer<kit::Dialog> confirm_delete_pull_request_tab(kit::Root& root, GithubPage& page,
                                                      const GithubHomePullRequestTab& tab);

} // namespace nubex::workspace::github_page
