#pragma once

// The four questions the pull-request page asks before it acts: deleting a comment of the
// overview or of the diff, and stashing local changes before the pull request's branch is
// switched to or prepared for the Git page.

#include <functional>
#include <string>
#include <string_view>

namespace nubex::kit {
class Root;
}

namespace nubex::workspace::github_pr_page {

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

ConfirmDialogSpec delete_overview_comment_dialog();
ConfirmDialogSpec delete_review_comment_dialog();
// `branch` is the pull request's head branch, read when the dialog opens.
ConfirmDialogSpec stash_before_switch_dialog(std::string_view branch);
ConfirmDialogSpec stash_before_git_page_dialog();

// Opens the question in `root`'s dialog layer; confirming closes it and runs `on_confirm`,
// cancelling closes it and then runs `on_cancel` (after the keyboard went back to where it was
// before the question). The caller captures what the actions need (a weak handle to the page,
// never the page itself).
void open_confirm_dialog(kit::Root& root, const ConfirmDialogSpec& spec,
                         std::function<void()> on_confirm, std::function<void()> on_cancel = {});

} // namespace nubex::workspace::github_pr_page
