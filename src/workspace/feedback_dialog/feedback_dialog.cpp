/*
 * Shows a form with a type, a title and a description and posts it to the backend. `open` creates
 * the state object, which builds the form into a dialog; `submit` copies the fields into a
 * background request, and `show_result` ends the busy state and tells the user the outcome. The
 * dialog and the request can end in either order, so both ends call `finish_if_done`, and the
 * object is deleted once neither is left. The input pointers belong to the dialog's body and may
 * be used only while `dialog_` is set.
 */
#include "workspace/feedback_dialog/feedback_dialog.h"

#include <memory>

#include <QVBoxLayout>

#include "core/utf8.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "kit/dialog.h"
#include "kit/notification.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/confirm_dialog.h"
#include "ui/dropdown_select.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::feedback_dialog {

namespace {

// These texts are both what the select shows and what `feedback_type` compares with, so a change
// of wording here keeps the two in step.
const QString BUG_REPORT = QStringLiteral("Bug Report");
const QString FEATURE_REQUEST = QStringLiteral("Feature Request");

// One text of a select whose choice the items share.
class TextItem final : public ui::DropdownSelectItem {
  public:
    TextItem(QString text, std::shared_ptr<QString> selected)
        : text_(std::move(text)), selected_(std::move(selected)) {}
    // Reads the shared string on each call, so one assignment to it moves the selection for all
    // the items at once.
    bool is_selected() const override { return *selected_ == text_; }
    QString trigger_label() const override { return text_; }
    bool matches(const QString& query) const override {
        return text_.contains(query, Qt::CaseInsensitive);
    }
    bool same_key(const DropdownSelectItem& other) const override {
        return other.item_label() == text_;
    }
    QString item_label() const override { return text_; }

  private:
    QString text_;
    std::shared_ptr<QString> selected_;
};

// Makes new items around the same shared choice, so a rebuilt list still knows what is selected.
std::vector<ui::DropdownItem> type_items(const std::shared_ptr<QString>& selected) {
    return {std::make_shared<TextItem>(BUG_REPORT, selected),
            std::make_shared<TextItem>(FEATURE_REQUEST, selected)};
}

// The dialog's inputs, each new and empty: the type select ("Bug Report", then "Feature
// Request", the first selected), the one-line title and the description that grows from 3
// to 8 rows.
ui::DropdownSelect* feedback_type_select(QWidget* parent) {
    auto* select = new ui::DropdownSelect(QStringLiteral("feedback-type"), parent);
    auto selected = std::make_shared<QString>(BUG_REPORT);
    select->set_placeholder(QStringLiteral("Select type..."));
    select->set_searchable(false);
    select->set_items(type_items(selected));
    // The handler holds the shared choice too. It copies the label out of `item` before
    // `set_items` replaces the list that `item` may belong to.
    select->set_on_change([select, selected](const ui::DropdownSelectItem& item) {
        *selected = item.item_label();
        select->set_items(type_items(selected));
    });
    return select;
}

kit::TextInput* feedback_title_input(QWidget* parent) {
    auto* input = new kit::TextInput(kit::InputMode::SingleLine, parent);
    input->setObjectName(QStringLiteral("feedback-title"));
    input->set_placeholder(QStringLiteral("Brief summary..."));
    return input;
}

kit::TextInput* feedback_description_input(QWidget* parent) {
    auto* input = new kit::TextInput(kit::InputMode::MultiLine, parent);
    input->setObjectName(QStringLiteral("feedback-description"));
    input->set_placeholder(QStringLiteral("Describe in detail..."));
    input->set_auto_grow(3, 8);
    return input;
}

} // namespace

QString feedback_type(const ui::DropdownSelect& select) {
    return select.value_text() == FEATURE_REQUEST ? QStringLiteral("feature")
                                                  : QStringLiteral("bug");
}

FeedbackDialog::FeedbackDialog(kit::Root& root, api::ApiClient client)
    : QObject(&root), root_(&root), client_(std::move(client)) {}

FeedbackDialog* FeedbackDialog::open(kit::Root& root, fw::GlobalStores& stores) {
    auto* state = new FeedbackDialog(root, stores.get_or_default<WorkspaceApi>().client);
    // `build` gets the dialog as a parameter and does not read `dialog_`, which is assigned only
    // when `open_dialog` returns.
    state->dialog_ = root.open_dialog([state](kit::Dialog& dialog) { state->build(dialog); });
    connect(state->dialog_.data(), &kit::Dialog::closed, state, [state] {
        // Cleared at once instead of waiting for the dialog to be destroyed: `finish_if_done`
        // tests it on the next line, and a later reply must not touch the inputs of a closed
        // dialog.
        state->dialog_ = nullptr;
        state->finish_if_done();
    });
    return state;
}

