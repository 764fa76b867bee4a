#include "ui/unsent_text_dialog.h"

#include "framework/executor.h"
#include "kit/dialog.h"
#include "ui/confirm_dialog.h"

namespace nubex::ui {

kit::DialogHandle ask_to_discard_unsent_text(kit::Root& root, const QString& id,
                                             const QString& message, std::function<void()> discard,
                                             std::function<void()> keep) {
    return root.open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(id);
        ConfirmDialog(QStringLiteral("Discard unsent text?"), message)
            .confirm_label(QStringLiteral("Discard"))
            .cancel_label(QStringLiteral("Keep editing"))
            .confirm_variant(kit::ButtonVariant::Danger)
            .on_confirm([discard = std::move(discard)] {
                if (discard) discard();
                return true;
            })
            .on_cancel([root = &root, keep = std::move(keep)] {
                // The root gives the keyboard back to where it was before the question as the
                // question closes; the kept text takes it after that.
                if (keep) fw::executor().post(root, keep);
                return true;
            })
            .into_dialog(dialog);
    });
}

} // namespace nubex::ui
