#pragma once

// The four questions the pull-request page asks before it acts: deleting a comment of the
// overview or of the diff, and stashing local changes before the pull request's branch is
// switched to or prepared for the Git page.

#include <string_view>

#include "ui/confirm_dialog.h"

namespace nubex::workspace::github_pr_page {

using ui::ConfirmDialogSpec;
using ui::open_confirm_dialog;

ConfirmDialogSpec delete_overview_comment_dialog();
ConfirmDialogSpec delete_review_comment_dialog();
// `branch` is the pull request's head branch, read when the dialog opens.
ConfirmDialogSpec stash_before_switch_dialog(std::string_view branch);
ConfirmDialogSpec stash_before_git_page_dialog();

} // namespace nubex::workspace::github_pr_page
