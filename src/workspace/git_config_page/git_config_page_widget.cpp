/*
 * Draws the Git configuration page: a header with the file's name, unsaved mark, folder and
 * buttons, a line for a refused save, and a body that shows either a message or the editor. The
 * state lives in `GitConfigPage`; `sync` reads it afresh on each `changed` signal and sets the
 * widgets from it. User actions go the other way, to the page's `save` or to navigation. When the
 * page needs a decision it emits a signal with an answer function, which this widget passes to a
 * dialog.
 */
#include "workspace/git_config_page/git_config_page_widget.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "ui/confirm_dialog.h"
#include "ui/file_icons.h"
#include "ui/unsaved_changes_dialog.h"
#include "workspace/git_config_page/git_config_page.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::git_config_page {

// Builds the fixed widgets, connects them and leaves their first state to `sync`. The page and the
// stores are kept as references and must outlive the widget.
GitConfigPageWidget::GitConfigPageWidget(GitConfigPage& page, fw::GlobalStores& stores, QWidget* parent)
    : QWidget(parent), page_(page), stores_(stores) {
    setObjectName(QStringLiteral("git-config-page"));
    // Lets the page take the focus while there is no editor yet; `sync` later passes it on to the
    // text.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("git-config-header"));
    header->setFixedHeight(45);
    // Needed for a plain `QWidget` to draw the border from its style sheet.
    header->setAttribute(Qt::WA_StyledBackground);
    // The style sheet contains the colour's value, so it has to be built again for another theme.
    // The `#git-config-header` selector keeps the border off the child widgets.
    kit::follow_theme(*header, [header] {
        kit::set_style_sheet(*header,
                             QStringLiteral("#git-config-header { border-bottom: 1px solid %1; }")
                                 .arg(kit::theme().colors().border.css()));
    });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    icon_ = new kit::Icon(QStringLiteral("icons/file.svg"), header);
    name_ = new kit::Label(QStringLiteral("Git Config"), header);
    name_->setObjectName(QStringLiteral("git-config-file-name"));
    dot_ = new QWidget(header);
    dot_->setObjectName(QStringLiteral("git-config-unsaved-dot"));
    // With 8 by 8 pixels, the corner radius of 4 set below makes the square a circle.
    dot_->setFixedSize(8, 8);
    kit::follow_theme(*dot_, [dot = dot_] {
        kit::set_style_sheet(*dot, QStringLiteral("background: %1; border-radius: 4px;")
                                       .arg(kit::theme().colors().foreground.css()));
    });
    folder_ = new kit::Label(QString(), header);
    folder_->setObjectName(QStringLiteral("git-config-folder"));
    folder_->set_color_role(&kit::ThemeColors::muted_foreground);
    row->addWidget(icon_);
    row->addWidget(name_);
    row->addWidget(dot_);
    row->addWidget(folder_);
    row->addStretch(1);
    save_ = new kit::Button(QStringLiteral("Save"), header);
    save_->setObjectName(QStringLiteral("git-config-save"));
    save_->set_button_size(kit::ButtonSize::Small);
    save_->set_variant(kit::ButtonVariant::Ghost);
    auto* close = new kit::Button(QString(), header);
    close->setObjectName(QStringLiteral("git-config-close"));
    close->set_icon_path(QStringLiteral("icons/close.svg"));
    close->set_tooltip(QStringLiteral("Close"));
    close->set_button_size(kit::ButtonSize::Small);
    close->set_variant(kit::ButtonVariant::Ghost);
    row->addWidget(save_);
    row->addWidget(close);
    column->addWidget(header);
    // A save git refused: its message stays until a save goes through.
    save_error_ = new kit::Label(QString(), this);
    save_error_->setObjectName(QStringLiteral("git-config-save-error"));
    save_error_->set_color_role(&kit::ThemeColors::danger);
    save_error_->setWordWrap(true);
    save_error_->setContentsMargins(12, 6, 12, 6);
    // Hidden at first so that it takes no space in the column; `sync` shows it when the page has a
    // save error.
    save_error_->hide();
    column->addWidget(save_error_);
    body_ = new QStackedWidget(this);
    message_ = new kit::Label(QString(), body_);
    message_->setObjectName(QStringLiteral("git-config-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The first widget in the stack is the current one, so the message page shows until the editor
    // is added.
    body_->addWidget(message_);
    // The stretch of 1 gives the body the height that the header and the error line leave over.
    column->addWidget(body_, 1);

    connect(save_, &QAbstractButton::clicked, this, [this] { page_.save(); });
    connect(close, &QAbstractButton::clicked, this, [this] { navigation::navigate_back(stores_); });
    // The action and the close button take the same way out, so the keyboard and the mouse behave
    // alike.
    fw::on_action<CloseWorkspacePage>(this, [this] { navigation::navigate_back(stores_); });
    // The editor's own Save key goes through the page, which checks for outside edits first.
    fw::on_action_capture<editor::Save>(this, [this] { page_.save(); });
    connect(&page_, &GitConfigPage::changed, this, &GitConfigPageWidget::sync);
    connect(&page_, &GitConfigPage::overwrite_requested, this, &GitConfigPageWidget::ask_overwrite);
    connect(&page_, &GitConfigPage::unsaved_changes_requested, this,
            [this](const std::string& path, std::function<void(ui::UnsavedChoice)> answer) {
                ui::show_unsaved_changes(this, QStringLiteral("git-config"), fw::to_qstring(path),
                                         std::move(answer));
            });
    // The page may have finished loading before this widget was connected, and its signal for that
    // would not come again.
    sync();
}

// The view works on the page's `Editor`, so it is deleted here, while this object is still whole,
// and not later with the other children by the base class. Deleting a child takes it out of its
// parent, so Qt does not delete it twice.
GitConfigPageWidget::~GitConfigPageWidget() {
    delete editor_view_;
    editor_view_ = nullptr;
}

// Can run any number of times: it sets each widget from the page's present state and creates the
// editor view only once.
void GitConfigPageWidget::sync() {
    editor::Editor* editor = page_.editor();
    if (editor && !editor_view_) {
        editor_view_ = new editor::EditorWidget(*editor, body_);
        body_->addWidget(editor_view_);
        // Focus given to the page goes to the editor's text from now on, so the user can type at
        // once.
        setFocusProxy(editor_view_->text_element());
    }
    const bool has_editor = editor_view_ != nullptr;
    save_error_->setVisible(page_.save_error().has_value());
    // Without an error the text is emptied as well, so no old message is left in the hidden label.
    save_error_->setText(page_.save_error()
                             ? fw::to_qstring("Not saved: git cannot read this configuration: " + *page_.save_error())
                             : QString());
    body_->setCurrentWidget(has_editor ? static_cast<QWidget*>(editor_view_) : message_);
    // Blank while loading, then the reason if the load failed. Once the editor exists there is no
    // load error and the fallback text is set, but the label is then not the stack's current
    // widget.
    message_->setText(page_.loading() ? QString() : fw::to_qstring(page_.load_error().value_or("Unable to load ~/.gitconfig")));
    save_->setVisible(has_editor);
    // Disabled during a save although the edits still count as unsaved, so the dot can stay
    // visible while the button is off.
    save_->setEnabled(page_.has_unsaved_edits() && !page_.saving());
    dot_->setVisible(page_.has_unsaved_edits());
    icon_->setVisible(has_editor);
    // Hidden first because the return below skips the folder when there is no editor; with one, it
    // is shown again further down.
    folder_->setVisible(false);
    if (!has_editor) {
        name_->setText(QStringLiteral("Git Config"));
        return;
    }
    const std::filesystem::path path(editor->file_path());
    // For "/home/u/.gitconfig" the name is ".gitconfig" and the folder label reads "- /home/u". A
    // path that ends in a slash has no file name and gets the fallback.
    const QString name = path.filename().empty() ? QStringLiteral(".gitconfig") : fw::to_qstring(path.filename().string());
    name_->setText(name);
    icon_->set_path(ui::file_icon_for_path(name).value_or(QStringLiteral("icons/file.svg")));
    const std::string folder = path.parent_path().string();
    // A bare file name has no parent folder, and the label would otherwise show a lone dash.
    folder_->setVisible(!folder.empty());
    folder_->setText(fw::to_qstring("- " + folder));
}

// Turns the page's request into a dialog and returns without waiting; the answer function carries
// the decision back later.
void GitConfigPageWidget::ask_overwrite(const OverwriteRequest& request) {
    auto* root = kit::Root::of(this);
    // With no root there is nowhere to show the question. It is answered with no, so the file
    // stays as it is and the callers waiting on the save get their result.
    if (!root) return request.answer(false);
    // The request is a local object of the page's save callback and is gone by the time a button
    // is clicked, so the handlers hold their own copies of the answer function.
    auto answer = request.answer;
    root->open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("git-config-overwrite-dialog"));
        ui::ConfirmDialog(QStringLiteral("File changed on disk"),
                          fw::to_qstring(request.path + " changed outside this page since it was loaded. Overwrite it "
                                                        "with the text shown here?"))
            .confirm_label(QStringLiteral("Overwrite"))
            .cancel_label(QStringLiteral("Cancel"))
            .confirm_variant(kit::ButtonVariant::Danger)
            .on_confirm([answer] {
                answer(true);
                return true;
            })
            .on_cancel([answer] {
                answer(false);
                return true;
            })
            .into_dialog(dialog);
    });
}

} // namespace nubex::workspace::git_config_page
