/*
 * Builds the wording of four confirmation dialogs as plain values and opens none of them. The
 * fields are filled by position, so the order of the strings matters; the last one is true for the
 * two deletions and false for the two stashes.
 */
#include "workspace/github_pr_page/confirm_dialogs.h"

namespace nubex::workspace::github_pr_page {

ConfirmDialogSpec delete_overview_comment_dialog() {
    // Shares its title and buttons with the review comment's dialog; the id and the sentence tell
    // them apart.
    return {"pr-overview-delete-comment-dialog", "Delete comment?",
            "This comment will be permanently deleted.", "Delete", "Cancel", true};
}

ConfirmDialogSpec delete_review_comment_dialog() {
    return {"pr-review-comment-delete-dialog", "Delete comment?",
            "This review comment will be permanently deleted.", "Delete", "Cancel", true};
}

ConfirmDialogSpec stash_before_switch_dialog(std::string_view branch) {
    // The branch name is copied into the text, so the view need only last for this call.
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

} // namespace nubex::workspace::github_pr_page