void FeedbackDialog::build(kit::Dialog& dialog) {
    dialog.setObjectName(QStringLiteral("feedback-dialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::theme().rem_px(0.75));
    type_ = feedback_type_select(body);
    type_->set_width(kit::theme().rem_px(26));
    type_->set_menu_width(kit::theme().rem_px(26));
    title_ = feedback_title_input(body);
    description_ = feedback_description_input(body);
    column->addWidget(type_);
    column->addWidget(title_);
    column->addWidget(description_);
    ui::ConfirmDialog(QStringLiteral("Send Feedback"), body)
        .confirm_label(QStringLiteral("Submit"))
        .on_confirm([this] { return submit(); })
        .into_dialog(dialog);
    // Focus is requested last, once the body has been handed to the dialog.
    title_->focus_input();
}

// Returns false on every path, so confirming never closes the dialog by itself; `show_result`
// closes it after a success.
bool FeedbackDialog::submit() {
    // Confirm can be triggered again while a request runs; this keeps the same feedback from being
    // posted twice.
    if (sending_ || !dialog_) return false;
    const std::string type = fw::to_std(feedback_type(*type_));
    // Sent as typed; only the emptiness check ignores surrounding white space.
    const std::string title = fw::to_std(title_->text());
    const std::string description = fw::to_std(description_->text());
    // A title of three spaces trims to nothing and is refused without a message, before the busy
    // state is set. The description is not checked and may be empty.
    if (utf8::trim_whitespace(title).empty()) return false;

    set_busy(true);
    // The request works on copies of the client and the texts, so the background function never
    // reads the widgets. The reply is bound to this object, whose `show_result` needs it alive.
    send_task_ = fw::spawn_blocking([client = client_, type, title, description] {
                     return client.submit_feedback(type, title, description);
                 }).then(this, [this](Status result) { show_result(result); });
    return false; // the reply decides
}

void FeedbackDialog::show_result(const Status& result) {
    // Comes first because closing the dialog below runs the `closed` handler, whose
    // `finish_if_done` must already find `sending_` false.
    set_busy(false);
    if (root_) {
        kit::Notification n;
        if (result) {
            n.kind = kit::NotificationKind::Success;
            n.message = QStringLiteral("Feedback submitted successfully. Thank you!");
        } else {
            n.kind = kit::NotificationKind::Error;
            n.message = QStringLiteral("Failed to submit feedback");
        }
        root_->push_notification(std::move(n));
        // Only a success closes the dialog. If the user closed it earlier, `dialog_` is null and
        // just the notification is shown.
        if (result && dialog_) root_->close_dialog(dialog_);
    }
    // Needed when the dialog was closed before the reply. After a success the `closed` handler may
    // have asked for deletion already; a repeated `deleteLater` does no harm.
    finish_if_done();
}

void FeedbackDialog::set_busy(bool busy) {
    // Set before the dialog is tested: a reply that finds the dialog closed must still lower the
    // flag, or the object would never be deleted.
    sending_ = busy;
    if (!dialog_) return;
    // The button is made by `ConfirmDialog`, so it is found by its object name; if none has that
    // name, just the inputs change state.
    if (auto* confirm = dialog_->findChild<kit::Button*>(QStringLiteral("dialog-confirm")))
        confirm->set_loading(busy);
    type_->set_disabled(busy);
    title_->set_read_only(busy);
    description_->set_read_only(busy);
}

// If the user closes the dialog during a request, the first call keeps the object and the one
// after the reply deletes it. After a failed request with the dialog still open, it stays for
// another try. Deletion is deferred because the callers are still running inside this object.
void FeedbackDialog::finish_if_done() {
    if (!dialog_ && !sending_) deleteLater();
}

// `stores` is captured by reference and must outlive the returned function. Each call opens
// another, empty dialog.
std::function<void()> opener(kit::Root& root, fw::GlobalStores& stores) {
    return [target = QPointer<kit::Root>(&root), &stores] {
        if (target) FeedbackDialog::open(*target, stores);
    };
}

} // namespace nubex::workspace::feedback_dialog
