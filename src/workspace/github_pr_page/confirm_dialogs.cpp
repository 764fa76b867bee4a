#include "workspace/github_pr_page/confirm_dialogs.h"

#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/dialog.h"
#include "kit/root.h"
#include "ui/confirm_dialog.h"

namespace nubex::workspace::github_pr_page {

ConfirmDialogSpec delete_overview_comment_dialog() {
    return {"pr-overview-delete-comment-dialog", "Delete comment?",
            "This comment will be permanently deleted.", "Delete", "Cancel", true};
}

ConfirmDialogSpec delete_review_comment_dialog() {
    return {"pr-review-comment-delete-dialog", "Delete comment?",
            "This review comment will be permanently deleted.", "Delete", "Cancel", true};
}

ConfirmDialogSpec stash_before_switch_dialog(std::string_view branch) {
    return {"pr-stash-before-switch-dialog", "Stash changes before switching branches?",
            "Create a stash with tracked and untracked files, then switch to " + std::string(branch) +
                "?",
            "Stash and switch", "Cancel", false};
}

ConfirmDialogSpec stash_before_git_page_dialog() {
    return {"pr-stash-before-git-page-dialog", "Stash changes before opening Git page?",
            "Create a stash with tracked and untracked files, then prepare this PR branch in the Git "
            "page?",
            "Stash and open Git page", "Cancel", false};
}

void open_confirm_dialog(kit::Root& root, const ConfirmDialogSpec& spec,
                         std::function<void()> on_confirm, std::function<void()> on_cancel) {
    root.open_dialog([&root, &spec, on_confirm = std::move(on_confirm),
                      on_cancel = std::move(on_cancel)](kit::Dialog& dialog) mutable {
        if (!spec.id.empty()) dialog.setObjectName(fw::to_qstring(spec.id));
        auto confirm = ui::ConfirmDialog(fw::to_qstring(spec.title), fw::to_qstring(spec.body))
                           .confirm_label(fw::to_qstring(spec.confirm_label))
                           .cancel_label(fw::to_qstring(spec.cancel_label))
                           .on_confirm([on_confirm = std::move(on_confirm)] {
                               if (on_confirm) on_confirm();
                               return true;
                           })
                           .on_cancel([root = &root, on_cancel = std::move(on_cancel)] {
                               if (on_cancel) fw::executor().post(root, on_cancel);
                               return true;
                           });
        if (spec.danger) confirm = std::move(confirm).confirm_variant(kit::ButtonVariant::Danger);
        std::move(confirm).into_dialog(dialog);
    });
}

} // namespace nubex::workspace::github_pr_page
