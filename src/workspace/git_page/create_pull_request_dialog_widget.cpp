/*
 * Builds the form for creating a pull request and ties it to its model and its window. Edits flow
 * from the inputs into the model through setters, and the model's change signal runs one sync that
 * writes the whole state back into the widgets. The opening function creates the model under the
 * window and the view inside the dialog frame, then turns the model's signals into questions,
 * notifications and closing. The model can outlive the view, because a running create request
 * delays its deletion until the request has ended.
 */
#include "workspace/git_page/create_pull_request_dialog_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/notification.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/dropdown_select.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/git_page/create_pull_request_dialog.h"
#include "workspace/git_page/git_page.h"

namespace nubex::workspace::git_page {

namespace {

// Shared by the frame's width and the template select's width, which is computed from it.
constexpr int DIALOG_WIDTH = 600;

// One template path in the template select.
class TemplateItem final : public ui::DropdownSelectItem {
  public:
    // The selected flag is a snapshot: items are not updated but built anew on each sync.
    TemplateItem(QString path, bool selected) : path_(std::move(path)), selected_(selected) {}
    bool is_selected() const override { return selected_; }
    QString trigger_label() const override { return path_; }
    bool matches(const QString& query) const override {
        return path_.contains(query, Qt::CaseInsensitive);
    }
    bool same_key(const ui::DropdownSelectItem& other) const override {
        // Compares through the label, which is the full path, so the other item needs no cast to
        // this type.
        return other.item_label() == path_;
    }
    QString item_label() const override { return path_; }

