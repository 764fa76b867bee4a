/*
 * Builds the question asked before typed, unsent text is dropped and opens it as a confirm dialog
 * in a given root. The composer's cancel goes through the same question, but only if there is text
 * to lose.
 */
#include "ui/unsent_text_dialog.h"

#include "framework/strings.h"

namespace nubex::ui {

ConfirmDialogSpec unsent_text_question(std::string id, std::string title, std::string body) {
    // The fields are filled by position: the two labels are the confirm and the cancel answer, and
    // the last value turns on the danger style.
    return {std::move(id),      std::move(title), std::move(body),
            "Discard",          "Keep editing",   true};
}

kit::DialogHandle ask_to_discard_unsent_text(kit::Root& root, const QString& id,
                                             const QString& message, std::function<void()> discard,
                                             std::function<void()> keep) {
    return open_confirm_dialog(
        root, unsent_text_question(fw::to_std(id), "Discard unsent text?", fw::to_std(message)),
        std::move(discard), std::move(keep));
}

void cancel_composer(QWidget* from, bool holds_text, std::function<void()> discard,
                     std::function<void()> keep) {
    // With no text there is nothing to keep, so `keep` is not run on this path.
    if (!holds_text) return discard();
    kit::Root* root = kit::Root::of(from);
    if (!root) return;
    ask_to_discard_unsent_text(*root, QStringLiteral("composer-cancel-unsent-dialog"),
                               QStringLiteral("What you typed here has not been sent. Cancel "
                                              "discards it."),
                               std::move(discard), std::move(keep));
}

} // namespace nubex::ui
