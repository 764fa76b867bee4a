/*
 * Collects the parts of a question in a ConfirmDialog and then transfers them to a kit dialog. The
 * setters work on temporaries and pass the object along by moving, so a description is written as
 * one chain that ends in into_dialog. The callbacks are held by shared pointers that the dialog's
 * handlers copy, which lets them outlive the description. open_confirm_dialog runs this chain for
 * a plain ConfirmDialogSpec.
 */
#include "ui/confirm_dialog.h"

#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/dialog.h"
#include "kit/label.h"

namespace nubex::ui {

ConfirmDialog::ConfirmDialog(QString title, QWidget* message)
    : title_(std::move(title)), message_(message) {}

ConfirmDialog::ConfirmDialog(QString title, const QString& message)
    : title_(std::move(title)) {
    // A long name in the question wraps where it must instead of being cut off.
    auto* label = new kit::Label(kit::breakable_anywhere(message));
    // The label has no parent yet; into_dialog hands it to the dialog.
    label->setWordWrap(true);
    message_ = label;
}

// Moving copies the raw message pointer, so after a setter only the returned object should be
// used.
ConfirmDialog ConfirmDialog::confirm_label(QString label) && {
    confirm_label_ = std::move(label);
    return std::move(*this);
}
ConfirmDialog ConfirmDialog::cancel_label(QString label) && {
    cancel_label_ = std::move(label);
    return std::move(*this);
}
ConfirmDialog ConfirmDialog::confirm_variant(kit::ButtonVariant variant) && {
    confirm_variant_ = variant;
    return std::move(*this);
}
ConfirmDialog ConfirmDialog::cancel_variant(kit::ButtonVariant variant) && {
    cancel_variant_ = variant;
    return std::move(*this);
}
ConfirmDialog ConfirmDialog::on_confirm(ConfirmCallback callback) && {
    // The callback must hold a function: the handler tests only the shared pointer, which is set
    // even for an empty callback.
    on_confirm_ = std::make_shared<ConfirmCallback>(std::move(callback));
    return std::move(*this);
}
ConfirmDialog ConfirmDialog::on_cancel(ConfirmCallback callback) && {
    on_cancel_ = std::make_shared<ConfirmCallback>(std::move(callback));
    return std::move(*this);
}

kit::Dialog& ConfirmDialog::into_dialog(kit::Dialog& dialog) && {
    kit::DialogButtonProps props;
    props.confirm_label = confirm_label_.value_or(QStringLiteral("OK"));
    props.cancel_label = cancel_label_.value_or(QStringLiteral("Cancel"));
    if (confirm_variant_) props.confirm_variant = *confirm_variant_;
    if (cancel_variant_) props.cancel_variant = *cancel_variant_;
    // A confirmation in the danger style deletes or discards: Enter keeps things as they are.
    props.cancel_is_default = props.confirm_variant == kit::ButtonVariant::Danger;
    // The handler keeps its own share of the callback, since this object is usually gone by the
    // time a button is pressed.
    if (on_confirm_) dialog.set_on_confirm([callback = on_confirm_] { return (*callback)(); });
    if (on_cancel_) dialog.set_on_cancel([callback = on_cancel_] { return (*callback)(); });
    dialog.set_title(title_);
    // A question shows its whole text, however long what it names: the text scrolls.
    dialog.enable_content_scrolling();
    dialog.set_buttons(props);
    // The pointer is cleared as the body is handed over, so this object no longer refers to a
    // widget the dialog has taken.
    if (message_) dialog.set_body(std::exchange(message_, nullptr));
    return dialog;
}

kit::DialogHandle open_confirm_dialog(kit::Root& root, const ConfirmDialogSpec& spec,
                                      std::function<void()> on_confirm,
                                      std::function<void()> on_cancel) {
    // The spec is captured by reference and the actions are moved out of the lambda, so it has to
    // run only once and while the spec still exists.
    return root.open_dialog([&root, &spec, on_confirm = std::move(on_confirm),
                             on_cancel = std::move(on_cancel)](kit::Dialog& dialog) mutable {
        if (!spec.id.empty()) dialog.setObjectName(fw::to_qstring(spec.id));
        // The labels count as set even when empty, so the "OK" fallback does not apply here and
        // the spec has to name its confirm button.
        auto confirm = ConfirmDialog(fw::to_qstring(spec.title), fw::to_qstring(spec.body))
                           .confirm_label(fw::to_qstring(spec.confirm_label))
                           .cancel_label(fw::to_qstring(spec.cancel_label))
                           .on_confirm([on_confirm = std::move(on_confirm)] {
                               // The action runs inside the handler, before the dialog receives
                               // the answer that lets it close.
                               if (on_confirm) on_confirm();
                               return true;
                           })
                           .on_cancel([root = &root, on_cancel = std::move(on_cancel)] {
                               // The root gives the keyboard back to where it was before the
                               // question as the question closes; the action runs after that.
                               if (on_cancel) fw::executor().post(root, on_cancel);
                               return true;
                           });
        // The setter accepts only an rvalue, hence the move and the assignment back. The danger
        // style also makes cancel the default button in into_dialog.
        if (spec.danger) confirm = std::move(confirm).confirm_variant(kit::ButtonVariant::Danger);
        std::move(confirm).into_dialog(dialog);
    });
}

} // namespace nubex::ui