  private:
    QString path_;
    bool selected_;
};

// The bold heading above a field, used on its own and inside label_row.
kit::Label* field_label(const QString& text, QWidget* parent) {
    auto* label = new kit::Label(text, parent);
    label->set_bold(true);
    return label;
}

// A field's label with a spinner beside it while something loads into the field.
QWidget* label_row(const QString& text, kit::Spinner** spinner, QWidget* parent) {
    // The row owns label and spinner as Qt children. The spinner is also handed back through the
    // out parameter so that sync can show and hide it.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_label(text, row));
    *spinner = new kit::Spinner(row);
    layout->addWidget(*spinner);
    layout->addStretch(1);
    return row;
}

// Sets the input's text only when it differs, so the cursor stays where the user left it.
void mirror_text(kit::TextInput* input, const std::string& text) {
    const QString wanted = fw::to_qstring(text);
    if (input->text() != wanted) input->set_text(wanted);
}

} // namespace

CreatePullRequestDialogWidget::CreatePullRequestDialogWidget(CreatePullRequestDialog& dialog,
                                                             QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    // The object names set in this constructor identify the widgets to code that looks them up by
    // name.
    setObjectName(QStringLiteral("git-create-pull-request-dialog"));
    const auto& theme = kit::theme();
    auto* column = new QVBoxLayout(this);
    const int pad = theme.rem_px(1.25);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(theme.rem_px(0.5));

    auto* heading = new kit::Label(QStringLiteral("Create Pull Request"), this);
    heading->set_text_size_rem(1.25);
    heading->set_bold(true);
    column->addWidget(heading);
    auto* subtitle = new kit::Label(fw::to_qstring("Create a pull request from " + dialog_.owner() +
                                                   ":" + dialog_.head_branch() + " in " +
                                                   dialog_.owner() + "/" + dialog_.repo() + "."),
                                    this);
    subtitle->set_color_role(&kit::ThemeColors::muted_foreground);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(theme.rem_px(0.5));

    column->addWidget(field_label(QStringLiteral("Title"), this));
    title_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    title_->setObjectName(QStringLiteral("git-create-pull-request-title"));
    title_->set_placeholder(QStringLiteral("Pull request title"));
    column->addWidget(title_);

    // The spinner sits beside the label instead of covering the input, because the base branch can
    // be typed while the default one is still loading.
    column->addWidget(label_row(QStringLiteral("Base Branch"), &base_spinner_, this));
    base_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    base_->setObjectName(QStringLiteral("git-create-pull-request-base"));
    base_->set_placeholder(QStringLiteral("Base branch"));
    column->addWidget(base_);

    // Label and select share one container, so sync can hide the whole template field with a
    // single call.
    template_row_ = new QWidget(this);
    auto* template_column = new QVBoxLayout(template_row_);
    template_column->setContentsMargins(0, 0, 0, 0);
    template_column->addWidget(field_label(QStringLiteral("Template"), template_row_));
    template_select_ =
        new ui::DropdownSelect(QStringLiteral("git-create-pull-request-template"), template_row_);
    template_select_->set_placeholder(QStringLiteral("Select a pull request template..."));
    // As wide as the inputs: the dialog less its frame's two border pixels and the padding.
    const int field_width = DIALOG_WIDTH - 2 - 2 * pad;
    // With a padding of 20 pixels this is 600 - 2 - 40 = 558. The menu gets the same width, so it
    // lines up with its trigger.
    template_select_->set_width(field_width);
    template_select_->set_menu_width(field_width);
    // The label is the repository path itself, so it can go straight to the model. The model may
    // still ignore the choice or ask first, so the selection shown is settled by the next sync.
    template_select_->set_on_change([this](const ui::DropdownSelectItem& item) {
        dialog_.on_select_event(fw::to_std(item.item_label()));
    });
    template_column->addWidget(template_select_);
    column->addWidget(template_row_);

    column->addWidget(label_row(QStringLiteral("Description"), &description_spinner_, this));
    description_ = new kit::TextInput(kit::InputMode::MultiLine, this);
    description_->setObjectName(QStringLiteral("git-create-pull-request-description"));
    description_->set_placeholder(QStringLiteral("Add an optional description..."));
    description_->set_auto_grow(4, 10);
    column->addWidget(description_);

    draft_ = new QCheckBox(QStringLiteral("Create as draft"), this);
    draft_->setObjectName(QStringLiteral("git-create-pull-request-draft"));
    column->addWidget(draft_);

    error_ = new kit::Label(QString(), this);
    error_->setObjectName(QStringLiteral("git-create-pull-request-error"));
    error_->set_color_role(&kit::ThemeColors::danger);
    error_->setWordWrap(true);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new kit::Button(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel-create-pull-request"));
    cancel_->set_variant(kit::ButtonVariant::Outline);
    buttons->addWidget(cancel_);
    submit_ = new kit::Button(QStringLiteral("Create pull request"), this);
    submit_->setObjectName(QStringLiteral("submit-create-pull-request"));
    submit_->set_variant(kit::ButtonVariant::Primary);
    buttons->addWidget(submit_);
    column->addLayout(buttons);

    // The three text setters store the text without notifying, so typing does not run sync for
    // each key.
    connect(title_, &kit::TextInput::changed, this,
            [this](const QString& text) { dialog_.set_title(fw::to_std(text)); });
    connect(base_, &kit::TextInput::changed, this,
            [this](const QString& text) { dialog_.set_base_branch(fw::to_std(text)); });
    connect(description_, &kit::TextInput::changed, this,
            [this](const QString& text) { dialog_.set_description(fw::to_std(text)); });
    // Unlike the text setters, set_draft notifies and so leads back into sync. The loop ends
    // there, because QCheckBox emits toggled only when its state changes.
    connect(draft_, &QCheckBox::toggled, this,
            [this](bool checked) { dialog_.set_draft(checked); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // Kept editing: the keyboard goes back to the text, as in every composer, not to Cancel.
        dialog_.cancel([view = QPointer<CreatePullRequestDialogWidget>(this)] {
            if (!view) return;
            const bool titled = !view->title_->text().trimmed().isEmpty();
            (titled ? view->title_ : view->description_)->focus_input();
        });
    });
    connect(submit_, &QAbstractButton::clicked, this, [this] { dialog_.submit(); });
    // Any change in the model refreshes everything; there are no separate signals for single
    // fields.
    connect(&dialog_, &CreatePullRequestDialog::changed, this,
            &CreatePullRequestDialogWidget::sync);
    connect(&dialog_, &CreatePullRequestDialog::description_focus_requested, this,
            [this] { description_->focus_input(); });
    // The model sent its first notification from its own constructor, before this view was
    // connected, so the starting state has to be fetched here.
    sync();
}

void CreatePullRequestDialogWidget::sync() {
    // The inputs already hold what the user typed, so these calls matter when the model itself
    // changed a text, such as a loaded default branch or template.
    mirror_text(title_, dialog_.title());
    mirror_text(base_, dialog_.base_branch());
    mirror_text(description_, dialog_.description());
    base_spinner_->setVisible(dialog_.loading_base_branch());
    description_spinner_->setVisible(dialog_.loading_template());
    // Locked while a template loads, because the arriving text replaces the description without a
    // further question.
    description_->setEnabled(!dialog_.loading_template());

    // With a single template there is nothing to choose: the preparation has already put its text
    // into the description. With none there is nothing to offer.
    template_row_->setVisible(dialog_.template_count() >= 2);
    std::vector<ui::DropdownItem> items;
    // Rebuilt even when the list is the same, since this moves the selection mark, and puts it
    // back after the user declined to replace the description. While no template is selected the
    // comparison is false for every path.
    for (const auto& path : dialog_.templates())
        items.push_back(std::make_shared<const TemplateItem>(fw::to_qstring(path),
                                                             dialog_.selected_template() == path));
    template_select_->set_items(std::move(items));
    // Mirrors the model, which ignores a choice while a template loads, and also holds the select
    // still during a create request.
    template_select_->set_disabled(dialog_.loading_template() || dialog_.submitting());

    draft_->setChecked(dialog_.draft());
    const auto& error = dialog_.error_message();
    error_->setText(error ? fw::to_qstring(*error) : QString());
    // Hidden without a message, so the empty label takes no room in the column.
    error_->setVisible(error.has_value());
    // The model ignores cancel() during a request as well; the disabled button shows that.
    cancel_->setEnabled(!dialog_.submitting());
    submit_->setEnabled(!dialog_.submitting());
    submit_->set_loading(dialog_.submitting());
}

// Expects a live window, which becomes the model's parent. The connections below are made after
// the dialog opens, because the closing one needs the returned handle.
kit::DialogHandle open_create_pull_request_dialog(kit::Root& root, fw::GlobalStores& stores,
                                                  const api::ApiClient& api,
                                                  QPointer<GitPage> git_page,
                                                  const PullRequestTarget& target) {
    // The window owns the model, so a create request still finishes (notification, opening the
    // pull request) when the dialog was closed while it ran.
    auto* model = new CreatePullRequestDialog(stores, api, target, git_page, &root);
    // Assigned inside the builder below and read after open_dialog returns. It stays null if the
    // builder did not run.
    CreatePullRequestDialogWidget* view = nullptr;
    // The handlers below can run late, after a question was answered or a request ended, so they
    // hold the window through a guarded pointer.
    QPointer<kit::Root> window(&root);
    const kit::DialogHandle handle = root.open_dialog([&](kit::Dialog& frame) {
        frame.set_width(DIALOG_WIDTH);
        // The view's own column layout already sets the padding.
        frame.set_padding(0);
        view = new CreatePullRequestDialogWidget(*model);
        frame.set_body(view);
        // Escape, the close button and a click beside the dialog close it only once typed text
        // was discarded (text on its way to the server is not dropped by closing).
        frame.set_on_cancel([model, window, frame = QPointer<kit::Dialog>(&frame)] {
            // True lets the frame close right away. During a request that loses nothing, because
            // the model lives on until the request ends.
            if (model->submitting() || !model->has_unsent_text()) return true;
            // There is unsent text at this point, so this asks instead of running the function at
            // once. The frame is closed from the answer, if window and frame still exist by then.
            model->leave([window, frame] {
                if (window && frame) window->close_dialog(frame);
            });
            // Keeps the dialog open while the question is on screen.
            return false;
        });
    });
    QObject::connect(
        model, &CreatePullRequestDialog::discard_confirmation_requested, &root,
        [window](CreatePullRequestDialog::DiscardCause cause, const std::function<void()>& discard,
                 const std::function<void()>& keep) {
            if (!window) return;
            // Choosing a template endangers only the description and leaves the dialog open, so it
            // has its own wording and dialog name.
            if (cause == CreatePullRequestDialog::DiscardCause::Template) {
                ui::ask_to_discard_unsent_text(
                    *window, QStringLiteral("git-create-pull-request-template-unsent-dialog"),
                    QStringLiteral("The description you wrote has not been sent. The template you "
                                   "chose takes its place."),
                    discard, keep);
                return;
            }
            // The cause is the one given to leave() by its caller. It changes only the last
            // sentence; the discard and keep functions are passed on unchanged either way.
            const bool quitting = cause == CreatePullRequestDialog::DiscardCause::Quitting;
            ui::ask_to_discard_unsent_text(
                *window, QStringLiteral("git-create-pull-request-leave-unsent-dialog"),
                QStringLiteral("The pull request you are writing has not been created. ") +
                    (quitting ? QStringLiteral("Quitting discards its title and description.")
                              : QStringLiteral("Closing the dialog discards its title and description.")),
                discard, keep);
        });
    // Emitted after a successful create and by a Cancel that goes through; both close the dialog
    // by its handle and do not pass the frame's cancel check again.
    QObject::connect(model, &CreatePullRequestDialog::close_requested, &root, [window, handle] {
        if (window) window->close_dialog(handle);
    });
    // Goes to the window and not to the view, so a create request that fails after the dialog was
    // closed is still reported.
    QObject::connect(model, &CreatePullRequestDialog::notification_requested, &root,
                     [window](const QString& title, const QString& message) {
                         if (!window) return;
                         kit::Notification notification;
                         notification.kind = kit::NotificationKind::Error;
                         notification.title = title;
                         notification.message = message;
                         window->push_notification(std::move(notification));
                     });
    // Runs once the dialog has closed, or at once if none was opened. It ends the Git page's link
    // to the model first, then deletes the model now or when its request is done.
    const auto release = [model, git_page] {
        // A closed dialog holds nothing the user could still lose.
        if (git_page) git_page->set_pull_request_dialog(nullptr);
        // Deferred deletion matters here: closing after a successful create happens inside the
        // model's own continuation, which goes on to open the pull request.
        if (!model->submitting()) return model->deleteLater();
        // The model announces the end of a request with the changed signal, on failure as well as
        // on success. Other changes arriving during the request are passed over by the test, and
        // calling deleteLater more than once does no harm in Qt.
        QObject::connect(model, &CreatePullRequestDialog::changed, model, [model] {
            if (!model->submitting()) model->deleteLater();
        });
    };
    // Without a handle no closed signal would ever come, and the model would stay until the window
    // is destroyed.
    if (handle)
        QObject::connect(handle.data(), &kit::Dialog::closed, model, release);
    else
        release();
    if (view) {
        // Waits for the event loop, so the focus is set after the dialog has been opened. With the
        // view as context object the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, view, [view] { view->title_input()->focus_input(); });
    }
    return handle;
}

} // namespace nubex::workspace::git_page
