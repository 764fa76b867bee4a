/*
 * Asks what to do with unsaved edits through the shared confirm dialog, which brings two outcomes,
 * Save and Cancel. Discard is a third way out: a button inside the dialog's body that closes the
 * dialog by its handle and then answers. All of these routes end in the same `answer` callback,
 * copied into each handler so that it outlives the call.
 */
#include "ui/unsaved_changes_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/root.h"
#include "ui/confirm_dialog.h"

namespace nubex::ui {

void show_unsaved_changes(QWidget* anchor, const QString& id_prefix, const QString& path,
                          std::function<void(UnsavedChoice)> answer, const QString& question,
                          const QString& discard_label) {
    auto* root = kit::Root::of(anchor);
    if (!root) return answer(UnsavedChoice::Cancel);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new kit::Label(
        kit::breakable_anywhere(question.isEmpty()
                                    ? QStringLiteral("Save the changes to %1 before leaving it?").arg(path)
                                    : question),
        body);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* discard =
        new kit::Button(discard_label.isEmpty() ? QStringLiteral("Don't save") : discard_label, body);
    discard->setObjectName(id_prefix + QStringLiteral("-unsaved-discard"));
    discard->set_variant(kit::ButtonVariant::Danger);
    layout->addWidget(discard, 0, Qt::AlignLeft);
    // The builder captures the locals by reference, so it may only run while this function is
    // still on the stack. What runs later copies `answer` instead.
    const kit::DialogHandle handle = root->open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(id_prefix + QStringLiteral("-unsaved-changes-dialog"));
        ConfirmDialog(QStringLiteral("Unsaved changes"), body)
            .confirm_label(QStringLiteral("Save"))
            .cancel_label(QStringLiteral("Cancel"))
            .on_confirm([answer] {
                answer(UnsavedChoice::Save);
                return true;
            })
            .on_cancel([answer] {
                answer(UnsavedChoice::Cancel);
                return true;
            })
            .into_dialog(dialog);
    });
    // Connected only now because the button needs the handle that `open_dialog` returned. The
    // dialog is told to close before the answer runs.
    QObject::connect(discard, &QAbstractButton::clicked, root,
                     [root = QPointer<kit::Root>(root), handle, answer] {
                         if (root) root->close_dialog(handle);
                         answer(UnsavedChoice::Discard);
                     });
}

} // namespace nubex::ui
