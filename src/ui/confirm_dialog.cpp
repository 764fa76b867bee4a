#include "ui/confirm_dialog.h"

#include "kit/dialog.h"
#include "kit/label.h"

namespace nubex::ui {

ConfirmDialog::ConfirmDialog(QString title, QWidget* message)
    : title_(std::move(title)), message_(message) {}

ConfirmDialog::ConfirmDialog(QString title, const QString& message)
    : title_(std::move(title)) {
    auto* label = new kit::Label(message);
    label->setWordWrap(true);
    message_ = label;
}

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
    if (on_confirm_) dialog.set_on_confirm([callback = on_confirm_] { return (*callback)(); });
    if (on_cancel_) dialog.set_on_cancel([callback = on_cancel_] { return (*callback)(); });
    dialog.set_title(title_);
    dialog.set_buttons(props);
    if (message_) dialog.set_body(std::exchange(message_, nullptr));
    return dialog;
}

} // namespace nubex::ui
