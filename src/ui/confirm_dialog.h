#pragma once

// The description of a confirmation: title, body, two buttons and the callbacks that decide
// whether the dialog closes. It owns nothing once turned into the kit's dialog.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "kit/button.h"
#include "kit/root.h"

class QWidget;

namespace nubex::kit {
class Dialog;
}

namespace nubex::ui {

// Answers true to let the dialog close, false to keep it open.
using ConfirmCallback = std::function<bool()>;

class ConfirmDialog {
public:
    // `message` becomes the dialog's body (the dialog takes it over).
    ConfirmDialog(QString title, QWidget* message);
    // A body that shows `message` as plain text.
    ConfirmDialog(QString title, const QString& message);

    ConfirmDialog confirm_label(QString label) &&;
    ConfirmDialog cancel_label(QString label) &&;
    ConfirmDialog confirm_variant(kit::ButtonVariant variant) &&;
    ConfirmDialog cancel_variant(kit::ButtonVariant variant) &&;
    ConfirmDialog on_confirm(ConfirmCallback callback) &&;
    ConfirmDialog on_cancel(ConfirmCallback callback) &&;

    // Configures `dialog`: title, buttons (captions "OK"/"Cancel" unless set), body, handlers. A
    // confirmation in the danger style makes cancel the button Enter presses. Title and body
    // scroll above the buttons when they do not fit the window.
    kit::Dialog& into_dialog(kit::Dialog& dialog) &&;

private:
    QString title_;
    QWidget* message_ = nullptr;
    std::optional<QString> confirm_label_;
    std::optional<QString> cancel_label_;
    std::optional<kit::ButtonVariant> confirm_variant_;
    std::optional<kit::ButtonVariant> cancel_variant_;
    std::shared_ptr<ConfirmCallback> on_confirm_;
    std::shared_ptr<ConfirmCallback> on_cancel_;
};

// A confirmation of a title, a plain-text body and two buttons, as data.
struct ConfirmDialogSpec {
    // The dialog's element id; none when empty.
    std::string id;
    std::string title;
    std::string body;
    std::string confirm_label;
    std::string cancel_label = "Cancel";
    bool danger = false;
    bool operator==(const ConfirmDialogSpec&) const = default;
};

// Opens the question in `root`'s dialog layer; confirming closes it and runs `on_confirm`,
// cancelling (its button, Escape, the close button or a click beside it) closes it and then
// runs `on_cancel`, after the keyboard went back to where it was before the question. The
// caller captures what the actions need (a weak handle to a page, never the page itself).
kit::DialogHandle open_confirm_dialog(kit::Root& root, const ConfirmDialogSpec& spec,
                                      std::function<void()> on_confirm,
                                      std::function<void()> on_cancel = {});

} // namespace nubex::ui
